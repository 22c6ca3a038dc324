// What a command element of a type the command table cannot make turns
// into: it swallows the rest of the document (its end is the end of
// command_set) and answers that the type is unsupported.
#ifndef CV2APP_PROTOCOL_SERVER_XML_TUNKNOWNCOMMAND_H
#define CV2APP_PROTOCOL_SERVER_XML_TUNKNOWNCOMMAND_H

#include <string>

#include "core/ISaxParserConsumer.h"
#include "protocol/server/xml/ICommand.h"

class TUnknownCommand : public ISaxParserConsumer, public ICommand {
public:
    TUnknownCommand();

    void SetUnknownCommandType(const char *type);

    void StartElement(IStateContext *context, ISaxParser *parser, const char *name, const char **attributes) override;
    void EndElement(IStateContext *context, ISaxParser *parser, const char *name) override;
    void CharacterData(IStateContext *context, ISaxParser *parser, const char *text, int length) override;

    // Makes no rights check: nothing runs.
    bool Execute(IExecutionContext *context) override;
    const std::string &GetDescription() const override { return Description; }

private:
    std::string UnknownCommandType = "the UnknownCommandType was not set";
    std::string Description = "No description provided";
};

#endif
