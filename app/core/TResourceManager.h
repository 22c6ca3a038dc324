// Counts what the named subjects announce (daemon connections, threads,
// open data files, TCP connections, reader handlees, stored events, the GPS
// state) and prints the counts as the application's status fragments.
// Counting starts when it is built; it must go before the subjects do.
#ifndef CV2APP_CORE_TRESOURCEMANAGER_H
#define CV2APP_CORE_TRESOURCEMANAGER_H

#include <memory>
#include <vector>

#include "core/IObserver.h"
#include "core/IResourceManager.h"
#include "core/IStatusReporter.h"
#include "core/TCounterStatus.h"
#include "core/TGpsStatus.h"
#include "core/TTriggerEventReaderHandleeStatus.h"

class TResourceManager : public IResourceManager {
public:
    TResourceManager();
    ~TResourceManager() override;
    TResourceManager(const TResourceManager &) = delete;
    TResourceManager &operator=(const TResourceManager &) = delete;

    bool WriteStatus(std::ostream &out) override;
    int GetGpsStatus() override;

private:
    TCounterStatus DaemonConnections;
    TCounterStatus Threads;
    TCounterStatus DataFiles;
    TCounterStatus TcpConnections;
    TCounterStatus ClientHandlees;
    TTriggerEventReaderHandleeStatus SavedEvents;
    TGpsStatus Gps;
    std::vector<std::unique_ptr<IObserver>> Observers;
    std::vector<std::unique_ptr<IStatusReporter>> Reporters;
};

#endif
