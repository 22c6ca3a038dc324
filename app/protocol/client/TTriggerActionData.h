// One action of a trigger: a capability recorded around each event of the
// trigger, with the times before and after the event's reference time.
#ifndef CV2APP_PROTOCOL_CLIENT_TTRIGGERACTIONDATA_H
#define CV2APP_PROTOCOL_CLIENT_TTRIGGERACTIONDATA_H

#include <cstdint>

#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TTimestamp.h"

class TTriggerData;

class TTriggerActionData : public TCapabilityData {
public:
    TTimestamp Pretrigger;
    TTimestamp Posttrigger;
    int32_t PosttriggerSamples = -1;  // -1: recorded by time
    TTimestamp LastRecordedEnd;
    int32_t SamplesToRead = 0;
    TTriggerData *Owner = nullptr;  // not owned

    // The window to record for an event: from pretrigger before to
    // posttrigger after its reference time (its end for an end event).
    // Consecutive windows overlap by 5 us at most. False, with nothing
    // changed, when the window would be empty.
    bool ComputeRecordWindow(const TEventData &event, TTimestamp &begin, TTimestamp &end);
};

#endif
