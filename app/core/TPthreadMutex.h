// POSIX mutex whose kind is picked by a small index: 0 adaptive (the usual
// lock), 1 recursive (for code that re-enters its own lock), 2 error-checking,
// 3 the library's normal kind.
#ifndef CV2APP_CORE_TPTHREADMUTEX_H
#define CV2APP_CORE_TPTHREADMUTEX_H

#include <pthread.h>

#include "core/ISynchronizationObject.h"

class TPthreadMutex : public ISynchronizationObject {
public:
    enum { ADAPTIVE = 0, RECURSIVE = 1, ERRORCHECK = 2, NORMAL = 3 };
    static const int MutexType[4];

    explicit TPthreadMutex(int index = ADAPTIVE);
    ~TPthreadMutex() override;
    TPthreadMutex(const TPthreadMutex &) = delete;
    TPthreadMutex &operator=(const TPthreadMutex &) = delete;

    bool Lock() override;
    bool Unlock() override;

private:
    pthread_mutex_t Mutex;
    pthread_mutexattr_t Attributes;
};

#endif
