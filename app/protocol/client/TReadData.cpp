/*
 * Manages the sample buffer of a block with malloc-family calls. Reserve is the one place that
 * allocates; both copy operations go through CopyFrom, which starts from a null Buffer and zero
 * Capacity.
 */
#include "protocol/client/TReadData.h"

#include <cstdlib>
#include <cstring>

static constexpr uint32_t DefaultCapacity = 5;

TReadData::TReadData()
{
    Reserve(DefaultCapacity);
}

TReadData::~TReadData()
{
    std::free(Buffer);
}

TReadData::TReadData(const TReadData &other)
{
    CopyFrom(other);
}

TReadData &TReadData::operator=(const TReadData &other)
{
    if (this == &other)
        return *this;
    std::free(Buffer);
    // Pointer and capacity are cleared so that CopyFrom allocates anew instead of writing to freed
    // memory.
    Buffer = nullptr;
    Capacity = 0;
    CopyFrom(other);
    return *this;
}

void TReadData::CopyFrom(const TReadData &other)
{
    Handle = other.Handle;
    Samples = other.Samples;
    LostSamples = other.LostSamples;
    FirstTime = other.FirstTime;
    CapabilityId = other.CapabilityId;
    uint32_t count = other.Samples > 0 ? static_cast<uint32_t>(other.Samples) : 0;
    // Samples is set apart from Capacity, so the count is limited to what the source buffer holds.
    if (count > other.Capacity)
        count = other.Capacity;
    if (count > 0 && Reserve(count))
        std::memcpy(static_cast<void *>(Buffer), other.Buffer, count * sizeof(TSample));
}

bool TReadData::Reserve(uint32_t count)
{
    if (count <= Capacity)
        return true;
    // Kept apart from Buffer, since a failed realloc returns null and leaves the old block
    // allocated.
    void *grown = std::realloc(Buffer, static_cast<std::size_t>(count) * sizeof(TSample));
    if (grown == nullptr)
        return false;
    Buffer = static_cast<TSample *>(grown);
    Capacity = count;
    return true;
}

std::ostream &operator<<(std::ostream &out, const TReadData &block)
{
    return out << "ReadData[CH(" << block.Handle << "), NOS(" << block.Samples << "), NOLS(" << block.LostSamples
               << "), CI(" << block.CapabilityId << "), DS(" << block.Capacity << "), TS(" << block.FirstTime
               << "), DP(" << static_cast<const void *>(block.Buffer) << ")]";
}
