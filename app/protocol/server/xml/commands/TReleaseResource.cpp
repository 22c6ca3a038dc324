/*
 * Reads a release command as a small SAX state machine, then carries it out and writes an XML
 * reply. The command object is the parser's consumer; StartElement hands over to a shared state
 * for a resource or description child, and the resource state gives control back at its end tag.
 * While the resource state is active, text reaches the command through the context and lands at
 * the index taken from the id attribute. Execute works on the collected list, so it has to come
 * after parsing.
 */
#include "protocol/server/xml/commands/TReleaseResource.h"

#include <cstring>
#include <sstream>
#include <string>

#include "TCommand.h"
#include "configuration/TConfiguration.h"
#include "core/IResponse.h"
#include "core/ISaxParser.h"
#include "core/IStateContext.h"
#include "core/ListPrinters.h"
#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "handlers/IHandler.h"
#include "handlers/TRemoveMultipleHandlees.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/server/xml/IExecutionContext.h"
#include "protocol/server/xml/TCommandReply.h"

const char *const TReleaseResource::RESOURCE = "resource";
const char *const TReleaseResource::ATTRIBUTE_ID = "id";
const char *const TReleaseResource::COMMAND = "command";

namespace {
const char *const Logger = "cv2app.server.xml.commands.release_resource";

class TStateResource : public ISaxParserConsumer {
public:
    // One shared instance is enough, because the state has no fields of its own; what it reads
    // goes into the context's current command.
    static TStateResource *Instance()
    {
        static TStateResource state;
        return &state;
    }
    void StartElement(IStateContext *, ISaxParser *, const char *, const char **) override
    {
        ACommand::Diagnostic("virtual void TReleaseResource::TStateResource::StartElement(IStateContext*, "
                             "ISaxParser*, const char*, const char**)");
    }
    void EndElement(IStateContext *context, ISaxParser *parser, const char *name) override
    {
        if (std::strcmp(name, TReleaseResource::RESOURCE) != 0) {
            ACommand::Diagnostic(
                "virtual void TReleaseResource::TStateResource::EndElement(IStateContext*, ISaxParser*, const char*)");
            return;
        }
        // The command becomes the consumer again, so that the next resource element or the closing
        // command tag reaches it.
        parser->SetConsumer(context->CommandInstance());
    }
    void CharacterData(IStateContext *context, ISaxParser *, const char *text, int length) override
    {
        int value = 0;
        TReleaseResource *command = dynamic_cast<TReleaseResource *>(context->CurrentCommand());
        // Text that TextToInt rejects leaves the list as it is, and so does a current command of
        // another type.
        if (command != nullptr && TextToInt(text, length, &value))
            command->SetResourceId(value);
    }
};

const char StartSignature[] =
    "virtual void TReleaseResource::StartElement(IStateContext*, ISaxParser*, const char*, const char**)";
}

ICommand *TReleaseResource::NewInstance(ISaxParserConsumer *&consumer)
{
    // The caller gets one object under two interfaces, so it must be freed only once.
    TReleaseResource *command = new TReleaseResource();
    consumer = command;
    return command;
}

void TReleaseResource::SetResourceId(int id)
{
    // CurrentIndex must not be negative here: the cast to size_t would turn -1 into the largest
    // value.
    if (ResourceIds.size() <= static_cast<std::size_t>(CurrentIndex))
        ResourceIds.resize(static_cast<std::size_t>(CurrentIndex) + 1, 0);
    ResourceIds[static_cast<std::size_t>(CurrentIndex)] = id;
}

void TReleaseResource::StartElement(IStateContext *, ISaxParser *parser, const char *name, const char **attributes)
{
    if (std::strcmp(name, DESCRIPTION) == 0) {
        parser->SetConsumer(TStateDescription::Instance());
        return;
    }
    if (std::strcmp(name, RESOURCE) != 0) {
        Diagnostic(StartSignature);
        return;
    }
    parser->SetConsumer(TStateResource::Instance());
    // Attributes come as name and value pairs ended by a null name, hence the step of two. A bad
    // id does not stop the parsing; it marks the command, and Execute answers it later.
    for (int i = 0; attributes != nullptr && attributes[i] != nullptr; i += 2) {
        if (std::strcmp(attributes[i], ATTRIBUTE_ID) != 0)
            continue;
        int index = 0;
        if (ReadIndex(attributes[i + 1], index)) {
            SetCurrentIndex(index);
        } else {
            Diagnostic(StartSignature);
            SetMalformed(std::string("Invalid resource id: ") + attributes[i + 1]);
        }
    }
}

void TReleaseResource::EndElement(IStateContext *context, ISaxParser *parser, const char *name)
{
    if (std::strcmp(name, COMMAND) != 0) {
        Diagnostic("virtual void TReleaseResource::EndElement(IStateContext*, ISaxParser*, const char*)");
        return;
    }
    parser->SetConsumer(context->Instance());
}

bool TReleaseResource::Execute(IExecutionContext *context)
{
    // Both checks come before a handler or the daemon is touched, so a refused or malformed
    // request releases nothing.
    if (!Authorize(context, CommandId, 1, true))
        return false;
    if (AnswerMalformed(context, CommandId))
        return false;
    bool failed = false;
    std::ostringstream reply;
    reply << TCommandReply::Head(TCommand::CommandName(CommandId));
    if (ResourceIds.empty()) {
        // Nothing to give back is a fault of the request, not a success.
        failed = true;
        reply << TCommandReply::Failure(6, "No resource xml element found in release_resource command");
    } else {
        TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) { out << "Removing handlee ids: " << ResourceIds; });
        // The readers go first, so that none reads a released handle.
        TRemoveMultipleHandlees removal(&ResourceIds);
        // Without a "client" handler this step is skipped and the resources are still released.
        if (IHandler *handler = TConfiguration::Instance()->GetHandler("client"))
            handler->ExecuteCommand(&removal);
        for (std::size_t i = 0; i < ResourceIds.size(); ++i) {
            reply << "      <resource id='" << i << "'>\n";
            // A failure does not end the loop, so each entry gets its own result. With the ids 12
            // and 15 and the second refused, the reply has a success under 0 and a failure under
            // 1, and Execute returns false.
            if (Daemon->ReleaseResource(ResourceIds[i])) {
                reply << "        <success/>\n";
            } else {
                failed = true;
                reply << TCommandReply::Failure(8, Daemon->GetErrorString());
            }
            reply << "      </resource>\n";
        }
    }
    reply << TCommandReply::Tail();
    context->GetResponseInterface()->Write(reply.str());
    return !failed;
}
