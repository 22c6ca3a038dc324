// What the SAX parser reports to, with the opaque state context and itself.
#ifndef CV2APP_CORE_ISAXPARSERCONSUMER_H
#define CV2APP_CORE_ISAXPARSERCONSUMER_H

class ISaxParser;
class IStateContext;

class ISaxParserConsumer {
public:
    virtual ~ISaxParserConsumer() = default;
    // attributes: name and value texts alternating, ended by a null pointer.
    virtual void StartElement(IStateContext *context, ISaxParser *parser, const char *name,
                              const char **attributes) = 0;
    virtual void EndElement(IStateContext *context, ISaxParser *parser, const char *name) = 0;
    // text is not NUL-terminated; one run of characters may come in pieces.
    virtual void CharacterData(IStateContext *context, ISaxParser *parser, const char *text, int length) = 0;
};

#endif
