// The daemon's measurement configuration, in the order of its config_t.
#ifndef CV2APP_PROTOCOL_CLIENT_TCONFIGUREDATA_H
#define CV2APP_PROTOCOL_CLIENT_TCONFIGUREDATA_H

#include <cstdint>

class TConfigureData {
public:
    int32_t Frequency = 0;  // 0: 50 Hz, 1: 60 Hz
    int32_t Mode = 0;       // PLL mode
    int32_t Channel = 0;    // PLL reference channel
    int32_t Windowing = 0;
    int32_t Voltage = 0;
    uint32_t FlaggingMask = 0;
};

#endif
