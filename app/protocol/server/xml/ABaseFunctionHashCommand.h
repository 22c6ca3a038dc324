// The family whose frame does the whole execution: the rights check (not
// for request_capability, which checks each capability itself), the head
// of the reply sent before the work, then the success lines of WriteReply
// or a failure line with the error code and its text, and the closing
// lines. A standard exception escaping the work becomes a failure line.
#ifndef CV2APP_PROTOCOL_SERVER_XML_ABASEFUNCTIONHASHCOMMAND_H
#define CV2APP_PROTOCOL_SERVER_XML_ABASEFUNCTIONHASHCOMMAND_H

#include <exception>
#include <memory>
#include <sstream>
#include <string>

#include "TCommand.h"
#include "configuration/TConfiguration.h"
#include "core/IErrorMessage.h"
#include "core/IResponse.h"
#include "core/TSaxParserConsumer.h"
#include "protocol/server/xml/ICommand.h"
#include "protocol/server/xml/IExecutionContext.h"
#include "protocol/server/xml/TCommandFailureLog.h"
#include "protocol/server/xml/TCommandReply.h"
#include "protocol/server/xml/TRightsCheck.h"

template <class T>
class ABaseFunctionHashCommand : public ICommand {
public:
    static const int RequestCapabilityId = 3;

    static ICommand *NewInstance(ISaxParserConsumer *&consumer)
    {
        std::unique_ptr<T> command(new T());
        command->Consumer = new TSaxParserConsumer<T>(command.get(), "/command");
        consumer = command->Consumer;
        return command.release();
    }

    ABaseFunctionHashCommand()
        : SecurityDatabase(TConfiguration::Instance()->GetSecurityDatabase()),
          CommandNames(TConfiguration::Instance()->GetCommand())
    {
    }
    ~ABaseFunctionHashCommand() override { delete Consumer; }
    ABaseFunctionHashCommand(const ABaseFunctionHashCommand &) = delete;
    ABaseFunctionHashCommand &operator=(const ABaseFunctionHashCommand &) = delete;

    bool Execute(IExecutionContext *context) override
    {
        const int id = GetCommandId();
        if (id != RequestCapabilityId && !TRightsCheck::Authorize(SecurityDatabase, context, id, 1, true))
            return false;
        IResponse *response = context->GetResponseInterface();
        response->Write(TCommandReply::Head(CommandNames->GetCommandName(id)));
        int code = 1;
        std::string text;
        std::ostringstream reply;
        bool ok = false;
        try {
            ok = Process(context, code, text);
            if (ok)
                WriteReply(context, reply);
        } catch (const std::exception &error) {
            TCommandFailureLog::Write(id, error);
            ok = false;
            reply.str("");
        }
        if (!ok) {
            if (text.empty()) {
                IErrorMessage *messages = TConfiguration::Instance()->GetErrorMessage();
                if (messages != nullptr && code >= 0)
                    messages->GetText(static_cast<unsigned>(code), text);
            }
            reply << TCommandReply::NumberedFailure(code, text);
        }
        reply << TCommandReply::Tail();
        response->Write(reply.str());
        return ok;
    }

    const std::string &GetDescription() const override { return Description; }

    void SetDescription(const char *text, int length) { Description.assign(text, length); }

protected:
    // The work; on failure it may set the error code (preset 1) and text.
    virtual bool Process(IExecutionContext *context, int &code, std::string &text) = 0;
    // The success lines, six spaces in or more.
    virtual void WriteReply(IExecutionContext *context, std::ostream &reply) = 0;
    virtual int GetCommandId() const = 0;

    ISecurityDatabase *SecurityDatabase;
    ISaxParserConsumer *Consumer = nullptr;
    std::string Description = "No description provided";
    TCommand *CommandNames;
};

#endif
