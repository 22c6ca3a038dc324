/*
 * Shares one daemon connection between users by counting them. The count going from 0 to 1 creates
 * the client, and its return to 0 deletes it. Count and pointer change together under one lock, so
 * each user must pair an increment with one decrement.
 */
#include "handlers/TReferenceCountedIECDaemonInstance.h"

#include "configuration/TConfiguration.h"
#include "core/TLog.h"
#include "protocol/client/IIECDaemon.h"

namespace {

const char *const Logger = "cv2app.handlers.reference_counted_iec_daemon_instance";

}  // namespace

// Deletes whatever is still open, regardless of the count.
TReferenceCountedIECDaemonInstance::~TReferenceCountedIECDaemonInstance()
{
    delete Instance;
}

int TReferenceCountedIECDaemonInstance::IncrementReferenceCount()
{
    std::lock_guard<std::mutex> guard(Lock);
    if (ReferenceCount == 0) {
        Instance = TConfiguration::Instance()->CreateIECDaemon();
        TLog::To(Logger, TLog::DEBUG, [](std::ostream &out) { out << "\033[31mIEC Daemon instance created"; });
    } else if (ReferenceCount < 0) {
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "Reference counter is in inconsistent state"; });
    }
    return ++ReferenceCount;
}

// Pointers obtained from GetInstance are dead once this returns 0.
int TReferenceCountedIECDaemonInstance::DecrementReferenceCount()
{
    std::lock_guard<std::mutex> guard(Lock);
    if (--ReferenceCount == 0) {
        delete Instance;
        Instance = nullptr;
        TLog::To(Logger, TLog::DEBUG, [](std::ostream &out) { out << "\033[31mIEC Daemon instance destroyed"; });
    } else if (ReferenceCount < 0) {
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "Incorrectly used decrement of reference count"; });
    }
    return ReferenceCount;
}

// The lock covers only reading the pointer, not its later use.
IIECDaemon *TReferenceCountedIECDaemonInstance::GetInstance()
{
    std::lock_guard<std::mutex> guard(Lock);
    return Instance;
}

// The count stays as it is, but the old client is deleted: pointers kept from before must be
// replaced by the returned one.
IIECDaemon *TReferenceCountedIECDaemonInstance::Reopen()
{
    std::lock_guard<std::mutex> guard(Lock);
    if (ReferenceCount <= 0)
        return nullptr;
    delete Instance;
    Instance = TConfiguration::Instance()->CreateIECDaemon();
    TLog::To(Logger, TLog::DEBUG, [](std::ostream &out) { out << "IEC Daemon instance reopened"; });
    return Instance;
}

int TReferenceCountedIECDaemonInstance::GetReferenceCount()
{
    std::lock_guard<std::mutex> guard(Lock);
    return ReferenceCount;
}
