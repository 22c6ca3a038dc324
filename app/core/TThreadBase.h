// What every TThread shares: the POSIX thread, its telegraph and its state
// (starting, running, finished, or never started when creation failed).
#ifndef CV2APP_CORE_TTHREADBASE_H
#define CV2APP_CORE_TTHREADBASE_H

#include <condition_variable>
#include <exception>
#include <mutex>

#include <pthread.h>

#include "core/IThread.h"

class IThreadManager;
class ITelegraph;

class TThreadBase : public IThread {
public:
    ~TThreadBase() override;

    bool Join(void **result) override;
    bool IsFinished() override;
    ITelegraph *GetTelegraph() override;

    // The child report for an exception that left a thread's work.
    static void ReportUncaughtException(const std::exception &exception);

protected:
    TThreadBase() = default;
    // Called by the derived constructor once its fields are set: starts the
    // thread, then registers with the manager (also when starting failed).
    // started, when given, tells the caller whether the thread was created,
    // before the registry may reap the object.
    void Start(IThreadManager *manager, bool *started = nullptr);
    virtual void RunMember() = 0;

private:
    enum State { NOT_STARTED, STARTING, RUNNING, FINISHED };

    static void *ThreadFunction(void *self);
    void ThreadBody();

    pthread_attr_t Attributes;
    bool AttributesReady = false;
    pthread_t ThreadId{};
    bool Joined = false;
    std::mutex StateLock;
    std::condition_variable StateChanged;
    State CurrentState = NOT_STARTED;
    ITelegraph *Telegraph = nullptr;
};

#endif
