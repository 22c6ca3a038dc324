// The data savers: which record stores and index rows reach the database,
// in which order, for the chunking table, lost samples, refused begin rows
// and failed stores; and the same rows in the real SQLite data database.
#include <gtest/gtest.h>

#include "TDataDatabaseFixture.h"
#include "TLogCapture.h"
#include "TRecordingDatabase.h"
#include "database/saver/TContinuousChunkingIndexDataSaver.h"
#include "database/saver/TDirectDataSaver.h"
#include "protocol/client/TReadData.h"

namespace {

using Calls = std::vector<std::string>;

}  // namespace

// Follows one saver through full chunks, an interim row, an idle flush, a gap and destruction,
// clearing Calls between steps so that each comparison shows one step's rows.
TEST(ChunkingSaver, CutsTheStreamIntoChunksWithBeginInterimAndFinalRows)
{
    TRecordingDatabase database;
    {
        TContinuousChunkingIndexDataSaver saver(&database, 10, {5, {}});
        // s0..s24 at seconds 100..124, then t0..t4 at 125..129.
        TReadData first = SecondsBlock(5, 100, 25), second = SecondsBlock(5, 125, 5);
        EXPECT_TRUE(saver.Save(&first));
        // The 25 samples split into 100..109, 110..119 and 120..124; the last chunk has 5 of 10
        // samples and so gets an interim row.
        EXPECT_EQ(database.Calls, (Calls{"records 5 25 0", "begin 5 100", "end 1 10 109 final", "begin 5 110",
                                         "end 2 10 119 final", "begin 5 120", "end 3 5 124 interim"}));
        database.Calls.clear();
        EXPECT_TRUE(saver.Save(&second));
        // The 5 new samples fill chunk 3 exactly, so its row goes straight to final with no
        // interim update in between.
        EXPECT_EQ(database.Calls, (Calls{"records 5 5 0", "end 3 10 129 final"}));
        database.Calls.clear();
        TLogCapture log;
        // The chunk has just been closed, so there is nothing to flush and a log line is the sole
        // effect.
        saver.Flush();
        EXPECT_TRUE(database.Calls.empty());
        EXPECT_EQ(log.Count("Index data saver didn't save anything - high system load?"), 1);

        // A block of 3 with 2 lost while a chunk of 4 is open: the old chunk
        // is closed before the new one begins.
        TReadData four = SecondsBlock(5, 200, 4), lost = SecondsBlock(5, 210, 3, 2);
        saver.Save(&four);
        database.Calls.clear();
        EXPECT_TRUE(saver.Save(&lost));
        // The records line comes first because the block is stored before the gap closes chunk 4.
        // The 3 samples after the gap open chunk 5.
        EXPECT_EQ(database.Calls, (Calls{"records 5 3 2", "end 4 4 203 final", "begin 5 210", "end 5 3 212 interim"}));
        EXPECT_EQ(log.Count("Lost (cap_id:5): 2"), 1);
        // Leaves Calls empty, so the row compared after the scope can come from the destructor
        // alone.
        database.Calls.clear();
    }
    // Destruction closes the open chunk.
    EXPECT_EQ(database.Calls, (Calls{"end 5 3 212 final"}));
}

// Each case runs a fresh saver over its blocks. The loss-only block in the third case does not cut
// the chunk: 3 and 2 samples end up in row 1 with a size of 5.
TEST(ChunkingSaver, EdgeBlocks)
{
    struct Case {
        const char *name;
        uint32_t chunkSize;
        std::vector<TReadData> blocks;
        Calls expected;
    };
    const Case cases[] = {
        {"exactly one chunk", 10, {SecondsBlock(7, 100, 10)}, {"records 7 10 0", "begin 7 100", "end 1 10 109 final"}},
        {"nothing at all", 10, {SecondsBlock(7, 100, 0)}, {}},
        {"only lost samples keep the chunk open",
         10,
         {SecondsBlock(7, 100, 3), SecondsBlock(7, 0, 0, 4), SecondsBlock(7, 103, 2)},
         {"records 7 3 0", "begin 7 100", "end 1 3 102 interim", "records 7 0 4", "records 7 2 0",
          "end 1 5 104 interim", "end 1 5 104 final"}},
        {"chunk size 0 is taken as 1",
         0,
         {SecondsBlock(7, 100, 2)},
         {"records 7 2 0", "begin 7 100", "end 1 1 100 final", "begin 7 101", "end 2 1 101 final"}},
    };
    for (const Case &c : cases) {
        TRecordingDatabase database;
        {
            TContinuousChunkingIndexDataSaver saver(&database, c.chunkSize, {7, {}});
            for (const TReadData &block : c.blocks) {
                // Save takes a pointer to a block it may change, while the table is const.
                TReadData copy = block;
                EXPECT_TRUE(saver.Save(&copy)) << c.name;
            }
        }
        // Compared after the saver is gone, so the expected rows include the destructor's final
        // one, such as "end 1 5 104 final" in the third case.
        EXPECT_EQ(database.Calls, c.expected) << c.name;
    }
}

TEST(ChunkingSaver, ARefusedBeginRowGetsNoEndRowsAndAFailedStoreIsReported)
{
    TRecordingDatabase database;
    {
        TContinuousChunkingIndexDataSaver saver(&database, 10, {3, {}});
        TReadData first = SecondsBlock(3, 100, 4), second = SecondsBlock(3, 104, 8), third = SecondsBlock(3, 112, 2);
        EXPECT_TRUE(saver.Save(&first));  // chunk 1 gets id 1
        database.Calls.clear();
        EXPECT_TRUE(saver.Save(&second));  // chunk 1 full, chunk 2 begins
        // Chunk 1 holds 4 samples, so 6 of the 8 fill it up to second 109 and the other 2 open
        // chunk 2 at 110.
        EXPECT_EQ(database.Calls,
                  (Calls{"records 3 8 0", "end 1 10 109 final", "begin 3 110", "end 2 2 111 interim"}));
        database.Calls.clear();
        database.FailRecords = true;
        TLogCapture log;
        EXPECT_FALSE(saver.Save(&third));
        EXPECT_EQ(log.Count("Unable to store 2 samples of capability 3"), 1);
        // Its samples are not in the chunk; the chunk ends where they stop.
        EXPECT_EQ(database.Calls, (Calls{"records 3 2 0", "end 2 2 111 final"}));
        database.Calls.clear();
        database.FailRecords = false;
        database.RefuseBegin = true;
        // Chunk 2 was closed by the failed store, so these 15 samples begin new chunks at 120 and
        // 130, and both begin rows are refused.
        TReadData fourth = SecondsBlock(3, 120, 15);
        EXPECT_TRUE(saver.Save(&fourth));
        // Neither refused chunk touches row 2 (or any row).
        EXPECT_EQ(database.Calls, (Calls{"records 3 15 0", "begin 3 120", "begin 3 130"}));
        database.Calls.clear();
    }
    // The second refused chunk is still open with 5 samples when the saver is destroyed; having no
    // row of its own, it gets no final one either.
    EXPECT_TRUE(database.Calls.empty());
}

// The block with neither samples nor losses is dropped and still reported as a success, while the
// one with 3 losses and no samples is stored. A failing record store shows in the result of Save.
TEST(DirectSaver, StoresEveryBlockWithSamplesOrLosses)
{
    TRecordingDatabase database;
    TDirectDataSaver saver(&database, {4, {}});
    TReadData empty = SecondsBlock(4, 0, 0), lost = SecondsBlock(4, 0, 0, 3), full = SecondsBlock(4, 100, 2);
    EXPECT_TRUE(saver.Save(&empty));
    EXPECT_TRUE(saver.Save(&lost));
    EXPECT_TRUE(saver.Save(&full));
    saver.Flush();
    EXPECT_EQ(database.Calls, (Calls{"records 4 0 3", "records 4 2 0"}));
    database.FailRecords = true;
    EXPECT_FALSE(saver.Save(&full));
}

TEST_F(DataDatabase, TheChunkingSaversRowsLandInTheIndicesTable)
{
    // The measurement is stored first, then the capability under the same name and number.
    ASSERT_TRUE(Database->StoreMeasurement(Measurement("grid", "1", "starting")));
    std::vector<TCapabilityData> capabilities{Capability(1, "u", 1)};
    ASSERT_TRUE(Database->StoreCapabilities(capabilities, "grid", "1"));
    // Read back after the store, so the saver and its blocks use the id under which the capability
    // is known to the database.
    int id = capabilities[0].CapabilityId;
    {
        // The inner scope destroys the saver before the query, which closes the chunk begun at
        // 140.
        TContinuousChunkingIndexDataSaver saver(Database, 10, {id, {}});
        TReadData first = SecondsBlock(id, 100, 25), second = SecondsBlock(id, 125, 5), lost = SecondsBlock(id, 140, 3, 2);
        saver.Save(&first);
        saver.Save(&second);
        saver.Save(&lost);
    }
    // Four rows for four chunks: the interim and final end rows update the row their begin row
    // created. Chunk 3 first ended at 124 with 5 samples and now reads 129 with 10.
    EXPECT_EQ(QueryColumn(Path, "SELECT BeginTimeSeconds||' '||EndTimeSeconds||' '||Size FROM Indices WHERE "
                                "CapabilityId=" + std::to_string(id) + " ORDER BY Id"),
              (std::vector<std::string>{"100 109 10", "110 119 10", "120 129 10", "140 142 3"}));
    EXPECT_EQ(IntegrityCheck(Path), "ok");
}
