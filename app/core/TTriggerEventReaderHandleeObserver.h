// Counts the events the trigger event reader stored ("TERH": 1 stored,
// 2 reset at a measurement start).
#ifndef CV2APP_CORE_TTRIGGEREVENTREADERHANDLEEOBSERVER_H
#define CV2APP_CORE_TTRIGGEREVENTREADERHANDLEEOBSERVER_H

#include "core/IObserver.h"

class TTriggerEventReaderHandleeStatus;

class TTriggerEventReaderHandleeObserver : public IObserver {
public:
    // Attaches to TNamedSubjects::TriggerEventReaderSavedEvents.
    explicit TTriggerEventReaderHandleeObserver(TTriggerEventReaderHandleeStatus *status);
    ~TTriggerEventReaderHandleeObserver() override;
    TTriggerEventReaderHandleeObserver(const TTriggerEventReaderHandleeObserver &) = delete;
    TTriggerEventReaderHandleeObserver &operator=(const TTriggerEventReaderHandleeObserver &) = delete;

    void Update(int change) override;

private:
    TTriggerEventReaderHandleeStatus *Status;
};

#endif
