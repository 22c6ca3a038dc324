/*
 * Reads and writes driver settings through one descriptor, opened in the constructor and closed in
 * the destructor. The four accessors differ only in their request number; Request makes the call
 * and turns a result of -1 into a log line and false.
 */
#include "protocol/client/devices/TADCRaw.h"

#include <fcntl.h>

#include "core/TLog.h"
#include "pqdev.h"
#include "protocol/client/devices/DeviceLoggers.h"

TADCRaw::TADCRaw() : Path("/dev/pq_adcraw"), Descriptor(-1)
{
    Descriptor = pqdev_open(Path.c_str(), O_RDWR);
    if (Descriptor == -1)
        TLog::To(DeviceLoggers::ADCRaw, TLog::ERROR,
                 [&](std::ostream &text) { text << "Unable to open device: " << Path; });
}

TADCRaw::~TADCRaw()
{
    if (pqdev_close(Descriptor) != 0) {
        TLog::To(DeviceLoggers::ADCRaw, TLog::ERROR,
                 [&](std::ostream &text) { text << "Unable to close file descriptor: " << Descriptor; });
        return;
    }
    Descriptor = -1;
}

bool TADCRaw::Request(unsigned long request, int *argument)
{
    // After a failed open the descriptor is still -1 here; no accessor checks it beforehand.
    if (pqdev_ioctl(Descriptor, request, argument) != -1)
        return true;
    TLog::To(DeviceLoggers::ADCRaw, TLog::ERROR, [&](std::ostream &text) {
        // The cast makes the log show the address of the argument, not the number stored there.
        text << "IOCTL call failed for command:" << request << ", data: " << static_cast<const void *>(argument);
    });
    return false;
}

bool TADCRaw::SetGpsTimeout(int value)
{
    // The driver gets the address of this method's own copy, so the caller's variable stays as it
    // is.
    return Request(SetGpsTimeoutRequest, &value);
}

bool TADCRaw::GetGpsTimeout(int &value)
{
    return Request(GetGpsTimeoutRequest, &value);
}

bool TADCRaw::SetNsPerTick(int value)
{
    return Request(SetNsPerTickRequest, &value);
}

bool TADCRaw::GetNsPerTick(int &value)
{
    return Request(GetNsPerTickRequest, &value);
}
