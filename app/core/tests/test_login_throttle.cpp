// The guessing throttle on a clock the test moves: delays past five failures
// in a minute that double up to five seconds, counted per user and per
// address, reset by a success and forgotten after a minute; one log line
// per burst.
#include <gtest/gtest.h>

#include "core/TLoginThrottle.h"

namespace {

using std::chrono::milliseconds;

class LoginThrottle : public ::testing::Test {
protected:
    void SetUp() override
    {
        Throttle.SetClock([this] { return Now; });
    }
    long long Fail(const std::string &user, const std::string &address)
    {
        return Throttle.Failed(user, address, Line).count();
    }

    TLoginThrottle Throttle;
    TLoginThrottle::TTime Now = TLoginThrottle::TTime() + std::chrono::hours(1);
    std::string Line;
};

TEST_F(LoginThrottle, DelaysStartPastFiveFailuresAndDoubleUpToFiveSeconds)
{
    const long long expected[] = {0, 0, 0, 0, 0, 250, 500, 1000, 2000, 4000, 5000, 5000};
    for (long long delay : expected) {
        EXPECT_EQ(Fail("admin", "10.0.0.1"), delay);
        Now += milliseconds(100);
    }
}

TEST_F(LoginThrottle, FailuresCountPerUserAndPerAddress)
{
    // Many users guessed from one address, and one user from many.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Fail("user" + std::to_string(i), "10.0.0.1"), 0);
    EXPECT_EQ(Fail("user9", "10.0.0.1"), 250);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Fail("admin", "10.0.1." + std::to_string(i)), 0);
    EXPECT_EQ(Fail("admin", "10.0.2.1"), 250);
    // Another user from another address is not slowed.
    EXPECT_EQ(Fail("other", "10.0.3.1"), 0);
}

TEST_F(LoginThrottle, ASuccessResetsAndAMinuteForgets)
{
    for (int i = 0; i < 7; ++i)
        Fail("admin", "10.0.0.1");
    Throttle.Succeeded("admin", "10.0.0.1");
    EXPECT_EQ(Fail("admin", "10.0.0.1"), 0);

    for (int i = 0; i < 7; ++i)
        Fail("bob", "10.0.0.2");
    Now += std::chrono::seconds(61);
    EXPECT_EQ(Fail("bob", "10.0.0.2"), 0);
}

TEST_F(LoginThrottle, AnAnonymousSuccessDoesNotResetTheAddress)
{
    for (int i = 0; i < 5; ++i)
        Fail("user" + std::to_string(i), "10.0.0.1");
    Throttle.Succeeded("anonymous", "10.0.0.1");
    EXPECT_EQ(Fail("user5", "10.0.0.1"), 250);
}

TEST_F(LoginThrottle, OneLogLinePerBurstAndAtMostOneAMinute)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) {
        Fail("admin", "10.0.0.1");
        if (!Line.empty())
            lines.push_back(Line);
        Now += milliseconds(100);
    }
    // 200 failures over 20 s: the line at the fifth only.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "5 failed logins for user admin from 10.0.0.1 in the last minute");
    Now += std::chrono::seconds(50);
    Fail("admin", "10.0.0.1");
    // A minute after the first line: the failures of the last minute, counted
    // in slices of 5 s: those from 10 s on or from 15 s on, and this one.
    const std::string tail = " failed logins for user admin from 10.0.0.1 in the last minute";
    ASSERT_GT(Line.size(), tail.size());
    EXPECT_EQ(Line.substr(Line.size() - tail.size()), tail);
    const int count = std::stoi(Line);
    EXPECT_GE(count, 51);
    EXPECT_LE(count, 101);
    Fail("ad\nmin", "10.0.0.9");
    for (int i = 0; i < 4; ++i)
        Fail("ad\nmin", "10.0.0.9");
    EXPECT_EQ(Line, "5 failed logins for user ad?min from 10.0.0.9 in the last minute");
}

}  // namespace
