// The installation order of the disk limit monitor, built from the
// configuration's disk limits; the measurement start reads the same quota,
// hysteresis and path before it starts a run.
#ifndef CV2APP_HANDLERS_TDISKLIMITMONITORCONFIGURATION_H
#define CV2APP_HANDLERS_TDISKLIMITMONITORCONFIGURATION_H

#include <cstdint>
#include <string>

#include "configuration/IHandleeConfiguration.h"

class TDiskLimitMonitorConfiguration : public IHandleeConfiguration {
public:
    TDiskLimitMonitorConfiguration(const char *path, uint64_t freeSpace, uint64_t freeSpaceHysteresis, int timeout);

    const char *GetPath() const { return Path.c_str(); }
    uint64_t GetFreeSpace() const { return FreeSpace; }
    uint64_t GetFreeSpaceHysteresis() const { return FreeSpaceHysteresis; }
    int GetTimeout() const { return Timeout; }

    // Makes the monitor the handler's timeout handlee, checking every
    // timeout; false (the monitor deleted) when the handler refuses it.
    bool Install(IHandler *handler) override;

private:
    std::string Path;
    uint64_t FreeSpace;
    uint64_t FreeSpaceHysteresis;
    int Timeout;
};

#endif
