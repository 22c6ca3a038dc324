// How far each capability with a live data saver has been stored: the time
// of the last sample its savers handed to the data database. The listing
// of index rows stops where every storing entity of a collection has
// arrived, so a copy taken while recording never gets a group whose other
// entities are still on their way. A saver counts from its creation, before
// its first block, with the earliest time a value of its stream can carry:
// an entity whose values are yet to come holds its collection back there. A
// capability whose savers have all finished holds nothing back: it has
// stored what it ever will.
#ifndef CV2APP_DATABASE_SAVER_TSTORINGPROGRESS_H
#define CV2APP_DATABASE_SAVER_TSTORINGPROGRESS_H

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "database/optimized_sqlite/TListingCut.h"
#include "protocol/client/TTimestamp.h"

class TReadData;

class TStoringProgress {
public:
    typedef TListingCut::TReach TReach;

    // What a saver stores: its capability, and the earliest time a value it
    // is given can carry (zero when that is not known: the saver then holds
    // its whole collection back until its first block).
    struct TStream {
        int32_t CapabilityId = 0;
        TTimestamp From;
    };

    // A saver's part: counts its stream from construction to destruction.
    class TSaverMark {
    public:
        TSaverMark(TStoringProgress &progress, const TStream &stream);
        ~TSaverMark();
        TSaverMark(const TSaverMark &) = delete;
        TSaverMark &operator=(const TSaverMark &) = delete;

        // After the block went to the database, stored or not: a block the
        // database refused never comes, so waiting for it would be for ever.
        void Handed(const TReadData &block);

    private:
        TStoringProgress &Progress;
    };

    // The one the savers of this process report to.
    static TStoringProgress &Shared();

    // The capabilities still storing, each with the least time of its
    // savers.
    std::vector<TReach> Storing() const;

private:
    void Begin(const TSaverMark *mark, const TStream &stream);
    // Keeps the latest time: a stream's samples come in time order.
    void Reached(const TSaverMark *mark, const TTimestamp &time);
    void End(const TSaverMark *mark);

    mutable std::mutex Mutex;
    // One entry per live saver.
    std::map<const TSaverMark *, TReach> Savers;
};

#endif
