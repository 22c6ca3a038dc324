/*
 * While installed as the parser's consumer it ignores all content until command_set ends, then
 * hands parsing back; Execute later reports the stored type as failed.
 */
#include "protocol/server/xml/TUnknownCommand.h"

#include <cstring>

#include "core/IResponse.h"
#include "core/ISaxParser.h"
#include "core/IStateContext.h"
#include "protocol/server/xml/IExecutionContext.h"
#include "protocol/server/xml/TCommandReply.h"

TUnknownCommand::TUnknownCommand() = default;

void TUnknownCommand::SetUnknownCommandType(const char *type)
{
    // Needs a non-null, NUL-terminated string; if never called, the reply carries the default text
    // of the field.
    UnknownCommandType = type;
}

void TUnknownCommand::StartElement(IStateContext *, ISaxParser *, const char *, const char **) {}

void TUnknownCommand::EndElement(IStateContext *context, ISaxParser *parser, const char *name)
{
    // Other end tags, the unknown command's own included, change nothing, so commands after it in
    // the set are swallowed too.
    if (std::strcmp(name, "command_set") == 0 && context != nullptr)
        parser->SetConsumer(context->Instance());
}

void TUnknownCommand::CharacterData(IStateContext *, ISaxParser *, const char *, int) {}

bool TUnknownCommand::Execute(IExecutionContext *context)
{
    context->GetResponseInterface()->Write(
        TCommandReply::FailedCommand(UnknownCommandType, "This type of command is unknown and thus unsupported"));
    return false;
}
