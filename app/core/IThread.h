// A thread of the application other than the main thread.
#ifndef CV2APP_CORE_ITHREAD_H
#define CV2APP_CORE_ITHREAD_H

class ITelegraph;

class IThread {
public:
    virtual ~IThread() = default;
    // Waits for the thread's end; false for a thread that never started.
    virtual bool Join(void **result) = 0;
    // True once the thread's work has returned, or when it never started.
    virtual bool IsFinished() = 0;
    // Waits until a starting thread has made its telegraph; null at once for
    // a thread that never started or has finished.
    virtual ITelegraph *GetTelegraph() = 0;
};

#endif
