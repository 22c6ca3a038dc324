// Request of get_capability_record_list and get_trigger_record_data: the
// collections of a measurement with their time range and entities.
#ifndef CV2APP_PROTOCOL_CLIENT_TRECORDREQUEST_H
#define CV2APP_PROTOCOL_CLIENT_TRECORDREQUEST_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/client/TTimestamp.h"

class TCollectionRequest {
public:
    std::string Collection;
    TTimestamp Begin;
    TTimestamp End;
    std::vector<int32_t> Entities;
};

class TRecordRequest {
public:
    typedef std::chrono::steady_clock::time_point TDeadline;

    std::string MeasurementName;
    std::string MeasurementVersion;
    std::vector<TCollectionRequest> Collections;
    // When the answer is due: a listing waits no longer for buffered
    // samples to be saved, and lists what is stored by then. None: it waits
    // as long as the saving takes.
    std::optional<TDeadline> Deadline;
};

#endif
