/*
 * Stores each announced change as the new status code, without a range check. The observer stays
 * attached to its subject from construction to destruction, so the subject must outlive it.
 */
#include "core/TGpsStatusObserver.h"

#include "core/ISubject.h"
#include "core/TGpsStatus.h"
#include "core/TLog.h"
#include "core/TLoggerNames.h"

TGpsStatusObserver::TGpsStatusObserver(TGpsStatus *status, ISubject *subject, const char *name)
    : Status(status), Subject(subject), Name(name)
{
    Subject->Attach(this);
}

TGpsStatusObserver::~TGpsStatusObserver()
{
    Subject->Detach(this);
}

void TGpsStatusObserver::Update(int change)
{
    TLog::To(TLoggerNames::GpsStatusObserver, TLog::DEBUG,
             [&](std::ostream &text) { text << "Setting gps status to: " << change; });
    Status->Set(change);
}
