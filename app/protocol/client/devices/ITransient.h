// The transient board as the status report sees it.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_ITRANSIENT_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_ITRANSIENT_H

#include "protocol/client/TTransientStatus.h"

class ITransient {
public:
    virtual ~ITransient() = default;
    // Copies present and busy into the status; on a free board also its
    // state flags. False only when the query of a free board failed.
    virtual bool GetStatus(TTransientStatus *status) = 0;
};

#endif
