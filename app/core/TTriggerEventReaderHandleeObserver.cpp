/*
 * Keeps a running count of stored events in a status record that the status reporter reads. It
 * attaches itself to the subject on construction and detaches on destruction, so the record must
 * outlive it, and changes arrive on the notifying thread.
 */
#include "core/TTriggerEventReaderHandleeObserver.h"

#include "core/TLog.h"
#include "core/TLoggerNames.h"
#include "core/TNamedSubjects.h"
#include "core/TScopedLock.h"
#include "core/TSubjectChanges.h"
#include "core/TTriggerEventReaderHandleeStatus.h"

TTriggerEventReaderHandleeObserver::TTriggerEventReaderHandleeObserver(
    TTriggerEventReaderHandleeStatus *status)
    : Status(status)
{
    TNamedSubjects::TriggerEventReaderSavedEvents.Attach(this);
}

TTriggerEventReaderHandleeObserver::~TTriggerEventReaderHandleeObserver()
{
    TNamedSubjects::TriggerEventReaderSavedEvents.Detach(this);
}

void TTriggerEventReaderHandleeObserver::Update(int change)
{
    // Taken while Notify already holds the subject's mutex, so code holding this mutex must not
    // notify, attach to or detach from that subject, or the two could deadlock.
    TScopedLock lock(Status->Mutex);
    const char *name = TLoggerNames::TriggerEventReaderHandleeObserver;
    if (change == TSubjectChanges::EventSaved) {
        ++Status->SavedEvents;
        TLog::To(name, TLog::DEBUG,
                 [&](std::ostream &text) { text << "Current events count: " << Status->SavedEvents; });
    } else if (change == TSubjectChanges::EventsReset) {
        Status->SavedEvents = 0;
        TLog::To(name, TLog::DEBUG, [&](std::ostream &text) {
            text << "Current events count after reset: " << Status->SavedEvents;
        });
    } else {
        TLog::To(name, TLog::ERROR,
                 [&](std::ostream &text) { text << "Unknown change '" << change << "', ignoring"; });
    }
}
