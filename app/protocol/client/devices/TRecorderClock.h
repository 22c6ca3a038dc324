// The recorder's clock over the device layer's clock: the system clock on
// the recorder, the clock the daemon reads on the simulated recorder.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_TRECORDERCLOCK_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_TRECORDERCLOCK_H

#include "core/IRecorderClock.h"

class TRecorderClock : public IRecorderClock {
public:
    // The setter's shape of clock_settime: 0, or -1 with errno set.
    typedef int (*TSetter)(clockid_t clock, const timespec *time);

    // A setter other than the device layer's is a test's stand-in.
    explicit TRecorderClock(TSetter setter = nullptr);

    bool GetTime(timespec &time) override;
    int SetTime(const timespec &time) override;

private:
    TSetter Setter;
};

#endif
