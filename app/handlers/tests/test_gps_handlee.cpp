// The GPS handlee with an NMEA receiver played on a pseudo-terminal and a
// test clock in place of the recorder's: the clock steps, the status on the
// subject and on the simulator's LEDs 1 and 2, the initialisation phase,
// the barrier with and without SIGUSR1, and the refused period. The host's
// clock is never set.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <signal.h>

#include "TGpsPeer.h"
#include "TLogCapture.h"
#include "TRunningHandler.h"
#include "configuration/TConfiguration.h"
#include "core/IObserver.h"
#include "core/IRecorderClock.h"
#include "core/TSignalManager.h"
#include "handlers/IHandler.h"
#include "handlers/TGpsHandlee.h"
#include "handlers/TSetTimeoutData.h"
#include "protocol/client/gps/TGpsNMEA0183.h"
#include "sim_fixture.h"

namespace {

// 2026-12-13 12:00:00 UTC, the time of every sentence below.
const long T = 1797163200;
const long Second = 1000000;

// The recorder's clock: each reading takes the next queued time, and the
// last one again once the queue is empty; sets are recorded (or refused).
class TTestClock : public IRecorderClock {
public:
    bool GetTime(timespec &time) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (!Readings.empty()) {
            Now = Readings.front();
            Readings.pop_front();
        }
        time = Now;
        return true;
    }
    int SetTime(const timespec &time) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (Refusal != 0)
            return Refusal;
        Sets.push_back(time);
        Now = time;
        return 0;
    }
    void Queue(long seconds, long microseconds)
    {
        std::lock_guard<std::mutex> guard(Lock);
        Readings.push_back(timespec{seconds, microseconds * 1000});
    }

    std::mutex Lock;
    std::deque<timespec> Readings;
    timespec Now{T, 0};
    std::vector<timespec> Sets;
    int Refusal = 0;
};

// A "gps" handler that only records the time-outs it is sent.
class TRecordingHandler : public IHandler {
public:
    void StartHandler(void *) override {}
    bool StopHandler() override { return true; }
    bool ExecuteCommand(IHandlerCommand *command) override { return command->Execute(this); }
    bool Accept(IHandlerCommand *command) override { return command->Execute(this); }
    bool AddHandlee(IHandlee *) override { return false; }
    bool RemoveHandlee(int) override { return false; }
    bool SetTimeoutData(IHandlee *handlee, int timeout) override
    {
        EXPECT_EQ(handlee, nullptr) << "the handlee only re-times itself";
        Timeouts.push_back(timeout);
        return true;
    }
    bool SelectHandlee(IHandleeSelectionArbiter *) override { return false; }

    std::vector<int> Timeouts;
};

class TStatusRecorder : public IObserver {
public:
    void Update(int change) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        Values.push_back(change);
    }
    std::vector<int> Take()
    {
        std::lock_guard<std::mutex> guard(Lock);
        std::vector<int> values;
        values.swap(Values);
        return values;
    }

private:
    std::mutex Lock;
    std::vector<int> Values;
};

// An RMC sentence of 2026-12-13 12:00:00.00 with status A or V and its
// checksum (the XOR of everything between "$" and "*").
std::string Rmc(char status)
{
    const std::string body =
        std::string("GPRMC,120000.00,") + status + ",4807.038,N,01131.000,E,022.4,084.4,131226,003.1,W";
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", sum);
    return "$" + body + "*" + digits + "\r\n";
}

long Microseconds(const timespec &time)
{
    return time.tv_sec * Second + time.tv_nsec / 1000;
}

// The driver lines of LEDs 1 and 2 (led.65/led.73 and led.66/led.74):
// colour 0 drives the first, 1 the second, 2 both; blink 0 is dark, 1 steady.
const char *const Dark = "0x00000000";
const char *const Steady = "0x0000ffff";

class GpsHandlee : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        Load("[recorder]\ninputs = 8\n");
        Clock = new TTestClock();
        TConfiguration::Instance()->SetRecorderClock(Clock);
        TConfiguration::Instance()->RegisterHandler("gps", &Recording);
        TGpsHandlee::Subject.Attach(&Statuses);
    }
    void TearDown() override
    {
        // Releases any waiter a failed check left behind before the
        // fixture joins it: a failing test ends, it never hangs.
        delete Handlee;
        Handlee = nullptr;
        Waiters.clear();
        TGpsHandlee::Subject.Detach(&Statuses);
        TConfiguration::Instance()->RegisterHandler("gps", nullptr);
        TConfiguration::Instance()->SetRecorderClock(nullptr);
        SimTest::TearDown();
    }

    TGpsHandlee *Create(int initializationTimeout = 60, int period = 5000)
    {
        auto *receiver = new TGpsNMEA0183(Peer.OpenPort(TGpsNMEA0183::LineSettings(Peer.Device(), 9600), 150), Clock);
        receiver->SetReadDeadline(1000);
        Handlee = new TGpsHandlee(receiver, initializationTimeout, period);
        return Handlee;
    }

    // One Action on what the peer has queued (nothing: a silent receiver).
    void Act(const std::string &sentences = "")
    {
        if (!sentences.empty())
            Peer.Queue(sentences);
        ASSERT_TRUE(Handlee->Action(0));
        Peer.Stop();
    }

    std::vector<std::string> Leds() { return {State("led.65"), State("led.73"), State("led.66"), State("led.74")}; }

    // Runs the function on a thread of its own; true when it finished
    // within the time (generous: the machine may be loaded).
    static bool FinishesWithin(std::future<void> &done, int seconds = 10)
    {
        return done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
    }

    // A thread waiting for the lock of the current handlee. The fixture
    // owns it, so it is joined only after the handlee that holds it is gone.
    std::future<void> &StartWaiter()
    {
        TGpsHandlee *const handlee = Handlee;
        Waiters.push_back(std::async(std::launch::async, [handlee] { handlee->WaitForLock(); }));
        return Waiters.back();
    }

    void WaitForRegistration(int count = 1)
    {
        for (int waited = 0; waited < 10000 && Handlee->GetWaiterCount() < count; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(Handlee->GetWaiterCount(), count);
    }

    TLogCapture Capture;
    TGpsPeer Peer;
    TTestClock *Clock = nullptr; // owned by the registry
    TRecordingHandler Recording;
    TStatusRecorder Statuses;
    TGpsHandlee *Handlee = nullptr;
    std::deque<std::future<void>> Waiters;
};

TEST_F(GpsHandlee, AValidTimeStepsTheClockByTheDifferenceAtItsArrival)
{
    struct {
        const char *Name;
        long ReceiptSeconds, ReceiptMicroseconds; // the clock when the sentence arrived
        long NowSeconds, NowMicroseconds;         // the clock when it is set
        bool Set;
    } const cases[] = {
        {"1.25 s behind", T + 1, 250000, T + 1, 400000, true},
        {"0.399 s: none", T, 399000, T, 450000, false},
        {"0.4 s: set", T, 400000, T, 500000, true},
        {"-0.5 s corrected", T - 1, 500000, T, 0, true},
        {"sub-second borrow", T + 1, 100000, T + 1, 50000, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Create();
        Clock->Sets.clear();
        Clock->Queue(c.ReceiptSeconds, c.ReceiptMicroseconds);
        Clock->Queue(c.NowSeconds, c.NowMicroseconds);
        const int unneeded = Capture.Count("No time adjustment needed.");
        Act(Rmc('A'));
        EXPECT_EQ(Handlee->GetStatus(), TGpsHandlee::Locked);
        if (!c.Set) {
            EXPECT_TRUE(Clock->Sets.empty());
            EXPECT_EQ(Capture.Count("No time adjustment needed."), unneeded + 1);
        } else {
            ASSERT_EQ(Clock->Sets.size(), 1u);
            // Now minus (receipt - GPS), all in microseconds.
            const long expected = c.NowSeconds * Second + c.NowMicroseconds -
                                  (c.ReceiptSeconds * Second + c.ReceiptMicroseconds - T * Second);
            EXPECT_EQ(Microseconds(Clock->Sets[0]), expected);
            EXPECT_GE(Clock->Sets[0].tv_nsec, 0);
            EXPECT_LT(Clock->Sets[0].tv_nsec, 1000000000);
        }
        delete Handlee;
        Handlee = nullptr;
    }
    // The Part's example in the log: ds 1, dus 250000, set to T + 0.15 s.
    EXPECT_EQ(Capture.Count("\033[31mDifference in seconds: 1.25\033[0;39m"), 1);
    EXPECT_EQ(Capture.Count("\033[31mTime set to: " + std::to_string(T) + ".150000\033[0;39m"), 1);
    EXPECT_EQ(Capture.Count("\033[36mdifference (System - GPS): 1.250000\033[0;39m"), 1);
    // The borrow: T + 1.05 s - 1.1 s normalised to T - 1 s + 950000 us.
    EXPECT_EQ(Capture.Count("\033[31mTime set to: " + std::to_string(T - 1) + ".950000\033[0;39m"), 1);
    // -0.5 s: seconds and microseconds printed each with its own sign.
    EXPECT_EQ(Capture.Count("\033[36mdifference (System - GPS): -1.500000\033[0;39m"), 1);
}

TEST_F(GpsHandlee, ARefusedClockSetIsLoggedAndChangesNothing)
{
    Create();
    Clock->Refusal = EPERM;
    Clock->Queue(T + 2, 0);
    Act(Rmc('A'));
    EXPECT_TRUE(Clock->Sets.empty());
    EXPECT_EQ(Capture.Count("gps_handlee|ERROR|\033[35mSetting of time failed: Operation not permitted\033[0;39m"), 1);
    EXPECT_EQ(Capture.Count("\033[32mGPS time: " + std::to_string(T) + ".0\033[0;39m"), 1) << "the debug texts follow";
    // Retried at the next valid sentence.
    Clock->Refusal = 0;
    Clock->Queue(T + 3, 0);
    Act(Rmc('A'));
    ASSERT_EQ(Clock->Sets.size(), 1u);
    EXPECT_EQ(Microseconds(Clock->Sets[0]), T * Second);
}

TEST_F(GpsHandlee, StatusGoesToTheSubjectAndTheLeds)
{
    struct {
        const char *Name;
        std::string Sentences;
        int Status;
        std::vector<std::string> Leds; // led.65, led.73 (LED 1), led.66, led.74 (LED 2)
    } const cases[] = {
        {"silence", "", TGpsHandlee::Invalid, {Dark, Dark, Dark, Steady}},
        {"status V", Rmc('V'), TGpsHandlee::Unlocked, {Dark, Dark, Steady, Steady}},
        {"status A", Rmc('A'), TGpsHandlee::Locked, {Steady, Dark, Steady, Dark}},
        {"silence again", "", TGpsHandlee::Invalid, {Dark, Dark, Dark, Steady}},
    };
    Create();
    EXPECT_TRUE(Statuses.Take().empty()) << "nothing published at construction";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Act(c.Sentences);
        EXPECT_EQ(Handlee->GetStatus(), c.Status);
        EXPECT_EQ(Statuses.Take(), std::vector<int>{c.Status}) << "once per Action";
        EXPECT_EQ(Leds(), c.Leds);
    }
    EXPECT_EQ(Capture.Count("gps_handlee|WARN|\033[36mUnable to retrieve GPS time. Is GPS properly connected?"), 1)
        << "once in the handlee's life";
    EXPECT_EQ(Capture.Count("Warning flag set, no time setting will occur"), 1);
    delete Handlee;
    Handlee = nullptr;
    EXPECT_EQ(Statuses.Take(), std::vector<int>{TGpsHandlee::Off});
    EXPECT_EQ(Leds(), (std::vector<std::string>{Dark, Dark, Dark, Dark}));
}

TEST_F(GpsHandlee, TheInitialisationEndsAtTheFirstValidTimeSilenceOrItsTimeOut)
{
    // At the first valid time: the handler goes to the period, waiters go.
    Create(60, 5000);
    std::future<void> &waiter = StartWaiter();
    WaitForRegistration();
    Act(Rmc('A'));
    EXPECT_TRUE(FinishesWithin(waiter));
    EXPECT_EQ(Recording.Timeouts, std::vector<int>{5000});
    EXPECT_EQ(Capture.Count("Initializing GPS Handlee ended..."), 1);
    Act(Rmc('A'));
    EXPECT_EQ(Recording.Timeouts.size(), 1u) << "once";
    delete Handlee;
    Handlee = nullptr;

    // At silence.
    Recording.Timeouts.clear();
    Create(60, 1234);
    Act();
    EXPECT_EQ(Recording.Timeouts, std::vector<int>{1234});

    // Only V sentences: after the time-out counted on the recorder's clock
    // (the handlee started at T).
    Recording.Timeouts.clear();
    delete Handlee;
    Clock->Now = timespec{T, 0};
    Create(2, 700);
    Clock->Queue(T + 1, 0); // the receipt time, and now again
    Act(Rmc('V'));
    Clock->Queue(T + 1, 999999);
    Act(Rmc('V'));
    EXPECT_TRUE(Recording.Timeouts.empty()) << "still initialising";
    std::future<void> &late = StartWaiter();
    WaitForRegistration();
    Clock->Queue(T + 2, 0);
    Act(Rmc('V'));
    EXPECT_EQ(Recording.Timeouts, std::vector<int>{700});
    EXPECT_TRUE(FinishesWithin(late)) << "opened without a lock";
    EXPECT_EQ(Handlee->GetStatus(), TGpsHandlee::Unlocked);
}

// The waiting thread blocks SIGUSR1 as the application's threads do; the
// handlee unblocks it only for the wait.
void WaitWithSignalBlocked(TGpsHandlee *handlee, bool &result, bool &received)
{
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
    result = handlee->WaitForLockOrSignal(received);
}

TEST_F(GpsHandlee, WaitForLockOrSignalTellsWhetherTheSignalCame)
{
    Create();
    // With SIGUSR1 sent to the waiting thread.
    bool result = false, received = false;
    std::promise<pthread_t> thread;
    std::future<void> signalled = std::async(std::launch::async, [&] {
        thread.set_value(pthread_self());
        WaitWithSignalBlocked(Handlee, result, received);
    });
    const pthread_t waiting = thread.get_future().get();
    WaitForRegistration();
    ASSERT_EQ(pthread_kill(waiting, SIGUSR1), 0);
    ASSERT_TRUE(FinishesWithin(signalled));
    EXPECT_TRUE(result);
    EXPECT_TRUE(received);
    EXPECT_EQ(Handlee->GetWaiterCount(), 0);

    // Without it: the end of the initialisation releases it.
    result = false;
    received = true;
    std::future<void> unsignalled =
        std::async(std::launch::async, [&] { WaitWithSignalBlocked(Handlee, result, received); });
    WaitForRegistration();
    Act(Rmc('A'));
    ASSERT_TRUE(FinishesWithin(unsignalled));
    EXPECT_TRUE(result);
    EXPECT_FALSE(received);
}

TEST_F(GpsHandlee, WaitForLockOrSignalNeedsTheOnlySignalManager)
{
    Create();
    TSignalManager other;
    bool received = true;
    try {
        Handlee->WaitForLockOrSignal(received);
        FAIL() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Only one instance of TSignalManager allowed!");
    }
    EXPECT_EQ(Handlee->GetWaiterCount(), 0) << "the wait is withdrawn";
}

TEST_F(GpsHandlee, DestructionReleasesEveryWaiter)
{
    Create();
    std::future<void> first = std::async(std::launch::async, [this] { Handlee->WaitForLock(); });
    std::future<void> second = std::async(std::launch::async, [this] { Handlee->WaitForLock(); });
    WaitForRegistration(2);
    delete Handlee;
    Handlee = nullptr;
    EXPECT_TRUE(FinishesWithin(first));
    EXPECT_TRUE(FinishesWithin(second));
}

TEST_F(GpsHandlee, AThreadThatEnteredBeforeTheHandoverOutlastsTheDeletion)
{
    Create();
    Handlee->Enter();
    TGpsHandlee *handlee = Handlee;
    Handlee = nullptr;
    // Wherever the deleter is by now, the handlee stays until this thread
    // has waited and left.
    std::future<void> deleted = std::async(std::launch::async, [handlee] { delete handlee; });
    handlee->AwaitLock();
    EXPECT_TRUE(FinishesWithin(deleted));
}

TEST_F(GpsHandlee, AWithdrawnEntryLeavesNeitherAWaiterNorAThreadInside)
{
    Create();
    for (bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "after an opening" : "before any opening");
        Handlee->Enter();
        EXPECT_EQ(Handlee->GetWaiterCount(), 1);
        if (opened)
            Handlee->OpenBarrier();
        Handlee->Withdraw();
        EXPECT_EQ(Handlee->GetWaiterCount(), 0);
    }
    // The destructor waits for the threads inside: none is left.
    TGpsHandlee *handlee = Handlee;
    Handlee = nullptr;
    std::future<void> deleted = std::async(std::launch::async, [handlee] { delete handlee; });
    EXPECT_TRUE(FinishesWithin(deleted));
}

TEST_F(GpsHandlee, OnARunningHandlerTheFirstLockReleasesTheStartUp)
{
    TConfiguration::Instance()->RegisterHandler("gps", nullptr);
    TRunningHandler gps("gps");
    TConfiguration::Instance()->RegisterHandler("gps", gps.Handler);
    Create(60, 5000);
    Clock->Queue(T + 5, 0);
    Peer.Queue(Rmc('V'));
    Peer.Queue(Rmc('A'));
    TGpsHandlee *installed = Handlee;
    // The start-up waits before the handlee runs, as set_gps does.
    std::future<void> startUp = std::async(std::launch::async, [installed] { installed->WaitForLock(); });
    WaitForRegistration();
    ASSERT_TRUE(gps.Run([installed](IHandler *handler) {
        TSetTimeoutData command(installed, 1);
        return command.Execute(handler);
    }));
    ASSERT_TRUE(FinishesWithin(startUp));
    EXPECT_EQ(Capture.Count("Warning flag set, no time setting will occur"), 1);
    // The handler owns it now and deletes it when it stops.
    Handlee = nullptr;
    gps.Stop();
    TConfiguration::Instance()->RegisterHandler("gps", nullptr);
    std::lock_guard<std::mutex> guard(Clock->Lock);
    ASSERT_FALSE(Clock->Sets.empty());
    EXPECT_EQ(Microseconds(Clock->Sets[0]), T * Second);
}

TEST_F(GpsHandlee, APeriodOfZeroOrLessIsRefused)
{
    for (int period : {0, -1}) {
        SCOPED_TRACE(period);
        Create(60, period);
        EXPECT_FALSE(Handlee->Initialize());
        delete Handlee;
        Handlee = nullptr;
    }
    TConfiguration::Instance()->RegisterHandler("gps", nullptr);
    TRunningHandler gps("gps");
    Create(60, 0);
    TGpsHandlee *refused = Handlee;
    EXPECT_FALSE(gps.Run([refused](IHandler *handler) { return handler->SetTimeoutData(refused, 1); }));
    Create(60, 1);
    EXPECT_TRUE(Handlee->Initialize());
    delete Handlee;
    Handlee = refused; // stays with the sender: deleted at the end
}

TEST_F(GpsHandlee, IsOnlyATimeoutHandlee)
{
    Create();
    EXPECT_EQ(Handlee->GetFileDescriptor(), -1);
    EXPECT_EQ(Handlee->GetWatchedEvents(), 0);
    EXPECT_EQ(Handlee->GetId(7), 0);
    EXPECT_FALSE(Handlee->Active(nullptr));
    EXPECT_EQ(Capture.Count("GPS handlee is already active, nothing will happen."), 1);
}

} // namespace
