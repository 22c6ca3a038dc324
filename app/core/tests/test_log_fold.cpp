// Folding repeated log lines on a clock the test moves.
#include <gtest/gtest.h>

#include "core/TLogFold.h"

namespace {

// Drives TLogFold on a clock that is the plain member Now, so time passes only when a test adds to
// it. Take returns the lines to write at once for a kind, and Due the summaries that have fallen
// due. Five lines of a kind pass within a minute; later ones are folded into one summary that
// quotes the last of them.
class LogFold : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads Now through this at each call, so moving Now needs no second SetClock.
        Fold.SetClock([this] { return Now; });
    }
    TLogFold Fold;
    TLogFold::TTime Now = TLogFold::TTime() + std::chrono::hours(1);
};

TEST_F(LogFold, AStormWritesTheFirstFewAndOneLineForTheRest)
{
    std::vector<std::string> written;
    for (int i = 0; i < 2000; ++i) {
        for (const std::string &line : Fold.Take("empty", "Empty request from 127.0.0." + std::to_string(i % 7)))
            written.push_back(line);
        Now += std::chrono::milliseconds(5);
    }
    // Another kind is not held back by the storm.
    EXPECT_EQ(Fold.Take("reset", "reset").size(), 1u);
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written[0], "Empty request from 127.0.0.0");
    EXPECT_TRUE(Fold.Due().empty()) << "the minute is not over";
    Now += std::chrono::minutes(1);
    const std::vector<std::string> due = Fold.Due();
    ASSERT_EQ(due.size(), 1u);
    // 1,995 folded: the last of them stands for itself and 1,994 more.
    EXPECT_EQ(due[0], "Empty request from 127.0.0.4 ... and 1,994 more like it in the last minute");
    EXPECT_TRUE(Fold.Due().empty());
    // A fresh minute writes again.
    EXPECT_EQ(Fold.Take("empty", "again"), std::vector<std::string>{"again"});
}

TEST_F(LogFold, TheNextLineAfterTheMinuteBringsTheSummaryFirst)
{
    for (int i = 0; i < 7; ++i)
        Fold.Take("late", "late " + std::to_string(i));
    Now += std::chrono::seconds(61);
    EXPECT_EQ(Fold.Take("late", "late 7"),
              (std::vector<std::string>{"late 6 ... and 1 more like it in the last minute", "late 7"}));
    // This is the second line of the new minute, after "late 7", so it is written and leaves
    // nothing to sum up.
    Fold.Take("late", "x");
    EXPECT_TRUE(Fold.Due(true).empty()) << "nothing folded";
}

TEST_F(LogFold, CountsAreGroupedByThousands)
{
    const struct {
        unsigned long long count;
        const char *text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1993, "1,993"}, {1234567, "1,234,567"}};
    for (const auto &c : cases)
        EXPECT_EQ(TLogFold::Grouped(c.count), c.text);
}

}  // namespace
