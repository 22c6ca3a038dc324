// A command that parses its own element with a small machine of SAX states.
// The states are shared, data-free objects: what they read goes into the
// command being parsed, which they find through the state context.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_ACOMMAND_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_ACOMMAND_H

#include <string>

#include "core/ISaxParserConsumer.h"
#include "protocol/server/xml/ICommand.h"

class TCommand;

class ACommand : public ISaxParserConsumer, public ICommand {
public:
    static const char *const DESCRIPTION;

    // The state of the description element of every command of the family.
    class TStateDescription : public ISaxParserConsumer {
    public:
        static TStateDescription *Instance();
        void StartElement(IStateContext *context, ISaxParser *parser, const char *name,
                          const char **attributes) override;
        void EndElement(IStateContext *context, ISaxParser *parser, const char *name) override;
        void CharacterData(IStateContext *context, ISaxParser *parser, const char *text, int length) override;
    };

    ACommand();
    ~ACommand() override = default;
    ACommand(const ACommand &) = delete;
    ACommand &operator=(const ACommand &) = delete;

    const std::string &GetDescription() const override { return Description; }
    // The parser may hand one text run over in several chunks; they are
    // joined until the element ends.
    void AppendDescription(const char *text, int length);
    void EndDescription() { DescriptionComplete = true; }

    // The error text of the family: between the colour sequences, only
    // when the logger lets it through.
    static void LogError(const char *logger, const std::string &text);
    // The diagnostic line of the hand-written parser states, to the log.
    static void Diagnostic(const char *signature);

protected:

    std::string Description = "No description provided";
    bool DescriptionComplete = true;
    TCommand *CommandNames;
};

#endif
