#include "database/saver/TStoredRowListing.h"

#include <vector>

#include "database/optimized_sqlite/IDatabase.h"
#include "database/optimized_sqlite/TListingCut.h"
#include "database/saver/TStoringProgress.h"

bool TStoredRowListing::List(IDatabase *database, const TStoringProgress &progress, const TRecordRequest &request,
                             TRecordListData &result)
{
    // Taken before the rows: a time counted here belongs to samples handed
    // over before the rows are read, which the listing's database has
    // stored by then (or, past the request's deadline, cut away itself).
    std::vector<TListingCut::TReach> storing = progress.Storing();
    if (!database->GetIndexData(request, result))
        return false;
    return TListingCut::Cut(database, storing, result);
}
