// Sends replies that are due later (the answers to repeated failed logins)
// on one thread of its own, so that no worker waits for them: each job runs
// at its time, in time order. Stop runs the jobs still waiting at once.
#ifndef CV2APP_HANDLERS_TDELAYEDREPLIES_H
#define CV2APP_HANDLERS_TDELAYEDREPLIES_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

class TDelayedReplies {
public:
    using TTime = std::chrono::steady_clock::time_point;

    TDelayedReplies();
    ~TDelayedReplies();
    TDelayedReplies(const TDelayedReplies &) = delete;
    TDelayedReplies &operator=(const TDelayedReplies &) = delete;

    // After Stop the job runs at once, on the caller's thread.
    void Schedule(TTime due, std::function<void()> job);
    void Stop();

private:
    void Run();

    std::mutex Lock;
    std::condition_variable Changed;
    std::multimap<TTime, std::function<void()>> Jobs;
    bool Stopping = false;
    std::thread Thread;
};

#endif
