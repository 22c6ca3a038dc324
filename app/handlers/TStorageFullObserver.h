// Stops the running measurements when a store fails for lack of room: a
// full disk or a file at its size limit would otherwise keep the run
// "active" while every save fails. The stop goes to the stop thread (into
// "pending", as the disk limit monitor's), the error is logged once per run
// and LED 0 shows the failure indication.
#ifndef CV2APP_HANDLERS_TSTORAGEFULLOBSERVER_H
#define CV2APP_HANDLERS_TSTORAGEFULLOBSERVER_H

#include <atomic>

#include "core/IObserver.h"

class TStorageFullObserver : public IObserver {
public:
    // Attaches to TNamedSubjects::StorageFull.
    TStorageFullObserver();
    ~TStorageFullObserver() override;
    TStorageFullObserver(const TStorageFullObserver &) = delete;
    TStorageFullObserver &operator=(const TStorageFullObserver &) = delete;

    void Update(int change) override;

private:
    std::atomic<bool> Reported{false};
};

#endif
