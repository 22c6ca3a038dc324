// Threads, their telegraphs and the thread registry.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "core/ITelegraph.h"
#include "core/TCounterStatus.h"
#include "core/TCounterStatusObserver.h"
#include "core/TScopedLock.h"
#include "core/TSubject.h"
#include "core/TThread.h"
#include "core/TSocketPairTelegraph.h"
#include "core/TThreadManager.h"

namespace {

// An owner whose work the tests can hold and release.
class TWork {
public:
    // The argument is there only to fit the thread template. The counter is atomic because many
    // threads run this on one TWork.
    void Quick(int) { Runs.fetch_add(1); }

    void Throw(int) { throw std::runtime_error("boom"); }

    // The flag is tested before sleeping and stays set, so a Let that comes before the wait is not
    // lost.
    void WaitForRelease(int)
    {
        std::unique_lock<std::mutex> hold(Lock);
        Released.wait(hold, [this] { return Release; });
    }

    // The flag changes under the mutex. Otherwise a waiter could find it false, miss the
    // notification and then sleep for good.
    void Let()
    {
        std::lock_guard<std::mutex> hold(Lock);
        Release = true;
        Released.notify_all();
    }

    // Answers what it reads on its telegraph, until "stop". The thread
    // object is known only once constructed, so it comes through a slot.
    void Echo(std::atomic<IThread *> *self)
    {
        IThread *thread = nullptr;
        // The new thread may run before its creator has stored the pointer, so this polls until
        // the slot is filled.
        while ((thread = self->load()) == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ITelegraph *mine = thread->GetTelegraph();
        OwnerDescriptor = mine->GetDescriptor();
        IsOwner = mine->IsOwner();
        char buffer[16];
        for (;;) {
            // Each Read is taken as one message, so "stop" must arrive alone. The test ensures
            // this by waiting for the answer to "ping" before it sends the next text. An end or
            // error on the telegraph leaves the loop too.
            int got = mine->Read(buffer, sizeof buffer);
            if (got <= 0 || std::string(buffer, got) == "stop")
                return;
            std::string reply = "re:" + std::string(buffer, got);
            mine->Write(reply.data(), static_cast<int>(reply.size()));
        }
    }

    std::atomic<int> Runs{0};
    std::atomic<int> OwnerDescriptor{-2};
    std::atomic<bool> IsOwner{false};

private:
    std::mutex Lock;
    std::condition_variable Released;
    bool Release = false;
};

// Polls for at least two seconds before giving up and returns without saying which happened, so
// callers that depend on the end have to check IsFinished themselves.
void WaitFinished(IThread *thread)
{
    for (int i = 0; i < 2000 && !thread->IsFinished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The observer listens on the subject shared by all thread managers, while the record is new for
// each test, so counts begin at zero.
class ThreadRegistry : public testing::Test {
protected:
    void SetUp() override { Observer = new TCounterStatusObserver(&Counter, &TThreadManager::Subject); }
    void TearDown() override { delete Observer; }

    // Current and total count, read together under the record's mutex so that they belong to the
    // same moment.
    std::pair<uint32_t, uint32_t> Counts()
    {
        TScopedLock lock(Counter.Mutex);
        return {Counter.CurrentCount, Counter.TotalCount};
    }

    TCounterStatus Counter;
    TCounterStatusObserver *Observer = nullptr;
};

TEST_F(ThreadRegistry, AFinishedThreadIsReapedAtTheNextRegistration)
{
    TWork work;
    TThreadManager manager;
    // The constructor registers the thread with the manager, which from then on joins and deletes
    // it; hence no delete here.
    IThread *first = new TThread<void, TWork, int>(&work, &TWork::Quick, 0, &manager);
    WaitFinished(first);
    EXPECT_TRUE(first->IsFinished());
    EXPECT_EQ(first->GetTelegraph(), nullptr) << "a finished thread has no telegraph";
    // A finished thread still counts as current until it is joined.
    EXPECT_EQ(Counts(), std::make_pair(1u, 1u));
    EXPECT_EQ(manager.GetCount(), 1);

    // Registering this one reaps the first: the current count goes up and down by one and stays 1,
    // while the total becomes 2. The pointer first must not be used after this line.
    IThread *second = new TThread<void, TWork, int>(&work, &TWork::WaitForRelease, 0, &manager);
    EXPECT_EQ(manager.GetCount(), 1) << "the first was joined and deleted";
    EXPECT_EQ(Counts(), std::make_pair(1u, 2u));
    EXPECT_FALSE(second->IsFinished());
    // Must precede JoinAll, which would otherwise wait for a thread that nobody releases.
    work.Let();
    manager.JoinAll();
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_EQ(Counts(), std::make_pair(0u, 2u));
    EXPECT_EQ(work.Runs, 1);
}

TEST_F(ThreadRegistry, AnExceptionInTheWorkIsReportedAndTheThreadFinishes)
{
    TWork work;
    TThreadManager manager;
    testing::internal::CaptureStderr();
    // The exception must not leave the thread function, as that would end the whole process. It is
    // caught in the child, written to stderr, and the thread then finishes and is joined like
    // others.
    IThread *thread = new TThread<void, TWork, int>(&work, &TWork::Throw, 0, &manager);
    WaitFinished(thread);
    manager.JoinAll();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "=== CV2APP: Child Thread: Uncaught exception ===\n"
              "type:        std::runtime_error\n"
              "description: boom\n");
    EXPECT_EQ(Counts(), std::make_pair(0u, 1u));
}

TEST_F(ThreadRegistry, TheTelegraphReachesItsOwnerFromAnotherThread)
{
    TWork work;
    TThreadManager manager;
    std::atomic<IThread *> self{nullptr};
    IThread *thread = new TThread<void, TWork, std::atomic<IThread *> *>(&work, &TWork::Echo, &self, &manager);
    // Fills the slot that Echo is polling; without it the thread would never touch its telegraph.
    self = thread;
    ITelegraph *telegraph = thread->GetTelegraph();
    ASSERT_NE(telegraph, nullptr);
    EXPECT_EQ(thread->GetTelegraph(), telegraph);
    // Ownership depends on the calling thread: the same call made inside Echo yields true.
    EXPECT_FALSE(telegraph->IsOwner());
    ASSERT_EQ(telegraph->Write("ping", 4), 4);
    char buffer[16];
    int got = telegraph->Read(buffer, sizeof buffer);
    // A failed Read returns a negative number, which would turn into a huge string length; it is
    // taken as an empty text instead.
    EXPECT_EQ(std::string(buffer, got > 0 ? got : 0), "re:ping");
    // Echo sets this before its first Read, so it is certain to be there once the reply has come.
    EXPECT_TRUE(work.IsOwner);
    EXPECT_NE(work.OwnerDescriptor, telegraph->GetDescriptor()) << "owner and others use different ends";
    telegraph->Write("stop", 4);
    manager.JoinAll();
}

TEST_F(ThreadRegistry, ConcurrentRegistrationsAndJoinsLoseNothing)
{
    // Four creators with 40 threads each make 160 runs. Registrations reap finished threads while
    // others register, so a lost or doubled entry would show in the counts at the end.
    TWork work;
    TThreadManager manager;
    std::vector<std::thread> creators;
    for (int c = 0; c < 4; ++c)
        creators.emplace_back([&] {
            for (int i = 0; i < 40; ++i)
                new TThread<void, TWork, int>(&work, &TWork::Quick, i, &manager);
        });
    // All registrations have to be over before JoinAll, or threads added later could be left
    // behind.
    for (auto &creator : creators)
        creator.join();
    manager.JoinAll();
    EXPECT_EQ(work.Runs, 160);
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_EQ(Counts(), std::make_pair(0u, 160u));
}

// Stands for a thread whose creation failed: Start is never called.
class TNeverStarted : public TThreadBase {
protected:
    void RunMember() override {}
};

TEST_F(ThreadRegistry, AThreadThatNeverStartedIsFreedWithoutAJoin)
{
    IThread *thread = new TNeverStarted();
    EXPECT_EQ(thread->GetTelegraph(), nullptr) << "no waiting for a telegraph that never comes";
    EXPECT_TRUE(thread->IsFinished());
    EXPECT_FALSE(thread->Join(nullptr));
    TThreadManager manager;
    // Registering counts the thread although it never ran, and JoinAll frees it although its Join
    // returns false, so the counts end at 0 and 1.
    manager.Register(thread);
    manager.JoinAll();
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_EQ(Counts(), std::make_pair(0u, 1u));
}

TEST(ThreadManager, NothingToJoinAndNothingToSay)
{
    testing::internal::CaptureStderr();
    {
        TThreadManager manager;
        manager.JoinAll();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ThreadManager, WarnsAboutThreadsStillRunningWhenDestroyed)
{
    TWork work;
    IThread *thread = nullptr;
    testing::internal::CaptureStderr();
    {
        TThreadManager manager;
        // Stays blocked in WaitForRelease, so it is certainly running when the manager goes out of
        // scope. The manager's destructor only warns; it neither joins nor deletes, and the
        // pointer remains valid.
        thread = new TThread<void, TWork, int>(&work, &TWork::WaitForRelease, 0, &manager);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\x1b[1;31mThere are still 1 threads running.\n"
              "Since the thread(s) will not be killed/cancelled, there will be very probably memory leaks "
              "and some information could be lost. You have been warned.\x1b[m\n");
    // Left to its owner: finish and free it here.
    work.Let();
    EXPECT_TRUE(thread->Join(nullptr));
    EXPECT_FALSE(thread->Join(nullptr)) << "joined once only";
    delete thread;
}

TEST(Telegraph, ACopyInAForkedChildIsNeverTheOwner)
{
    TSocketPairTelegraph telegraph;
    EXPECT_TRUE(telegraph.IsOwner());
    ASSERT_GE(telegraph.GetDescriptor(), 0);
    // The child gets a copy of the telegraph and reports through its exit code: 0 if the copy
    // denies being the owner, 1 if it claims to be.
    pid_t child = fork();
    // _exit ends the child at once, without running destructors or exit handlers or flushing
    // output buffers copied from the parent.
    if (child == 0)
        _exit(telegraph.IsOwner() ? 1 : 0);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
