#include "database/saver/TStoredRowListing.h"

#include <string>
#include <vector>

#include "database/optimized_sqlite/IDatabase.h"
#include "database/optimized_sqlite/TCountingReply.h"
#include "database/saver/TStoringProgress.h"
#include "protocol/client/TCapabilityDataIdentity.h"
#include "protocol/client/TRecordDataRequest.h"
#include "protocol/client/TRecordListData.h"
#include "protocol/client/TRecordRequest.h"

namespace {

struct TCollectionReach {
    std::string Collection;
    TTimestamp Time;
};

// The least time reached per collection of the listed measurement, over
// its capabilities still storing.
bool CollectReaches(IDatabase *database, const std::vector<TStoringProgress::TReach> &storing,
                    const TRecordListData &result, std::vector<TCollectionReach> &reaches)
{
    for (const TStoringProgress::TReach &reach : storing) {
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
    row.End = counted.Last;
    return counted.Count > 0;
}

}  // namespace

bool TStoredRowListing::List(IDatabase *database, const TStoringProgress &progress, const TRecordRequest &request,
                             TRecordListData &result)
{
    // Taken before the rows: a time counted here belongs to samples handed
    // over before the rows are read, which the listing's database has
    // stored by then.
    std::vector<TStoringProgress::TReach> storing = progress.Storing();
    if (!database->GetIndexData(request, result))
        return false;
    std::vector<TCollectionReach> reaches;
    if (storing.empty() || !CollectReaches(database, storing, result, reaches))
        return storing.empty();
    bool failed = false;
    for (TCollectionReach &reach : reaches)
        for (TCollectionIndexData &collection : result.Collections) {
            if (collection.Collection != reach.Collection)
                continue;
            for (TEntityIndexData &entity : collection.Entities) {
                std::vector<TIndexData> kept;
                for (TIndexData &row : entity.Indices)
                    if (CutRow(database, result, collection.Collection, entity.Entity, reach.Time, row, failed))
                        kept.push_back(row);
                entity.Indices.swap(kept);
            }
        }
    return !failed;
}
