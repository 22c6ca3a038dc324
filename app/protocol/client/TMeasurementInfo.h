// One measurement as the measurement bookkeeping keeps it.
#ifndef CV2APP_PROTOCOL_CLIENT_TMEASUREMENTINFO_H
#define CV2APP_PROTOCOL_CLIENT_TMEASUREMENTINFO_H

#include <cstdint>
#include <string>

#include "protocol/client/TTimestamp.h"

class TMeasurementInfo {
public:
    std::string Name;
    std::string Version;
    int32_t TimeSync = 0;
    std::string State = "active";
    TTimestamp StartTime;  // stored as seconds
    TTimestamp StopTime;   // stored as seconds
    std::string Description = "No description provided";
    // Who started the run; a restart runs under this user.
    std::string User;
};

#endif
