/*
 * Listens to the storage-full subject from construction to destruction and asks the stop thread to
 * end the measurements at the first NoRoom change of a run. RunStarted re-arms it.
 */
#include "handlers/TStorageFullObserver.h"

#include "core/TLog.h"
#include "core/TNamedSubjects.h"
#include "core/TSubjectChanges.h"
#include "handlers/TMeasurementStopThread.h"

namespace {

const char *const Logger = "cv2app.handlers.storage_full";

}  // namespace

TStorageFullObserver::TStorageFullObserver()
{
    TNamedSubjects::StorageFull.Attach(this);
}

TStorageFullObserver::~TStorageFullObserver()
{
    TNamedSubjects::StorageFull.Detach(this);
}

void TStorageFullObserver::Update(int change)
{
    if (change == TSubjectChanges::RunStarted) {
        Reported = false;
        return;
    }
    // The exchange runs only for NoRoom, so other changes leave the flag alone; of several NoRoom
    // calls, even concurrent ones, one gets past it.
    if (change != TSubjectChanges::NoRoom || Reported.exchange(true))
        return;
    TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "Storage full, stopping measurement(s)"; });
    TMeasurementStopThread::Instance().RequestStop("storage full", true);
}
