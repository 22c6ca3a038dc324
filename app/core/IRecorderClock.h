// The recorder's own clock, the one the measurement daemon stamps its
// samples with. Every time of the application that meets the daemon's times
// is read and set here, never through the system calls directly: on the
// simulated recorder this clock runs apart from the host's.
#ifndef CV2APP_CORE_IRECORDERCLOCK_H
#define CV2APP_CORE_IRECORDERCLOCK_H

#include <ctime>

class IRecorderClock {
public:
    virtual ~IRecorderClock() = default;
    // The wall-clock time; false (time unchanged) when it cannot be read.
    virtual bool GetTime(timespec &time) = 0;
    // 0, or the errno of the refused set; a refused set changes nothing.
    virtual int SetTime(const timespec &time) = 0;
};

#endif
