/*
 * Index rows pass through here in two stages: callers change the cache and the set of dirty ids
 * under the mutex and post a semaphore, and one writer thread turns those changes into database
 * writes. A pass copies the dirty rows into the working set under the mutex, writes them with the
 * mutex released, then takes it again to carry the results back into the cache. Two kinds of id
 * are in play: the cache key handed to callers, and the database's id in the cached row, which is
 * 0 until the insert has been written and synchronized.
 */
#include "database/hybrid_storage/TIndexSaver.h"

#include <cerrno>
#include <exception>

#include "core/TLog.h"
#include "core/TScopedLock.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "protocol/client/devices/ILED.h"

const TLedState TIndexSaver::WritingState(3, 2, 1);

namespace {

template <class Build>
void Log(TLog::Level level, Build &&build)
{
    TLog::To(TIndexSaver::LoggerName, level, std::forward<Build>(build));
}

const char *const Red = "\033[31m";
const char *const Blue = "\033[34m";

}  // namespace

TIndexSaver::TIndexSaver(IDatabase *backend, IThreadManager *threads, ILED *led)
    : Backend(backend), Led(led), Writer(LoggerName, "index saver writer")
{
    // The semaphore must exist before the thread starts, because the writer waits on it first.
    // Starting in the body rather than the initializer list also matters: the mutex, cache and
    // dirty set are declared after Writer and would not be built yet.
    sem_init(&DataAvailable, 0, 0);
    Writer.Start([this] { WriterThreadLoop(); }, threads);
}

TIndexSaver::~TIndexSaver()
{
    StopWriter();
    sem_destroy(&DataAvailable);
}

bool TIndexSaver::StoreBeginIndexData(TIndexData &row)
{
    {
        TScopedLock lock(Mutex);
        TIndexCacheItem item;
        item.Id = ++LastId;
        item.Flags = Begin;
        item.Row = row;
        // No database row yet: an update must never name one by accident.
        item.Row.IndexId = 0;
        Cache[item.Id] = item;
        Dirty.insert(item.Id);
        row.IndexId = item.Id;
    }
    PostDataAvailable();
    return true;
}

// Finds the row by the id that StoreBeginIndexData wrote into it. A set row.Flag marks the last
// end of the chunk: the next pass then removes the entry, and a later call with that id returns
// false.
bool TIndexSaver::StoreEndIndexData(TIndexData &row)
{
    bool known;
    {
        TScopedLock lock(Mutex);
        auto found = Cache.find(row.IndexId);
        known = found != Cache.end();
        if (!known) {
            Log(TLog::ERROR, [&](std::ostream &text) {
                text << "StoreEndIndexData(): search for invalid id '" << row.IndexId << "' in index saver cache.";
            });
        } else {
            TIndexCacheItem &item = found->second;
            int bits = End;
            if (row.Flag) {
                bool unchanged = item.Row.End == row.End && item.Row.DataSize == row.DataSize;
                // A final end that changes nothing needs no write, but only if no earlier change
                // is still waiting. If size 100 was stored and not yet picked up, a final end with
                // size 100 looks unchanged, yet the id is dirty, so it gets Final | End (6) and is
                // written; otherwise it gets 14 and is merely removed.
                bits = unchanged && Dirty.count(item.Id) == 0 ? Stored | Final | End : Final | End;
            }
            // Only these two fields are copied: row.IndexId holds the cache key, and copying the
            // whole row would overwrite the database id kept in item.Row.
            item.Row.End = row.End;
            item.Row.DataSize = row.DataSize;
            item.Flags |= bits;
            Dirty.insert(item.Id);
        }
    }
    PostDataAvailable();
    return known;
}

bool TIndexSaver::StoreCompleteIndexData(TIndexData &)
{
    Log(TLog::FATAL, [](std::ostream &text) { text << "Not implemented yet"; });
    return false;
}

int TIndexSaver::GetDroppedRows()
{
    TScopedLock lock(Mutex);
    return DroppedRows;
}

// Call this after the change is in the cache and the mutex is released. One pending wake-up is
// enough for many changes, since the writer fills its working set after the wait and takes all
// dirty ids at once.
void TIndexSaver::PostDataAvailable()
{
    int value = 0;
    if (sem_getvalue(&DataAvailable, &value) == 0 && value > 0)
        return;
    if (sem_post(&DataAvailable) != 0)
        Log(TLog::ERROR,
            [](std::ostream &text) { text << "Post of DataAvailable semaphore failed - deadlock will occur"; });
}

void TIndexSaver::StopWriter()
{
    {
        TScopedLock lock(Mutex);
        ExitRequested = true;
    }
    PostDataAvailable();
    Writer.WaitStopped();
}

void TIndexSaver::WriterThreadLoop()
{
    for (;;) {
        while (sem_wait(&DataAvailable) != 0 && errno == EINTR) {
        }
        bool exiting;
        {
            TScopedLock lock(Mutex);
            // Read before the pass: the pass then holds everything stored
            // before the stop, and is the last one.
            exiting = ExitRequested;
            Log(TLog::DEBUG, [](std::ostream &text) { text << Red << "Filling working set"; });
            WorkingSet.clear();
            FillWorkingSet();
        }
        TLedStateToken *token = nullptr;
        if (Led != nullptr)
            Led->BeginState(WritingState, token);
        Log(TLog::DEBUG, [](std::ostream &text) { text << Red << "Performing database write"; });
        // An exception caught here still lets the LED state end and the synchronization run. Begin
        // rows not marked Written by then are treated as failed inserts.
        try {
            DatabaseWrite();
        } catch (const std::exception &exception) {
            Log(TLog::ERROR, [&](std::ostream &text) { text << "Index rows not written: " << exception.what(); });
        }
        if (Led != nullptr)
            Led->EndState(token);
        {
            TScopedLock lock(Mutex);
            Log(TLog::DEBUG, [](std::ostream &text) { text << Red << "Synchronizing with data"; });
            SynchronizeWithData();
        }
        if (exiting)
            break;
    }
    TScopedLock lock(Mutex);
    Log(TLog::DEBUG, [](std::ostream &text) { text << "Writer thread received exit request"; });
    Log(TLog::DEBUG, [&](std::ostream &text) { text << "Final Status: Cache.size(): " << Cache.size(); });
}

// Runs under the mutex. The working set gets copies with their flags intact, so callers may go on
// changing the cache during the write.
void TIndexSaver::FillWorkingSet()
{
    Log(TLog::DEBUG, [&](std::ostream &text) { text << "FillWorkingSet: Dirty.size()=" << Dirty.size(); });
    for (int id : Dirty) {
        auto found = Cache.find(id);
        if (found == Cache.end()) {
            Log(TLog::ERROR, [&](std::ostream &text) {
                text << "FillWorkingSet(): search for invalid id '" << id << "' in index saver cache.";
            });
            continue;
        }
        TIndexCacheItem &item = found->second;
        if (item.Flags & Stored)
            Log(TLog::DEBUG, [&](std::ostream &text) { text << Blue << "Cache item: " << id << " already STORED"; });
        else if (!(item.Flags & Dropped))
            WorkingSet.push_back(item);
        if (item.Flags & Final) {
            Log(TLog::DEBUG, [&](std::ostream &text) { text << "FillWorkingSet: Dirty.erase(" << id << ")"; });
            Cache.erase(found);
        } else {
            // Clears what this pass has taken over and keeps only Dropped: End | Dropped (18)
            // becomes 16, so later updates of that chunk are skipped too.
            item.Flags &= Dropped;
        }
    }
    Dirty.clear();
}

void TIndexSaver::DatabaseWrite()
{
    Log(TLog::DEBUG, [&](std::ostream &text) { text << "DatabaseWrite: workingSet.size()=" << WorkingSet.size(); });
    std::vector<TIndexData *> rows;
    std::vector<TIndexCacheItem *> items;
    for (TIndexCacheItem &item : WorkingSet) {
        bool begin = item.Flags & Begin, end = item.Flags & End;
        // Begin and End together (3) make one complete row, Begin alone (1) an open one, and End
        // without Begin (2, or 6 when final) an update of a row inserted by an earlier pass.
        item.Row.Kind = begin && end ? TIndexData::Complete : begin ? TIndexData::Open : TIndexData::Close;
        if (item.Row.Kind == TIndexData::Close && item.Row.IndexId <= 0) {
            Log(TLog::ERROR, [&](std::ostream &text) {
                text << "Index row " << item.Id << " has no database row to update, not written";
            });
            continue;
        }
        // These pointers stay valid because the working set does not grow during the write.
        // SynchronizeWithData later reads the database id from the same row.
        rows.push_back(&item.Row);
        items.push_back(&item);
    }
    if (Backend->StoreIndexData(rows)) {
        for (TIndexCacheItem *item : items)
            item->Written = true;
        return;
    }
    // The batch was rolled back as a whole: one bad row must not keep the
    // others out, so each goes alone.
    Log(TLog::ERROR, [&](std::ostream &text) {
        text << "Index batch of " << rows.size() << " rows refused, writing row by row";
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<TIndexData *> one{rows[i]};
        items[i]->Written = Backend->StoreIndexData(one);
        if (!items[i]->Written) {
            Log(TLog::ERROR, [&](std::ostream &text) {
                text << "Index row " << items[i]->Id << " dropped, the database refused it: " << *rows[i] << ": "
                     << Backend->GetLastError();
            });
            // The mutex is taken just for the counter, which GetDroppedRows reads from other
            // threads; holding it over the backend calls would block the callers.
            TScopedLock lock(Mutex);
            ++DroppedRows;
        }
    }
}

// Must run before the next FillWorkingSet: an end stored during the write is already dirty and
// needs the database id set here to become an update.
void TIndexSaver::SynchronizeWithData()
{
    Log(TLog::DEBUG, [&](std::ostream &text) { text << "SynchronizeWithData: Cache.size(): " << Cache.size(); });
    Log(TLog::DEBUG,
        [&](std::ostream &text) { text << "SynchronizeWithData: workingSet.size(): " << WorkingSet.size(); });
    for (const TIndexCacheItem &item : WorkingSet) {
        // Updates bring no new id, and final rows have already left the cache, so looking them up
        // would log a false error.
        if (!(item.Flags & Begin) || (item.Flags & Final))
            continue;
        auto found = Cache.find(item.Id);
        if (found == Cache.end()) {
            Log(TLog::ERROR, [&](std::ostream &text) {
                text << "SynchronizeWithData(): search for invalid id '" << item.Id << "' in index saver cache.";
            });
            continue;
        }
        // Only an insert that is really in the database gives an id to
        // update; a chunk whose insert was dropped is written no more.
        if (item.Written)
            found->second.Row.IndexId = item.Row.IndexId;
        else
            found->second.Flags |= Dropped;
    }
}
