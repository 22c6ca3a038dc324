#include "protocol/server/xml/TCommandFailureLog.h"

#include "core/TLog.h"
#include "protocol/server/xml/TCommand.h"

void TCommandFailureLog::Write(int command, const std::exception &error)
{
    TLog::To(LoggerName, TLog::ERROR, [&](std::ostream &text) {
        text << "Command " << TCommand::CommandName(command) << " failed: " << error.what();
    });
}
