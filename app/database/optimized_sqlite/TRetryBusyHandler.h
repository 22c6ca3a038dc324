// Lets SQLite retry a locked file until a time limit has passed, sleeping a
// little longer after each try (1 ms, doubling, at most 50 ms), so that an
// outside reader or writer holding the lock briefly delays a store instead
// of failing it. It waits while the database's own mutex is held.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TRETRYBUSYHANDLER_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TRETRYBUSYHANDLER_H

#include <chrono>

#include "database/optimized_sqlite/IBusyHandler.h"

class TRetryBusyHandler : public IBusyHandler {
public:
    static constexpr const char *LoggerName = "cv2app.database.optimized_sqlite.retry_busy_handler";
    // What every database object waits for a lock.
    static constexpr int DefaultLimitMilliseconds = 5000;
    static constexpr int LongestPauseMilliseconds = 50;

    explicit TRetryBusyHandler(int limitMilliseconds = DefaultLimitMilliseconds);
    int HandleBusy(int count) override;

private:
    int LimitMilliseconds;
    std::chrono::steady_clock::time_point FirstCall;
};

#endif
