// Time window of a command set and of the time-window handlee. The default
// window runs from the latest representable time to 0, so it is not valid.
#ifndef CV2APP_PROTOCOL_CLIENT_TTIMEWINDOWDATA_H
#define CV2APP_PROTOCOL_CLIENT_TTIMEWINDOWDATA_H

#include <ostream>

#include "protocol/client/TTimestamp.h"

class TTimeWindowData {
public:
    TTimestamp Begin{2147483647, 999999999};
    TTimestamp End{0, 0};

    bool IsValid() const { return Begin < End; }
};

// "[begin, end]"
std::ostream &operator<<(std::ostream &out, const TTimeWindowData &window);

#endif
