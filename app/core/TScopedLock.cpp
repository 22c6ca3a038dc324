/*
 * Locks the borrowed object at construction and unlocks it at destruction, ignoring both results.
 */
#include "core/TScopedLock.h"

TScopedLock::TScopedLock(ISynchronizationObject *object) : Object(object)
{
    Object->Lock();
}

TScopedLock::TScopedLock(ISynchronizationObject &object) : Object(&object)
{
    Object->Lock();
}

TScopedLock::~TScopedLock()
{
    Object->Unlock();
}
