// The index saver's write-behind: what reaches the backend in which pass,
// with which kind and which database id, when rows arrive between passes;
// a refused row retried alone and dropped; the last pass at the end.
#include <gtest/gtest.h>

#include "TIndexBatchRecorder.h"
#include "TLogCapture.h"
#include "database/hybrid_storage/TIndexSaver.h"

namespace {

using Batches = std::vector<std::string>;

TIndexData BeginRow(int capabilityId, int seconds)
{
    TIndexData row;
    row.Kind = TIndexData::Open;
    row.CapabilityId = capabilityId;
    row.IndexId = 777;  // whatever the saver's previous chunk held
    row.Begin.Seconds = seconds;
    return row;
}

TIndexData EndRow(int id, int seconds, unsigned size, bool final)
{
    TIndexData row;
    row.Kind = TIndexData::Close;
    row.IndexId = id;
    row.End.Seconds = seconds;
    row.DataSize = size;
    row.Flag = final;
    return row;
}

}  // namespace

TEST(IndexSaver, RowsBetweenPassesAreMergedAndUpdatesCarryTheDatabaseId)
{
    TLogCapture log;
    TIndexBatchRecorder database;
    database.Close();
    auto *saver = new TIndexSaver(&database, nullptr, nullptr);
    TIndexData a = BeginRow(5, 100);
    ASSERT_TRUE(saver->StoreBeginIndexData(a));
    EXPECT_EQ(a.IndexId, 1);
    database.WaitHeld();  // the first pass writes a's insert and waits

    TIndexData b = BeginRow(6, 200);
    saver->StoreBeginIndexData(b);
    EXPECT_EQ(b.IndexId, 2);
    TIndexData bEnd = EndRow(2, 209, 10, true), aEnd1 = EndRow(1, 102, 3, false), aEnd2 = EndRow(1, 103, 4, false);
    EXPECT_TRUE(saver->StoreEndIndexData(bEnd));
    EXPECT_TRUE(saver->StoreEndIndexData(aEnd1));
    EXPECT_TRUE(saver->StoreEndIndexData(aEnd2));
    database.Open();
    // a's insert; then a's latest update under its database id 100 and b
    // inserted complete, in id order.
    EXPECT_EQ(database.WaitFor(2), (Batches{"1:5:0:100:0:0", "2:5:100:100:103:4 3:6:0:200:209:10"}));

    // A final row that changes nothing is not written.
    TIndexData aFinal = EndRow(1, 103, 4, true);
    EXPECT_TRUE(saver->StoreEndIndexData(aFinal));
    EXPECT_EQ(database.WaitFor(3).back(), "");
    EXPECT_EQ(log.Count("Cache item: 1 already STORED"), 1);

    TIndexData unknown = EndRow(1, 110, 9, false);
    EXPECT_FALSE(saver->StoreEndIndexData(unknown)) << "the chunk was closed and taken";
    EXPECT_EQ(log.Count("StoreEndIndexData(): search for invalid id '1' in index saver cache."), 1);
    TIndexData complete = BeginRow(5, 300);
    complete.Kind = TIndexData::Complete;
    EXPECT_FALSE(saver->StoreCompleteIndexData(complete));
    EXPECT_EQ(log.Count("|FATAL|\x1b[31mNot implemented yet"), 1);

    // Rows of an open chunk still pending at the end are written by the
    // last pass.
    TIndexData c = BeginRow(8, 400), cEnd = EndRow(3, 405, 6, false);
    saver->StoreBeginIndexData(c);
    ASSERT_TRUE(database.WaitUntil("1:8:0:400:0:0"));
    saver->StoreEndIndexData(cEnd);
    delete saver;
    EXPECT_TRUE(database.WaitUntil("2:8:102:400:405:6"));
    EXPECT_EQ(log.Count("Writer thread received exit request"), 1);
    EXPECT_EQ(log.Count("Final Status: Cache.size(): 1"), 1);
}

TEST(IndexSaver, IdsStartAtOneInEverySaver)
{
    TIndexBatchRecorder database;
    for (int round = 0; round < 2; ++round) {
        TIndexSaver saver(&database, nullptr, nullptr);
        TIndexData first = BeginRow(5, 100), second = BeginRow(5, 200);
        saver.StoreBeginIndexData(first);
        saver.StoreBeginIndexData(second);
        EXPECT_EQ(first.IndexId, 1);
        EXPECT_EQ(second.IndexId, 2);
    }
}

TEST(IndexSaver, ARefusedBatchIsRetriedRowByRowAndTheBadRowDropped)
{
    TLogCapture log;
    TIndexBatchRecorder database;
    database.RefusedCapability = 7;
    database.Close();
    auto *saver = new TIndexSaver(&database, nullptr, nullptr);
    TIndexData x = BeginRow(5, 100), y = BeginRow(7, 200), z = BeginRow(8, 300);
    saver->StoreBeginIndexData(x);
    database.WaitHeld();
    saver->StoreBeginIndexData(y);
    saver->StoreBeginIndexData(z);
    database.Open();
    EXPECT_EQ(database.WaitFor(4), (Batches{"1:5:0:100:0:0", "1:7:0:200:0:0 1:8:0:300:0:0 REFUSED",
                                            "1:7:0:200:0:0 REFUSED", "1:8:0:300:0:0"}));
    EXPECT_EQ(saver->GetDroppedRows(), 1);
    EXPECT_EQ(log.Count("Index row 2 dropped"), 1);
    // The dropped chunk is written no more; the others update their rows.
    TIndexData yEnd = EndRow(y.IndexId, 210, 11, true), zEnd = EndRow(z.IndexId, 310, 12, true);
    saver->StoreEndIndexData(yEnd);
    saver->StoreEndIndexData(zEnd);
    delete saver;
    Batches batches = database.WaitFor(0);
    std::string rest;
    for (size_t i = 4; i < batches.size(); ++i)
        rest += batches[i] + "|";
    EXPECT_EQ(rest.find("1:7"), std::string::npos);
    EXPECT_EQ(rest.find("2:7"), std::string::npos);
    EXPECT_NE(rest.find("2:8:101:300:310:12"), std::string::npos);
}
