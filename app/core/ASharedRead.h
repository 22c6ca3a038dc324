// One read of a slow source at a time, its result shared. A caller always
// gets the result of a read that started after it asked, so the answer is
// as fresh as a read of its own; callers that ask while a read runs wait
// for the next one and share it. Concurrent get_status requests then cost
// the board and the daemon one query per query time instead of one each.
#ifndef CV2APP_CORE_ASHAREDREAD_H
#define CV2APP_CORE_ASHAREDREAD_H

#include <condition_variable>
#include <functional>
#include <mutex>

template <class T>
class ASharedRead {
public:
    // Fills value from the source (read, called without the lock) and
    // returns whether the read succeeded. An exception of the read goes to
    // its caller; callers waiting for that read then read on their own.
    bool Read(T &value, const std::function<bool(T &)> &read)
    {
        std::unique_lock<std::mutex> hold(Lock);
        // A read already running may have sampled the source before this
        // call: only a later one counts.
        const unsigned long long wanted = Started + 1;
        while (Finished < wanted) {
            if (Running) {
                ++Sleeping;
                Done.wait(hold);
                --Sleeping;
                continue;
            }
            Running = true;
            const unsigned long long mine = ++Started;
            hold.unlock();
            T fresh{};
            bool ok = false;
            try {
                ok = read(fresh);
            } catch (...) {
                hold.lock();
                Running = false;
                Done.notify_all();
                throw;
            }
            hold.lock();
            Last = fresh;
            LastOk = ok;
            Finished = mine;
            Running = false;
            Done.notify_all();
        }
        value = Last;
        return LastOk;
    }

    // Reads started so far, and the callers waiting for one (for tests).
    unsigned long long Reads()
    {
        std::lock_guard<std::mutex> hold(Lock);
        return Started;
    }
    unsigned Waiting()
    {
        std::lock_guard<std::mutex> hold(Lock);
        return Sleeping;
    }

private:
    std::mutex Lock;
    std::condition_variable Done;
    unsigned long long Started = 0;
    unsigned long long Finished = 0;
    bool Running = false;
    unsigned Sleeping = 0;
    T Last{};
    bool LastOk = false;
};

#endif
