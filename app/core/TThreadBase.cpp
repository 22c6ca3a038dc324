/*
 * Runs a derived object's RunMember on a new POSIX thread and publishes its progress through
 * CurrentState, guarded by StateLock. Start sets STARTING before the thread exists; the thread
 * itself moves on to RUNNING and FINISHED, and each of these two steps wakes callers blocked in
 * GetTelegraph. Join waits for the POSIX thread and leaves deletion to its caller.
 */
#include "core/TThreadBase.h"

#include <cstdlib>
#include <cxxabi.h>
#include <iostream>
#include <typeinfo>

#include "core/IThreadManager.h"
#include "core/TSocketPairTelegraph.h"

TThreadBase::~TThreadBase()
{
    if (AttributesReady)
        pthread_attr_destroy(&Attributes);
}

void TThreadBase::Start(IThreadManager *manager, bool *started)
{
    if (pthread_attr_init(&Attributes) != 0)
        std::cerr << "attr_init_failed" << std::endl;
    else
        AttributesReady = true;
    {
        // Set before pthread_create, since the new thread may reach RUNNING or even FINISHED
        // before that call returns, and a later write here would overwrite it.
        std::lock_guard<std::mutex> hold(StateLock);
        CurrentState = STARTING;
    }
    if (pthread_create(&ThreadId, AttributesReady ? &Attributes : nullptr, ThreadFunction, this) != 0) {
        std::cerr << "pthread_create() failed" << std::endl;
        std::lock_guard<std::mutex> hold(StateLock);
        CurrentState = NOT_STARTED;
        StateChanged.notify_all();
        if (started != nullptr)
            *started = false;
    } else if (started != nullptr) {
        *started = true;
    }
    // Stays the last step: once registered, the object may be joined and deleted by another
    // thread, so no member may be touched afterwards.
    if (manager != nullptr)
        manager->Register(this);
}

void *TThreadBase::ThreadFunction(void *self)
{
    static_cast<TThreadBase *>(self)->ThreadBody();
    return nullptr;
}

void TThreadBase::ThreadBody()
{
    // Made here, so this thread is its owner.
    ITelegraph *telegraph = new TSocketPairTelegraph();
    {
        std::lock_guard<std::mutex> hold(StateLock);
        Telegraph = telegraph;
        CurrentState = RUNNING;
        StateChanged.notify_all();
    }
    try {
        RunMember();
    } catch (const std::exception &exception) {
        ReportUncaughtException(exception);
    }
    {
        std::lock_guard<std::mutex> hold(StateLock);
        Telegraph = nullptr;
        CurrentState = FINISHED;
        StateChanged.notify_all();
    }
    delete telegraph;
}

void TThreadBase::ReportUncaughtException(const std::exception &exception)
{
    const char *mangled = typeid(exception).name();
    int status = 0;
    char *readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::cerr << "=== CV2APP: Child Thread: Uncaught exception ===" << '\n'
              << "type:        " << (status == 0 && readable != nullptr ? readable : mangled) << '\n'
              << "description: " << exception.what() << std::endl;
    std::free(readable);
}

bool TThreadBase::Join(void **result)
{
    {
        // Joined is claimed before the wait, so a second caller gets false instead of joining the
        // same thread twice. The lock is released before pthread_join because the ending thread
        // needs it to set FINISHED.
        std::lock_guard<std::mutex> hold(StateLock);
        if (CurrentState == NOT_STARTED || Joined)
            return false;
        Joined = true;
    }
    return pthread_join(ThreadId, result) == 0;
}

bool TThreadBase::IsFinished()
{
    std::lock_guard<std::mutex> hold(StateLock);
    // A thread that could not be created counts as finished, which lets the registry remove it
    // like the others.
    return CurrentState == FINISHED || CurrentState == NOT_STARTED;
}

ITelegraph *TThreadBase::GetTelegraph()
{
    std::unique_lock<std::mutex> hold(StateLock);
    StateChanged.wait(hold, [this] { return CurrentState != STARTING; });
    return CurrentState == RUNNING ? Telegraph : nullptr;
}
