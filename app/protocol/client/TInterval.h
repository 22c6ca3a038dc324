// One time interval during which a capability's data are stored.
#ifndef CV2APP_PROTOCOL_CLIENT_TINTERVAL_H
#define CV2APP_PROTOCOL_CLIENT_TINTERVAL_H

#include <cstdint>
#include <ostream>

#include "protocol/client/TTimestamp.h"

class TInterval {
public:
    // How an applied interval relates to a stored one.
    enum Overlap { Uncovered = 0, Extends = 1, Inside = 2, Apart = 3 };

    TInterval() = default;
    TInterval(int32_t beginSeconds, int32_t beginNanoseconds, int32_t endSeconds, int32_t endNanoseconds);

    // Called on the stored interval with the applied one. For Extends the
    // union of both is written to merged.
    int ClassifyOverlap(const TInterval &applied, TInterval &merged) const;
    bool EndsBefore(const TTimestamp &time) const { return End < time; }

    TTimestamp Begin;
    TTimestamp End;
};

// "<begin, end>"
std::ostream &operator<<(std::ostream &out, const TInterval &interval);

#endif
