// A store that failed for lack of room (a full disk, a quota, a file-size
// limit) is reported through TNamedSubjects::StorageFull, so the storage
// libraries need not know who stops the measurements.
#ifndef CV2APP_CORE_TSTORAGEFULL_H
#define CV2APP_CORE_TSTORAGEFULL_H

class TStorageFull {
public:
    // ENOSPC, EDQUOT and EFBIG mean no room; other errors are faults of
    // their own and are not reported here.
    static bool IsLackOfRoom(int error);
    // Notifies the subject when the error means no room; true when it did.
    static bool ReportErrno(int error);
    // Notifies the subject (SQLITE_FULL and the like).
    static void Report();
    // A run started: a lack of room is news again.
    static void RunStarted();
};

#endif
