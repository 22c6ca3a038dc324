/*
 * Prints the GPS settings on one line as letter labels with values; the defaults begin with "{R:
 * NON, S: 0".
 */
#include "protocol/client/devices/TGpsData.h"

std::ostream &operator<<(std::ostream &out, const TGpsData &gps)
{
    return out << "{R: " << gps.ReceiverType << ", S: " << gps.PulseSlope << ", L: " << gps.PulseTime
               << ", Z: " << gps.TimeZoneOffset << ", P: " << gps.SerialPort << ", B: " << gps.BaudRate
               << ", T: " << gps.Timeout << ", I: " << gps.InitialTimeout << "}";
}
