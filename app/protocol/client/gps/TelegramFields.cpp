/*
 * Checks a telegram's fixed characters against a layout and pulls signed numbers out of its
 * fields. Both functions walk zero-terminated text in place and keep no state, so the terminator
 * is what bounds each scan.
 */
#include "protocol/client/gps/TelegramFields.h"

#include <cstring>

bool MatchTelegramPattern(const TTelegramFormat &format, const char *telegram)
{
    if (telegram == nullptr || format.Pattern == nullptr)
        return false;
    for (const char *pattern = format.Pattern;; ++pattern, ++telegram) {
        // Tested before the pattern's end, so a shorter telegram fails even where the pattern has
        // only blanks left.
        if (*telegram == '\0')
            return *pattern == '\0';
        if (*pattern == '\0')
            return true;
        if (*pattern != ' ' && *pattern != *telegram)
            return false;
    }
}

bool ReadTelegramNumber(const TTelegramFormat &format, const char *telegram, int index, int &value)
{
    if (telegram == nullptr || index < 0 || index >= TelegramEntryCount)
        return false;
    const TTelegramField &field = format.Fields[index];
    // Keeps start inside the text; an offset equal to the length lands on the terminator and finds
    // no digit.
    if (std::strlen(telegram) < field.Offset)
        return false;
    const char *start = telegram + field.Offset;
    std::size_t position = 0;
    while (start[position] == ' ')
        ++position;
    bool negative = false;
    if (start[position] == '-') {
        negative = true;
        ++position;
    } else if (start[position] == '+') {
        ++position;
    }
    // Unsigned arithmetic: a field too long for 32 bits wraps instead of
    // overflowing; the layouts in use have fields of at most four characters.
    std::uint32_t number = 0;
    bool anyDigit = false;
    // Position already counts blanks and sign: with width 2, " 7" gives 7, while "-12" stops at
    // -1.
    while (start[position] >= '0' && start[position] <= '9' &&
           (field.Width == 0 || position + 1 <= field.Width)) {
        number = number * 10u + static_cast<std::uint32_t>(start[position] - '0');
        anyDigit = true;
        ++position;
    }
    if (!anyDigit)
        return false;
    value = static_cast<int>(negative ? 0u - number : number);
    return true;
}
