// LED 3's activity state over the TCP server's connections: a burst of
// connections shows it once, the hold's end or the object's deletion clears
// it, and a connection still open keeps it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "handlers/TActivityLed.h"
#include "protocol/client/devices/ILED.h"
#include "protocol/client/devices/TLED.h"

namespace {

using namespace std::chrono_literals;

// Counts the states begun and ended, and which state was asked for.
class TCountingLed : public ILED {
public:
    bool SetState(unsigned int, int, bool) override { return true; }
    bool Register() override { return true; }
    bool Release() override { return true; }
    void BeginState(const TLedState &state, TLedStateToken *&token) override
    {
        Asked = state;
        token = new TLedStateToken();
        ++Begun;
    }
    void EndState(TLedStateToken *token) override
    {
        delete token;
        {
            std::lock_guard<std::mutex> hold(Lock);
            ++Ended;
        }
        Changed.notify_all();
    }
    bool SetDirect(const TLedState &) override { return true; }
    // True once count states were ended; a generous wait for a loaded machine.
    bool EndedReaches(int count)
    {
        std::unique_lock<std::mutex> hold(Lock);
        return Changed.wait_for(hold, 20s, [&] { return Ended >= count; });
    }

    TLedState Asked;
    std::atomic<int> Begun{0}, Ended{0};
    std::mutex Lock;
    std::condition_variable Changed;
};

const TLedState Activity(3, 0, 1);

}  // namespace

TEST(ActivityLed, ABurstOfConnectionsShowsTheStateOnceAndDeletingItClearsIt)
{
    TCountingLed led;
    {
        TActivityLed activity(Activity, std::chrono::hours(1), [&] { return &led; });
        for (int i = 0; i < 50; ++i) {
            activity.Begin();
            activity.End();
        }
        EXPECT_EQ(1, led.Begun.load());
        EXPECT_EQ(3u, led.Asked.Led);
        EXPECT_EQ(0, led.Asked.Colour);
        EXPECT_EQ(1, led.Asked.BlinkMode);
        EXPECT_EQ(0, led.Ended.load());
    }
    EXPECT_EQ(1, led.Ended.load());
}

TEST(ActivityLed, TheStateEndsAfterTheHoldAndTheNextConnectionShowsItAnew)
{
    TCountingLed led;
    TActivityLed activity(Activity, 1ms, [&] { return &led; });
    activity.Begin();
    activity.End();
    EXPECT_TRUE(led.EndedReaches(1));
    activity.Begin();
    activity.End();
    EXPECT_EQ(2, led.Begun.load());
    EXPECT_TRUE(led.EndedReaches(2));
    EXPECT_EQ(2, led.Ended.load());
}

TEST(ActivityLed, AnOpenConnectionKeepsTheStatePastTheHold)
{
    TCountingLed led;
    TActivityLed activity(Activity, 1ms, [&] { return &led; });
    activity.Begin();
    activity.Begin();
    activity.End();
    // However long the other connection takes, the state stays.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(0, led.Ended.load());
    activity.End();
    EXPECT_TRUE(led.EndedReaches(1));
    EXPECT_EQ(1, led.Begun.load());
}

TEST(ActivityLed, WithoutAnLedControllerNothingIsShown)
{
    int asked = 0;
    TActivityLed activity(Activity, 1ms, [&]() -> ILED * {
        ++asked;
        return nullptr;
    });
    activity.Begin();
    activity.End();
    // An unmatched end is ignored.
    activity.End();
    activity.Begin();
    activity.End();
    EXPECT_EQ(2, asked);
}
