#include "core/TPthreadMutex.h"

const int TPthreadMutex::MutexType[4] = {
    PTHREAD_MUTEX_ADAPTIVE_NP,
    PTHREAD_MUTEX_RECURSIVE_NP,
    PTHREAD_MUTEX_ERRORCHECK_NP,
    PTHREAD_MUTEX_TIMED_NP,
};

TPthreadMutex::TPthreadMutex(int index)
{
    // An index outside the table would pick an undefined kind: fall back to
    // the usual adaptive lock.
    if (index < 0 || index > 3)
        index = ADAPTIVE;
    pthread_mutexattr_init(&Attributes);
    pthread_mutexattr_settype(&Attributes, MutexType[index]);
    pthread_mutex_init(&Mutex, &Attributes);
}

TPthreadMutex::~TPthreadMutex()
{
    pthread_mutex_destroy(&Mutex);
    pthread_mutexattr_destroy(&Attributes);
}

bool TPthreadMutex::Lock()
{
    return pthread_mutex_lock(&Mutex) == 0;
}

bool TPthreadMutex::Unlock()
{
    return pthread_mutex_unlock(&Mutex) == 0;
}
