// One measured sample in the layout of the daemon's data_t: 20 bytes, the
// same on the wire (big-endian) and in a TReadData buffer (host order).
#ifndef CV2APP_PROTOCOL_CLIENT_TSAMPLE_H
#define CV2APP_PROTOCOL_CLIENT_TSAMPLE_H

#include <cstdint>
#include <ostream>

#pragma pack(push, 4)
class TSample {
public:
    double Value = 0.0;
    int32_t Seconds = 0;
    int32_t Nanoseconds = 0;
    uint32_t Status = 0;
};
#pragma pack(pop)

static_assert(sizeof(TSample) == 20, "a sample is 20 bytes, as on the wire");

// "[val(1),sec(0xa|10),ns(0x14|20),st(0x1)]"
std::ostream &operator<<(std::ostream &out, const TSample &sample);

#endif
