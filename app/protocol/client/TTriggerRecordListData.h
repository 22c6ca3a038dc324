// Result of get_trigger_record_data: the stored events of a measurement, by
// collection.
#ifndef CV2APP_PROTOCOL_CLIENT_TTRIGGERRECORDLISTDATA_H
#define CV2APP_PROTOCOL_CLIENT_TTRIGGERRECORDLISTDATA_H

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/client/TTimestamp.h"

class TEntityEventData {
public:
    int32_t Entity = -1;
    double Value = 0.0;
    uint32_t Flags = 0;
    int32_t Channel = 0;
    TTimestamp Start;
    TTimestamp End;  // start plus the event's duration
};

class TCollectionEventData {
public:
    std::string Collection;
    std::vector<TEntityEventData> Events;
};

class TTriggerRecordListData {
public:
    std::string MeasurementName;
    std::string MeasurementVersion;
    std::vector<TCollectionEventData> Collections;
};

#endif
