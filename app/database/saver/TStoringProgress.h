// How far each capability with a live data saver has been stored: the time
// of the last sample its savers handed to the data database. The listing
// of index rows stops where every storing entity of a collection has
// arrived, so a copy taken while recording never gets a group whose other
// entities are still on their way. A capability whose savers have all
// finished holds nothing back: it has stored what it ever will.
#ifndef CV2APP_DATABASE_SAVER_TSTORINGPROGRESS_H
#define CV2APP_DATABASE_SAVER_TSTORINGPROGRESS_H

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "protocol/client/TTimestamp.h"

class TReadData;

class TStoringProgress {
public:
    struct TReach {
        int32_t CapabilityId = 0;
        TTimestamp Time;
    };

    // A saver's part: registers its capability with its first stored
    // block and lets it go when the saver ends.
    class TSaverMark {
    public:
        explicit TSaverMark(TStoringProgress &progress) : Progress(progress) {}
        ~TSaverMark();
        TSaverMark(const TSaverMark &) = delete;
        TSaverMark &operator=(const TSaverMark &) = delete;

        // After the block went to the database, stored or not: a block the
        // database refused never comes, so waiting for it would be for ever.
        void Handed(const TReadData &block);

    private:
        TStoringProgress &Progress;
        int32_t CapabilityId = 0;
        bool Registered = false;
    };

    // The one the savers of this process report to.
    static TStoringProgress &Shared();

    void Begin(int32_t capabilityId);
    // Keeps the latest time: a capability's samples come in time order.
    void Reached(int32_t capabilityId, const TTimestamp &time);
    void End(int32_t capabilityId);
    // The capabilities still storing, with their times.
    std::vector<TReach> Storing() const;

private:
    struct TEntry {
        int Savers = 0;
        bool Known = false;
        TTimestamp Time;
    };
    mutable std::mutex Mutex;
    std::map<int32_t, TEntry> Entries;
};

#endif
