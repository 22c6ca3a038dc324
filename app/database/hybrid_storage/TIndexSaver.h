// Write-behind of the index rows: the data savers' begin and end rows are
// answered at once from a cache (begin rows get ids of the saver's own, 1,
// 2, ...), and a writer thread writes what changed to the backend in one
// batch per pass, one database row per chunk (an insert, then updates; a
// begin and end before a pass give one complete insert). A batch the
// backend refuses is retried row by row; a row that fails alone is dropped
// with an error and its chunk is written no more, so an update never names
// another chunk's row. The writer makes a last pass before it ends. While
// it writes, the LED controller shows the writing state.
#ifndef CV2APP_DATABASE_HYBRID_STORAGE_TINDEXSAVER_H
#define CV2APP_DATABASE_HYBRID_STORAGE_TINDEXSAVER_H

#include <semaphore.h>

#include <map>
#include <set>
#include <vector>

#include "core/TPthreadMutex.h"
#include "database/hybrid_storage/TWorkerThread.h"
#include "protocol/client/TIndexData.h"
#include "protocol/client/TLedState.h"

class IDatabase;
class ILED;
class IThreadManager;

class TIndexSaver {
public:
    static constexpr const char *LoggerName = "cv2app.database.hybrid_storage.index_saver";
    // Flags of a cached row.
    enum { Begin = 1, End = 2, Final = 4, Stored = 8, Dropped = 16 };
    static const TLedState WritingState;  // LED 3, colour 2, blink mode 1

    // The backend, the thread manager and the LED controller are borrowed;
    // the last two may be null. Starts the writer.
    TIndexSaver(IDatabase *backend, IThreadManager *threads, ILED *led);
    // Stops the writer after its last pass.
    ~TIndexSaver();
    TIndexSaver(const TIndexSaver &) = delete;
    TIndexSaver &operator=(const TIndexSaver &) = delete;

    // Caches the row under a new id, written into the row. Always true.
    bool StoreBeginIndexData(TIndexData &row);
    // Updates end time and size of the row of that id; false for an id
    // this saver does not hold.
    bool StoreEndIndexData(TIndexData &row);
    // Not supported: false.
    bool StoreCompleteIndexData(TIndexData &row);

    // For tests: rows the backend refused alone and that were dropped.
    int GetDroppedRows();

private:
    struct TIndexCacheItem {
        int Id = 0;
        int Flags = 0;
        TIndexData Row;
        bool Written = false;  // in the working set: the write succeeded
    };

    void WriterThreadLoop();
    void FillWorkingSet();
    void DatabaseWrite();
    void SynchronizeWithData();
    void StopWriter();
    void PostDataAvailable();

    IDatabase *Backend;
    ILED *Led;
    TWorkerThread Writer;
    TPthreadMutex Mutex;
    sem_t DataAvailable;
    std::map<int, TIndexCacheItem> Cache;
    std::set<int> Dirty;
    int LastId = 0;
    bool ExitRequested = false;
    int DroppedRows = 0;
    std::vector<TIndexCacheItem> WorkingSet;  // the writer's alone
};

#endif
