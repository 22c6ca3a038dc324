// The listing of index rows stops where every storing entity of the
// collection has arrived: entity 1's rows are cut to a lagging entity 2 with
// their sizes recounted, reach further once it catches up, an entity whose
// saver has stored nothing yet holds them back from its saver's creation,
// and a finished entity holds nothing back. The same on every chain the
// recorder builds:
// the SQLite database alone, the file storage over it, and the buffering
// layer above both while it still holds the samples.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TBufferedChain.h"
#include "TRecordingDatabase.h"
#include "TDataDatabaseFixture.h"
#include "TTestDirectory.h"
#include "database/saver/TContinuousChunkingIndexDataSaver.h"
#include "database/saver/TDirectDataSaver.h"
#include "database/saver/TStoredRowListing.h"
#include "database/saver/TStoringProgress.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TRecordListData.h"
#include "protocol/client/TRecordRequest.h"

namespace {

using Rows = std::vector<std::string>;

struct TChain {
    const char *Name;
    std::function<IDatabase *(const std::string &directory)> Make;
    // Whether index rows are written behind (wait for them before listing).
    bool WritesBehind;
};

const TChain Chains[] = {
    {"sqlite", [](const std::string &d) -> IDatabase * { return new TFastSQLiteDatabase(d + "/data.db", 5000); },
     false},
    {"files",
     [](const std::string &d) -> IDatabase * {
         return new TFileStorage(new TFastSQLiteDatabase(d + "/data.db", 5000), (d + "/files").c_str());
     },
     false},
    // Nothing leaves the buffer unless forced: the listing must see the
    // samples all the same.
    {"buffered",
     [](const std::string &d) -> IDatabase * {
         TBufferingLayerLimits limits;
         limits.CapabilitiesLow = 1u << 30;
         limits.CapabilitiesHigh = 1u << 31;
         return TBufferedChain(d).Make(limits);
     },
     true},
};

void PrintTo(const TChain &chain, std::ostream *out) { *out << chain.Name; }

class StoredRowListing : public ::testing::TestWithParam<TChain> {
protected:
    StoredRowListing() : Database(GetParam().Make(Directory.Directory())) {}

    // "grid" with entities 1 and 2 of collection "u" and entity 1 of "v".
    void Start()
    {
        ASSERT_TRUE(Database->StoreMeasurement(Measurement("grid", "1", "starting")));
        std::vector<TCapabilityData> capabilities{Capability(1, "u", 1), Capability(2, "u", 2),
                                                  Capability(3, "v", 1)};
        ASSERT_TRUE(Database->StoreCapabilities(capabilities, "grid", "1"));
        for (const TCapabilityData &capability : capabilities)
            Ids.push_back(capability.CapabilityId);
    }

    // The stream of the capability at that position: its values begin at
    // second 100.
    TStoringProgress::TStream Stream(int capability) const
    {
        return {Ids[static_cast<size_t>(capability)], Time(100, 0)};
    }

    // Samples at seconds first .. last of the capability at that position.
    void Save(IDataSaver &saver, int capability, int first, int last)
    {
        TReadData block = SecondsBlock(Ids[static_cast<size_t>(capability)], first, last - first + 1);
        ASSERT_TRUE(saver.Save(&block));
    }

    // Entity 1's rows of "u" in the database as written, "begin end size".
    Rows Written() const
    {
        return QueryColumn(Directory.Path("data.db"),
                           "SELECT BeginTimeSeconds||' '||EndTimeSeconds||' '||Size FROM Indices WHERE CapabilityId=" +
                               std::to_string(Ids[0]) + " AND Size IS NOT NULL ORDER BY Id");
    }

    // The listing of "u", entity 1, once the rows written behind are in.
    Rows Listed(const Rows &written)
    {
        if (GetParam().WritesBehind) {
            EXPECT_TRUE(Eventually([&] { return Written() == written; }));
        }
        TRecordRequest request;
        request.MeasurementName = "grid";
        request.MeasurementVersion = "1";
        request.Collections.push_back({"u", Time(0, 0), Time(2147483647, 999999999), {1}});
        TRecordListData result;
        EXPECT_TRUE(TStoredRowListing::List(Database.get(), Progress, request, result));
        return ListedRows(result);
    }

    TTestDirectory Directory;
    std::unique_ptr<IDatabase> Database;
    TStoringProgress Progress;
    std::vector<int> Ids;
};

}  // namespace

TEST_P(StoredRowListing, RowsEndWhereTheLaggingEntityIsAndReachFurtherWhenItCatchesUp)
{
    Start();
    TContinuousChunkingIndexDataSaver first(Database.get(), 10, Stream(0), Progress);
    TDirectDataSaver second(Database.get(), Stream(1), Progress);
    TDirectDataSaver other(Database.get(), Stream(2), Progress);
    // Entity 1 at 100..124 in chunks of 10; entity 2 only at 100..114; the
    // other collection's entity far behind, which is no matter for "u".
    Save(first, 0, 100, 124);
    Save(second, 1, 100, 114);
    Save(other, 2, 100, 101);
    const Rows all{"100 109 10", "110 119 10", "120 124 5"};
    EXPECT_EQ(Listed(all), (Rows{"100 109 10", "110 114 5"}));

    // Entity 2 catches up half way into the open chunk, then all the way.
    Save(second, 1, 115, 121);
    EXPECT_EQ(Listed(all), (Rows{"100 109 10", "110 119 10", "120 121 2"}));
    Save(second, 1, 122, 124);
    EXPECT_EQ(Listed(all), all);
}

TEST_P(StoredRowListing, AFinishedEntityHoldsNothingBack)
{
    Start();
    TContinuousChunkingIndexDataSaver first(Database.get(), 10, Stream(0), Progress);
    {
        TDirectDataSaver second(Database.get(), Stream(1), Progress);
        Save(first, 0, 100, 124);
        Save(second, 1, 100, 104);
        EXPECT_EQ(Listed({"100 109 10", "110 119 10", "120 124 5"}), (Rows{"100 104 5"}));
    }
    // Its reader ended at 104: what it stored is all there will be.
    EXPECT_EQ(Listed({"100 109 10", "110 119 10", "120 124 5"}), (Rows{"100 109 10", "110 119 10", "120 124 5"}));
}

// A slow entity (a 10-minute value among 200-ms ones) has a saver long before
// its first block: from the saver's creation its collection is listed only up
// to just before the first value it can bring.
TEST_P(StoredRowListing, AnEntityWhoseSaverStoredNothingYetHoldsItsCollectionBack)
{
    Start();
    TContinuousChunkingIndexDataSaver first(Database.get(), 10, Stream(0), Progress);
    Save(first, 0, 100, 124);
    const Rows all{"100 109 10", "110 119 10", "120 124 5"};
    struct Case {
        const char *Name;
        TTimestamp From;
        Rows Expected;
    };
    const Case cases[] = {
        {"values from second 112 on", Time(112, 0), {"100 109 10", "110 111 2"}},
        {"values from the first one on", Time(100, 0), {}},
        {"values of an unknown time", TTimestamp(), {}},
    };
    for (const Case &c : cases) {
        TDirectDataSaver second(Database.get(), {Ids[1], c.From}, Progress);
        EXPECT_EQ(Listed(all), c.Expected) << c.Name;
    }
    EXPECT_EQ(Listed(all), all);
}

TEST_P(StoredRowListing, EntityOneAloneIsListedAsItsSaverWroteIt)
{
    Start();
    TContinuousChunkingIndexDataSaver first(Database.get(), 10, Stream(0), Progress);
    Save(first, 0, 100, 112);
    EXPECT_EQ(Listed({"100 109 10", "110 112 3"}), (Rows{"100 109 10", "110 112 3"}));
}

INSTANTIATE_TEST_SUITE_P(Chains, StoredRowListing, ::testing::ValuesIn(Chains),
                         [](const ::testing::TestParamInfo<TChain> &info) { return std::string(info.param.Name); });
