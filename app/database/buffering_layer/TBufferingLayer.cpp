#include "database/buffering_layer/TBufferingLayer.h"

#include <cerrno>
#include <exception>
#include <list>

#include "core/TLog.h"
#include "core/TScopedLock.h"
#include "database/hybrid_storage/TIndexSaver.h"
#include "protocol/client/TIndexData.h"

namespace {

template <class Build>
void Log(TLog::Level level, Build &&build)
{
    TLog::To(TBufferingLayer::LoggerName, level, std::forward<Build>(build));
}

}  // namespace

TBufferingLayer::TBufferingLayer(IDatabase *backend, const TBufferingLayerLimits &limits, IThreadManager *threads,
                                 ILED *led)
    : Backend(backend), Threads(threads), Led(led), IndexSaver(new TIndexSaver(backend, threads, led)),
      Worker(LoggerName, "buffering layer worker"),
      EventDataBuffer("EventDataBuffer", limits.EventsLow, limits.EventsHigh),
      CapabilityDataBuffer("CapabilityDataBuffer", limits.CapabilitiesLow, limits.CapabilitiesHigh)
{
    sem_init(&WakeUp, 0, 0);
    Start();
}

TBufferingLayer::~TBufferingLayer()
{
    Stop();
    delete IndexSaver;
    delete Backend;
    sem_destroy(&WakeUp);
}

void TBufferingLayer::Start()
{
    StopRequested = false;
    Worker.Start([this] { WorkerThreadLoop(); }, Threads);
}

void TBufferingLayer::Stop()
{
    StopRequested = true;
    sem_post(&WakeUp);
    Worker.WaitStopped();
}

template <class T>
bool TBufferingLayer::Buffered(TBuffer<T> &buffer, int discarded)
{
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
                marked.push_back(*block);
                marked.back().Buffer[0].Status |= TLostSampleMarks::LostStatusBit;
                block = &marked.back();
            }
            blocks.push_back(block);
        }
        CapabilityDataBuffer.Remove();
        discarded = CapabilityDataBuffer.Add(blocks);
        BlocksBuffered += blocks.size() - static_cast<size_t>(discarded);
        // The discarded blocks are the last of the list.
        for (size_t i = blocks.size() - static_cast<size_t>(discarded); i < blocks.size(); ++i)
            Lost.Refused(*blocks[i]);
    }
    return Buffered(CapabilityDataBuffer, discarded);
}

bool TBufferingLayer::StoreIndexData(std::vector<TIndexData *> &entries)
{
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
        while (sem_wait(&WakeUp) != 0 && errno == EINTR) {
        }
        while (sem_trywait(&WakeUp) == 0) {
        }
        bool stop = StopRequested;
        ProcessBuffers(stop || ForcedPassWanted.exchange(false));
        if (StopRequested) {
            // Items added while the last pass ran, or by a part of it that
            // ran before the flag was seen, are saved all the same.
            ProcessBuffers(true);
            break;
        }
    }
    Log(TLog::DEBUG, [](std::ostream &text) { text << "Worker thread exiting."; });
}

void TBufferingLayer::ProcessBuffers(bool force)
{
    try {
        CheckSaveAndDelete(EventDataBuffer, force, [this](std::vector<TEventData *> &list) {
            std::vector<TEventData> events;
            events.reserve(list.size());
            for (TEventData *event : list)
                events.push_back(*event);
            return Backend->StoreEventData(events);
        });
        int settled = CheckSaveAndDelete(CapabilityDataBuffer, force, [this](std::vector<TReadData *> &list) {
            return Backend->StoreRecordData(list);
        });
        if (settled > 0) {
            std::lock_guard<std::mutex> lock(SettledMutex);
            BlocksSettled += static_cast<uint64_t>(settled);
        }
    } catch (const std::exception &exception) {
        Log(TLog::ERROR, [&](std::ostream &text) { text << "Saving pass failed: " << exception.what(); });
    }
    // After every pass, a failed one too: a waiting listing asks again.
    Settled.notify_all();
}

template <class T, class Save>
int TBufferingLayer::CheckSaveAndDelete(TBuffer<T> &buffer, bool force, Save save)
{
    std::vector<T *> list;
    buffer.GetSaveList(list, force);
    if (list.empty())
        return 0;
    bool saved = false;
    std::string failure;
    try {
        saved = save(list);
        if (!saved)
            failure = Backend->GetLastError();
    } catch (const std::exception &exception) {
        failure = exception.what();
    }
    if (!saved) {
        // Appends are not idempotent: a partly done save is never sent again.
        FailedSaves += static_cast<int>(list.size());
        Log(TLog::ERROR, [&](std::ostream &text) {
            text << buffer.GetName() << ": " << list.size() << " item(s) not saved and dropped: " << failure;
        });
    }
    int n = static_cast<int>(list.size());
    TScopedLock lock(buffer.GetMutex());
    TLog::To(CountsLoggerName, TLog::DEBUG, [&](std::ostream &text) {
        text << buffer.GetName() << ": [before] \033[32mSaveCount: " << buffer.GetSaveCount()
             << ", DeleteCount: " << buffer.GetDeleteCount();
    });
    buffer.MarkSaved(n);
    TLog::To(CountsLoggerName, TLog::DEBUG, [&](std::ostream &text) {
        text << buffer.GetName() << ": [after] \033[32mSaveCount: " << buffer.GetSaveCount()
             << ", DeleteCount: " << buffer.GetDeleteCount();
    });
    return n;
}

void TBufferingLayer::SaveBufferedBlocks()
{
    uint64_t target;
    {
        TScopedLock lock(CapabilityDataBuffer.GetMutex());
        target = BlocksBuffered;
    }
    std::unique_lock<std::mutex> lock(SettledMutex);
    while (BlocksSettled < target) {
        ForcedPassWanted = true;
        sem_post(&WakeUp);
        Settled.wait(lock);
    }
}

bool TBufferingLayer::ResetDatabase()
{
    TScopedLock lock(Mutex);
    Stop();
    bool result;
    {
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
    SaveBufferedBlocks();
    FORWARD(GetIndexData(request, result));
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

std::string TBufferingLayer::GetLastError() { FORWARD(GetLastError()); }

#undef FORWARD
