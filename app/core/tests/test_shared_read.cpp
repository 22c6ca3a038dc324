// The shared read: never an answer older than the question, one read for
// the callers that asked while another ran, failures and exceptions passed
// on. Threads are ordered by waiting on the reader's own counts, not on time.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/ASharedRead.h"

namespace {

// Waits until the condition holds; the machine may be slow, so no limit
// but the test's own time-out.
template <class Condition>
void WaitUntil(Condition condition)
{
    while (!condition())
        std::this_thread::yield();
}

TEST(SharedRead, CallersOneAfterAnotherEachGetAReadOfTheirOwn)
{
    ASharedRead<int> shared;
    int source = 0;
    for (int expected = 1; expected <= 3; ++expected) {
        int value = -1;
        EXPECT_TRUE(shared.Read(value, [&](int &out) {
            out = ++source;
            return true;
        }));
        EXPECT_EQ(value, expected);
    }
    EXPECT_EQ(shared.Reads(), 3u);
}

TEST(SharedRead, CallersThatAskDuringAReadShareTheNextOneNotTheRunningOne)
{
    ASharedRead<int> shared;
    std::atomic<int> source{0};
    std::promise<void> entered, gate;
    std::shared_future<void> open = gate.get_future().share();
    int first = -1;
    // The first read samples the source at once and then takes long: what
    // it returns predates the later callers' questions.
    std::thread slow([&] {
        shared.Read(first, [&](int &out) {
            out = ++source;
            entered.set_value();
            open.wait();
            return true;
        });
    });
    entered.get_future().wait();
    const int later = 6;
    std::vector<int> values(later, -1);
    std::vector<std::thread> callers;
    for (int i = 0; i < later; ++i)
        callers.emplace_back([&, i] {
            shared.Read(values[i], [&](int &out) {
                out = ++source;
                return true;
            });
        });
    WaitUntil([&] { return shared.Waiting() == static_cast<unsigned>(later); });
    gate.set_value();
    slow.join();
    for (std::thread &caller : callers)
        caller.join();
    EXPECT_EQ(first, 1);
    for (int i = 0; i < later; ++i)
        EXPECT_EQ(values[i], 2) << "caller " << i;
    EXPECT_EQ(shared.Reads(), 2u) << "one read for the running one's waiters";
}

TEST(SharedRead, AFailedReadIsAFailureForEveryCallerItAnswers)
{
    ASharedRead<int> shared;
    int value = 7;
    EXPECT_FALSE(shared.Read(value, [](int &out) {
        out = 0;
        return false;
    }));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(shared.Read(value, [](int &out) {
        out = 5;
        return true;
    }));
    EXPECT_EQ(value, 5);
}

TEST(SharedRead, AThrowingReadLeavesItsWaitersToReadOnTheirOwn)
{
    ASharedRead<int> shared;
    std::promise<void> entered, gate;
    std::shared_future<void> open = gate.get_future().share();
    std::thread failing([&] {
        int ignored = 0;
        EXPECT_THROW(shared.Read(ignored,
                                 [&](int &) -> bool {
                                     entered.set_value();
                                     open.wait();
                                     throw std::runtime_error("connection lost");
                                 }),
                     std::runtime_error);
    });
    entered.get_future().wait();
    int value = -1;
    bool ok = false;
    std::thread waiter([&] {
        ok = shared.Read(value, [](int &out) {
            out = 42;
            return true;
        });
    });
    WaitUntil([&] { return shared.Waiting() == 1u; });
    gate.set_value();
    failing.join();
    waiter.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(value, 42);
}

}  // namespace
