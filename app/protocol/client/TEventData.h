// One event read from the daemon: the daemon's event_spec_t after the
// handle, then the type-specific event data.
#ifndef CV2APP_PROTOCOL_CLIENT_TEVENTDATA_H
#define CV2APP_PROTOCOL_CLIENT_TEVENTDATA_H

#include <cstdint>
#include <ostream>

#include "protocol/client/TTimestamp.h"

class TEventData {
public:
    static constexpr uint32_t EndOfEvent = 8;

    uint32_t Handle = 0;
    int32_t TriggerType = 0;
    uint32_t TriggerHandle = 0;
    uint32_t RelatedEvent = 0;  // the daemon's eventid
    uint32_t Flags = 0;
    TTimestamp Start;
    int32_t DataSize = 0;
    TTimestamp Duration;
    double Value = 0.0;  // residual value for dips, swells and interruptions
    // Only one of these has a meaning: the depth for trigger type 0, the
    // channel for transients (type 9).
    double Depth = 0.0;
    int32_t Channel = 0;
    int32_t TriggerId = 0;

    // What one event accounts for in the buffering layer.
    int32_t GetSize() const { return 60; }
};

// "EventData[H(12), TT(0), TH(3), TI(7), SEH(0), F(8), DS(24), ST(1234.000005000)]"
std::ostream &operator<<(std::ostream &out, const TEventData &event);

#endif
