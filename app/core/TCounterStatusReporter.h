// A counter as "<N><current>..</current><total>..</total></N>".
#ifndef CV2APP_CORE_TCOUNTERSTATUSREPORTER_H
#define CV2APP_CORE_TCOUNTERSTATUSREPORTER_H

#include <string>

#include "core/IStatusReporter.h"

class TCounterStatus;

class TCounterStatusReporter : public IStatusReporter {
public:
    TCounterStatusReporter(TCounterStatus *counter, const char *elementName);
    bool Write(std::ostream &out) override;

private:
    // Not owned; it must outlive the reporter, as Write locks and reads it.
    TCounterStatus *Counter;
    // Goes into both tags unescaped, so it must be a valid element name.
    std::string ElementName;
};

#endif
