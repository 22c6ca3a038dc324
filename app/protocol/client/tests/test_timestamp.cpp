// Time stamp arithmetic, comparisons, text form and time windows.
#include <gtest/gtest.h>

#include <sstream>

#include "protocol/client/TTimeWindowData.h"
#include "protocol/client/TTimestamp.h"

namespace {

std::string Text(const TTimestamp &t)
{
    std::ostringstream out;
    out << t;
    return out.str();
}

TEST(Timestamp, CanonicalizeMovesNanosecondsOnceAndAlignsSigns)
{
    struct Case { TTimestamp in; TTimestamp out; };
    // Each pair is the input and the expected result. Where the signs differ, one second changes
    // sides: {-1, 500000000} is half a second below zero, so it becomes -1 + 1 = 0 and 500000000 -
    // 1000000000 = -500000000. An excess below zero is carried downwards: {-2, -1500000000}
    // becomes {-3, -500000000}.
    const Case cases[] = {
        {{5, 1500000000}, {6, 500000000}},
        {{-1, 500000000}, {0, -500000000}},
        {{2, -1}, {1, 999999999}},
        {{-2, -1500000000}, {-3, -500000000}},
        {{0, 999999999}, {0, 999999999}},
        {{0, -999999999}, {0, -999999999}},
        {{-1, 0}, {-1, 0}},
        {{1, 1000000000}, {2, 0}},
        // Only one carry step: a value two seconds out stays out of range.
        {{0, 2000000000}, {1, 1000000000}},
    };
    for (const Case &c : cases) {
        // Canonicalize changes its object, so it runs on a copy and the failure message can still
        // show the input.
        TTimestamp t = c.in;
        t.Canonicalize();
        EXPECT_EQ(t, c.out) << Text(c.in) << " -> " << Text(t);
    }
}

TEST(Timestamp, SumAndDifferenceAreCanonical)
{
    struct Case { TTimestamp a; char op; TTimestamp b; TTimestamp expected; };
    // The fields are combined first and then brought into range: 1 + 2 and 600000000 + 700000000
    // give {3, 1300000000}, which carries to {4, 300000000}.
    const Case cases[] = {
        {{5, 1500000000}, '+', {0, 0}, {6, 500000000}},
        {{3, 0}, '-', {0, 1}, {2, 999999999}},
        {{1, 600000000}, '+', {2, 700000000}, {4, 300000000}},
        {{1, 0}, '-', {2, 500000000}, {-1, -500000000}},
        {{-1, -500000000}, '+', {0, 700000000}, {0, -800000000}},
        {{0, 0}, '-', {0, 5000}, {0, -5000}},
    };
    for (const Case &c : cases) {
        TTimestamp t = c.a;
        TTimestamp &result = c.op == '+' ? (t += c.b) : (t -= c.b);
        // Both operators must return the object they changed, not a copy of it.
        EXPECT_EQ(&result, &t);
        EXPECT_EQ(t, c.expected) << Text(c.a) << c.op << Text(c.b) << " gave " << Text(t);
    }
}

TEST(Timestamp, ComparisonsUseTheStoredFields)
{
    // Both values stand for two seconds but are stored differently. Comparing does not
    // canonicalize, so equal instants count as equal only when both are in canonical form.
    const TTimestamp early{1, 1000000000}, later{2, 0};
    EXPECT_TRUE(early < later);
    EXPECT_TRUE(later > early);
    EXPECT_TRUE(early != later);
    EXPECT_TRUE(early <= later && !(early >= later));
    const TTimestamp negative{-1, -5}, zero{0, 0};
    EXPECT_TRUE(negative < zero) << "signed comparison";
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_TRUE((TTimestamp{3, 7} == TTimestamp{3, 7}));
    EXPECT_TRUE((TTimestamp{3, 7} <= TTimestamp{3, 7}) && (TTimestamp{3, 7} >= TTimestamp{3, 7}));
    EXPECT_FALSE((TTimestamp{3, 7} < TTimestamp{3, 7}));
    EXPECT_TRUE((TTimestamp{3, -1} < TTimestamp{3, 0})) << "negative nanoseconds compare signed";
}

TEST(Timestamp, ToSecondsCanonicalizesAndInverse)
{
    TTimestamp t{1, 500000000};
    EXPECT_DOUBLE_EQ(t.ToSeconds(), 1.5);
    EXPECT_NEAR(t.Inverse(), 2.0 / 3.0, 1e-15);
    // ToSeconds rewrites the stored fields, so it needs an object that may be modified.
    TTimestamp out{-1, 500000000};
    EXPECT_DOUBLE_EQ(out.ToSeconds(), -0.5);
    EXPECT_EQ(out, (TTimestamp{0, -500000000})) << "the stored value is canonical afterwards";
}

TEST(Timestamp, TextForm)
{
    struct Case { TTimestamp t; const char *text; };
    // Nanoseconds are padded to nine digits, except that zero is written as a single digit. Their
    // sign follows the dot, so half a second below zero reads "0.-500000000".
    const Case cases[] = {
        {{1234, 0}, "1234.0"},
        {{1234, 5000}, "1234.000005000"},
        {{0, -500000000}, "0.-500000000"},
        {{7, 999999999}, "7.999999999"},
        {{-3, 0}, "-3.0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Text(c.t), c.text);
    std::ostringstream out;
    out.fill('*');
    out << TTimestamp{1, 5} << ' ' << 42;
    EXPECT_EQ(out.str(), "1.000000005 42") << "the stream's fill is restored";
    EXPECT_EQ(out.fill(), '*');
}

TEST(TimeWindow, DefaultAndEmptyWindowsAreInvalid)
{
    TTimeWindowData window;
    EXPECT_FALSE(window.IsValid());
    EXPECT_EQ(window.Begin, (TTimestamp{2147483647, 999999999}));
    window.Begin = {10, 0};
    window.End = {10, 0};
    EXPECT_FALSE(window.IsValid());
    // Begin must lie strictly before End: equal ends are refused above, and one nanosecond is
    // enough.
    window.End = {10, 1};
    EXPECT_TRUE(window.IsValid());
    std::ostringstream out;
    out << window;
    EXPECT_EQ(out.str(), "[10.0, 10.000000001]");
}

}  // namespace
