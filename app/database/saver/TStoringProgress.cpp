/*
 * Keeps one reach per live saver in a map behind a mutex, keyed by the address of the saver's
 * mark. A mark enters itself on construction, moves its time forward as blocks are handed over and
 * removes itself on destruction. Storing folds the entries into one time per capability.
 */
#include "database/saver/TStoringProgress.h"

#include "database/optimized_sqlite/TLostSampleMarks.h"
#include "protocol/client/TReadData.h"

TStoringProgress &TStoringProgress::Shared()
{
    static TStoringProgress progress;
    return progress;
}

void TStoringProgress::Begin(const TSaverMark *mark, const TStream &stream)
{
    // Nothing of the stream is stored yet: its collection counts up to just
    // before its first possible value.
    TTimestamp before = stream.From;
    // A zero time stays zero, as there is nothing earlier to step back to.
    if (before != TTimestamp())
        before -= TTimestamp{0, 1};
    std::lock_guard<std::mutex> lock(Mutex);
    Savers[mark] = TReach{stream.CapabilityId, before};
}

void TStoringProgress::Reached(const TSaverMark *mark, const TTimestamp &time)
{
    std::lock_guard<std::mutex> lock(Mutex);
    auto saver = Savers.find(mark);
    // An earlier time or an unknown mark changes nothing.
    if (saver != Savers.end() && time > saver->second.Time)
        saver->second.Time = time;
}

void TStoringProgress::End(const TSaverMark *mark)
{
    std::lock_guard<std::mutex> lock(Mutex);
    Savers.erase(mark);
}

std::vector<TStoringProgress::TReach> TStoringProgress::Storing() const
{
    std::lock_guard<std::mutex> lock(Mutex);
    // A capability's stream ends where its slowest saver is.
    std::map<int32_t, TTimestamp> least;
    // Two savers of capability 5 at 120 and 90 seconds give one entry at 90.
    for (const auto &[mark, reach] : Savers) {
        auto known = least.find(reach.CapabilityId);
        if (known == least.end())
            least.emplace(reach.CapabilityId, reach.Time);
        else if (reach.Time < known->second)
            known->second = reach.Time;
    }
    std::vector<TReach> reaches;
    for (const auto &[id, time] : least)
        reaches.push_back({id, time});
    return reaches;
}

TStoringProgress::TSaverMark::TSaverMark(TStoringProgress &progress, const TStream &stream) : Progress(progress)
{
    Progress.Begin(this, stream);
}

TStoringProgress::TSaverMark::~TSaverMark()
{
    Progress.End(this);
}

void TStoringProgress::TSaverMark::Handed(const TReadData &block)
{
    int32_t count = TLostSampleMarks::SampleCount(block);
    // Without samples there is no last one to read a time from.
    if (count <= 0)
        return;
    const TSample &last = block.Buffer[count - 1];
    Progress.Reached(this, TTimestamp{last.Seconds, last.Nanoseconds});
}
