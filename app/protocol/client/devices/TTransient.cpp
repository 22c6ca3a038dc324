/*
 * Opens the transient board on construction and answers status queries from what that open found.
 * Open sorts the outcome into present, absent or busy, and the two flags it sets decide whether
 * GetStatus may ask the driver. Driver requests pass through Control, which logs failures, and
 * then through the replaceable Request.
 */
#include "protocol/client/devices/TTransient.h"

#include <cerrno>
#include <fcntl.h>
#include <utility>

#include "core/TLog.h"
#include "pq_transient.h"
#include "pqdev.h"
#include "protocol/client/devices/DeviceLoggers.h"

namespace {

template <class Build>
void LogError(Build &&build)
{
    TLog::To(DeviceLoggers::Transient, TLog::ERROR, std::forward<Build>(build));
}

}  // namespace

TTransient::TTransient() : Path(PQ_TRANSIENT_PATH)
{
    Open(Path, Descriptor, Present, Busy);
}

TTransient::~TTransient()
{
    Close(Descriptor);
}

bool TTransient::Open(const std::string &path, int &descriptor, bool &present, bool &busy)
{
    present = false;
    busy = false;
    const int opened = pqdev_open(path.c_str(), O_RDWR);
    if (opened != -1) {
        descriptor = opened;
        present = true;
        return true;
    }
    // Taken at once, before another call can overwrite errno.
    const int error = errno;
    if (error == ENODEV)
        return true;  // no board is no error
    if (error == EBUSY) {
        present = true;
        busy = true;
        return true;
    }
    LogError([&](std::ostream &text) { text << "Unable to open device: " << path; });
    return false;
}

bool TTransient::Close(int &descriptor)
{
    // A descriptor of -1 counts as closed, so closing after an unsuccessful open, or twice,
    // succeeds. If the close fails, the number is kept for the message and the caller.
    if (descriptor == -1 || pqdev_close(descriptor) == 0) {
        descriptor = -1;
        return true;
    }
    LogError([&](std::ostream &text) { text << "Unable to close file descriptor: " << descriptor; });
    return false;
}

int TTransient::Request(int descriptor, unsigned long request, void *argument)
{
    return pqdev_ioctl(descriptor, request, argument);
}

bool TTransient::Control(int descriptor, unsigned long request, void *argument)
{
    if (Request(descriptor, request, argument) != -1)
        return true;
    LogError([&](std::ostream &text) {
        text << "IOCTL call failed for command:" << request << ", data: " << static_cast<const void *>(argument);
    });
    return false;
}

bool TTransient::GetStatus(TTransientStatus *status)
{
    status->Present = Present;
    status->Busy = Busy;
    // Without an open descriptor there is nothing to ask; the query still succeeds, with State
    // left as the caller had it.
    if (!Present || Busy)
        return true;
    return Control(Descriptor, TRANSIENT_GET_STATUS, &status->State);
}
