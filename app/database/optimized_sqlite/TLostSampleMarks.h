// The capabilities whose samples a link of the data database's chain had to
// give up (no room in a data file, a failed transaction, a full buffer).
// The first sample that link stores next for each of them carries the
// lost-value bit, as the daemon marks the first value after a reader's own
// losses, so whoever reads the stored series finds every gap marked.
// Not locked: the owner's lock guards it.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TLOSTSAMPLEMARKS_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TLOSTSAMPLEMARKS_H

#include <cstdint>
#include <set>

#include "protocol/client/TReadData.h"

class TLostSampleMarks {
public:
    // The daemon's status bit of a first value after lost values.
    static constexpr uint32_t LostStatusBit = 0x800;

    // The block was not stored: a block that held samples (or reported
    // lost ones) leaves its capability marked.
    void Refused(const TReadData &block)
    {
        if (SampleCount(block) > 0 || block.LostSamples > 0)
            Refused(block.CapabilityId);
    }
    void Refused(int32_t capabilityId) { Pending.insert(capabilityId); }
    // True, and the mark taken, when the block has a sample to carry the bit
    // and its capability is marked: the caller stores its first sample with
    // the bit (and calls Refused again should that store fail).
    bool Take(const TReadData &block)
    {
        return SampleCount(block) > 0 && Pending.erase(block.CapabilityId) > 0;
    }
    bool Marked(int32_t capabilityId) const { return Pending.count(capabilityId) > 0; }
    void Clear() { Pending.clear(); }

    static int32_t SampleCount(const TReadData &block)
    {
        if (block.Buffer == nullptr || block.Samples <= 0)
            return 0;
        return block.Samples < static_cast<int32_t>(block.Capacity) ? block.Samples
                                                                     : static_cast<int32_t>(block.Capacity);
    }

private:
    std::set<int32_t> Pending;
};

#endif
