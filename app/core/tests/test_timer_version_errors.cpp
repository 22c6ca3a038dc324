// Execution timer, version and the error-message table.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "TLogCapture.h"
#include "core/TErrorMessageEnglish.h"
#include "core/TScopedTimer.h"
#include "core/TTimer.h"
#include "core/TVersion.h"

namespace {

TEST(Timer, ReportShowsSecondsAndMicroseconds)
{
    EXPECT_EQ(TTimer::FormatReport("request", 1500000),
              "\n@@@ request\n@@@ Time of execution: 1.5 [s]\n@@@ Time of execution: 1500000 [us]");
}

// A signed 32-bit count of microseconds ends at about 2147.48 seconds, so 2148 seconds already
// needs 64 bits. The first case borrows across a second: 1 s minus 800000 us is 200000 us.
TEST(Timer, ElapsedTimesDoNotWrapAfter2147Seconds)
{
    const struct {
        timeval start, stop;
        int64_t microseconds;
    } cases[] = {
        {{100, 900000}, {101, 100000}, 200000},
        {{0, 0}, {2148, 0}, 2148000000LL},
        {{1700000000, 0}, {1700003000, 500}, 3000000500LL},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TTimer::Elapsed(c.start, c.stop), c.microseconds);
    // Seconds are shown with six significant digits, so 3000.0005 appears as 3000, while the
    // microsecond line stays exact.
    EXPECT_EQ(TTimer::FormatReport("x", 3000000500LL),
              "\n@@@ x\n@@@ Time of execution: 3000 [s]\n@@@ Time of execution: 3000000500 [us]");
}

// An empty category leaves the base logger name without a trailing dot.
TEST(Timer, LoggerIsChosenByCategory)
{
    EXPECT_EQ(TTimer("l", "").LoggerName(), "cv2app.timer.timer");
    EXPECT_EQ(TTimer("l", "file_storage").LoggerName(), "cv2app.timer.timer.file_storage");
}

TEST(ScopedTimer, ReportsTheBlockAtDebugWhenLeft)
{
    TLogCapture capture;
    {
        TScopedTimer timer("save chunk", "file_storage");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string text = capture.Text();
    const std::string head = "cv2app.timer.timer.file_storage|DEBUG|\x1b[0;39m\n@@@ save chunk\n@@@ Time of execution: ";
    const std::size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << text;
    double seconds = 0;
    long us = 0;
    char tail[16] = {0};
    // The tail is limited to 15 characters to leave room for the terminating zero. All three
    // fields must be read before their values mean anything.
    ASSERT_EQ(std::sscanf(text.c_str() + at + head.size(), "%lf [s]\n@@@ Time of execution: %ld [us]%15s", &seconds, &us,
                          tail),
              3)
        << text;
    EXPECT_STREQ(tail, "\x1b[0;39m");
    EXPECT_GE(us, 20000);
    // A generous limit, as a busy machine may sleep far longer than 20 ms.
    EXPECT_LT(us, 5000000);
    // The tolerance covers the rounding of the printed seconds.
    EXPECT_NEAR(seconds, us / 1e6, 1e-5);
}

TEST(ScopedTimer, WritesNothingWhenDebugIsOff)
{
    // The level is set on a parent logger, and the timer's own logger inherits it.
    TLogCapture capture("log4j.logger.cv2app.timer=INFO\n");
    {
        TScopedTimer timer("quiet", "");
    }
    EXPECT_EQ(capture.Text().find("quiet"), std::string::npos);
}

TEST(Version, IsTheBuildNumber)
{
    EXPECT_STREQ(TVersion().GetVersion(), "3356");
}

// A code without an entry returns false and leaves the caller's text as it was, here "before". The
// largest unsigned value must not wrap into the table either.
TEST(ErrorMessageEnglish, NamesKnownCodesOnly)
{
    TErrorMessageEnglish messages;
    const struct {
        unsigned code;
        bool known;
        const char *text;
    } cases[] = {
        {0, true, "NO_ERROR"},
        {14, true, "GENERIC_IEC_DAEMON_ERROR"},
        {15, true, "UNABLE_TO_RETRIEVE_CAPABILITY_DATA"},
        {16, false, "before"},
        {18, false, "before"},
        {19, true, "UNABLE_TO_EXECUTE_SECURITY_DATABASE_COMMAND"},
        {52, true, "NOT_ENOUGH_DISK_SPACE"},
        {53, false, "before"},
        {4294967295u, false, "before"},
    };
    for (const auto &c : cases) {
        std::string text = "before";
        EXPECT_EQ(messages.GetText(c.code, text), c.known) << c.code;
        EXPECT_EQ(text, c.text) << c.code;
    }
    // Codes 0 to 52 would be 53 entries; 50 fits three gaps, with 16 and 18 among them.
    EXPECT_EQ(TErrorMessageEnglish::TableSize, 50);
}

}  // namespace
