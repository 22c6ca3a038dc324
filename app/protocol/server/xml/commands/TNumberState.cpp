/*
 * Handles the parser events of one leaf element through functions given at construction, so one
 * class can serve many elements. It keeps no parsed value itself: each number goes straight to
 * Store.
 */
#include "protocol/server/xml/commands/TNumberState.h"

#include <cstring>

#include "core/ISaxParser.h"
#include "core/IStateContext.h"
#include "core/NumberConversion.h"

TNumberState::TNumberState(TStore store, TParent parent, const char *element, TReport unexpectedStart,
                           TReport unexpectedEnd, bool asUnsigned)
    : Store(store), Parent(parent), Element(element), UnexpectedStart(unexpectedStart),
      UnexpectedEnd(unexpectedEnd), AsUnsigned(asUnsigned)
{
}

void TNumberState::StartElement(IStateContext *, ISaxParser *, const char *name, const char **)
{
    UnexpectedStart(name);
}

void TNumberState::EndElement(IStateContext *context, ISaxParser *parser, const char *name)
{
    // With a null Element the name is not compared. A wrong end tag is reported and leaves this
    // state as the consumer.
    if (Element != nullptr && std::strcmp(name, Element) != 0) {
        UnexpectedEnd(name);
        return;
    }
    parser->SetConsumer(Parent(context));
}

void TNumberState::CharacterData(IStateContext *context, ISaxParser *, const char *text, int length)
{
    if (AsUnsigned) {
        unsigned int value = 0;
        // Store takes an int, so large values change sign on the way: 4294967295 arrives as -1.
        if (TextToUnsigned(text, length, &value))
            Store(context, static_cast<int>(value));
        return;
    }
    int value = 0;
    if (TextToInt(text, length, &value))
        Store(context, value);
}

ISaxParserConsumer *TNumberState::Command(IStateContext *context)
{
    return context->CommandInstance();
}
