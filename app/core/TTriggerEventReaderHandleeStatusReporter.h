// The events stored since the last measurement start.
#ifndef CV2APP_CORE_TTRIGGEREVENTREADERHANDLEESTATUSREPORTER_H
#define CV2APP_CORE_TTRIGGEREVENTREADERHANDLEESTATUSREPORTER_H

#include "core/IStatusReporter.h"

class TTriggerEventReaderHandleeStatus;

class TTriggerEventReaderHandleeStatusReporter : public IStatusReporter {
public:
    explicit TTriggerEventReaderHandleeStatusReporter(TTriggerEventReaderHandleeStatus *status);
    bool Write(std::ostream &out) override;

private:
    // Not owned; it must outlive the reporter, because each Write locks the record's mutex and
    // reads the count afresh.
    TTriggerEventReaderHandleeStatus *Status;
};

#endif
