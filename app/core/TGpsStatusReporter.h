// The GPS receiver's state as a word: off, invalid, locked, unlocked, or
// "unknown(code)".
#ifndef CV2APP_CORE_TGPSSTATUSREPORTER_H
#define CV2APP_CORE_TGPSSTATUSREPORTER_H

#include "core/IStatusReporter.h"

class TGpsStatus;

class TGpsStatusReporter : public IStatusReporter {
public:
    explicit TGpsStatusReporter(TGpsStatus *status);
    bool Write(std::ostream &out) override;

private:
    TGpsStatus *Status;
};

#endif
