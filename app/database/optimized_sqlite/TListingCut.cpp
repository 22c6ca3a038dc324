/*
 * Shortens the index rows of a listing to the span whose samples are known to be stored. The given
 * capabilities are first reduced to one time limit per collection, then the rows of each entity in
 * these collections are kept, recounted or dropped against that limit. Collections without a given
 * capability stay as they are. The listing is changed in place, so after a false return it may be
 * partly cut.
 */
#include "database/optimized_sqlite/TListingCut.h"

#include <string>

#include "database/optimized_sqlite/IDatabase.h"
#include "database/optimized_sqlite/TCountingReply.h"
#include "protocol/client/TCapabilityDataIdentity.h"
#include "protocol/client/TRecordDataRequest.h"
#include "protocol/client/TRecordListData.h"

namespace {

struct TCollectionReach {
    std::string Collection;
    TTimestamp Time;
};

// The least time per collection of the listed run.
bool CollectReaches(IDatabase *database, const std::vector<TListingCut::TReach> &given,
                    const TRecordListData &result, std::vector<TCollectionReach> &reaches)
{
    for (const TListingCut::TReach &reach : given) {
        TDataSpec spec(reach.CapabilityId);
        if (!database->GetCapabilityCredentials(spec))
            return false;
        if (spec.Measurement != result.MeasurementName || spec.Version != result.MeasurementVersion)
            continue;
        bool found = false;
        for (TCollectionReach &known : reaches) {
            if (known.Collection != spec.Collection)
                continue;
            found = true;
            // Times of 10 and 7 for one collection leave 7, so the capability furthest behind
            // decides.
            if (reach.Time < known.Time)
                known.Time = reach.Time;
        }
        if (!found)
            reaches.push_back({spec.Collection, reach.Time});
    }
    return true;
}

// The row cut to limit: false when it keeps no sample, or on a failed
// recount (failed set).
bool CutRow(IDatabase *database, const TRecordListData &result, const std::string &collection, int32_t entity,
            const TTimestamp &limit, TIndexData &row, bool &failed)
{
    // With a limit of 7, a row from 0 to 5 stays untouched, one from 8 to 12 goes, and one from 4
    // to 9 is recounted from 4 to 7.
    if (row.End <= limit)
        return true;
    if (row.Begin > limit)
        return false;
    TRecordDataRequest request;
    request.MeasurementName = result.MeasurementName;
    request.MeasurementVersion = result.MeasurementVersion;
    request.Begin = row.Begin;
    request.End = limit;
    request.Collections.push_back({collection, {entity}});
    TCountingReply counted;
    if (!database->GetCapabilityData(request, &counted)) {
        failed = true;
        return false;
    }
    row.DataSize = static_cast<uint32_t>(counted.Count);
    // The end comes from the recount and is not simply set to the limit. With nothing counted the
    // row is dropped, so its end no longer matters.
    row.End = counted.Last;
    return counted.Count > 0;
}

}  // namespace

bool TListingCut::Cut(IDatabase *database, const std::vector<TReach> &given, TRecordListData &result)
{
    std::vector<TCollectionReach> reaches;
    if (given.empty())
        return true;
    if (!CollectReaches(database, given, result, reaches))
        return false;
    bool failed = false;
    for (TCollectionReach &reach : reaches)
        for (TCollectionIndexData &collection : result.Collections) {
            if (collection.Collection != reach.Collection)
                continue;
            for (TEntityIndexData &entity : collection.Entities) {
                std::vector<TIndexData> kept;
                // A failed recount drops its row and the loop goes on; the failure is reported
                // once all rows are done.
                for (TIndexData &row : entity.Indices)
                    if (CutRow(database, result, collection.Collection, entity.Entity, reach.Time, row, failed))
                        kept.push_back(row);
                entity.Indices.swap(kept);
            }
        }
    return !failed;
}
