// The settings of the GPS receiver, as the security database keeps them.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_TGPSDATA_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_TGPSDATA_H

#include <cstdint>
#include <ostream>
#include <string>

class TGpsData {
public:
    std::string ReceiverType = "NON";  // "NON": no receiver
    int32_t PulseSlope = 0;
    int32_t PulseTime = 1;
    int32_t TimeZoneOffset = 0;
    std::string SerialPort = "/dev/ttyS1";
    int32_t BaudRate = 19200;
    int32_t Timeout = 5000;
    int32_t InitialTimeout = 60;
};

std::ostream &operator<<(std::ostream &out, const TGpsData &gps);

#endif
