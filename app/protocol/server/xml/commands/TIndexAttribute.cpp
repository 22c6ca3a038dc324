/*
 * Checks an index attribute against the fixed range before it reaches the caller's variable.
 */
#include "protocol/server/xml/commands/TIndexAttribute.h"

#include "core/NumberConversion.h"

bool TIndexAttribute::Read(const char *text, int length, int &index, const char *what, std::string &fault)
{
    int value = 0;
    // 0 and 255 pass; -1 and 256 are refused.
    if (TextToInt(text, length, &value) && value >= 0 && value <= Maximum) {
        index = value;
        return true;
    }
    // Keeps the first fault when several attributes are bad.
    if (fault.empty())
        fault = std::string(what) + ": " + std::string(text, static_cast<std::string::size_type>(length));
    return false;
}
