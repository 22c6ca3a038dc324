// One block of samples read from the daemon: the data_spec_t header, the
// samples in a malloc'd buffer that only grows, the block's time and the
// capability's row id.
#ifndef CV2APP_PROTOCOL_CLIENT_TREADDATA_H
#define CV2APP_PROTOCOL_CLIENT_TREADDATA_H

#include <cstdint>
#include <ostream>

#include "protocol/client/TSample.h"
#include "protocol/client/TTimestamp.h"

class TReadData {
public:
    TReadData();
    ~TReadData();
    // A copy holds exactly the source's samples: its capacity is their number.
    TReadData(const TReadData &other);
    TReadData &operator=(const TReadData &other);

    // The bytes the block accounts for in the buffering layer.
    int32_t GetSize() const { return static_cast<int32_t>(Capacity) * 20 + 32; }
    // Grows the buffer to hold count samples; never shrinks. False, with the
    // buffer unchanged, when the memory cannot be had.
    bool Reserve(uint32_t count);

    uint32_t Handle = 0;
    int32_t Samples = 0;
    int32_t LostSamples = 0;
    uint32_t Capacity = 0;
    TSample *Buffer = nullptr;
    TTimestamp FirstTime;
    int32_t CapabilityId = 0;

private:
    void CopyFrom(const TReadData &other);
};

// "ReadData[CH(..), NOS(..), NOLS(..), CI(..), DS(capacity), TS(..), DP(address)]"
std::ostream &operator<<(std::ostream &out, const TReadData &block);

#endif
