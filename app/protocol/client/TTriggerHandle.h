// A trigger handle as the daemon numbers it (argument of a manual trigger).
#ifndef CV2APP_PROTOCOL_CLIENT_TTRIGGERHANDLE_H
#define CV2APP_PROTOCOL_CLIENT_TTRIGGERHANDLE_H

#include <cstdint>

class TTriggerHandle {
public:
    int32_t Handle = 0;
};

#endif
