// The timeout handlee of "disk": at every time-out it measures the free
// space of the file system holding the data and, under the quota, asks the
// stop thread to stop the running measurements (never waiting on the
// measurement manager from the handler). A file system that cannot be
// measured counts as full; its error is logged once until a check succeeds.
#ifndef CV2APP_HANDLERS_TDISKLIMITMONITORHANDLEE_H
#define CV2APP_HANDLERS_TDISKLIMITMONITORHANDLEE_H

#include <cstdint>
#include <functional>
#include <string>

#include "handlers/IHandlee.h"

class TDiskLimitMonitorHandlee : public IHandlee {
public:
    // The file system's block size and the blocks free to a non-privileged
    // user; false when the path cannot be measured.
    typedef std::function<bool(const std::string &path, uint64_t &blockSize, uint64_t &available)> TFreeSpaceReader;

    // With statfs unless a reader is given.
    TDiskLimitMonitorHandlee(const char *path, uint64_t freeSpace, TFreeSpaceReader reader = TFreeSpaceReader());

    bool Action(short revents) override;
    int GetFileDescriptor() override;
    short GetWatchedEvents() override;
    int GetId(int query) override;
    bool Active(IHandlee *other) override;
    bool Initialize() override { return true; }

    bool IsLimitReached();

private:
    std::string Path;
    uint64_t FreeSpace;
    TFreeSpaceReader Reader;
    bool FailureLogged = false;
};

#endif
