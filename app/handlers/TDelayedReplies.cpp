/*
 * A single thread sleeps until the earliest entry of the time-ordered map is due and runs it
 * without the lock, while Schedule and Stop wake it to look again.
 */
#include "handlers/TDelayedReplies.h"

TDelayedReplies::TDelayedReplies() : Thread(&TDelayedReplies::Run, this) {}

TDelayedReplies::~TDelayedReplies()
{
    Stop();
}

void TDelayedReplies::Schedule(TTime due, std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> hold(Lock);
        if (!Stopping) {
            Jobs.emplace(due, std::move(job));
            Changed.notify_one();
            return;
        }
    }
    job();
}

void TDelayedReplies::Stop()
{
    {
        std::lock_guard<std::mutex> hold(Lock);
        Stopping = true;
        Changed.notify_one();
    }
    if (Thread.joinable())
        Thread.join();
}

void TDelayedReplies::Run()
{
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
        if (Jobs.empty()) {
            if (Stopping)
                return;
            Changed.wait(hold);
            continue;
        }
        auto first = Jobs.begin();
        // Once stopping, due times no longer count: the loop drains the map and returns when it is
        // empty.
        if (!Stopping && std::chrono::steady_clock::now() < first->first) {
            Changed.wait_until(hold, first->first);
            continue;
        }
        // Taken out of the map before unlocking, as Schedule may change the map meanwhile; a job
        // may itself call Schedule without deadlock.
        std::function<void()> job = std::move(first->second);
        Jobs.erase(first);
        hold.unlock();
        job();
        hold.lock();
    }
}
