/*
 * Turns a failed command's id and exception into one error line for the log.
 */
#include "protocol/server/xml/TCommandFailureLog.h"

#include "TCommand.h"
#include "core/TLog.h"

void TCommandFailureLog::Write(int command, const std::exception &error)
{
    TLog::To(LoggerName, TLog::ERROR, [&](std::ostream &text) {
        text << "Command " << TCommand::CommandName(command) << " failed: " << error.what();
    });
}
