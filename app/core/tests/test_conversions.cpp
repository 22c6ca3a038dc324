// Text-to-number conversions and the list printers.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/ListPrinters.h"
#include "core/NumberConversion.h"

namespace {

// Checks number parsing and printing, mostly through tables of input and expected result. The
// parsers skip leading white space, read the number at the start and ignore what follows it. A
// refused text must leave the target as it was, so the targets in the tables start from a marker
// (this one, 7 or -1.0) that is compared after the call.
const int Untouched = -999;

// The text is a std::string and not a char pointer so that a case can carry a NUL byte.
struct IntCase {
    std::string text;
    bool ok;
    int expected;  // the target after the call (Untouched when refused)
};

TEST(StringToInt, AcceptsWhatAStreamReadsAndNothingElse)
{
    // Reading stops at the first character that cannot continue a decimal integer: "0x1A" gives 0,
    // "1e3" gives 1. A sign needs a digit right after it, so "- 5" is refused. Both limits of int
    // pass, and one step beyond either does not.
    const IntCase cases[] = {
        {"  -17", true, -17},
        {"+5", true, 5},
        {"007", true, 7},
        {"30000", true, 30000},
        {"-2147483648", true, std::numeric_limits<int>::min()},
        {"2147483647", true, std::numeric_limits<int>::max()},
        {"12abc", true, 12},
        {"12 34", true, 12},
        {"3.9", true, 3},
        {"1e3", true, 1},
        {"0x1A", true, 0},
        {std::string("7\0more", 6), true, 7},
        {"\t\n\v\f\r 8", true, 8},
        {"2147483648", false, Untouched},
        {"-2147483649", false, Untouched},
        {"99999999999999999999", false, Untouched},
        {"", false, Untouched},
        {"   ", false, Untouched},
        {"-", false, Untouched},
        {"+", false, Untouched},
        {"- 5", false, Untouched},
        {"abc", false, Untouched},
        {".5", false, Untouched},
    };
    for (const auto &c : cases) {
        int value = Untouched;
        EXPECT_EQ(StringToInt(c.text, &value), c.ok) << '"' << c.text << '"';
        // A stream's own operator>> stores the limit on overflow and 0 when it finds no digits;
        // this comparison fails if either reaches the caller.
        EXPECT_EQ(value, c.expected) << '"' << c.text << '"';
    }
}

TEST(TextToInt, TakesExactlyTheGivenBytes)
{
    int value = Untouched;
    EXPECT_TRUE(TextToInt("12345", 2, &value));
    EXPECT_EQ(value, 12);
    value = Untouched;
    // Length 0 counts as empty input although digits stand at the pointer.
    EXPECT_FALSE(TextToInt("12345", 0, &value));
    EXPECT_EQ(value, Untouched);
    // Not terminated: only the given bytes are looked at.
    const char unterminated[3] = {'4', '2', '9'};
    EXPECT_TRUE(TextToInt(unterminated, 2, &value));
    EXPECT_EQ(value, 42);
}

TEST(SignedToString, WritesPlainDecimal)
{
    // The smallest int is the hard case: its magnitude, 2147483648, does not fit an int, so
    // negating it before printing would overflow.
    const struct {
        int value;
        const char *text;
    } cases[] = {{-5, "-5"}, {0, "0"}, {19200, "19200"}, {std::numeric_limits<int>::min(), "-2147483648"}};
    for (const auto &c : cases) {
        // The old content shows that the result replaces the text and is not appended.
        std::string text = "old";
        EXPECT_TRUE(SignedToString(&c.value, &text));
        EXPECT_EQ(text, c.text);
    }
}

// One expected value serves three widths; the flags say which of them must accept the text.
struct UnsignedCase {
    std::string text;
    bool ok16, ok32, ok64;
    unsigned long long expected;  // for the widths that accept it
};

TEST(StringToUnsigned, EachWidthRefusesWhatExceedsIt)
{
    // The steps lie at 2^16, 2^32 and 2^64: 65535 fits every width, 65536 is too large for 16
    // bits, 4294967296 for 32 bits as well, and 18446744073709551616 for all three.
    const UnsignedCase cases[] = {
        {"30000", true, true, true, 30000},
        {"  42", true, true, true, 42},
        {"42 and more", true, true, true, 42},
        {"+9", true, true, true, 9},
        {"0x10", true, true, true, 0},
        {"65535", true, true, true, 65535},
        {"65536", false, true, true, 65536},
        {"4294967295", false, true, true, 4294967295ULL},
        {"4294967296", false, false, true, 4294967296ULL},
        {"18446744073709551615", false, false, true, 18446744073709551615ULL},
        {"18446744073709551616", false, false, false, 0},
        {"", false, false, false, 0},
        {" \t ", false, false, false, 0},
        {"x1", false, false, false, 0},
        // A minus sign would wrap round to a huge number: refused.
        {"-1", false, false, false, 0},
        {"-0", false, false, false, 0},
    };
    for (const auto &c : cases) {
        unsigned short u16 = 7;
        unsigned int u32 = 7;
        unsigned long long u64 = 7;
        EXPECT_EQ(StringToUnsignedShort(c.text, u16), c.ok16) << c.text;
        EXPECT_EQ(StringToUnsigned(c.text, u32), c.ok32) << c.text;
        EXPECT_EQ(StringToUnsignedLongLong(c.text, u64), c.ok64) << c.text;
        // For 65536, u16 must still be 7 while the wider two hold 65536; a value cut to 16 bits
        // would show as 0.
        EXPECT_EQ(u16, c.ok16 ? c.expected : 7) << c.text;
        EXPECT_EQ(u32, c.ok32 ? c.expected : 7) << c.text;
        EXPECT_EQ(u64, c.ok64 ? c.expected : 7) << c.text;
    }
}

TEST(TextToUnsigned, TakesExactlyTheGivenBytes)
{
    unsigned int u32 = 0;
    unsigned short u16 = 0;
    unsigned long long u64 = 0;
    // Length 3 cuts "1234" to 123 although another digit follows in memory.
    EXPECT_TRUE(TextToUnsigned("1234", 3, &u32));
    EXPECT_TRUE(TextToUnsignedShort("1234", 3, &u16));
    EXPECT_TRUE(TextToUnsignedLongLong("1234", 3, &u64));
    EXPECT_EQ(u32, 123u);
    EXPECT_EQ(u16, 123u);
    EXPECT_EQ(u64, 123u);
}

TEST(IntToString, WritesDecimal)
{
    std::string text;
    EXPECT_TRUE(IntToString(4294967295u, text));
    EXPECT_EQ(text, "4294967295");
    // Reusing the string also shows that the ten digits of the call before are gone.
    EXPECT_TRUE(IntToString(0, text));
    EXPECT_EQ(text, "0");
}

TEST(StringToDouble, ReadsAsAStreamAndLeavesTheTargetOnFailure)
{
    // "1.5e2x" gives 150 because the exponent belongs to the number, while the comma in "7,5" ends
    // it at 7. Refused texts expect -1.0, the value the target starts with.
    const struct {
        std::string text;
        bool ok;
        double expected;
    } cases[] = {
        {" 2.5a", true, 2.5},
        {"-1e-3", true, -0.001},
        {"+4", true, 4.0},
        {"1.5e2x", true, 150.0},
        {"7,5", true, 7.0},
        {"", false, -1.0},
        {"abc", false, -1.0},
        {"   ", false, -1.0},
    };
    for (const auto &c : cases) {
        double value = -1.0;
        EXPECT_EQ(StringToDouble(c.text, &value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.expected) << c.text;
    }
    double value = -1.0;
    EXPECT_TRUE(TextToDouble("0.25xyz", 4, &value));
    EXPECT_DOUBLE_EQ(value, 0.25);
    // The target still holds 0.25 from the call before, and the refusal must keep it.
    EXPECT_FALSE(TextToDouble("0.25", 0, &value));
    EXPECT_DOUBLE_EQ(value, 0.25);
}

TEST(ListPrinters, EveryValueIsFollowedByOneBlank)
{
    std::ostringstream ints;
    ints << std::vector<int>{1, 2, 3};
    EXPECT_EQ(ints.str(), "1 2 3 ");
    std::ostringstream doubles;
    doubles << std::vector<double>{1.0, 2.5};
    EXPECT_EQ(doubles.str(), "1 2.5 ");
    std::ostringstream empty;
    // Both empty lists go to one stream, so neither may write even a blank.
    empty << std::vector<int>{} << std::vector<double>{};
    EXPECT_EQ(empty.str(), "");
    // The stream's current number format applies.
    std::ostringstream fixed;
    // Fixed notation with two places turns 0.5 into "0.50"; a printer that formatted through a
    // stream of its own would lose this setting.
    fixed.setf(std::ios::fixed);
    fixed.precision(2);
    fixed << std::vector<double>{0.5};
    EXPECT_EQ(fixed.str(), "0.50 ");
}

}  // namespace
