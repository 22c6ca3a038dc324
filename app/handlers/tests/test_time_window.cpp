// The time window handlee: LED 0 at the window's begin and end on a running
// "time" handler and the simulated recorder, and the steps a long phase is
// split into (Action driven directly, the time-outs it sends recorded).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "TLogCapture.h"
#include "TRunningHandler.h"
#include "configuration/TConfiguration.h"
#include "handlers/IHandler.h"
#include "handlers/TSetTimeoutData.h"
#include "handlers/TTimeWindowHandlee.h"
#include "sim_fixture.h"

namespace {

// LED 0's red and green driver lines: colour 0 lights red alone, colour 2
// both; blink mode 1 is steady (0xFFFF), mode 2 half on (0x00FF).
const char *const Red = "led.68";
const char *const Green = "led.76";

// A "time" handler that only records the time-outs it is sent.
class TWindowRecordingHandler : public IHandler {
public:
    void StartHandler(void *) override {}
    bool StopHandler() override { return true; }
    bool ExecuteCommand(IHandlerCommand *command) override { return command->Execute(this); }
    bool Accept(IHandlerCommand *command) override { return command->Execute(this); }
    bool AddHandlee(IHandlee *) override { return false; }
    bool RemoveHandlee(int) override { return false; }
    // Stands in for the timer: it stores the interval and reports success without arming anything,
    // so the tests call Action themselves to move the handlee on.
    bool SetTimeoutData(IHandlee *handlee, int timeout) override
    {
        EXPECT_EQ(handlee, nullptr) << "the handlee only re-times itself";
        Timeouts.push_back(timeout);
        return true;
    }
    bool SelectHandlee(IHandleeSelectionArbiter *) override { return false; }

    // In the order sent; a final -1 is how the handlee asks to be removed.
    std::vector<int> Timeouts;
};

// Begin has no nanoseconds, so the end needs no carry: 2500 ms from second 1000 gives second 1002
// and 500000000 ns.
TTimeWindowData Window(int32_t beginSeconds, int32_t lengthMs)
{
    TTimeWindowData window;
    window.Begin = TTimestamp{beginSeconds, 0};
    window.End = TTimestamp{beginSeconds + lengthMs / 1000, (lengthMs % 1000) * 1000000};
    return window;
}

class TimeWindow : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        Load("[recorder]\ninputs = 8\n");
    }
    // Unregisters here as well as in the tests, because a failed ASSERT leaves a test early and
    // the registry would still point to a handler from its stack.
    void TearDown() override
    {
        TConfiguration::Instance()->RegisterHandler("time", nullptr);
        SimTest::TearDown();
    }

    // Succeeds only when both lines match in the same pass. Only the sleeps count towards
    // timeoutMs, so the default means 1000 passes and at least ten seconds before it gives up.
    bool WaitForLed(const std::string &red, const std::string &green, int timeoutMs = 10000)
    {
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            if (State(Red) == red && State(Green) == green)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Counts add up over a whole test, so a test with several cases has to compare with a count
    // taken at the start of each case.
    TLogCapture Capture;
};

// A delay of -5000 ms means the begin has passed, and the first time-out becomes 1 ms instead of a
// negative number. The end is then timed in whole seconds, so the 2.5 s window logs 2.
TEST_F(TimeWindow, BeginInThePastStartsAtOnceAndTheEndRemovesTheHandlee)
{
    TRunningHandler time("time");
    TConfiguration::Instance()->RegisterHandler("time", time.Handler);
    auto *handlee = new TTimeWindowHandlee(Window(1000, 2500), -5000);
    const int first = handlee->FirstTimeout();
    EXPECT_EQ(first, 1);
    // Read before the handlee is installed, so the span covers the whole 2000 ms end time-out; the
    // bound of 1990 ms leaves 10 ms of tolerance.
    const auto installed = std::chrono::steady_clock::now();
    ASSERT_TRUE(time.Run([&](IHandler *handler) { return handler->SetTimeoutData(handlee, first); }));
    ASSERT_TRUE(WaitForLed("0x000000ff", "0x00000000")) << "colour 0, blink 2";
    ASSERT_TRUE(WaitForLed("0x0000ffff", "0x0000ffff")) << "colour 2, blink 1";
    // Two whole seconds of the 2.5 s window (only a lower bound: the
    // machine may be slow).
    EXPECT_GE(std::chrono::steady_clock::now() - installed, std::chrono::milliseconds(1990));
    EXPECT_EQ(Capture.Count("Time window started"), 1);
    EXPECT_EQ(Capture.Count("Set end timeout in 2 seconds."), 1);
    // Seeing the LED's end state does not prove that the handler thread has logged the end yet, so
    // the line gets its own wait.
    for (int waited = 0; waited < 5000 && Capture.Count("Time window ended") == 0; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Capture.Count("Time window ended"), 1);
    // No timeout handlee left: a new interval alone is refused.
    EXPECT_FALSE(time.Run([](IHandler *handler) { return handler->SetTimeoutData(nullptr, 100); }));
}

TEST_F(TimeWindow, PhasesAreSplitIntoStepsThatFitAnInt)
{
    // The LL suffix keeps the product in 64 bits: 30 days are 2592000000 ms, more than an int
    // holds.
    const int64_t day = 24LL * 3600 * 1000;
    const int64_t max = TTimeWindowHandlee::MaximumStep;
    ASSERT_EQ(max, 2147483647);
    struct {
        const char *Name;
        int64_t Delay;
        int32_t LengthMs;
        // For 30 days this is 2592000000 - 2147483647 = 444516353, the rest after a first time-out
        // of the maximum.
        std::vector<int> BeginSteps;  // Actions before the begin's
        // Whole seconds of the length: 2500 ms gives 2000, while 500 ms gives zero seconds and is
        // sent as 1 ms.
        std::vector<int> WindowSteps;  // the begin's and those before the end
    } const cases[] = {
        {"2.5 s window", 1500, 2500, {}, {2000}},
        {"0.5 s window ends 1 ms after its begin", 10, 500, {}, {1}},
        {"begin 30 days ahead", 30 * day, 1000, {static_cast<int>(30 * day - max)}, {1000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int started = Capture.Count("Time window started");
        const std::string before = State(Red);
        TWindowRecordingHandler recording;
        TConfiguration::Instance()->RegisterHandler("time", &recording);
        auto *handlee = new TTimeWindowHandlee(Window(1000, c.LengthMs), c.Delay);
        EXPECT_EQ(handlee->FirstTimeout(), static_cast<int>(c.Delay < max ? c.Delay : max));
        // Runs only for the 30-day case; the shorter delays fit the first time-out, so their first
        // Action is already the begin.
        for (size_t step = 0; step < c.BeginSteps.size(); ++step) {
            ASSERT_TRUE(handlee->Action(0));
            EXPECT_EQ(Capture.Count("Time window started"), started) << "LED unchanged until the last step";
            EXPECT_EQ(State(Red), before);
        }
        ASSERT_TRUE(handlee->Action(0));
        EXPECT_EQ(State(Red), "0x000000ff");
        // FirstTimeout's value is missing from the record because the test never passes it to the
        // handler; the 30-day case therefore expects 444516353, then 1000.
        std::vector<int> expected = c.BeginSteps;
        expected.insert(expected.end(), c.WindowSteps.begin(), c.WindowSteps.end());
        EXPECT_EQ(recording.Timeouts, expected);
        ASSERT_TRUE(handlee->Action(0));
        EXPECT_EQ(recording.Timeouts.back(), -1) << "the end removes the handlee";
        EXPECT_EQ(State(Red), "0x0000ffff");
        delete handlee;  // the recording handler does not own it
        // The recording handler dies with this pass of the loop, so the registry must let go of it
        // first.
        TConfiguration::Instance()->RegisterHandler("time", nullptr);
    }
}

// Here the window itself is too long for one time-out: 2592000000 ms go out as 2147483647 and then
// 444516353. The first Action begins the window, the second only re-times, and the third ends it.
TEST_F(TimeWindow, ThirtyDayWindowIsReachedInStepsAndThenTheRest)
{
    const int64_t window = 30LL * 24 * 3600 * 1000;
    const int max = TTimeWindowHandlee::MaximumStep;
    TWindowRecordingHandler recording;
    TConfiguration::Instance()->RegisterHandler("time", &recording);
    TTimeWindowData days;
    days.Begin = TTimestamp{1000, 0};
    // The extra quarter second checks that the fraction is dropped: neither the logged seconds nor
    // the steps include it.
    days.End = TTimestamp{1000 + 30 * 24 * 3600, 250000000};
    TTimeWindowHandlee handlee(days, 1);
    EXPECT_EQ(handlee.FirstTimeout(), 1);
    ASSERT_TRUE(handlee.Action(0));
    EXPECT_EQ(Capture.Count("Set end timeout in 2592000 seconds."), 1);
    ASSERT_TRUE(handlee.Action(0));
    EXPECT_EQ(State(Red), "0x000000ff") << "still in the window";
    ASSERT_TRUE(handlee.Action(0));
    EXPECT_EQ(recording.Timeouts, (std::vector<int>{max, static_cast<int>(window - max), -1}));
    EXPECT_EQ(State(Red), "0x0000ffff");
}

// With no descriptor and no events to watch, only time-outs can drive the handlee. The four calls
// together must log the complaint exactly once.
TEST_F(TimeWindow, IsOnlyATimeoutHandlee)
{
    TTimeWindowHandlee handlee(Window(1000, 1000), 1);
    EXPECT_EQ(handlee.GetFileDescriptor(), -1);
    EXPECT_EQ(handlee.GetWatchedEvents(), 0);
    EXPECT_EQ(handlee.GetId(-1), 0);
    EXPECT_FALSE(handlee.Active(nullptr));
    EXPECT_EQ(Capture.Count("Time Window Handlee is a timeout handlee and thus calling this function is inappropriate"),
              1);
}

}  // namespace
