// A listing of index rows through the buffering layer answers by its
// request's deadline whatever the storage does: under slow storage it lists
// what is stored by then (each collection ends before its first sample still
// buffered) while the worker gives way to it, and a store that throws,
// whatever it throws, neither holds the listing nor ends the worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "TBufferedChain.h"
#include "TLogCapture.h"
#include "../../saver/tests/TRecordingDatabase.h"
#include "database/saver/TContinuousChunkingIndexDataSaver.h"
#include "database/saver/TDirectDataSaver.h"
#include "database/saver/TStoredRowListing.h"
#include "database/saver/TStoringProgress.h"
#include "protocol/client/TRecordRequest.h"

namespace {

using Rows = std::vector<std::string>;

// Thrown by a broken store: not a std::exception.
struct TDiskGone {};

// The file storage as a slow disk has it: a record store takes a while per
// block, and the storage serialises its calls, so a listing's reads wait
// for a store in progress. Record stores can be made to throw.
class TSlowFileStorage : public TFileStorage {
public:
    explicit TSlowFileStorage(const std::string &directory)
        : TFileStorage(new TFastSQLiteDatabase(directory + "/data.db", 5000), (directory + "/files").c_str())
    {
    }

    bool StoreRecordData(std::vector<TReadData *> &records) override
    {
        std::lock_guard<std::mutex> lock(Calls);
        if (Throw)
            throw TDiskGone();
        std::this_thread::sleep_for(std::chrono::milliseconds(PerBlockMs * static_cast<int>(records.size())));
        const bool stored = TFileStorage::StoreRecordData(records);
        StoredBlocks += records.size();
        return stored;
    }
    bool GetIndexData(const TRecordRequest &request, TRecordListData &result) override
    {
        std::lock_guard<std::mutex> lock(Calls);
        BlocksAtListing = StoredBlocks;
        return TFileStorage::GetIndexData(request, result);
    }
    bool GetCapabilityData(const TRecordDataRequest &request, IDataReply *reply) override
    {
        std::lock_guard<std::mutex> lock(Calls);
        return TFileStorage::GetCapabilityData(request, reply);
    }

    std::atomic<int> PerBlockMs{0};
    std::atomic<bool> Throw{false};
    // The blocks stored when the last listing read its rows.
    std::atomic<size_t> BlocksAtListing{0};

private:
    std::mutex Calls;
    size_t StoredBlocks = 0;
};

// Values one a second: a block of 1000 is one whole chunk of the chunking
// saver, "begin end 1000".
const int BlockValues = 1000;

std::string Chunk(int block)
{
    std::ostringstream row;
    row << 100 + block * BlockValues << ' ' << 100 + block * BlockValues + BlockValues - 1 << ' ' << BlockValues;
    return row.str();
}

class LateListing : public ::testing::Test {
protected:
    LateListing()
    {
        // Nothing leaves the buffer unforced: the listing's own pass saves.
        TBufferingLayerLimits limits;
        limits.CapabilitiesLow = 1u << 30;
        limits.CapabilitiesHigh = 1u << 31;
        Storage = new TSlowFileStorage(Directory.Directory());
        Layer.reset(new TBufferingLayer(Storage, limits, nullptr, nullptr));
        Ids = TBufferedChain::AddMeasurement(Layer.get(), "grid", 2);
    }

    void Save(IDataSaver &saver, int entity, int block)
    {
        TReadData values = SecondsBlock(Ids[static_cast<size_t>(entity)], 100 + block * BlockValues, BlockValues);
        EXPECT_TRUE(saver.Save(&values));
    }

    // Lists "u", entity 1, on a thread of its own; false when it has not
    // answered within a guard against a hang (the layer and the thread are
    // then left to themselves).
    bool ListedWithin(std::optional<TRecordRequest::TDeadline> deadline, Rows &rows)
    {
        TRecordRequest request;
        request.MeasurementName = "grid";
        request.MeasurementVersion = "1";
        request.Collections.push_back({"u", Time(0, 0), Time(2147483647, 999999999), {1}});
        request.Deadline = deadline;
        auto result = std::make_shared<TRecordListData>();
        auto listed = std::make_shared<std::promise<bool>>();
        std::future<bool> answer = listed->get_future();
        IDatabase *database = Layer.get();
        TStoringProgress *progress = &Progress;
        std::thread([=] { listed->set_value(TStoredRowListing::List(database, *progress, request, *result)); })
            .detach();
        if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            Layer.release();
            return false;
        }
        EXPECT_TRUE(answer.get());
        rows = ListedRows(*result);
        return true;
    }

    // Entity 1's rows written behind into the database, with their size.
    std::string WrittenRows() const
    {
        return QueryOne(Directory.Path("data.db"), "SELECT COUNT(*) FROM Indices WHERE Size IS NOT NULL AND "
                                                   "CapabilityId=" + std::to_string(Ids[0]));
    }

    static TRecordRequest::TDeadline In(int milliseconds)
    {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    }

    TTestDirectory Directory;
    TSlowFileStorage *Storage;
    std::unique_ptr<TBufferingLayer> Layer;
    std::vector<int> Ids;
    TStoringProgress Progress;
};

}  // namespace

TEST_F(LateListing, UnderSlowStorageItListsWhatIsStoredByItsDeadline)
{
    TContinuousChunkingIndexDataSaver first(Layer.get(), BlockValues, {Ids[0], {}}, Progress);
    TDirectDataSaver second(Layer.get(), {Ids[1], {}}, Progress);
    // 100 blocks of each entity, 20 ms a block to store: 4 s of backlog.
    const int blocks = 100;
    Storage->PerBlockMs = 20;
    for (int block = 0; block < blocks; ++block) {
        Save(first, 0, block);
        Save(second, 1, block);
    }
    ASSERT_TRUE(Eventually([&] { return WrittenRows() == std::to_string(blocks); }));

    Rows rows;
    ASSERT_TRUE(ListedWithin(In(300), rows)) << "the listing hangs";
    // Answered long before the backlog was stored...
    const size_t stored = Storage->BlocksAtListing;
    EXPECT_LT(stored, 2u * blocks);
    // ... with whole chunks of entity 1 only as far as both entities' values
    // were stored when it read. The blocks went to storage in pairs, a
    // portion at a time; the last portion may not yet count as saved.
    const size_t blockBytes = static_cast<size_t>(SecondsBlock(0, 0, BlockValues).GetSize());
    const size_t portion = (TBufferingLayer::SavePortionBytes + blockBytes - 1) / blockBytes;
    EXPECT_LE(rows.size(), stored / 2);
    EXPECT_GE(rows.size(), stored > portion ? (stored - portion) / 2 : 0);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], Chunk(static_cast<int>(i)));

    // The worker saves on once the listing is done.
    Storage->PerBlockMs = 0;
    ASSERT_TRUE(ListedWithin(std::nullopt, rows)) << "the listing hangs";
    EXPECT_EQ(rows.size(), static_cast<size_t>(blocks));
    EXPECT_EQ(rows.back(), Chunk(blocks - 1));
}

TEST_F(LateListing, AStoreThatThrowsNeitherHoldsTheListingNorEndsTheWorker)
{
    TLogCapture log;
    TContinuousChunkingIndexDataSaver saver(Layer.get(), BlockValues, {Ids[0], {}}, Progress);
    Save(saver, 0, 0);
    Storage->Throw = true;
    Rows rows;
    ASSERT_TRUE(ListedWithin(In(300), rows)) << "the listing hangs";
    EXPECT_EQ(log.Count("CapabilityDataBuffer: 1 item(s) not saved and dropped: an exception of unknown type"), 1);

    Storage->Throw = false;
    Save(saver, 0, 1);
    ASSERT_TRUE(Eventually([&] { return WrittenRows() == "2"; }));
    ASSERT_TRUE(ListedWithin(In(10000), rows)) << "the listing hangs";
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), Chunk(1));
    EXPECT_EQ(ReadFile(Directory.Path("files/grid_1_u_1.bin")).size(), static_cast<size_t>(BlockValues) * 20);
    EXPECT_EQ(log.Count("thread ended by an exception"), 0);
}
