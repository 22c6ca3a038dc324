/*
 * Maps an asterisk to the wildcard number on reading and the wildcard's text back to an asterisk
 * for display.
 */
#include "protocol/server/xml/commands/TRightIdentifier.h"

#include "core/NumberConversion.h"

void TRightIdentifier::Read(const char *text, int length, int &value)
{
    if (length > 0 && text[0] == '*') {
        value = Wildcard;
        return;
    }
    int converted = 0;
    if (TextToInt(text, length, &converted))
        value = converted;
}

std::string TRightIdentifier::Shown(const std::string &identifier)
{
    return identifier == "1" ? "*" : identifier;
}
