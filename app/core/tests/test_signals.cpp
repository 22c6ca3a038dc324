// The signal manager: one at a time, registration bounds, a delivery to the
// registering thread, and the mask and action put back afterwards.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <stdexcept>

#include "core/TSignalHandler.h"
#include "core/TSignalManager.h"

namespace {

// The receiver of the signals in these tests: a TSignalHandler gets a pointer to it and to Open,
// and the tests compare Opened with the handler's own call count.
class TBarrier {
public:
    void Open() { Opened = Opened + 1; }
    // Written during signal delivery and read by the interrupted code, hence volatile and
    // sig_atomic_t.
    volatile sig_atomic_t Opened = 0;
};

// Does nothing; its address is what the test recognises when it checks that the earlier action
// came back.
void PreviousAction(int) {}

TEST(SignalManager, OnlyOneAtATime)
{
    {
        TSignalManager first;
        try {
            // The constructor throws while the first manager lives. The failed attempt must leave
            // that one working, which the registration below shows.
            TSignalManager second;
            FAIL() << "no exception";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "Only one instance of TSignalManager allowed!");
        }
        TBarrier barrier;
        TSignalHandler<void, TBarrier> handler(&barrier, &TBarrier::Open);
        EXPECT_TRUE(first.RegisterHandler(SIGUSR2, &handler)) << "the first stays valid";
        EXPECT_TRUE(first.UnregisterHandler(SIGUSR2));
    }
    // Can be built only because the end of the scope above gave the single place free again.
    TSignalManager again;
}

TEST(SignalManager, RefusesNumbersOutOfRangeTakenOrFree)
{
    TSignalManager manager;
    TBarrier barrier;
    TSignalHandler<void, TBarrier> handler(&barrier, &TBarrier::Open);
    EXPECT_FALSE(manager.RegisterHandler(256, &handler));
    EXPECT_FALSE(manager.RegisterHandler(-1, &handler));
    EXPECT_FALSE(manager.UnregisterHandler(256));
    EXPECT_FALSE(manager.UnregisterHandler(-1));
    EXPECT_FALSE(manager.UnregisterHandler(SIGUSR1)) << "never registered";
    ASSERT_TRUE(manager.RegisterHandler(SIGUSR1, &handler));
    // A taken number is refused even for the same handler. Unregistering frees it once, so the
    // second attempt below fails like the one before any registration.
    EXPECT_FALSE(manager.RegisterHandler(SIGUSR1, &handler));
    EXPECT_TRUE(manager.UnregisterHandler(SIGUSR1));
    EXPECT_FALSE(manager.UnregisterHandler(SIGUSR1));
}

TEST(SignalManager, DeliversOnceAndPutsMaskAndActionBack)
{
    // As in the application: the thread blocks the signal beforehand.
    sigset_t usr1, before;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, &before);
    struct sigaction previous, saved;
    std::memset(&previous, 0, sizeof previous);
    previous.sa_handler = PreviousAction;
    // Puts a known action in place for the manager to find, and keeps the one from before the test
    // in saved for the end.
    sigaction(SIGUSR1, &previous, &saved);

    TBarrier barrier;
    TSignalHandler<void, TBarrier> handler(&barrier, &TBarrier::Open);
    {
        TSignalManager manager;
        ASSERT_TRUE(manager.RegisterHandler(SIGUSR1, &handler));
        sigset_t during;
        // With a null set the call changes nothing and only reports the current mask.
        pthread_sigmask(SIG_SETMASK, nullptr, &during);
        EXPECT_FALSE(sigismember(&during, SIGUSR1));
        // A thread that signals itself with the signal unblocked runs the handler before the call
        // returns, so the counts can be checked without waiting.
        pthread_kill(pthread_self(), SIGUSR1);
        EXPECT_EQ(handler.GetCallCount(), 1);
        EXPECT_EQ(barrier.Opened, 1);
        ASSERT_TRUE(manager.UnregisterHandler(SIGUSR1));
    }
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    EXPECT_TRUE(sigismember(&after, SIGUSR1)) << "blocked again";
    struct sigaction now;
    sigaction(SIGUSR1, nullptr, &now);
    EXPECT_EQ(now.sa_handler, PreviousAction);
    // Without SA_SIGINFO, sa_handler is the member in use, which gives the comparison above its
    // meaning.
    EXPECT_EQ(now.sa_flags & SA_SIGINFO, 0);

    // A signal sent now stays pending and reaches nobody's handler.
    pthread_kill(pthread_self(), SIGUSR1);
    EXPECT_EQ(handler.GetCallCount(), 1);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_TRUE(sigismember(&pending, SIGUSR1));
    int taken = 0;
    // Takes the pending signal away before the old action and mask return. Left pending, it would
    // be delivered on unblocking, and the default action of SIGUSR1 ends the process.
    sigwait(&usr1, &taken);

    sigaction(SIGUSR1, &saved, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TEST(SignalManager, ASignalPendingBeforeRegistrationReachesTheHandler)
{
    // Blocked and already pending when the handler is registered: the
    // unblocking must find the new action in place, not the default one
    // (which would end the test program).
    sigset_t usr1, before;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, &before);
    pthread_kill(pthread_self(), SIGUSR1);
    TBarrier barrier;
    TSignalHandler<void, TBarrier> handler(&barrier, &TBarrier::Open);
    {
        TSignalManager manager;
        ASSERT_TRUE(manager.RegisterHandler(SIGUSR1, &handler));
        // Nothing was sent after the registration, so this one call can only come from the signal
        // that was already pending.
        EXPECT_EQ(handler.GetCallCount(), 1);
        EXPECT_EQ(barrier.Opened, 1);
        ASSERT_TRUE(manager.UnregisterHandler(SIGUSR1));
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace
