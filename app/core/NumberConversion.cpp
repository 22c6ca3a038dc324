/*
 * Turns text into integers and doubles and back. The integer readers share one digit scanner,
 * which works on an unsigned long long magnitude and a separate sign, and is given the target
 * type's limits so that the final narrowing cannot lose bits. The forms taking a pointer and
 * length copy the bytes into a string and call the string form. Results pass through local
 * variables first, which keeps the caller's value intact on failure.
 */
#include "core/NumberConversion.h"

#include <limits>
#include <sstream>

// White space as the "C" locale knows it; the application never changes the
// locale, and a library call here must not depend on one.
static bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads [space][sign]digits from the start; the magnitude must not exceed
// `limit` (for a negative number `negativeLimit`).
static bool ReadInteger(const std::string &text, bool allowMinus, unsigned long long limit,
                        unsigned long long negativeLimit, bool *negative, unsigned long long *magnitude)
{
    std::size_t at = 0;
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    *negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        *negative = text[at] == '-';
        ++at;
    }
    // Even "-0" is refused for unsigned targets.
    if (*negative && !allowMinus)
        return false;
    // At least one digit must follow directly, so "", "+" and "- 5" fail.
    if (at >= text.size() || !IsDigit(text[at]))
        return false;
    const unsigned long long bound = *negative ? negativeLimit : limit;
    unsigned long long number = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        unsigned digit = static_cast<unsigned>(text[at] - '0');
        // Tests before multiplying, so number * 10 + digit can neither pass the bound nor wrap.
        // With bound 65535 and number 6553, digit 5 gives 65530 / 10 = 6553 and is accepted, while
        // digit 6 gives 6552 and is refused.
        if (number > (bound - digit) / 10)
            return false;
        number = number * 10 + digit;
    }
    *magnitude = number;
    return true;
}

template <class Unsigned>
static bool ReadUnsigned(const std::string &text, Unsigned &value)
{
    bool negative = false;
    unsigned long long number = 0;
    const unsigned long long limit = std::numeric_limits<Unsigned>::max();
    if (!ReadInteger(text, false, limit, 0, &negative, &number))
        return false;
    value = static_cast<Unsigned>(number);
    return true;
}

bool StringToUnsigned(const std::string &text, unsigned int &value)
{
    return ReadUnsigned(text, value);
}

bool TextToUnsigned(const char *text, int length, unsigned int *value)
{
    // The length test must come first: a negative length would convert to a huge size in the
    // string constructor.
    return length >= 0 && StringToUnsigned(std::string(text, length), *value);
}

bool StringToUnsignedShort(const std::string &text, unsigned short &value)
{
    return ReadUnsigned(text, value);
}

bool TextToUnsignedShort(const char *text, int length, unsigned short *value)
{
    return length >= 0 && StringToUnsignedShort(std::string(text, length), *value);
}

bool StringToUnsignedLongLong(const std::string &text, unsigned long long &value)
{
    return ReadUnsigned(text, value);
}

bool TextToUnsignedLongLong(const char *text, int length, unsigned long long *value)
{
    return length >= 0 && StringToUnsignedLongLong(std::string(text, length), *value);
}

bool IntToString(unsigned int value, std::string &text)
{
    std::ostringstream out;
    out << value;
    text = out.str();
    return !text.empty();
}

bool StringToInt(const std::string &text, int *value)
{
    bool negative = false;
    unsigned long long magnitude = 0;
    const unsigned long long limit = std::numeric_limits<int>::max();
    // The negative side reaches one further, so "-2147483648" is accepted and "2147483648" is not.
    // Negating as long long keeps that magnitude representable.
    if (!ReadInteger(text, true, limit, limit + 1, &negative, &magnitude))
        return false;
    *value = negative ? static_cast<int>(-static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

bool TextToInt(const char *text, int length, int *value)
{
    return length >= 0 && StringToInt(std::string(text, length), value);
}

bool SignedToString(const int *value, std::string *text)
{
    std::ostringstream out;
    out << *value;
    *text = out.str();
    return true;
}

bool StringToDouble(const std::string &text, double *value)
{
    std::istringstream in(text);
    double number = 0.0;
    in >> number;
    // A failed extraction may still store zero or an extreme value in number, for instance on
    // overflow with "1e999", so it is copied out only after this check.
    if (in.fail() || in.bad())
        return false;
    *value = number;
    return true;
}

bool TextToDouble(const char *text, int length, double *value)
{
    return length >= 0 && StringToDouble(std::string(text, length), value);
}
