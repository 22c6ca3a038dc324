// The ordered list of intervals whose samples of one capability are stored,
// earliest begin first. A second data request for a capability that is
// already read merges its interval in with ApplyInterval.
#ifndef CV2APP_PROTOCOL_CLIENT_TINTERVALDATA_H
#define CV2APP_PROTOCOL_CLIENT_TINTERVALDATA_H

#include <deque>
#include <ostream>

#include "protocol/client/TInterval.h"

class TIntervalData {
public:
    std::deque<TInterval> Intervals;

    // Merges the interval into the entries it overlaps, inserts it in its
    // place or appends it; an overlap the rules do not cover is logged at
    // fatal level and leaves that entry alone.
    static void ApplyInterval(TIntervalData &list, const TInterval &interval);
};

// The entries separated by ", "; nothing for an empty list.
std::ostream &operator<<(std::ostream &out, const TIntervalData &list);

#endif
