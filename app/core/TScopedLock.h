// Holds a lock for the lifetime of a block, also when it is left by an
// exception or an early return.
#ifndef CV2APP_CORE_TSCOPEDLOCK_H
#define CV2APP_CORE_TSCOPEDLOCK_H

#include "core/ISynchronizationObject.h"

class TScopedLock {
public:
    explicit TScopedLock(ISynchronizationObject *object);
    explicit TScopedLock(ISynchronizationObject &object);
    ~TScopedLock();
    TScopedLock(const TScopedLock &) = delete;
    TScopedLock &operator=(const TScopedLock &) = delete;

private:
    ISynchronizationObject *Object;
};

#endif
