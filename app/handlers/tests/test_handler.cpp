// The handler loop: timeout rules, removal, the handler-thread-only
// operations, capacity, passes, and commands racing the stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "TLogCapture.h"
#include "TProbeHandlee.h"
#include "TRunningHandler.h"
#include "handlers/TSetTimeoutData.h"

namespace {

// Waits (generously) until the condition holds.
template <class Condition>
bool Eventually(Condition condition)
{
    // Up to 1000 checks with a 10 ms sleep after each, so a condition that stays false costs at
    // least ten seconds before the caller gets false.
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A last check after the final sleep, so a condition that became true during that sleep still
    // counts.
    return condition();
}

// Owns both ends of a pipe: Ends[0] is read from, Ends[1] is written to. A byte written by Fill
// keeps the read end readable in every poll until Drain takes it out.
class TPipe {
public:
    // EXPECT and not ASSERT, because the fatal assertions return from the function and cannot be
    // used in a constructor.
    TPipe() { EXPECT_EQ(0, pipe(Ends)); }
    ~TPipe()
    {
        close(Ends[0]);
        close(Ends[1]);
    }
    void Fill() { ASSERT_EQ(1, write(Ends[1], "x", 1)); }
    void Drain()
    {
        char byte;
        // Reads the one byte that Fill wrote. The pipe is in blocking mode, so a Drain without a
        // Fill before it would hang the calling thread.
        ASSERT_EQ(1, read(Ends[0], &byte, 1));
    }
    int ReadEnd() const { return Ends[0]; }

private:
    int Ends[2];
};

// Long enough never to expire during a test.
const int Never = 100000000;

}  // namespace

TEST(HandlerTimeoutRules, EachPairOfHandleeAndTimeoutAsTheRulesSay)
{
    // Which handlee must be the timeout handlee after the command: none, the one installed
    // beforehand, or the one the command brings.
    enum Installed { NONE, OLD, NEW };
    struct Case {
        const char *name;
        bool oldInstalled;
        bool withHandlee;
        bool initializes;
        int timeout;
        bool result;
        Installed after;
        int timeoutAfter;
    };
    // A timeoutAfter of -1 goes with no handlee being installed. Among the values that are not
    // positive, -1 without a handlee is the one accepted here; 0 and -5 are refused and must leave
    // the old handlee with its old interval.
    const Case cases[] = {
        {"new handlee, none before", false, true, true, 500, true, NEW, 500},
        {"new handlee replaces the old", true, true, true, 500, true, NEW, 500},
        {"null re-times the installed one", true, false, true, 500, true, OLD, 500},
        {"null with an interval and nothing installed is refused", false, false, true, 500, false, NONE, -1},
        {"null with -1 removes the installed one", true, false, true, -1, true, NONE, -1},
        {"handlee with 0 refused", true, true, true, 0, false, OLD, Never},
        {"handlee with a negative interval refused", true, true, true, -5, false, OLD, Never},
        {"null with 0 refused", true, false, true, 0, false, OLD, Never},
        {"handlee that does not initialize refused", false, true, false, 500, false, NONE, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the handler, so it is capturing when the handler is made and is
        // destroyed after it.
        TLogCapture log;
        TRunningHandler running;
        auto *old = new TProbeHandlee({1});
        // The record is shared and outlives its handlee, so Deleted can still be read once the
        // handlee is gone.
        auto oldRecord = old->Record;
        // Once installed, the old handlee belongs to the handler. In the other rows nobody takes
        // it, so it is deleted here, and none of those rows expects OLD afterwards.
        if (c.oldInstalled)
            ASSERT_TRUE(running.Run([&](IHandler *h) { return h->SetTimeoutData(old, Never); }));
        else
            delete old;
        TProbeHandlee *fresh = c.withHandlee ? new TProbeHandlee({2}) : nullptr;
        std::shared_ptr<TProbeRecord> freshRecord = fresh ? fresh->Record : nullptr;
        if (fresh)
            fresh->InitializeResult = c.initializes;
        TSetTimeoutData command(fresh, c.timeout);
        // Sent from the test thread: the command is the way to change the timeout from outside,
        // where a direct SetTimeoutData is refused.
        EXPECT_EQ(c.result, running.Handler->ExecuteCommand(&command));
        IHandlee *installed = nullptr;
        int timeout = 0;
        // The state is read on the handler thread, so the reads cannot race with the loop.
        running.Run([&](IHandler *) {
            installed = running.Handler->GetTimeoutHandlee();
            timeout = running.Handler->GetTimeout();
            return true;
        });
        EXPECT_EQ(c.timeoutAfter, timeout);
        EXPECT_EQ(c.after == NONE ? nullptr : c.after == OLD ? static_cast<IHandlee *>(old) : fresh, installed);
        if (c.oldInstalled) {
            // The old handlee must be gone exactly when it is no longer installed. Re-timing it
            // with null and 500 keeps it alive, as does each refusal.
            EXPECT_EQ(c.after != OLD, oldRecord->Deleted.load());
        }
        if (!c.result) {
            if (fresh) {
                // A refused handlee stays with the sender.
                EXPECT_FALSE(freshRecord->Deleted.load());
                delete fresh;
            }
            // Two different refusals share this check: a handlee whose Initialize fails has its
            // own text, while a bad interval, or null with nothing to re-time, gives the other
            // one.
            EXPECT_EQ(1, log.Count(c.initializes ? "test: Invalid timeout for new handlee or invalid timeout for "
                                                   "existing handlee"
                                                 : "Timeout handler failed to initialize before adding it"));
        }
    }
}

TEST(HandlerTimeoutRules, TimeoutHandleeRunsWhenTheWaitExpires)
{
    TRunningHandler running;
    auto *ticker = new TProbeHandlee({1});
    auto record = ticker->Record;
    // Actions already includes the current run, so runs 1 and 2 return true and run 3 returns
    // false.
    ticker->OnAction = [](TProbeHandlee *self) { return self->Record->Actions < 3; };
    ASSERT_TRUE(running.Run([&](IHandler *h) { return h->SetTimeoutData(ticker, 5); }));
    // The third run returns false: the handlee is deleted and the wait is endless.
    ASSERT_TRUE(Eventually([&] { return record->Deleted.load(); }));
    EXPECT_EQ(3, record->Actions.load());
    int timeout = 0;
    // The comma operator stores the value and then returns true, so the lambda's result does not
    // depend on the timeout read.
    running.Run([&](IHandler *) { return (timeout = running.Handler->GetTimeout()), true; });
    EXPECT_EQ(-1, timeout);
}

// The handlee is no longer installed by the time its Action returns, so its return value must not
// matter: a false must not remove the successor, and a true must not bring the old one back.
TEST(HandlerTimeoutRules, TimeoutHandleeRemovedOrReplacedFromItsOwnActionIsDeletedAfterIt)
{
    struct Case {
        const char *name;
        bool replace;
        bool actionResult;
    };
    const Case cases[] = {
        {"removes itself, returns true", false, true},
        {"removes itself, returns false", false, false},
        {"replaced, returns true", true, true},
        {"replaced, returns false", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRunningHandler running;
        auto *successor = new TProbeHandlee({3});
        auto successorRecord = successor->Record;
        auto *self = new TProbeHandlee({2});
        auto record = self->Record;
        THandler *handler = running.Handler;
        // Runs on the handler thread while the test waits below for the deletion, so the locals
        // captured by reference are still alive.
        self->OnAction = [&, handler](TProbeHandlee *me) {
            TSetTimeoutData command(c.replace ? successor : nullptr, c.replace ? Never : -1);
            // Called on the handler thread itself, so the command has to be carried out within
            // this call; waiting for the handler thread would wait forever.
            EXPECT_TRUE(handler->ExecuteCommand(&command));
            // Still alive here: its deletion waits for the end of this Action.
            EXPECT_FALSE(me->Record->Deleted.load());
            return c.actionResult;
        };
        ASSERT_TRUE(running.Run([&](IHandler *h) { return h->SetTimeoutData(self, 1); }));
        ASSERT_TRUE(Eventually([&] { return record->Deleted.load(); }));
        EXPECT_EQ(1, record->Actions.load());
        IHandlee *installed = nullptr;
        running.Run([&](IHandler *) { return (installed = running.Handler->GetTimeoutHandlee()), true; });
        EXPECT_EQ(c.replace ? static_cast<IHandlee *>(successor) : nullptr, installed);
        // When nothing was replaced, the successor was never given to the handler and has to be
        // deleted here. Otherwise stopping the handler deletes it, so the last check holds in all
        // four rows.
        if (!c.replace) {
            delete successor;
        }
        running.Stop();
        EXPECT_TRUE(successorRecord->Deleted.load());
    }
}

TEST(HandlerRemoval, TelegraphEntryCannotBeRemoved)
{
    TLogCapture log;
    TRunningHandler running;
    EXPECT_FALSE(running.Run([](IHandler *h) { return h->RemoveHandlee(-3); }));
    // The refusal is logged twice, once with the reason and once with the id. The red colour
    // sequence is part of the text searched for.
    EXPECT_EQ(1, log.Count("test: Cannot remove telegraph from PollArray"));
    EXPECT_EQ(1, log.Count("test: \033[31mFailed to remove id: -3"));
    // The handler still answers.
    EXPECT_TRUE(running.Run([](IHandler *) { return true; }));
}

TEST(HandlerRemoval, UnknownIdIsRefusedWithoutAText)
{
    TLogCapture log;
    TRunningHandler running;
    EXPECT_FALSE(running.Run([](IHandler *h) { return h->RemoveHandlee(42); }));
    EXPECT_EQ(0, log.Count("Failed to remove id"));
}

TEST(HandlerThreadOnly, OperationsFromAnotherThreadChangeNothing)
{
    TLogCapture log;
    TRunningHandler running;
    auto *registered = new TProbeHandlee({5});
    auto registeredRecord = registered->Record;
    ASSERT_TRUE(running.Run([&](IHandler *h) { return h->AddHandlee(registered); }));

    // Can live on the stack only because each call below must be refused; a handler that took it
    // over would later delete it.
    TProbeHandlee stranger({6});
    bool commandRan = false;
    // The lambda sets the flag and returns true, so a flag that is still false shows that Accept
    // did not run the command.
    TFunctionCommand command([&](IHandler *) { return commandRan = true; });
    EXPECT_FALSE(running.Handler->Accept(&command));
    EXPECT_FALSE(running.Handler->AddHandlee(&stranger));
    EXPECT_FALSE(running.Handler->RemoveHandlee(5));
    EXPECT_FALSE(running.Handler->SetTimeoutData(&stranger, 100));
    for (const char *text : {"Accept() not called from handler thread - deadlock!",
                             "AddHandlee() not called from handler thread - deadlock!",
                             "RemoveHandlee() not called from handler thread - deadlock!",
                             "SetTimeoutData() not called from handler thread - deadlock!"})
        EXPECT_EQ(1, log.Count(std::string("|FATAL|\033[31m") + text)) << text;
    EXPECT_FALSE(commandRan);
    unsigned count = 0;
    // Starts as something other than null, so the null found later must have been read from the
    // handler.
    IHandlee *timeoutHandlee = &stranger;
    running.Run([&](IHandler *) {
        count = running.Handler->GetHandleeCount();
        timeoutHandlee = running.Handler->GetTimeoutHandlee();
        return true;
    });
    // The telegraph and handlee 5: the stranger was not added and handlee 5 was not removed.
    EXPECT_EQ(2u, count);
    EXPECT_EQ(nullptr, timeoutHandlee);
    EXPECT_FALSE(registeredRecord->Deleted.load());
}

TEST(HandlerCapacity, EntryPastTheArrayIsRefused)
{
    TLogCapture log;
    TRunningHandler running;
    bool lastRefused = false;
    std::shared_ptr<TProbeRecord> refusedRecord;
    ASSERT_TRUE(running.Run([&](IHandler *h) {
        // The telegraph holds the first of the 1024 entries.
        for (int id = 1; id < static_cast<int>(THandler::Capacity); ++id)
            if (!h->AddHandlee(new TProbeHandlee({id})))
                return false;
        auto *extra = new TProbeHandlee({5000});
        refusedRecord = extra->Record;
        // Ids 1 to 1023 and the telegraph fill the 1024 entries, so this one is refused. It stays
        // with the caller, which deletes it.
        lastRefused = !h->AddHandlee(extra);
        delete extra;
        return true;
    }));
    EXPECT_TRUE(lastRefused);
    EXPECT_EQ(1, log.Count("test: Poll array is full (1024 entries), handlee refused"));
    EXPECT_TRUE(running.Stop());
}

TEST(HandlerPass, EntryMovedIntoARemovedOnesPlaceWaitsForTheNextPass)
{
    TLogCapture log;
    TRunningHandler running;
    TPipe first, second;
    // Both pipes are filled before the handlees are added, and both are added in one command, so
    // the first poll that watches them finds both ready.
    first.Fill();
    second.Fill();
    auto *leaving = new TProbeHandlee({10}, first.ReadEnd());
    auto *staying = new TProbeHandlee({20}, second.ReadEnd());
    auto stayingRecord = staying->Record;
    leaving->OnAction = [](TProbeHandlee *) { return false; };
    staying->OnAction = [&](TProbeHandlee *) {
        // Without the drain the pipe would stay readable and the action would run again and again,
        // so the wait for exactly one action could miss it.
        second.Drain();
        return true;
    };
    ASSERT_TRUE(running.Run([&](IHandler *h) { return h->AddHandlee(leaving) && h->AddHandlee(staying); }));
    ASSERT_TRUE(Eventually([&] { return stayingRecord->Actions.load() == 1; }));
    std::string text = log.Text();
    // The telegraph is entry 0, the leaving handlee 1 and the staying one 2. The removal moves the
    // staying one into entry 1, which is why its action is logged as handlee 1 with Id 20.
    size_t removed = text.find("test: Removing internally Handlee on handlee request");
    size_t served = text.find("test: Acting on handlee: 1, Id: 20");
    ASSERT_NE(std::string::npos, removed);
    ASSERT_NE(std::string::npos, served);
    EXPECT_LT(removed, served);
    // A new poll came between the removal and the moved entry's turn.
    EXPECT_NE(std::string::npos, text.substr(removed, served - removed).find("test: poll() returned: 1"));
}

TEST(HandlerPass, OnlyWatchedEventsAreServed)
{
    TRunningHandler running;
    TPipe pipe;
    pipe.Fill();
    auto *deaf = new TProbeHandlee({7}, pipe.ReadEnd());
    // The byte in the pipe makes poll report POLLIN. With only POLLPRI watched, the entry has
    // nothing to serve.
    deaf->Events = POLLPRI;
    auto record = deaf->Record;
    ASSERT_TRUE(running.Run([&](IHandler *h) { return h->AddHandlee(deaf); }));
    // One more round trip lets a pass run if one were due.
    ASSERT_TRUE(running.Run([](IHandler *) { return true; }));
    EXPECT_EQ(0, record->Actions.load());
}

TEST(HandlerStop, CommandsSentWhileTheHandlerStopsGetTheirResultOrFalse)
{
    TRunningHandler running;
    THandler *handler = running.Handler;
    std::atomic<bool> go{false};
    std::vector<std::thread> senders;
    std::vector<int> wrong(8, 0);
    // Atomic because the test thread reads these counts while the senders run. The wrong counts
    // are plain, as each sender writes its own element and they are read after the join.
    std::vector<std::atomic<int>> answered(8);
    for (int i = 0; i < 8; ++i) {
        senders.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            // Even senders expect true and odd ones false, so an answer mixed up between senders
            // can be noticed.
            const bool expected = i % 2 == 0;
            for (;;) {
                bool ran = false;
                TFunctionCommand command([&](IHandler *) { return (ran = true), expected; });
                bool result = handler->ExecuteCommand(&command);
                // A command that ran must hand back its own result. One that ran with another
                // result, or reports true without having run, is wrong; not run and false is the
                // proper refusal.
                if (ran && result == expected)
                    ++answered[i];
                else if (ran || result)
                    ++wrong[i];
                // Not run: refused, because the handler has stopped.
                if (!ran)
                    break;
            }
        });
    }
    go = true;
    // Stop only once every sender has had an answer, however late a loaded machine schedules it.
    auto allAnswered = [&] {
        for (const auto &count : answered)
            if (count.load() == 0)
                return false;
        return true;
    };
    // Gives up after 10000 sleeps of 1 ms, so a sender that never gets an answer fails the check
    // below instead of hanging the test.
    for (int waited = 0; waited < 10000 && !allAnswered(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(handler->StopHandler());
    for (std::thread &sender : senders)
        sender.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(0, wrong[i]) << i;
        EXPECT_GT(answered[i].load(), 0) << i;
    }
    // Refused at once from now on.
    TFunctionCommand late([](IHandler *) { return true; });
    EXPECT_FALSE(handler->ExecuteCommand(&late));
    // Stopping twice is not an error to wait on: the second call reports false.
    EXPECT_FALSE(handler->StopHandler());
}

TEST(HandlerStop, CleanupDeletesEveryPollHandlee)
{
    TRunningHandler running;
    std::vector<std::shared_ptr<TProbeRecord>> records;
    ASSERT_TRUE(running.Run([&](IHandler *h) {
        for (int id = 1; id <= 3; ++id) {
            auto *handlee = new TProbeHandlee({id});
            records.push_back(handlee->Record);
            h->AddHandlee(handlee);
        }
        return true;
    }));
    // The records are read right after Stop returns, so the deletions must be finished by then.
    EXPECT_TRUE(running.Stop());
    for (auto &record : records)
        EXPECT_TRUE(record->Deleted.load());
}
