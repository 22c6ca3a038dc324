// Request of get_capability_record_data: reply form, measurement, time
// range, the fields to send and the collections with their entities.
#ifndef CV2APP_PROTOCOL_CLIENT_TRECORDDATAREQUEST_H
#define CV2APP_PROTOCOL_CLIENT_TRECORDDATAREQUEST_H

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/client/TTimestamp.h"

class TCollectionData {
public:
    std::string Collection;
    std::vector<int32_t> Entities;
};

class TRecordDataRequest {
public:
    std::string ReplyType;  // such as "binary_xml"
    std::string MeasurementName;
    std::string MeasurementVersion;
    TTimestamp Begin;
    TTimestamp End;
    std::vector<std::string> FormatFields;  // in the order of their ids
    std::vector<TCollectionData> Collections;
};

#endif
