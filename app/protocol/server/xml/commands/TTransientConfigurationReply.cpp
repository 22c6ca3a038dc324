/*
 * Builds the command element as one string, inserting either the caller's success lines as given
 * or a failure element, never both.
 */
#include "protocol/server/xml/commands/TTransientConfigurationReply.h"

#include "protocol/server/xml/TCommandReply.h"

std::string TTransientConfigurationReply::Write(const std::string &type, bool success,
                                                const std::string &successLines, const std::string &failureText)
{
    return TCommandReply::Head(type) + (success ? successLines : TCommandReply::Failure(4, failureText)) +
           TCommandReply::Tail();
}
