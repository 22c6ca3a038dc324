// The buffering layer over the real file storage and SQLite data database:
// stores return at once and reach the backend when the worker wakes, the
// watermarks hold and discard, a reset saves then wipes what was buffered,
// destruction flushes, and producers racing a reset lose exactly what was
// stored before it.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "TBufferedChain.h"
#include "TLogCapture.h"
#include "../../saver/tests/TRecordingDatabase.h"
#include "database/saver/TContinuousChunkingIndexDataSaver.h"
#include "protocol/client/TIndexData.h"
#include "protocol/client/TReadData.h"

namespace {

std::vector<TEventData> Events(int first, int count)
{
    std::vector<TEventData> events;
    for (int i = 0; i < count; ++i)
        events.push_back(Event(1, 100 + first + i, 0, first + i));
    return events;
}

long long FileLength(const std::string &path)
{
    return static_cast<long long>(ReadFile(path).size());
}

// The status words of a data file's 20-byte records (little-endian, the
// status in the last four bytes).
std::vector<uint32_t> Statuses(const std::string &path)
{
    const std::string bytes = ReadFile(path);
    std::vector<uint32_t> statuses;
    for (size_t at = 0; at + 20 <= bytes.size(); at += 20) {
        uint32_t status = 0;
        for (int i = 3; i >= 0; --i)
            status = status << 8 | static_cast<unsigned char>(bytes[at + 16 + i]);
        statuses.push_back(status);
    }
    return statuses;
}

class BufferingLayer : public ::testing::Test {
protected:
    TTestDirectory Directory;
    TBufferedChain Chain{Directory.Directory()};
};

}  // namespace

TEST_F(BufferingLayer, StoresReturnAtOnceAndReachTheBackendWhenTheWorkerWakes)
{
    TBufferingLayer *layer = Chain.Make(TBufferingLayerLimits());
    int id = TBufferedChain::AddMeasurement(layer, "grid", 1)[0];
    {
        // With the database locked from outside the stores still return.
        TOutsideConnection outside(Chain.DatabasePath);
        ASSERT_TRUE(outside.Run("BEGIN EXCLUSIVE"));
        std::vector<TEventData> events = Events(0, 3);
        EXPECT_TRUE(layer->StoreEventData(events));
        TReadData block = SecondsBlock(id, 100, 10);
        std::vector<TReadData *> blocks{&block};
        EXPECT_TRUE(layer->StoreRecordData(blocks));
        ASSERT_TRUE(outside.Run("COMMIT"));
    }
    EXPECT_TRUE(Eventually([&] { return Chain.EventCount() == 3; }));
    EXPECT_TRUE(Eventually([&] { return FileLength(Chain.File("grid_1_u_1.bin")) == 200; }));
    TRecordingReply reply;
    TRecordDataRequest request = SampleRequest("grid", Time(0, 0), Time(1000, 0), {"u"});
    EXPECT_TRUE(layer->GetCapabilityData(request, &reply));
    EXPECT_EQ(reply.Samples.size(), 10u);
    delete layer;
    EXPECT_EQ(IntegrityCheck(Chain.DatabasePath), "ok");
}

TEST_F(BufferingLayer, TheLowWatermarkHoldsItemsUntilTheStopForcesThem)
{
    TLogCapture log;
    TBufferingLayerLimits limits;
    limits.EventsLow = 1000;
    TBufferingLayer *layer = Chain.Make(limits);
    std::vector<TEventData> events = Events(0, 3);
    EXPECT_TRUE(layer->StoreEventData(events));
    EXPECT_TRUE(Eventually([&] { return log.Count("Low limit 1000 not reached yet") > 0; }));
    EXPECT_EQ(Chain.EventCount(), 0);
    delete layer;
    EXPECT_EQ(Chain.EventCount(), 3);
}

TEST_F(BufferingLayer, AboveTheHighWatermarkStoresAreDiscardedAndReported)
{
    TLogCapture log;
    TBufferingLayerLimits limits;
    limits.EventsHigh = 100;
    limits.CapabilitiesHigh = 100;
    limits.EventsLow = limits.CapabilitiesLow = 100000;  // nothing leaves the buffers meanwhile
    TBufferingLayer *layer = Chain.Make(limits);
    int id = TBufferedChain::AddMeasurement(layer, "grid", 1)[0];
    std::vector<TEventData> events = Events(0, 3);
    EXPECT_FALSE(layer->StoreEventData(events));
    TReadData first = SecondsBlock(id, 100, 10), second = SecondsBlock(id, 110, 10);
    std::vector<TReadData *> blocks{&first, &second};
    EXPECT_FALSE(layer->StoreRecordData(blocks));
    EXPECT_EQ(layer->GetDiscardedCount(), 2);
    EXPECT_EQ(log.Count("EventDataBuffer: High watermark limit 100 reached, discarding item data: EventData["), 1);
    EXPECT_EQ(log.Count("CapabilityDataBuffer: High watermark limit 100 reached, discarding item data: ReadData["),
              1);
    delete layer;
    EXPECT_EQ(Chain.EventCount(), 2);
    EXPECT_EQ(FileLength(Chain.File("grid_1_u_1.bin")), 200);
}

// A block discarded at the high watermark leaves a gap: the next block of
// that capability is stored with the lost-value bit 0x800 on its first
// sample; other capabilities' blocks and the caller's block stay unmarked.
TEST_F(BufferingLayer, TheBlockAfterADiscardedOneCarriesTheLostValueBit)
{
    TLogCapture log;
    TBufferingLayerLimits limits;
    limits.CapabilitiesHigh = 100;  // one block of ten samples fills the buffer
    TBufferingLayer *layer = Chain.Make(limits);
    std::vector<int> ids = TBufferedChain::AddMeasurement(layer, "grid", 2);
    TReadData kept = SecondsBlock(ids[0], 100, 10), discarded = SecondsBlock(ids[0], 110, 10);
    std::vector<TReadData *> full{&kept, &discarded};
    EXPECT_FALSE(layer->StoreRecordData(full));
    // Room again once the worker has saved the kept block.
    ASSERT_TRUE(Eventually([&] { return log.Count("SaveCount: 0, DeleteCount: 1") > 0; }));
    TReadData next = SecondsBlock(ids[0], 120, 2), other = SecondsBlock(ids[1], 120, 2);
    std::vector<TReadData *> later{&next, &other};
    EXPECT_TRUE(layer->StoreRecordData(later));
    EXPECT_EQ(next.Buffer[0].Status, 0u);
    delete layer;
    std::vector<uint32_t> expected(12, 0);
    expected[10] = 0x800;
    EXPECT_EQ(Statuses(Chain.File("grid_1_u_1.bin")), expected);
    EXPECT_EQ(Statuses(Chain.File("grid_1_u_2.bin")), std::vector<uint32_t>(2, 0));
}

TEST_F(BufferingLayer, AResetSavesThenWipesWhatWasBufferedAndANewWorkerTakesOver)
{
    TBufferingLayerLimits limits;
    limits.EventsLow = 100000;  // held until a stop forces them
    TBufferingLayer *layer = Chain.Make(limits);
    int id = TBufferedChain::AddMeasurement(layer, "grid", 1)[0];
    std::vector<TEventData> before = Events(0, 4);
    EXPECT_TRUE(layer->StoreEventData(before));
    TIndexData begin;
    begin.Kind = TIndexData::Open;
    begin.CapabilityId = id;
    std::vector<TIndexData *> rows{&begin};
    EXPECT_TRUE(layer->StoreIndexData(rows));
    EXPECT_EQ(begin.IndexId, 1);
    EXPECT_TRUE(layer->ResetDatabase());
    EXPECT_EQ(Chain.EventCount(), 0);
    EXPECT_EQ(QueryOne(Chain.DatabasePath, "SELECT COUNT(*) FROM Indices"), "0");
    // An end row of the old saver's chunk is unknown to the new one.
    TIndexData end;
    end.Kind = TIndexData::Close;
    end.IndexId = 1;
    std::vector<TIndexData *> ends{&end};
    EXPECT_FALSE(layer->StoreIndexData(ends));

    std::vector<TEventData> after = Events(10, 5);
    EXPECT_TRUE(layer->StoreEventData(after));
    delete layer;
    EXPECT_EQ(Chain.EventCount(), 5);
    EXPECT_EQ(Chain.EventCount("Value < 10"), 0);
}

TEST_F(BufferingLayer, IndexRowsOfTheSaversReachTheDatabaseBehindTheSamples)
{
    TBufferingLayer *layer = Chain.Make(TBufferingLayerLimits());
    int id = TBufferedChain::AddMeasurement(layer, "grid", 1)[0];
    {
        TContinuousChunkingIndexDataSaver saver(layer, 10, {id, {}});
        TReadData first = SecondsBlock(id, 100, 25), second = SecondsBlock(id, 125, 5), lost = SecondsBlock(id, 140, 3, 2);
        EXPECT_TRUE(saver.Save(&first));
        EXPECT_TRUE(saver.Save(&second));
        EXPECT_TRUE(saver.Save(&lost));
    }
    delete layer;
    EXPECT_EQ(QueryColumn(Chain.DatabasePath, "SELECT BeginTimeSeconds||' '||EndTimeSeconds||' '||Size FROM Indices "
                                              "ORDER BY BeginTimeSeconds"),
              (std::vector<std::string>{"100 109 10", "110 119 10", "120 129 10", "140 142 3"}));
    EXPECT_EQ(FileLength(Chain.File("grid_1_u_1.bin")), 33 * 20);
    EXPECT_EQ(IntegrityCheck(Chain.DatabasePath), "ok");
}

TEST_F(BufferingLayer, ProducersRacingAResetLoseExactlyWhatWasStoredBeforeIt)
{
    TBufferingLayer *layer = Chain.Make(TBufferingLayerLimits());
    // 0 before the reset begins, 1 during it, 2 after it returned.
    std::atomic<int> phase{0};
    std::mutex lock;
    std::vector<std::pair<int, int>> returnedBefore, startedAfter;  // value ranges
    // Each producer goes on until it made 200 stores after the reset.
    auto produce = [&](int base) {
        int after = 0;
        for (int i = 0; i < 90000 && after < 200; ++i) {
            int value = base + i;
            int startPhase = phase;
            std::vector<TEventData> events = Events(value, 1);
            EXPECT_TRUE(layer->StoreEventData(events));
            int endPhase = phase;
            std::lock_guard<std::mutex> hold(lock);
            if (endPhase == 0)
                returnedBefore.push_back({value, value});
            if (startPhase == 2) {
                startedAfter.push_back({value, value});
                ++after;
            }
            // A producer's pace, well below what the worker saves.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    std::thread first(produce, 0), second(produce, 100000);
    Eventually([&] { return Chain.EventCount() > 50; });
    phase = 1;
    EXPECT_TRUE(layer->ResetDatabase());
    phase = 2;
    first.join();
    second.join();
    delete layer;
    std::vector<std::string> stored = QueryColumn(Chain.DatabasePath, "SELECT CAST(Value AS INTEGER) FROM Event");
    std::map<int, int> count;
    for (const std::string &value : stored)
        ++count[std::stoi(value)];
    for (const auto &entry : count)
        EXPECT_EQ(entry.second, 1) << entry.first;
    for (const auto &range : returnedBefore)
        EXPECT_EQ(count.count(range.first), 0u) << range.first;
    for (const auto &range : startedAfter)
        EXPECT_EQ(count.count(range.first), 1u) << range.first;
    EXPECT_FALSE(returnedBefore.empty());
    EXPECT_EQ(startedAfter.size(), 400u);
    EXPECT_EQ(IntegrityCheck(Chain.DatabasePath), "ok");
}

namespace {

// Fails or throws on the record stores it is told to.
class TFailingBackend : public TRecordingDatabase {
public:
    bool StoreRecordData(std::vector<TReadData *> &records) override
    {
        if (Throw) {
            Throw = false;
            throw std::runtime_error("disk gone");
        }
        return TRecordingDatabase::StoreRecordData(records);
    }
    std::atomic<bool> Throw{false};
};

}  // namespace

TEST(BufferingLayerFailures, AFailedSaveIsCountedAndDroppedAndAnExceptionEndsOnlyItsPass)
{
    TLogCapture log;
    auto *backend = new TFailingBackend;
    backend->FailRecords = true;
    TBufferingLayer *layer = new TBufferingLayer(backend, TBufferingLayerLimits(), nullptr, nullptr);
    TReadData block = SecondsBlock(3, 100, 4);
    std::vector<TReadData *> blocks{&block};
    EXPECT_TRUE(layer->StoreRecordData(blocks));
    EXPECT_TRUE(Eventually([&] { return layer->GetFailedSaveCount() == 1; }));
    EXPECT_EQ(log.Count("CapabilityDataBuffer: 1 item(s) not saved and dropped"), 1);

    backend->FailRecords = false;
    backend->Throw = true;
    EXPECT_TRUE(layer->StoreRecordData(blocks));
    EXPECT_TRUE(Eventually([&] { return layer->GetFailedSaveCount() == 2; }));
    EXPECT_EQ(log.Count("not saved and dropped: disk gone"), 1);
    EXPECT_TRUE(layer->StoreRecordData(blocks));
    delete layer;  // the worker still runs and saves the last block
    // Never sent again: one call per store, the thrown one not recorded.
    EXPECT_EQ(log.Count("Worker thread exiting."), 1);
}
