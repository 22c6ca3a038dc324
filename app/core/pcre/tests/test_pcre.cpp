// The regular expression wrapper with the patterns the application uses:
// the RMC sentence, the physical channel count and the probe string.
#include <gtest/gtest.h>

#include <string>

#include "core/pcre/TPcre.h"

namespace {

// Compares whether a TPcre search hits, how many groups it reports and what they hold. Each test
// compiles its own patterns, and one object may be searched several times, so group assertions
// belong right after the Search they refer to. ASSERT_ on the hit and the count ends a test before
// GetMatch can throw for a missing group.
const char *const RmcPattern = "^\\$GPRMC,([0-9]{6}(?:\\.[0-9]+)?).?,([AV]),.*,([0-9]{6}),.*\\*..$";

// Groups 0 to 4 are two words, kind, factor and unit. The optional tail adds 5 to 7 with the same
// last three, so a match counts 5 or 8. Fields are split by exactly one blank, none stands before
// the unit, and extra blanks pass only at the end.
const std::string ProbePattern =
    std::string("^([a-zA-Z0-9]+) ([a-zA-Z0-9\\.]+) ") +
    "([A-Z0-9-\\.]+) ([-+]?(?:[0-9]*\\.)?[0-9]+(?:[eE][+-]?[0-9]+)?)([AV]/V)" +
    "(?: ([A-Z0-9-\\.]+) ([-+]?(?:[0-9]*\\.)?[0-9]+(?:[eE][+-]?[0-9]+)?)([AV]/V))?" + " *$";

TEST(Pcre, CapturesTheGroupsOfAnRmcSentence)
{
    TPcre rmc(RmcPattern);
    ASSERT_TRUE(rmc.Search("$GPRMC,123519.25,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A"));
    EXPECT_TRUE(rmc.Matched());
    ASSERT_EQ(rmc.Matches(), 3);
    EXPECT_EQ(rmc.GetMatch(0), "123519.25");
    EXPECT_EQ(rmc.GetMatch(1), "A");
    EXPECT_EQ(rmc.GetMatch(2), "230394") << "greedy wildcards take the last six-digit field";

    EXPECT_FALSE(rmc.Search("$GNRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*74"));
    EXPECT_FALSE(rmc.Matched());
    EXPECT_EQ(rmc.Matches(), 0) << "a failed search forgets the groups of the one before";
    EXPECT_THROW(rmc.GetMatch(0), TPcre::TException);
}

TEST(Pcre, SearchesAnywhereAndTakesTheFirstOccurrence)
{
    // There is no anchor, so the leftmost hit wins: 12, not the later 4.
    TPcre count("channels ([0-9]+)");
    ASSERT_TRUE(count.Search("board cv2\nchannels 12\nchannels 4\n"));
    ASSERT_EQ(count.Matches(), 1);
    EXPECT_EQ(count.GetMatch(0), "12");
    EXPECT_FALSE(count.Search("channels x"));
    EXPECT_FALSE(count.Search(""));
}

TEST(Pcre, CountsGroupsUpToTheHighestThatTookPart)
{
    struct Case {
        const char *text;
        int matches;
        const char *kind;
        const char *factor;
        const char *optionalKind;
        const char *optionalFactor;
    };
    // Factors come back as written: ".1" needs no digit before the point, "1e-3" keeps its
    // exponent and "+10" its sign.
    static const Case cases[] = {
        {"LEM PR30 I-AC 0.01A/V", 5, "I-AC", "0.01", "", ""},
        {"LEM PR30 I-AC 0.01A/V  ", 5, "I-AC", "0.01", "", ""},
        {"LEM PR30 I-AC .1A/V I-DC 1e-3A/V", 8, "I-AC", ".1", "I-DC", "1e-3"},
        {"Probe 2.0 U 100V/V U-LOW +10V/V ", 8, "U", "100", "U-LOW", "+10"},
    };
    TPcre probe(ProbePattern);
    for (const auto &c : cases) {
        ASSERT_TRUE(probe.Search(c.text)) << c.text;
        ASSERT_EQ(probe.Matches(), c.matches) << c.text;
        EXPECT_EQ(probe.GetMatch(2), c.kind) << c.text;
        EXPECT_EQ(probe.GetMatch(3), c.factor) << c.text;
        if (c.matches == 8) {
            EXPECT_EQ(probe.GetMatch(5), c.optionalKind) << c.text;
            EXPECT_EQ(probe.GetMatch(6), c.optionalFactor) << c.text;
        } else {
            // With a count of 5 the last valid number is 4, so 5 is the first to throw.
            EXPECT_THROW(probe.GetMatch(5), TPcre::TException) << c.text;
        }
    }
    // In order: a lower-case kind, a doubled blank, a blank before the unit, a character after it,
    // a blank at the start.
    static const char *const refused[] = {
        "LEM PR30 i-ac 0.01A/V", "LEM  PR30 I-AC 0.01A/V", "LEM PR30 I-AC 0.01 A/V", "LEM PR30 I-AC 0.01A/Vx",
        " LEM PR30 I-AC 0.01A/V",
    };
    for (const char *text : refused)
        EXPECT_FALSE(probe.Search(text)) << text;
}

TEST(Pcre, AGroupThatTookNoPartInsideTheCountIsEmpty)
{
    // In "xbc" the second branch matches at offset 1; group 0 is unset but lies below group 2, so
    // it counts. In "a" group 0 is the highest one set and the count is 1.
    TPcre either("(a)|(b)(c)");
    ASSERT_TRUE(either.Search("xbc"));
    ASSERT_EQ(either.Matches(), 3);
    EXPECT_EQ(either.GetMatch(0), "");
    EXPECT_EQ(either.GetMatch(1), "b");
    EXPECT_EQ(either.GetMatch(2), "c");
    ASSERT_TRUE(either.Search("a"));
    EXPECT_EQ(either.Matches(), 1);
    EXPECT_THROW(either.GetMatch(-1), TPcre::TException);
}

TEST(Pcre, TextsWithNulBytesAreSearchedWhole)
{
    TPcre tail("end ([0-9])$");
    // The length 9 is needed: built from the literal alone, the string would end at the NUL after
    // "a".
    EXPECT_TRUE(tail.Search(std::string("a\0b end 7", 9)));
    EXPECT_EQ(tail.GetMatch(0), "7");
}

TEST(Pcre, APatternThatDoesNotCompileThrowsWithItsPlace)
{
    try {
        TPcre broken("channels ([0-9]+");
        FAIL() << "compiled";
    } catch (const TPcre::TException &failure) {
        // The pattern has 16 characters and the missing parenthesis shows only at its end, hence
        // offset 16.
        EXPECT_NE(std::string(failure.what()).find("offset 16"), std::string::npos) << failure.what();
    }
    EXPECT_THROW(TPcre("a{2,1}"), TPcre::TException);
}

}  // namespace
