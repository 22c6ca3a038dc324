// Result of get_capability_record_list: the index rows of a measurement,
// by collection and entity.
#ifndef CV2APP_PROTOCOL_CLIENT_TRECORDLISTDATA_H
#define CV2APP_PROTOCOL_CLIENT_TRECORDLISTDATA_H

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/client/TIndexData.h"

class TEntityIndexData {
public:
    int32_t Entity = -1;
    std::vector<TIndexData> Indices;
};

class TCollectionIndexData {
public:
    std::string Collection;
    std::vector<TEntityIndexData> Entities;
};

class TRecordListData {
public:
    std::string MeasurementName;
    std::string MeasurementVersion;
    std::vector<TCollectionIndexData> Collections;
};

#endif
