// Matching a telegram against its layout and reading its numeric fields.
#include <gtest/gtest.h>

#include <string>

#include "protocol/client/gps/TGpsHopf6021.h"
#include "protocol/client/gps/TGpsMeinbergStandard.h"
#include "protocol/client/gps/TelegramFields.h"

namespace {

// The braces zero the field table, so only the pattern plays a part in these tests.
TTelegramFormat WithPattern(const char *pattern)
{
    TTelegramFormat format{};
    format.Pattern = pattern;
    return format;
}

// Fills entry 0 only, so callers read it with index 0. The offset counts characters from the start
// of the telegram.
TTelegramFormat WithField(unsigned short offset, unsigned short width)
{
    TTelegramFormat format{};
    format.Fields[0] = {offset, width};
    format.Pattern = "";
    return format;
}

TEST(TelegramPattern, BlanksAcceptAnyCharacterAndTheTelegramMustReachThePatternsEnd)
{
    struct Case {
        const char *pattern;
        const char *telegram;
        bool matches;
    };
    // A blank in the pattern stands for one character that must exist: "a b" accepts "axb" but not
    // "ab", and " " refuses an empty telegram. Other characters must be equal, case included. Text
    // behind the pattern's end is ignored, so an empty pattern accepts everything.
    static const Case cases[] = {
        {"a b", "axb", true},
        {"a b", "a b", true},
        {"a b", "a%b and more", true},
        {"a b", "ab", false},
        {"a b", "a", false},
        {"a b", "axc", false},
        {"a b", "Axb", false},
        {"", "", true},
        {"", "anything", true},
        {"a", "", false},
        {" ", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchTelegramPattern(WithPattern(c.pattern), c.telegram), c.matches)
            << "'" << c.pattern << "' against '" << c.telegram << "'";
}

// Either pointer may be null; the answer is then false rather than a read through it.
TEST(TelegramPattern, AMissingTextOrPatternNeverMatches)
{
    EXPECT_FALSE(MatchTelegramPattern(WithPattern("a"), nullptr));
    EXPECT_FALSE(MatchTelegramPattern(WithPattern(nullptr), "a"));
}

TEST(TelegramPattern, TheReceiversLayoutsAcceptTheirTelegrams)
{
    const std::string hopf = "\002" "85123519230394\n\r\003";
    EXPECT_TRUE(MatchTelegramPattern(TGpsHopf6021::TelegramFormat, hopf.c_str()));
    EXPECT_FALSE(MatchTelegramPattern(TGpsHopf6021::TelegramFormat, ("\002" "85123519230394\r\n\003")))
        << "line feed and carriage return swapped";
    const std::string labelled = "\002D:23.03.94;T:3;U:12.35.19;    \003";
    EXPECT_TRUE(MatchTelegramPattern(TGpsMeinbergStandard::TelegramFormat, labelled.c_str()));
    // Both Meinberg layouts are 32 characters long, so length cannot tell them apart. The fixed
    // characters, such as "D:" against a digit, make each layout refuse the other's telegram.
    EXPECT_FALSE(MatchTelegramPattern(TGpsMeinbergStandard::UnlabelledTelegramFormat, labelled.c_str()));
    const std::string unlabelled = "\002" "23.03.94;03;312:35:19;        \003";
    EXPECT_TRUE(MatchTelegramPattern(TGpsMeinbergStandard::UnlabelledTelegramFormat, unlabelled.c_str()));
    EXPECT_FALSE(MatchTelegramPattern(TGpsMeinbergStandard::TelegramFormat, unlabelled.c_str()));
    // The matcher tolerates longer text, so these lengths are pinned here: 32 characters for
    // Meinberg and 18 for Hopf, with STX and ETX counted.
    EXPECT_EQ(std::string(TGpsMeinbergStandard::TelegramFormat.Pattern).size(), 32u);
    EXPECT_EQ(std::string(TGpsMeinbergStandard::UnlabelledTelegramFormat.Pattern).size(), 32u);
    EXPECT_EQ(std::string(TGpsHopf6021::TelegramFormat.Pattern).size(), 18u);
}

TEST(TelegramNumber, ReadsSignedDigitsInsideTheFieldOnly)
{
    struct Case {
        const char *telegram;
        unsigned short offset;
        unsigned short width;
        bool read;
        int value;
    };
    // A width of 2 bounds the field: "123" gives 12, and "  5" fails because both places are
    // blank. A width of 0 sets no bound, so "   42" is read past its blanks and "1234567x9" up to
    // the x. Blanks may stand before a sign or digit but not between them, and one sign is the
    // limit. A field may be shorter than its width: "ab:5;" gives 5.
    static const Case cases[] = {
        {" 7", 0, 2, true, 7},
        {"07", 0, 2, true, 7},
        {"-7", 0, 2, true, -7},
        {"+7", 0, 2, true, 7},
        {"123", 0, 2, true, 12},
        {"  5", 0, 2, false, 0},
        {"- 5", 0, 2, false, 0},
        {"--5", 0, 0, false, 0},
        {"x12", 0, 2, false, 0},
        {"1234567x9", 0, 0, true, 1234567},
        {"   42", 0, 0, true, 42},
        {"ab:59;", 3, 2, true, 59},
        {"ab:5;", 3, 2, true, 5},
        {"ab:", 3, 2, false, 0},
    };
    for (const auto &c : cases) {
        // No row yields 4711, so finding it afterwards proves that a failed read left the variable
        // alone.
        int value = 4711;
        EXPECT_EQ(ReadTelegramNumber(WithField(c.offset, c.width), c.telegram, 0, value), c.read) << c.telegram;
        EXPECT_EQ(value, c.read ? c.value : 4711) << c.telegram;
    }
}

TEST(TelegramNumber, AFieldBeyondTheTextOrAnIndexOutsideTheTableReadsNothing)
{
    int value = 4711;
    // Offset 10 lies behind the end of a two-character text; the reader must notice the end
    // instead of reading on from there.
    EXPECT_FALSE(ReadTelegramNumber(WithField(10, 2), "12", 0, value));
    // The index is checked at both ends of the field table, here with 12 and below with -1.
    EXPECT_FALSE(ReadTelegramNumber(WithField(0, 2), "12", 12, value));
    EXPECT_FALSE(ReadTelegramNumber(WithField(0, 2), "12", -1, value));
    EXPECT_FALSE(ReadTelegramNumber(WithField(0, 2), nullptr, 0, value));
    EXPECT_EQ(value, 4711);
}

TEST(TelegramNumber, ReadsTheDateAndTimeOfAHopfTelegram)
{
    const char *telegram = "\002" "85123519230394\n\r\003";
    // The indices run day, month, year, hour, minute, second, although the telegram sends the time
    // 123519 ahead of the date 230394. The year stays at two digits.
    const int expected[] = {23, 3, 94, 12, 35, 19};
    for (int index = 0; index < 6; ++index) {
        int value = -1;
        ASSERT_TRUE(ReadTelegramNumber(TGpsHopf6021::TelegramFormat, telegram, index, value)) << index;
        EXPECT_EQ(value, expected[index]) << index;
    }
}

}  // namespace
