/*
 * Takes events and capability blocks into two in-memory buffers and lets one worker thread save
 * them to the backend in portions. A store copies its items under the buffer's mutex and posts a
 * semaphore; the worker wakes, saves without that mutex, then marks the items so that a later
 * store can remove them. Running counts of blocks buffered and settled let an index listing wait
 * until what was buffered before it has been dealt with. If the wait ends early, the listing is
 * cut to what has left the buffer. The remaining operations run on the backend one at a time under
 * a common mutex.
 */
#include "database/buffering_layer/TBufferingLayer.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <list>
#include <map>

#include "core/TLog.h"
#include "core/TScopedLock.h"
#include "database/hybrid_storage/TIndexSaver.h"
#include "protocol/client/TIndexData.h"

namespace {

// The message is passed as a callable that writes to a stream, so call sites hand over a lambda
// instead of a finished string.
template <class Build>
void Log(TLog::Level level, Build &&build)
{
    TLog::To(TBufferingLayer::LoggerName, level, std::forward<Build>(build));
}

// Counts a late listing for as long as it reads the backend, and wakes the
// worker that may have given way to it when it is done.
class TGivenWay {
public:
    TGivenWay(std::atomic<int> &count, sem_t &wakeUp) : Count(count), WakeUp(wakeUp) { ++Count; }
    ~TGivenWay()
    {
        // The count must drop before the post: a worker woken while it was still raised could give
        // way again and then sleep with work left over.
        --Count;
        sem_post(&WakeUp);
    }
    TGivenWay(const TGivenWay &) = delete;
    TGivenWay &operator=(const TGivenWay &) = delete;

private:
    std::atomic<int> &Count;
    sem_t &WakeUp;
};

}  // namespace

TBufferingLayer::TBufferingLayer(IDatabase *backend, const TBufferingLayerLimits &limits, IThreadManager *threads,
                                 ILED *led)
    : Backend(backend), Threads(threads), Led(led), IndexSaver(new TIndexSaver(backend, threads, led)),
      Worker(LoggerName, "buffering layer worker"),
      EventDataBuffer("EventDataBuffer", limits.EventsLow, limits.EventsHigh),
      CapabilityDataBuffer("CapabilityDataBuffer", limits.CapabilitiesLow, limits.CapabilitiesHigh)
{
    // The semaphore must exist before Start, because the worker waits on it at once.
    sem_init(&WakeUp, 0, 0);
    Start();
}

TBufferingLayer::~TBufferingLayer()
{
    // The order matters: the worker's last pass and the index saver both use the backend, so it is
    // deleted after them, and the semaphore goes last.
    Stop();
    delete IndexSaver;
    delete Backend;
    sem_destroy(&WakeUp);
}

void TBufferingLayer::Start()
{
    // Cleared before the thread starts; a flag left over from Stop would make the new worker exit
    // after its first wake-up.
    StopRequested = false;
    Worker.Start([this] { WorkerThreadLoop(); }, Threads);
}

void TBufferingLayer::Stop()
{
    // Set before the post, so the worker that this post wakes finds the flag and makes its final
    // pass. Once WaitStopped returns, no thread is saving from the buffers.
    StopRequested = true;
    sem_post(&WakeUp);
    Worker.WaitStopped();
}

template <class T>
bool TBufferingLayer::Buffered(TBuffer<T> &buffer, int discarded)
{
    // Posted even when everything was discarded: a full buffer needs the worker most.
    sem_post(&WakeUp);
    if (discarded > 0) {
        Discarded += discarded;
        Log(TLog::ERROR, [&](std::ostream &text) {
            text << buffer.GetName() << ": " << discarded << " item(s) discarded above the high watermark, "
                 << Discarded << " so far";
        });
    }
    return discarded == 0;
}

bool TBufferingLayer::StoreEventData(std::vector<TEventData> &events)
{
    int discarded;
    {
        TScopedLock lock(EventDataBuffer.GetMutex());
        // Frees the items already saved before adding, so their bytes don't count against the high
        // watermark and cause needless discards.
        EventDataBuffer.Remove();
        discarded = EventDataBuffer.Add(events);
    }
    return Buffered(EventDataBuffer, discarded);
}

bool TBufferingLayer::StoreRecordData(std::vector<TReadData *> &records)
{
    // The first block of a capability after a discarded one is buffered as
    // a copy whose first sample carries the lost-value bit; the caller's
    // block stays as it was.
    std::list<TReadData> marked;
    std::vector<const TReadData *> blocks;
    int discarded;
    {
        TScopedLock lock(CapabilityDataBuffer.GetMutex());
        for (const TReadData *block : records) {
            if (Lost.Take(*block)) {
                // A list keeps its elements in place as it grows, so the pointers put into blocks
                // stay valid; a vector could move them.
                marked.push_back(*block);
                marked.back().Buffer[0].Status |= TLostSampleMarks::LostStatusBit;
                block = &marked.back();
            }
            blocks.push_back(block);
        }
        CapabilityDataBuffer.Remove();
        discarded = CapabilityDataBuffer.Add(blocks);
        // Only accepted blocks count. With 5 blocks and 2 discarded, the total grows by 3 and the
        // blocks at index 3 and 4 are noted as lost. As the discarded ones are the tail, no block
        // accepted in this call follows a lost one. A marked copy that is itself discarded is
        // noted again.
        BlocksBuffered += blocks.size() - static_cast<size_t>(discarded);
        // The discarded blocks are the last of the list.
        for (size_t i = blocks.size() - static_cast<size_t>(discarded); i < blocks.size(); ++i)
            Lost.Refused(*blocks[i]);
    }
    return Buffered(CapabilityDataBuffer, discarded);
}

bool TBufferingLayer::StoreIndexData(std::vector<TIndexData *> &entries)
{
    // Held for the whole list, so a reset can't replace the saver between two rows. An empty list
    // returns false.
    TScopedLock lock(IndexSaverMutex);
    bool result = false;
    for (TIndexData *entry : entries) {
        switch (entry->Kind) {
        case TIndexData::Open:
            result = IndexSaver->StoreBeginIndexData(*entry);
            break;
        case TIndexData::Close:
            result = IndexSaver->StoreEndIndexData(*entry);
            break;
        case TIndexData::Complete:
            result = IndexSaver->StoreCompleteIndexData(*entry);
            break;
        case TIndexData::NotSet:
            Log(TLog::ERROR, [](std::ostream &text) { text << "Index type not initialized, nothing stored"; });
            result = false;
            break;
        default:
            Log(TLog::ERROR, [](std::ostream &text) { text << "Index type unknown, nothing stored"; });
            result = false;
        }
    }
    return result;
}

void TBufferingLayer::WorkerThreadLoop()
{
    Log(TLog::DEBUG, [](std::ostream &text) { text << "Worker thread started."; });
    for (;;) {
        // A signal can interrupt the wait without a post; only then is it repeated.
        while (sem_wait(&WakeUp) != 0 && errno == EINTR) {
        }
        // Collapses the posts that piled up into one pass. This must come before the pass: a post
        // made while the pass runs then stays and causes another, so no item is left without a
        // wake-up.
        while (sem_trywait(&WakeUp) == 0) {
        }
        ProcessBuffers(StopRequested);
        if (StopRequested) {
            // Items added while the last pass ran, or by a part of it that
            // ran before the flag was seen, are saved all the same.
            ProcessBuffers(true);
            break;
        }
    }
    Log(TLog::DEBUG, [](std::ostream &text) { text << "Worker thread exiting."; });
}

void TBufferingLayer::ProcessBuffers(bool stopping)
{
    // The request number is read at the start, so a listing that asks while this pass runs isn't
    // answered by it but by the next one.
    uint64_t asked;
    bool force;
    {
        std::lock_guard<std::mutex> lock(SettledMutex);
        asked = ForcedPassesAsked;
        force = stopping || asked > ForcedPassesDone;
    }
    bool whole = true;
    try {
        // Events are copied because the backend takes them by value, while blocks go over as
        // pointers. No settled count is passed, as listings wait for blocks only.
        whole = CheckSaveAndDelete(
            EventDataBuffer, force,
            [this](std::vector<TEventData *> &list) {
                std::vector<TEventData> events;
                events.reserve(list.size());
                for (TEventData *event : list)
                    events.push_back(*event);
                return Backend->StoreEventData(events);
            },
            nullptr);
        // Skipped when a late listing cut the events short. ForcedPassesDone then stays behind, so
        // the pass that follows the listing's wake-up is forced again.
        whole = whole && CheckSaveAndDelete(
                             CapabilityDataBuffer, force,
                             [this](std::vector<TReadData *> &list) { return Backend->StoreRecordData(list); },
                             &BlocksSettled);
    } catch (const std::exception &exception) {
        Log(TLog::ERROR, [&](std::ostream &text) { text << "Saving pass failed: " << exception.what(); });
    } catch (...) {
        Log(TLog::ERROR, [](std::ostream &text) { text << "Saving pass failed: an exception of unknown type"; });
    }
    // A failed pass counts as run too: the listing that asked for it lists
    // what is stored instead of asking again, and again.
    if (force && whole) {
        std::lock_guard<std::mutex> lock(SettledMutex);
        ForcedPassesDone = std::max(ForcedPassesDone, asked);
    }
    // Waiters are woken after cut-short and failed passes too, and test their condition again.
    Settled.notify_all();
}

template <class T, class Save>
bool TBufferingLayer::CheckSaveAndDelete(TBuffer<T> &buffer, bool force, Save save, uint64_t *settled)
{
    std::vector<T *> list;
    // A snapshot: items added from here on wait for the next pass.
    buffer.GetSaveList(list, force);
    for (size_t at = 0; at < list.size();) {
        // A portion a pass at least: no run of listings stops the saving.
        if (at > 0 && LateListings > 0 && !StopRequested)
            return false;
        std::vector<T *> portion;
        uint64_t bytes = 0;
        // The size is tested before adding, so the last item may overshoot. Items of 100000 bytes
        // go three to a portion: at 200000 a third is still taken, at 300000 the loop ends. One
        // item above the limit goes alone.
        for (; at < list.size() && (portion.empty() || bytes < SavePortionBytes); ++at) {
            portion.push_back(list[at]);
            bytes += static_cast<uint64_t>(list[at]->GetSize());
        }
        SavePortion(buffer, portion, save);
        // Counts the portion whether or not its save succeeded; otherwise a listing would wait for
        // blocks that are never sent again.
        if (settled != nullptr) {
            std::lock_guard<std::mutex> lock(SettledMutex);
            *settled += portion.size();
        }
    }
    return true;
}

template <class T, class Save>
void TBufferingLayer::SavePortion(TBuffer<T> &buffer, std::vector<T *> &portion, Save save)
{
    bool saved = false;
    std::string failure;
    try {
        saved = save(portion);
        if (!saved)
            failure = Backend->GetLastError();
    } catch (const std::exception &exception) {
        failure = exception.what();
    } catch (...) {
        // Whatever the backend throws, the worker lives on.
        failure = "an exception of unknown type";
    }
    if (!saved) {
        // Appends are not idempotent: a partly done save is never sent again.
        FailedSaves += static_cast<int>(portion.size());
        Log(TLog::ERROR, [&](std::ostream &text) {
            text << buffer.GetName() << ": " << portion.size() << " item(s) not saved and dropped: " << failure;
        });
    }
    // Taken only after the save, so stores continue during slow backend work. The portion's
    // pointers hold meanwhile, since Remove drops only items marked saved.
    TScopedLock lock(buffer.GetMutex());
    TLog::To(CountsLoggerName, TLog::DEBUG, [&](std::ostream &text) {
        text << buffer.GetName() << ": [before] \033[32mSaveCount: " << buffer.GetSaveCount()
             << ", DeleteCount: " << buffer.GetDeleteCount();
    });
    // Marks by count from the oldest unsaved item, which is right only because portions are taken
    // in buffer order. Failed items are marked too, which is how they are dropped.
    buffer.MarkSaved(static_cast<int>(portion.size()));
    TLog::To(CountsLoggerName, TLog::DEBUG, [&](std::ostream &text) {
        text << buffer.GetName() << ": [after] \033[32mSaveCount: " << buffer.GetSaveCount()
             << ", DeleteCount: " << buffer.GetDeleteCount();
    });
}

uint64_t TBufferingLayer::SaveBufferedBlocks(const std::optional<TRecordRequest::TDeadline> &deadline)
{
    uint64_t target;
    {
        TScopedLock lock(CapabilityDataBuffer.GetMutex());
        // Later stores don't move this target, so steady recording can't prolong the wait. The
        // buffer's mutex is released before SettledMutex is taken; the two are never nested here.
        target = BlocksBuffered;
    }
    std::unique_lock<std::mutex> lock(SettledMutex);
    if (BlocksSettled >= target)
        return 0;
    const uint64_t wanted = ++ForcedPassesAsked;
    sem_post(&WakeUp);
    // With 10 blocks buffered and 7 settled the target is 10. If the deadline comes when 8 are
    // settled, the result is 2.
    const auto over = [&] { return BlocksSettled >= target || ForcedPassesDone >= wanted; };
    if (deadline)
        Settled.wait_until(lock, *deadline, over);
    else
        Settled.wait(lock, over);
    return BlocksSettled >= target ? 0 : target - BlocksSettled;
}

std::vector<TListingCut::TReach> TBufferingLayer::StoredReaches()
{
    std::map<int32_t, TTimestamp> first;
    {
        TScopedLock lock(CapabilityDataBuffer.GetMutex());
        CapabilityDataBuffer.VisitUnsaved([&](const TReadData &block) {
            // A block without samples has no first time to read.
            if (TLostSampleMarks::SampleCount(block) <= 0)
                return;
            const TTimestamp time{block.Buffer[0].Seconds, block.Buffer[0].Nanoseconds};
            auto known = first.find(block.CapabilityId);
            if (known == first.end())
                first.emplace(block.CapabilityId, time);
            else if (time < known->second)
                known->second = time;
        });
    }
    std::vector<TListingCut::TReach> reaches;
    for (const auto &[id, time] : first) {
        TTimestamp before = time;
        // One nanosecond earlier, so the buffered sample itself falls outside: 12 s 500 ns becomes
        // 12 s 499 ns.
        before -= TTimestamp{0, 1};
        reaches.push_back({id, before});
    }
    return reaches;
}

bool TBufferingLayer::ResetDatabase()
{
    TScopedLock lock(Mutex);
    // Waiting with Mutex held can't deadlock, because the worker never takes it. Stores still run
    // meanwhile; their items stay buffered and their posts stay in the semaphore for the new
    // worker, which saves them to the reset database.
    Stop();
    bool result;
    {
        // Keeps index stores out while the pointer is null.
        TScopedLock guard(IndexSaverMutex);
        // Its rows are written by its last pass, then wiped with the rest.
        delete IndexSaver;
        IndexSaver = nullptr;
        result = Backend->ResetDatabase();
        IndexSaver = new TIndexSaver(Backend, Threads, Led);
    }
    Start();
    return result;
}

// The forwarded operations: the backend's own result and error text.
#define FORWARD(call)        \
    TScopedLock lock(Mutex); \
    return Backend->call

bool TBufferingLayer::GetEventData(const TRecordRequest &request, TTriggerRecordListData &result)
{
    FORWARD(GetEventData(request, result));
}

bool TBufferingLayer::GetCapabilityData(const TRecordDataRequest &request, IDataReply *reply)
{
    FORWARD(GetCapabilityData(request, reply));
}

bool TBufferingLayer::GetIndexData(const TRecordRequest &request, TRecordListData &result)
{
    // Waits without Mutex, so other forwarded operations can go on.
    const uint64_t unsaved = SaveBufferedBlocks(request.Deadline);
    if (unsaved == 0) {
        FORWARD(GetIndexData(request, result));
    }
    // Raised before waiting for Mutex, so the worker gives way early, and declared first, so it
    // ends after Mutex is released.
    TGivenWay late(LateListings, WakeUp);
    TScopedLock lock(Mutex);
    if (!Backend->GetIndexData(request, result))
        return false;
    Log(TLog::WARN, [&](std::ostream &text) {
        text << "Index rows listed with " << unsaved
             << " block(s) not yet saved: each collection ends before its first sample still buffered";
    });
    // Taken after the rows: a sample they count has been saved by now or is
    // still in the buffer.
    return TListingCut::Cut(Backend, StoredReaches(), result);
}

bool TBufferingLayer::GetCollectionAndEntity(TCollectionEntity &item) { FORWARD(GetCollectionAndEntity(item)); }

bool TBufferingLayer::GetResourceHandle(TCollectionEntity &item) { FORWARD(GetResourceHandle(item)); }

bool TBufferingLayer::StoreTriggers(std::vector<TTriggerData> &triggers, const char *name, const char *version)
{
    FORWARD(StoreTriggers(triggers, name, version));
}

bool TBufferingLayer::DeleteTriggers(const std::vector<TTriggerData> &triggers)
{
    FORWARD(DeleteTriggers(triggers));
}

bool TBufferingLayer::StoreCapabilities(std::vector<TCapabilityData> &capabilities, const char *name,
                                        const char *version)
{
    FORWARD(StoreCapabilities(capabilities, name, version));
}

bool TBufferingLayer::StoreMeasurement(const TMeasurementInfo &measurement) { FORWARD(StoreMeasurement(measurement)); }

bool TBufferingLayer::GetMeasurementsByState(const char *state, std::vector<std::vector<std::string>> &rows)
{
    FORWARD(GetMeasurementsByState(state, rows));
}

bool TBufferingLayer::SetMeasurementState(const char *name, const char *version, const char *oldState,
                                          const char *newState, int stopTime)
{
    FORWARD(SetMeasurementState(name, version, oldState, newState, stopTime));
}

bool TBufferingLayer::DeleteMeasurement(const TMeasurementInfo &measurement)
{
    FORWARD(DeleteMeasurement(measurement));
}

bool TBufferingLayer::GetResourceHandles(const char *name, std::vector<int> &handles)
{
    FORWARD(GetResourceHandles(name, handles));
}

bool TBufferingLayer::GetStartingResourceHandles(const char *name, const char *version, std::vector<int> &handles)
{
    FORWARD(GetStartingResourceHandles(name, version, handles));
}

bool TBufferingLayer::GetCapabilityCredentials(TDataSpec &spec) { FORWARD(GetCapabilityCredentials(spec)); }

bool TBufferingLayer::GetEntities(const TDataSpec &spec, std::vector<TDataSpec> &specs)
{
    FORWARD(GetEntities(spec, specs));
}

// Gives the backend's text only; items discarded at a high watermark are reported in the log
// instead.
std::string TBufferingLayer::GetLastError() { FORWARD(GetLastError()); }

#undef FORWARD
