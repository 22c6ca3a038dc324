// Decides, each time SQLite meets a locked file, whether the call waits and
// tries again or gives up.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_IBUSYHANDLER_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_IBUSYHANDLER_H

class IBusyHandler {
public:
    virtual ~IBusyHandler() = default;
    // count: calls already made for the same lock, 0 at the first.
    // Non-zero: try to take the lock again; 0: give up (SQLITE_BUSY).
    virtual int HandleBusy(int count) = 0;
};

#endif
