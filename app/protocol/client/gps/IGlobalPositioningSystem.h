// A GPS time receiver on a serial port: one reading of its time together
// with the system time at which that time arrived.
#ifndef CV2APP_PROTOCOL_CLIENT_GPS_IGLOBALPOSITIONINGSYSTEM_H
#define CV2APP_PROTOCOL_CLIENT_GPS_IGLOBALPOSITIONINGSYSTEM_H

#include <sys/time.h>

class IGlobalPositioningSystem {
public:
    virtual ~IGlobalPositioningSystem() = default;
    // The caller zeroes both times first.
    // false: nothing usable arrived (port failure or silence, no sentence of
    //   the receiver's kind within the reading limits or the call's deadline,
    //   or the system clock failed); warning is not written.
    // true, warning set: a sentence arrived but its time must not be used.
    // true, warning clear: gps_time is the UTC time sent, receipt_time the
    //   system time at which it was taken from the port.
    virtual bool ReadTime(timeval *gps_time, timeval *receipt_time, bool *warning) = 0;
};

#endif
