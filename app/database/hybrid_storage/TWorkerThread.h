// One background worker of the storage chain (the buffering layer's worker,
// the index saver's writer) on the core's thread template, with the stop
// hand-shake both need: the body's end is posted on every way out (also by
// an exception), a stop waits only for a worker that really runs, and it
// waits as long as that takes, warning periodically, never abandoning it.
#ifndef CV2APP_DATABASE_HYBRID_STORAGE_TWORKERTHREAD_H
#define CV2APP_DATABASE_HYBRID_STORAGE_TWORKERTHREAD_H

#include <semaphore.h>

#include <atomic>
#include <functional>
#include <string>

class IThreadManager;
class IThread;

class TWorkerThread {
public:
    // Messages go to the logger of that name, about the worker of that name.
    TWorkerThread(const char *loggerName, const char *workerName);
    // The worker must have been stopped (WaitStopped) before.
    ~TWorkerThread();
    TWorkerThread(const TWorkerThread &) = delete;
    TWorkerThread &operator=(const TWorkerThread &) = delete;

    // Runs body on a new thread registered with the manager (kept and joined
    // here when there is none). False when the thread could not be started.
    bool Start(std::function<void()> body, IThreadManager *manager);
    // Returns once the body has ended, or at once when it never ran.
    void WaitStopped();
    bool IsRunning() const { return Running; }

    // Seconds between two warnings of a stop that waits.
    static constexpr int WarningSeconds = 10;

private:
    void Run(int);

    std::string LoggerName;
    std::string WorkerName;
    std::function<void()> Body;
    sem_t Stopped;
    std::atomic<bool> Entered{false};
    bool Running = false;
    IThread *OwnThread = nullptr;
};

#endif
