// The registry of the application's threads, which joins and frees them.
#ifndef CV2APP_CORE_ITHREADMANAGER_H
#define CV2APP_CORE_ITHREADMANAGER_H

class IThread;

class IThreadManager {
public:
    virtual ~IThreadManager() = default;
    // Takes ownership; first joins and frees the threads that have finished.
    virtual void Register(IThread *thread) = 0;
    // Joins and frees every registered thread, in registration order.
    virtual void JoinAll() = 0;
};

#endif
