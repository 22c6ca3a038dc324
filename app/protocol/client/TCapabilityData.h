// One capability of a request_capability command or of a trigger action:
// the daemon's capability_spec_t fields after the handle, then what the
// commands and the storage add to it.
#ifndef CV2APP_PROTOCOL_CLIENT_TCAPABILITYDATA_H
#define CV2APP_PROTOCOL_CLIENT_TCAPABILITYDATA_H

#include <cstdint>
#include <string>

#include "protocol/client/TTimestamp.h"

class TCapabilityData {
public:
    int32_t Handle = 0;
    int32_t Channel = 0;
    int32_t Type = 0;  // capability code
    uint32_t Flags = 0;
    int32_t SubIndex0 = 0;
    int32_t SubIndex1 = 0;
    int32_t FreeStart = 0;
    int32_t FreeInterval = 0;
    int32_t BufferSize = 0;  // samples
    int32_t BufferTime = 0;  // seconds
    // 0 success, else an id of the error table (14: the daemon refused).
    int32_t ErrorCode = 0;
    std::string ErrorText;
    bool ChannelIsReference = false;
    bool SubIndex0IsReference = false;
    bool SubIndex1IsReference = false;
    std::string Collection;
    int32_t Entity = -1;
    bool DatabaseFlag = false;
    bool Store = true;
    TTimestamp Begin;
    TTimestamp End;
    uint32_t MaximumSamples = 4294967295u;
    int32_t CapabilityId = 0;
    int32_t TriggerId = 0;  // 0 for a capability of its own

    bool IsIndependent() const { return !ChannelIsReference && !SubIndex0IsReference && !SubIndex1IsReference; }
};

#endif
