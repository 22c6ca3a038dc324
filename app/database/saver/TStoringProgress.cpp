#include "database/saver/TStoringProgress.h"

#include "database/optimized_sqlite/TLostSampleMarks.h"
#include "protocol/client/TReadData.h"

TStoringProgress &TStoringProgress::Shared()
{
    static TStoringProgress progress;
    return progress;
}

void TStoringProgress::Begin(int32_t capabilityId)
{
    std::lock_guard<std::mutex> lock(Mutex);
    ++Entries[capabilityId].Savers;
}

void TStoringProgress::Reached(int32_t capabilityId, const TTimestamp &time)
{
    std::lock_guard<std::mutex> lock(Mutex);
    auto entry = Entries.find(capabilityId);
    if (entry == Entries.end())
        return;
    if (!entry->second.Known || time > entry->second.Time)
        entry->second.Time = time;
    entry->second.Known = true;
}

void TStoringProgress::End(int32_t capabilityId)
{
    std::lock_guard<std::mutex> lock(Mutex);
    auto entry = Entries.find(capabilityId);
    if (entry != Entries.end() && --entry->second.Savers <= 0)
        Entries.erase(entry);
}

std::vector<TStoringProgress::TReach> TStoringProgress::Storing() const
{
    std::lock_guard<std::mutex> lock(Mutex);
    std::vector<TReach> reaches;
    for (const auto &[id, entry] : Entries)
        if (entry.Known)
            reaches.push_back({id, entry.Time});
    return reaches;
}

TStoringProgress::TSaverMark::~TSaverMark()
{
    if (Registered)
        Progress.End(CapabilityId);
}

void TStoringProgress::TSaverMark::Handed(const TReadData &block)
{
    int32_t count = TLostSampleMarks::SampleCount(block);
    if (count <= 0)
        return;
    if (!Registered) {
        CapabilityId = block.CapabilityId;
        Registered = true;
        Progress.Begin(CapabilityId);
    }
    const TSample &last = block.Buffer[count - 1];
    Progress.Reached(CapabilityId, TTimestamp{last.Seconds, last.Nanoseconds});
}
