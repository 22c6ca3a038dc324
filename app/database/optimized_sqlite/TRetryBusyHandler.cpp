/*
 * Decides for a locked database file whether SQLite tries again or gives up. The time of the first
 * call of a wait is kept, and later calls measure against it; a return of 1 means retry, 0 ends
 * the wait with SQLITE_BUSY.
 */
#include "database/optimized_sqlite/TRetryBusyHandler.h"

#include <algorithm>
#include <thread>

#include "core/TLog.h"

TRetryBusyHandler::TRetryBusyHandler(int limitMilliseconds) : LimitMilliseconds(limitMilliseconds)
{
    TLog::To(LoggerName, TLog::DEBUG, [&](std::ostream &text) {
        text << "Time limit of lock gain retries set to " << LimitMilliseconds << " ms";
    });
}

int TRetryBusyHandler::HandleBusy(int count)
{
    auto now = std::chrono::steady_clock::now();
    // SQLite counts from 0 for every new lock it waits for.
    if (count == 0)
        FirstCall = now;
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - FirstCall).count();
    if (waited >= LimitMilliseconds) {
        TLog::To(LoggerName, TLog::DEBUG,
                 [](std::ostream &text) { text << "Limit of lock gain retries reached, firing SQLITE_BUSY"; });
        return 0;
    }
    // Counts 0 to 5 give 1, 2, 4, 8, 16 and 32 ms; from 6 on the 64 is cut to 50. Capping the
    // shift keeps high counts from overflowing.
    long long pause = std::min<long long>(1LL << std::min(count, 6), LongestPauseMilliseconds);
    // The last sleep ends at the limit, not beyond it.
    pause = std::min<long long>(pause, LimitMilliseconds - waited);
    TLog::To(LoggerName, TLog::DEBUG, [&](std::ostream &text) {
        text << "Call no: " << count << ", waited " << waited << " ms of " << LimitMilliseconds << " ms";
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    return 1;
}
