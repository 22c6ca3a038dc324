/*
 * Gives daemon commands their shared parts: a client held for the object's lifetime, the rights
 * check, index parsing, and a record of unusable input. Parsing stores a reason through
 * SetMalformed, and AnswerMalformed later turns it into the failed reply.
 */
#include "protocol/server/xml/commands/AIECDCommand.h"

#include "TCommand.h"
#include "configuration/TConfiguration.h"
#include "core/IResponse.h"
#include "core/NumberConversion.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/server/xml/IExecutionContext.h"
#include "protocol/server/xml/TCommandReply.h"
#include "protocol/server/xml/TRightsCheck.h"

#include <cstring>

AIECDCommand::AIECDCommand() : Daemon(TConfiguration::Instance()->CreateIECDaemon()) {}

AIECDCommand::~AIECDCommand()
{
    delete Daemon;
}

bool AIECDCommand::Authorize(IExecutionContext *context, int commandId, int capabilityId, bool writeFailure)
{
    return TRightsCheck::Authorize(TConfiguration::Instance()->GetSecurityDatabase(), context, commandId,
                                   capabilityId, writeFailure);
}

bool AIECDCommand::ReadIndex(const char *value, int &index)
{
    int read = 0;
    // Parsed into a local so that index keeps its old value on failure: "255" is accepted, "256"
    // and "-1" are not.
    if (!TextToInt(value, static_cast<int>(std::strlen(value)), &read) || read < 0 || read > MaximumIndex)
        return false;
    index = read;
    return true;
}

void AIECDCommand::SetMalformed(const std::string &reason)
{
    // The first reason wins; later ones are dropped.
    if (Malformed.empty())
        Malformed = reason;
}

bool AIECDCommand::AnswerMalformed(IExecutionContext *context, int commandId)
{
    // An empty reason counts as well-formed, so SetMalformed needs non-empty text to have any
    // effect.
    if (Malformed.empty())
        return false;
    context->GetResponseInterface()->Write(
        TCommandReply::FailedCommand(TCommand::CommandName(commandId), Malformed));
    return true;
}
