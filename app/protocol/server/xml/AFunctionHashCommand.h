// The family of commands that write their own reply: the family runs the
// rights check for the command's own id (capability "*") and then the
// command's Perform; a standard exception escaping Perform becomes a
// failure element, so the reply stays one document. The command's element
// paths are those of TFunctionHashTable<T>.
#ifndef CV2APP_PROTOCOL_SERVER_XML_AFUNCTIONHASHCOMMAND_H
#define CV2APP_PROTOCOL_SERVER_XML_AFUNCTIONHASHCOMMAND_H

#include <exception>
#include <memory>
#include <string>

#include "TCommand.h"
#include "configuration/TConfiguration.h"
#include "core/IResponse.h"
#include "core/TSaxParserConsumer.h"
#include "protocol/server/xml/ICommand.h"
#include "protocol/server/xml/IExecutionContext.h"
#include "protocol/server/xml/TCommandFailureLog.h"
#include "protocol/server/xml/TCommandReply.h"
#include "protocol/server/xml/TRightsCheck.h"

template <class T>
class AFunctionHashCommand : public ICommand {
public:
    // The command table's factory: a new T with its consumer, which takes
    // over the parser inside the command element.
    static ICommand *NewInstance(ISaxParserConsumer *&consumer)
    {
        std::unique_ptr<T> command(new T());
        command->Consumer = new TSaxParserConsumer<T>(command.get(), "/command");
        consumer = command->Consumer;
        return command.release();
    }

    AFunctionHashCommand()
        : SecurityDatabase(TConfiguration::Instance()->GetSecurityDatabase()),
          CommandNames(TConfiguration::Instance()->GetCommand())
    {
    }
    ~AFunctionHashCommand() override { delete Consumer; }
    AFunctionHashCommand(const AFunctionHashCommand &) = delete;
    AFunctionHashCommand &operator=(const AFunctionHashCommand &) = delete;

    bool Execute(IExecutionContext *context) override
    {
        if (!Authorize(context, GetCommandId(), 1, true))
            return false;
        try {
            return Perform(context);
        } catch (const std::exception &error) {
            TCommandFailureLog::Write(GetCommandId(), error);
            context->GetResponseInterface()->Write(
                TCommandReply::FailedCommand(TCommand::CommandName(GetCommandId()), "Command failed"));
            return false;
        }
    }

    const std::string &GetDescription() const override { return Description; }

    bool Authorize(IExecutionContext *context, int command, int capability, bool writeFailure)
    {
        return TRightsCheck::Authorize(SecurityDatabase, context, command, capability, writeFailure);
    }

    // Every command's description element; the text arrives joined.
    void SetDescription(const char *text, int length) { Description.assign(text, length); }

protected:
    // The command's work and its whole reply, after the rights check passed.
    virtual bool Perform(IExecutionContext *context) = 0;
    virtual int GetCommandId() const = 0;
    const char *TypeName() const { return CommandNames->GetCommandName(GetCommandId()); }

    ISecurityDatabase *SecurityDatabase;
    ISaxParserConsumer *Consumer = nullptr;
    std::string Description = "No description provided";
    TCommand *CommandNames;
};

#endif
