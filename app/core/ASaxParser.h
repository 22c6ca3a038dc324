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
    virtual int IncrementDepth();
    virtual int DecrementDepth();

protected:
    std::string Text;
    IStateContext *Context = nullptr;
    ISaxParserConsumer *Consumer = nullptr;
    int Depth = 0;
};

#endif
