// The daemon's status reply: protocol version and how many triggers, events
// and capabilities it holds.
#ifndef CV2APP_PROTOCOL_CLIENT_TIECDAEMONSTATUS_H
#define CV2APP_PROTOCOL_CLIENT_TIECDAEMONSTATUS_H

#include <cstdint>

class TIECDaemonStatus {
public:
    int32_t Version = 0;
    int32_t Triggers = 0;
    int32_t Events = 0;
    int32_t Capabilities = 0;
};

#endif
