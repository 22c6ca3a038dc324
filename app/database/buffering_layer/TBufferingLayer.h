// The outermost link of the data database's chain: event records and
// capability blocks are copied into two buffers and the store returns at
// once; a worker thread saves them to the backend (the file storage or the
// SQLite data database). Index rows go to an index saver that writes them
// behind from a thread of its own. Everything else, the reads included,
// passes straight to the backend: readers see what has left the buffers.
//
// Locks: a store holds only its buffer's mutex; forwarded operations and
// the reset hold Mutex; the index saver pointer has a mutex of its own so a
// reset never pulls it from under an index store. The worker takes no lock
// of the layer while it calls the backend; it saves in portions, at least
// one a pass, and gives way between two to a listing whose deadline has
// passed (the backend serialises its calls, so the listing would otherwise
// wait for the worker's whole backlog).
#ifndef CV2APP_DATABASE_BUFFERING_LAYER_TBUFFERINGLAYER_H
#define CV2APP_DATABASE_BUFFERING_LAYER_TBUFFERINGLAYER_H

#include <semaphore.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "database/buffering_layer/TBufferingLayerLimits.h"
#include "core/TPthreadMutex.h"
#include "database/buffering_layer/TBuffer.h"
#include "database/hybrid_storage/TWorkerThread.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "database/optimized_sqlite/TListingCut.h"
#include "database/optimized_sqlite/TLostSampleMarks.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TRecordRequest.h"

class ILED;
class IThreadManager;
class TIndexSaver;

class TBufferingLayer : public IDatabase {
public:
    static constexpr const char *LoggerName = "cv2app.database.buffering_layer.buffering_layer";
    static constexpr const char *CountsLoggerName = "cv2app.database.buffering_layer.buffer.CSADC";
    // The bytes of buffered items the worker hands the backend in one call
    // (at least one item).
    static const uint32_t SavePortionBytes = 262144;

    // Owns the backend; the thread manager and the LED controller are
    // borrowed (either may be null). Starts the worker and the index saver.
    TBufferingLayer(IDatabase *backend, const TBufferingLayerLimits &limits, IThreadManager *threads, ILED *led);
    // Saves what is buffered, then deletes the backend.
    ~TBufferingLayer() override;
    TBufferingLayer(const TBufferingLayer &) = delete;
    TBufferingLayer &operator=(const TBufferingLayer &) = delete;

    // Buffered; false when items were discarded at the high watermark.
    bool StoreEventData(std::vector<TEventData> &events) override;
    bool GetEventData(const TRecordRequest &request, TTriggerRecordListData &result) override;
    // Buffered; false when blocks were discarded at the high watermark. The
    // next block buffered for a capability that lost one carries the
    // lost-value bit on its first sample.
    bool StoreRecordData(std::vector<TReadData *> &records) override;
    bool GetCapabilityData(const TRecordDataRequest &request, IDataReply *reply) override;
    // To the index saver, row by row; the result of the last row.
    bool StoreIndexData(std::vector<TIndexData *> &entries) override;
    // Saves the blocks buffered so far first: a listing is cut to the
    // times the savers have handed over, which must then be readable. At
    // the request's deadline (or when the worker's pass for it failed) it
    // lists what is stored: each collection of a capability with samples
    // still buffered ends before the first of them.
    bool GetIndexData(const TRecordRequest &request, TRecordListData &result) override;
    bool GetCollectionAndEntity(TCollectionEntity &item) override;
    bool GetResourceHandle(TCollectionEntity &item) override;
    bool StoreTriggers(std::vector<TTriggerData> &triggers, const char *name, const char *version) override;
    bool DeleteTriggers(const std::vector<TTriggerData> &triggers) override;
    bool StoreCapabilities(std::vector<TCapabilityData> &capabilities, const char *name,
                           const char *version) override;
    bool StoreMeasurement(const TMeasurementInfo &measurement) override;
    bool GetMeasurementsByState(const char *state, std::vector<std::vector<std::string>> &rows) override;
    bool SetMeasurementState(const char *name, const char *version, const char *oldState, const char *newState,
                             int stopTime) override;
    bool DeleteMeasurement(const TMeasurementInfo &measurement) override;
    bool GetResourceHandles(const char *name, std::vector<int> &handles) override;
    bool GetStartingResourceHandles(const char *name, const char *version, std::vector<int> &handles) override;
    bool GetCapabilityCredentials(TDataSpec &spec) override;
    bool GetEntities(const TDataSpec &spec, std::vector<TDataSpec> &specs) override;
    // Saves what is buffered and stops the worker, replaces the index saver
    // (whose rows are written first), resets the backend and starts a new
    // worker; the backend's result.
    bool ResetDatabase() override;
    std::string GetLastError() override;

    // Items discarded at a high watermark, and items whose save failed.
    int GetDiscardedCount() const { return Discarded; }
    int GetFailedSaveCount() const { return FailedSaves; }

private:
    void Start();
    void Stop();
    void WorkerThreadLoop();
    // One pass of the worker; a stopping one saves everything.
    void ProcessBuffers(bool stopping);
    // Saves the buffer's items in portions; settled (if any) counts the
    // items saved or given up. False when a late listing cut it short.
    template <class T, class Save>
    bool CheckSaveAndDelete(TBuffer<T> &buffer, bool force, Save save, uint64_t *settled);
    template <class T, class Save>
    void SavePortion(TBuffer<T> &buffer, std::vector<T *> &portion, Save save);
    // Waits until the worker has saved (or given up) every block buffered
    // before the call, below the low watermark too; at most until the
    // deadline, and for one forced pass of the worker (a pass that fails
    // leaves them, and asking again would only fail again). The blocks
    // still unsaved then.
    uint64_t SaveBufferedBlocks(const std::optional<TRecordRequest::TDeadline> &deadline);
    // Per capability with samples still buffered, the time just before the
    // first of them: what of it is stored.
    std::vector<TListingCut::TReach> StoredReaches();
    // Wakes the worker after a store into the buffer and reports what the
    // high watermark discarded; true when nothing was.
    template <class T>
    bool Buffered(TBuffer<T> &buffer, int discarded);

    IDatabase *Backend;
    IThreadManager *Threads;
    ILED *Led;
    TIndexSaver *IndexSaver;
    TPthreadMutex IndexSaverMutex;
    TPthreadMutex Mutex;
    sem_t WakeUp;
    TWorkerThread Worker;
    std::atomic<bool> StopRequested{false};
    TBuffer<TEventData> EventDataBuffer;
    TBuffer<TReadData> CapabilityDataBuffer;
    std::atomic<int> Discarded{0};
    std::atomic<int> FailedSaves{0};
    // Blocks buffered (under CapabilityDataBuffer's mutex) and blocks the
    // worker is done with (under SettledMutex). A waiting listing asks the
    // worker for a forced pass by number; the worker counts the forced
    // passes it ran whole (under SettledMutex).
    uint64_t BlocksBuffered = 0;
    uint64_t BlocksSettled = 0;
    uint64_t ForcedPassesAsked = 0;
    uint64_t ForcedPassesDone = 0;
    std::mutex SettledMutex;
    std::condition_variable Settled;
    // Listings past their deadline reading the backend: the worker ends its
    // pass after the portion it is saving, unless it stops.
    std::atomic<int> LateListings{0};
    // Capabilities with a discarded block, under CapabilityDataBuffer's mutex.
    TLostSampleMarks Lost;
};

#endif
