/*
 * Runs one function on a background thread and lets the owner wait for its end. Start stores the
 * body and launches Run, which calls it and then posts the semaphore; WaitStopped consumes that
 * post. Running is set by Start and cleared by WaitStopped, and tells whether a post is to be
 * expected.
 */
#include "database/hybrid_storage/TWorkerThread.h"

#include <time.h>

#include <cerrno>
#include <exception>

#include "core/IThreadManager.h"
#include "core/TLog.h"
#include "core/TThread.h"

TWorkerThread::TWorkerThread(const char *loggerName, const char *workerName)
    : LoggerName(loggerName), WorkerName(workerName)
{
    sem_init(&Stopped, 0, 0);
}

TWorkerThread::~TWorkerThread()
{
    sem_destroy(&Stopped);
}

bool TWorkerThread::Start(std::function<void()> body, IThreadManager *manager)
{
    Body = std::move(body);
    // Reset before the thread exists, because Run sets it from the new thread.
    Entered = false;
    // Registered only once its start is known: a thread that failed to
    // start counts as finished and may be freed by the manager at any time.
    auto *thread = new TThread<void, TWorkerThread, int>(this, &TWorkerThread::Run, 0, nullptr);
    Running = thread->GetTelegraph() != nullptr || Entered;
    if (!Running)
        TLog::To(LoggerName.c_str(), TLog::ERROR,
                 [&](std::ostream &text) { text << "The " << WorkerName << " thread could not be started"; });
    if (manager != nullptr)
        manager->Register(thread);
    else
        OwnThread = thread;
    return Running;
}

void TWorkerThread::Run(int)
{
    Entered = true;
    try {
        Body();
    } catch (const std::exception &exception) {
        TLog::To(LoggerName.c_str(), TLog::ERROR, [&](std::ostream &text) {
            text << "The " << WorkerName << " thread ended by an exception: " << exception.what();
        });
    } catch (...) {
        TLog::To(LoggerName.c_str(), TLog::ERROR,
                 [&](std::ostream &text) { text << "The " << WorkerName << " thread ended by an exception"; });
    }
    sem_post(&Stopped);
}

void TWorkerThread::WaitStopped()
{
    if (Running) {
        int waited = 0;
        for (;;) {
            struct timespec until;
            // sem_timedwait takes an absolute time, so each round needs a new deadline.
            clock_gettime(CLOCK_REALTIME, &until);
            until.tv_sec += WarningSeconds;
            if (sem_timedwait(&Stopped, &until) == 0)
                break;
            // An interrupting signal, for instance, repeats the wait without adding to waited.
            if (errno != ETIMEDOUT)
                continue;
            waited += WarningSeconds;
            TLog::To(LoggerName.c_str(), TLog::WARN, [&](std::ostream &text) {
                text << "Still waiting for the " << WorkerName << " thread to stop (" << waited << " s)";
            });
        }
        // The one post is used up; a second call must not wait for it.
        Running = false;
    }
    // Reached after a failed start too. Join precedes delete because Run may still be returning
    // after its post.
    if (OwnThread != nullptr) {
        OwnThread->Join(nullptr);
        delete OwnThread;
        OwnThread = nullptr;
    }
}
