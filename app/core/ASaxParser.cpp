/*
 * Holds the document, context, consumer and nesting depth for a parser built on it. A document is
 * either copied or borrowed, and both ways end in the same Data and Length.
 */
#include "core/ASaxParser.h"

#include <cstring>

// Documents end at their first NUL character, whatever the string holds after.
static std::string UpToNul(const std::string &text)
{
    return std::string(text.c_str(), std::strlen(text.c_str()));
}

ASaxParser::ASaxParser(const std::string *text, IStateContext *context, ISaxParserConsumer *consumer)
    : Context(context), Consumer(consumer)
{
    if (text != nullptr)
        SetText(*text);
}

int ASaxParser::GetDepth()
{
    return Depth;
}

ISaxParserConsumer *ASaxParser::SetConsumer(ISaxParserConsumer *consumer)
{
    ISaxParserConsumer *previous = Consumer;
    Consumer = consumer;
    return previous;
}

IStateContext *ASaxParser::SetContext(IStateContext *context)
{
    IStateContext *previous = Context;
    Context = context;
    return previous;
}

void ASaxParser::SetText(const std::string &text)
{
    Text = UpToNul(text);
    // Set only after the assignment, which may move Text's storage.
    Data = Text.data();
    Length = Text.size();
}

void ASaxParser::BorrowText(const std::string &text)
{
    // Swapping with an empty string gives up the old copy's memory, which clear() need not do.
    std::string().swap(Text);
    Data = text.c_str();
    Length = std::strlen(Data);
}

int ASaxParser::IncrementDepth()
{
    return ++Depth;
}

int ASaxParser::DecrementDepth()
{
    return --Depth;
}
