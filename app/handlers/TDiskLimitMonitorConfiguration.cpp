/*
 * Keeps the disk limits and, on Install, turns them into a monitor that it hands to the handler as
 * timeout handlee.
 */
#include "handlers/TDiskLimitMonitorConfiguration.h"

#include "handlers/IHandler.h"
#include "handlers/TDiskLimitMonitorHandlee.h"
#include "handlers/TSetTimeoutData.h"

TDiskLimitMonitorConfiguration::TDiskLimitMonitorConfiguration(const char *path, uint64_t freeSpace,
                                                               uint64_t freeSpaceHysteresis, int timeout)
    : Path(path != nullptr ? path : ""), FreeSpace(freeSpace), FreeSpaceHysteresis(freeSpaceHysteresis),
      Timeout(timeout)
{
}

bool TDiskLimitMonitorConfiguration::Install(IHandler *handler)
{
    if (handler == nullptr)
        return false;
    // Created only after the null check, so that early return leaks nothing. The monitor receives
    // just the quota; the hysteresis is kept for its getter.
    auto *monitor = new TDiskLimitMonitorHandlee(Path.c_str(), FreeSpace);
    TSetTimeoutData command(monitor, Timeout);
    if (handler->ExecuteCommand(&command))
        return true;
    // The command never deletes a handlee the handler refused.
    delete monitor;
    return false;
}
