// The state of a leaf element that holds one number of the command being
// parsed: its text goes to the command through a store function, a child
// element is only reported, and its end returns to the state above it.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TNUMBERSTATE_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TNUMBERSTATE_H

#include "core/ISaxParserConsumer.h"

class TNumberState : public ISaxParserConsumer {
public:
    typedef void (*TStore)(IStateContext *context, int value);
    typedef ISaxParserConsumer *(*TParent)(IStateContext *context);
    // Told the name of an element that does not belong here.
    typedef void (*TReport)(const char *name);

    // element: the end tag that returns to the parent; null for any end tag.
    // asUnsigned: the text is read as an unsigned number (no sign).
    TNumberState(TStore store, TParent parent, const char *element, TReport unexpectedStart,
                 TReport unexpectedEnd, bool asUnsigned = false);

    void StartElement(IStateContext *context, ISaxParser *parser, const char *name, const char **attributes) override;
    void EndElement(IStateContext *context, ISaxParser *parser, const char *name) override;
    // A text that does not read as a number is dropped without a word.
    void CharacterData(IStateContext *context, ISaxParser *parser, const char *text, int length) override;

    // The parent of a first-level state: the command itself.
    static ISaxParserConsumer *Command(IStateContext *context);

private:
    TStore Store;
    TParent Parent;
    const char *Element;
    TReport UnexpectedStart;
    TReport UnexpectedEnd;
    bool AsUnsigned;
};

#endif
