/*
 * Reads and sets CLOCK_REALTIME, leaving the caller's time untouched when reading fails and
 * returning an errno value when setting fails.
 */
#include "protocol/client/devices/TRecorderClock.h"

#include <cerrno>

#include "pqdev_clock.h"

TRecorderClock::TRecorderClock(TSetter setter) : Setter(setter != nullptr ? setter : &pqdev_clock_settime) {}

bool TRecorderClock::GetTime(timespec &time)
{
    timespec now{};
    if (pqdev_clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    time = now;
    return true;
}

int TRecorderClock::SetTime(const timespec &time)
{
    // Cleared so that a setter failing without setting errno gives EINVAL, not a stale code.
    errno = 0;
    if (Setter(CLOCK_REALTIME, &time) == 0)
        return 0;
    return errno != 0 ? errno : EINVAL;
}
