// Cuts the index rows of a listing to the times up to which their samples
// are known to be stored: every collection of the listed run ends at the
// least time of its capabilities given, for all its entities alike. A row
// ending later is cut there, its size recounted from the samples stored up
// to that time; a row beginning later is left out. A copy of a collection
// thus never keeps a group of which one entity is still on its way.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TLISTINGCUT_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TLISTINGCUT_H

#include <cstdint>
#include <vector>

#include "protocol/client/TTimestamp.h"

class IDatabase;
class TRecordListData;

class TListingCut {
public:
    // A capability's samples count up to this time (inclusive).
    struct TReach {
        int32_t CapabilityId = 0;
        TTimestamp Time;
    };

    // Capabilities of other runs are passed over. False when a capability
    // could not be looked up or a row could not be recounted.
    static bool Cut(IDatabase *database, const std::vector<TReach> &reaches, TRecordListData &result);
};

#endif
