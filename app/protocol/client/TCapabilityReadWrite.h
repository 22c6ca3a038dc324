// What the data readers need to read one capability from the daemon and
// save it (class TReadWriteSpecification): access methods, counts, the
// intervals to keep and the saver.
#ifndef CV2APP_PROTOCOL_CLIENT_TCAPABILITYREADWRITE_H
#define CV2APP_PROTOCOL_CLIENT_TCAPABILITYREADWRITE_H

#include <cstdint>
#include <ostream>

#include "protocol/client/TIntervalData.h"

class IDataSaver;

class TReadWriteSpecification {
public:
    int32_t CapabilityHandle = 0;
    int32_t AccessMethodFirst = 0;  // 0 by time, 1 oldest, 2 newest, 3 continue
    int32_t AccessMethodNext = 0;
    int32_t SamplesToRead = 0;
    int32_t SamplesCount = -1;  // -1: read by time, the intervals decide
    int32_t CapabilityId = 0;
    TIntervalData IntervalData;
    IDataSaver *DataSaver = nullptr;  // not owned
    bool ResetLostSamplesBeforePretrigger = true;
};

// Finds the read and write entry of one capability handle.
class THandlePredicate {
public:
    explicit THandlePredicate(int32_t handle) : Handle(handle) {}
    bool operator()(const TReadWriteSpecification &entry) const
    {
        return entry.CapabilityHandle == Handle;
    }

private:
    int32_t Handle;
};

std::ostream &operator<<(std::ostream &out, const TReadWriteSpecification &entry);

#endif
