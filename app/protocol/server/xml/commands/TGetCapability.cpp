/*
 * Reads two numbers from the request, asks the daemon for the capability they select and answers
 * with its registration as XML. During the parse, StartElement hands the parser to a shared state
 * for each known child element, and the number states store their value in the command they find
 * through the context. Execute then works on the stored values and sends one complete reply,
 * whether the daemon could be read or not.
 */
#include "protocol/server/xml/commands/TGetCapability.h"

#include <cstring>
#include <sstream>

#include "TCommand.h"
#include "core/IResponse.h"
#include "core/ISaxParser.h"
#include "core/IStateContext.h"
#include "database/optimized_sqlite/TXmlText.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/server/xml/IExecutionContext.h"
#include "protocol/server/xml/TCommandReply.h"
#include "protocol/server/xml/commands/TNumberState.h"

const char *const TGetCapability::ACCESS_METHOD = "access_method";
const char *const TGetCapability::CAPABILITY_HANDLE = "capability_handle";

namespace {
const char *const Logger = "cv2app.protocol.server.xml.commands.get_capagility";

// Gives null when the current command is of another type, and the callers then drop the value. The
// lookup is needed because the states below are given no command of their own.
TGetCapability *Parsed(IStateContext *context)
{
    return dynamic_cast<TGetCapability *>(context->CurrentCommand());
}

void Ignore(const char *) {}

// The state is built on first use and serves later requests too, so its callbacks must not capture
// anything that belongs to a single command.
TNumberState *AccessMethodState()
{
    static TNumberState state(
        [](IStateContext *context, int value) {
            if (TGetCapability *command = Parsed(context))
                command->SetAccessMethod(value);
        },
        &TNumberState::Command, nullptr,
        [](const char *name) {
            ACommand::LogError(Logger, std::string("Unexpected element ") + name +
                                           " in TGetCapability::TStateAccessMethod::StartElement");
        },
        &Ignore);
    return &state;
}

TNumberState *CapabilityHandleState()
{
    static TNumberState state(
        [](IStateContext *context, int value) {
            if (TGetCapability *command = Parsed(context))
                command->SetCapabilityHandle(value);
        },
        &TNumberState::Command, nullptr,
        [](const char *name) {
            ACommand::LogError(Logger, std::string("Unexpected element ") + name +
                                           " in TGetCapability::TStateCapabilityHandle::StartElement");
        },
        &Ignore);
    return &state;
}
}

// Creates one object and hands it out twice, as the command and as the parser's consumer. Both
// pointers share one lifetime, so it must be deleted through one of them at most.
ICommand *TGetCapability::NewInstance(ISaxParserConsumer *&consumer)
{
    TGetCapability *command = new TGetCapability();
    consumer = command;
    return command;
}

// An unknown element is logged and changes neither the consumer nor the stored numbers.
void TGetCapability::StartElement(IStateContext *, ISaxParser *parser, const char *name, const char **)
{
    if (std::strcmp(name, DESCRIPTION) == 0)
        parser->SetConsumer(TStateDescription::Instance());
    else if (std::strcmp(name, ACCESS_METHOD) == 0)
        parser->SetConsumer(AccessMethodState());
    else if (std::strcmp(name, CAPABILITY_HANDLE) == 0)
        parser->SetConsumer(CapabilityHandleState());
    else
        LogError(Logger, std::string("Unknown element name ") + name + " in " + "TGetCapability::StartElement");
}

void TGetCapability::EndElement(IStateContext *context, ISaxParser *parser, const char *)
{
    parser->SetConsumer(context->Instance());
}

bool TGetCapability::Execute(IExecutionContext *context)
{
    if (!Authorize(context, CommandId, 1, true))
        return false;
    TCapabilityData capability;
    // By id the daemon sends no id back: the reply shows the one asked for.
    capability.Handle = CapabilityHandle;
    std::ostringstream reply;
    reply << TCommandReply::Head(TCommand::CommandName(CommandId));
    // The handle has to be preset before this call: set afterwards, it would overwrite one that
    // the daemon filled in.
    const bool ok = Daemon->ReadCapability(CapabilityHandle, AccessMethod, capability);
    if (ok) {
        reply << "      <success/>\n"
              << "      <handle>" << capability.Handle << "</handle>\n"
              << "      <type>" << capability.Type << "</type>\n"
              << "      <channel>" << capability.Channel << "</channel>\n"
              << "      <flags>" << capability.Flags << "</flags>\n"
              << "      <subindex>\n"
              << "        <value id='0'>" << capability.SubIndex0 << "</value>\n"
              << "        <value id='1'>" << capability.SubIndex1 << "</value>\n"
              << "      </subindex>\n"
              << "      <free>\n"
              << "        <interval>" << capability.FreeInterval << "</interval>\n"
              << "        <start>" << capability.FreeStart << "</start>\n"
              << "      </free>\n"
              << "      <size>\n"
              << "        <samples>" << capability.BufferSize << "</samples>\n"
              << "        <seconds>" << capability.BufferTime << "</seconds>\n"
              << "      </size>\n";
    } else {
        reply << TCommandReply::Failure(6, Daemon->GetErrorString());
    }
    reply << TCommandReply::Tail();
    context->GetResponseInterface()->Write(reply.str());
    // A failed read shows up twice, as the failure element in the reply and as false for the
    // caller.
    return ok;
}
