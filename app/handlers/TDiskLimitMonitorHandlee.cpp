/*
 * Compares the free space of a path with a quota each time the handler's wait expires, and asks
 * the measurement stop thread to act when the space is short. The reading goes through a
 * replaceable function, with statfs as the default. The descriptor, event and id queries only log
 * a warning and return fixed values, since a timeout handlee is not polled.
 */
#include "handlers/TDiskLimitMonitorHandlee.h"

#include <sys/statfs.h>

#include "core/TLog.h"
#include "handlers/TMeasurementStopThread.h"

namespace {

const char *const Logger = "cv2app.handlers.handlees.disk_limit_monitor_handlee";

template <class Build> void Debug(Build &&build)
{
    TLog::To(Logger, TLog::DEBUG, build);
}

void Warn(const char *text)
{
    TLog::To(Logger, TLog::WARN, [&](std::ostream &out) { out << "\033[36m" << text; });
}

// Leaves both outputs untouched on failure. It takes f_bavail, the blocks open to unprivileged
// users, so space reserved for root does not count as free.
bool ReadWithStatfs(const std::string &path, uint64_t &blockSize, uint64_t &available)
{
    struct statfs values {};
    if (statfs(path.c_str(), &values) != 0)
        return false;
    blockSize = static_cast<uint64_t>(values.f_bsize);
    available = static_cast<uint64_t>(values.f_bavail);
    return true;
}

}  // namespace

// An empty reader selects statfs, so Reader can be called without a check.
TDiskLimitMonitorHandlee::TDiskLimitMonitorHandlee(const char *path, uint64_t freeSpace, TFreeSpaceReader reader)
    : Path(path != nullptr ? path : ""), FreeSpace(freeSpace), Reader(reader ? std::move(reader) : ReadWithStatfs)
{
}

int TDiskLimitMonitorHandlee::GetFileDescriptor()
{
    Warn("GetFileDescriptor() should be never called");
    return -1;
}

short TDiskLimitMonitorHandlee::GetWatchedEvents()
{
    Warn("GetWatchedEvents() should be never called");
    return 0;
}

int TDiskLimitMonitorHandlee::GetId(int)
{
    Warn("GetID() should be never called");
    return 0;
}

bool TDiskLimitMonitorHandlee::Active(IHandlee *)
{
    Warn("Memory manager handlee is already active, no reason to add another one");
    return false;
}

bool TDiskLimitMonitorHandlee::Action(short)
{
    if (IsLimitReached()) {
        Debug([](std::ostream &out) { out << "\033[31mStopping active measurement(s)"; });
        // The manager's lock may be held long: the stop thread waits for it.
        TMeasurementStopThread::Instance().RequestStop("disk free space under its quota");
    } else {
        Debug([](std::ostream &out) { out << "\033[32mNot stopping any measurement"; });
    }
    // True keeps the monitor installed, as false would have it removed. While space stays short,
    // each expiry requests the stop again.
    return true;
}

bool TDiskLimitMonitorHandlee::IsLimitReached()
{
    uint64_t blockSize = 0;
    uint64_t available = 0;
    if (!Reader(Path, blockSize, available)) {
        // Logs once per run of failures; the next successful reading clears the flag, so a later
        // failure is logged again.
        if (!FailureLogged)
            TLog::To(Logger, TLog::ERROR,
                     [](std::ostream &out) { out << "Unable to determine free space using statfs()"; });
        FailureLogged = true;
        // An unreadable file system counts as full, so measurements stop rather than run on with
        // unknown space.
        return true;
    }
    FailureLogged = false;
    // Above 4 GiB only a 64-bit product is right.
    const uint64_t free = blockSize * available;
    Debug([&](std::ostream &out) { out << "Optimal transfer block size: " << blockSize; });
    Debug([&](std::ostream &out) { out << "Free blocks available to non-superuser: " << available; });
    Debug([&](std::ostream &out) {
        out << "Current values: \n\t\t\t\033[31mLimit:   " << FreeSpace << "\n\t\t\t\033[34mCurrent: " << free;
    });
    // Free space equal to the quota still passes. With 4096-byte blocks and a quota of 1073741824,
    // 262144 free blocks are enough and 262143 are not. A quota of 0 is never reached by a
    // successful reading.
    if (FreeSpace > free) {
        Debug([](std::ostream &out) { out << "Disk free space quota reached"; });
        return true;
    }
    Debug([&](std::ostream &out) { out << "Disk free space is: " << free; });
    return false;
}
