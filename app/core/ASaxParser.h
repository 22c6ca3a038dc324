// State any SAX parser shares: document, context, consumer, depth.
#ifndef CV2APP_CORE_ASAXPARSER_H
#define CV2APP_CORE_ASAXPARSER_H

#include <string>

#include "core/ISaxParser.h"

class ASaxParser : public ISaxParser {
public:
    ASaxParser() = default;
    ASaxParser(const std::string *text, IStateContext *context, ISaxParserConsumer *consumer);

    int GetDepth() override;
    ISaxParserConsumer *SetConsumer(ISaxParserConsumer *consumer) override;
    IStateContext *SetContext(IStateContext *context) override;
    void SetText(const std::string &text) override;
    // The text is read where it stands, not copied: a request of many MiB
    // is held once. It must stay unchanged until the parse ends.
    void BorrowText(const std::string &text);
    virtual int IncrementDepth();
    virtual int DecrementDepth();

protected:
    std::string Text;
    // What Parse reads: the own copy or the borrowed text, up to its NUL.
    const char *Data = "";
    std::size_t Length = 0;
    IStateContext *Context = nullptr;
    ISaxParserConsumer *Consumer = nullptr;
    int Depth = 0;
};

#endif
