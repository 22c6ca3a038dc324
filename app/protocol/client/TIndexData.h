// One index row of a capability's data in the hybrid storage, also the
// instruction the data savers give the index writer.
#ifndef CV2APP_PROTOCOL_CLIENT_TINDEXDATA_H
#define CV2APP_PROTOCOL_CLIENT_TINDEXDATA_H

#include <cstdint>
#include <ostream>

#include "protocol/client/TTimestamp.h"

class TIndexData {
public:
    enum Kind { NotSet = 0, Open = 1, Close = 2, Complete = 3 };

    int32_t Kind = NotSet;
    int32_t CapabilityId = 0;
    int32_t IndexId = 0;
    uint32_t DataSize = 0;
    TTimestamp Begin;  // first sample of the chunk
    TTimestamp End;    // last sample of the chunk
    bool Flag = false;
};

// "[CI(0), II(0), DS(0), Beg(0.0), End(0.0)]"
std::ostream &operator<<(std::ostream &out, const TIndexData &index);

#endif
