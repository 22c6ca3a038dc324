/*
 * Guards one status code with a mutex for concurrent setting and reading.
 */
#include "core/TGpsStatus.h"

#include "core/TScopedLock.h"

void TGpsStatus::Set(int status)
{
    TScopedLock lock(Mutex);
    Status = status;
}

int TGpsStatus::Get()
{
    TScopedLock lock(Mutex);
    return Status;
}
