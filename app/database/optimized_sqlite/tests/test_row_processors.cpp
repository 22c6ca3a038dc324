// Row processors over real queries, and the time-bounded busy handler.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "TLogCapture.h"
#include "TTestDirectory.h"
#include "database/optimized_sqlite/TGeneralRowProcessor.h"
#include "database/optimized_sqlite/TRetryBusyHandler.h"
#include "database/optimized_sqlite/TSQLiteEngine.h"
#include "database/optimized_sqlite/TSingleIntegerRowProcessor.h"
#include "database/optimized_sqlite/TSingleTextRowProcessor.h"
#include "database/optimized_sqlite/TVectorOfIntegersRowProcessor.h"

namespace {

// Feeds the results of real queries to the row processors and checks what each one keeps or passes
// on. The fixture's table has an ordinary row, a row of NULLs and a row with a negative number,
// which covers the conversions. The processors for binary data send collections, entities and
// samples to a reply object, replaced here by one that writes down each call, so order and
// repetition can be compared. The busy handler is tested without a database by calling it in a
// loop as SQLite would.
class RowProcessorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Engine.Open(Directory.Path("rows.db").c_str()));
        ASSERT_TRUE(Engine.ExecuteSql("CREATE TABLE T (Id INTEGER PRIMARY KEY, Name VARCHAR, Value INTEGER);"
                                      "INSERT INTO T(Name, Value) VALUES('a', 7);"
                                      "INSERT INTO T(Name, Value) VALUES(NULL, NULL);"
                                      "INSERT INTO T(Name, Value) VALUES('c', -3);",
                                      nullptr, "setup"));
    }
    void TearDown() override
    {
        ASSERT_TRUE(Engine.Close());
        EXPECT_EQ(IntegrityCheck(Directory.Path("rows.db")), "ok");
    }

    // Declared before the engine and so destroyed after it: the directory outlasts the connection
    // to the file inside.
    TTestDirectory Directory;
    TSQLiteEngine Engine;
};

TEST_F(RowProcessorTest, GeneralAppendsBehindTheRowsAlreadyThereWithNullAsEmpty)
{
    TTextRows rows{{"x", "y", "z"}, {"u"}};
    TGeneralRowProcessor processor(&rows);
    ASSERT_TRUE(Engine.ExecuteSql("SELECT Id, Name, Value FROM T ORDER BY Id", &processor, "select"));
    EXPECT_EQ(rows, (TTextRows{{"x", "y", "z"}, {"u"}, {"1", "a", "7"}, {"2", "", ""}, {"3", "c", "-3"}}));
    // The processor counts the three rows it was handed, not the two that were already in the
    // list.
    EXPECT_EQ(processor.GetRowCount(), 3);
}

TEST_F(RowProcessorTest, SingleValuesKeepTheLastRow)
{
    // No row, a NULL and a text that is no number all read as the integer 0, so the value alone
    // cannot tell them apart; the row count can. With several rows the last one wins, here -3.
    const struct {
        const char *sql;
        int value;
        const char *text;
        int rows;
    } cases[] = {
        {"SELECT Value, Name FROM T WHERE Id=0", 0, "", 0},
        {"SELECT Value FROM T ORDER BY Id", -3, "-3", 3},
        {"SELECT Name FROM T WHERE Id=2", 0, "", 1},
        {"SELECT Name FROM T WHERE Id=1", 0, "a", 1},
    };
    for (const auto &c : cases) {
        TSingleIntegerRowProcessor integer;
        TSingleTextRowProcessor text;
        // The query runs twice, once for each processor, so both see the same rows.
        ASSERT_TRUE(Engine.ExecuteSql(c.sql, &integer, "int"));
        ASSERT_TRUE(Engine.ExecuteSql(c.sql, &text, "text"));
        EXPECT_EQ(integer.GetValue(), c.value) << c.sql;
        EXPECT_EQ(text.GetText(), c.text) << c.sql;
        EXPECT_EQ(text.GetRowCount(), c.rows) << c.sql;
    }
}

TEST_F(RowProcessorTest, VectorOfIntegersAppendsToTheCallersList)
{
    std::vector<int> values{42};
    TVectorOfIntegersRowProcessor processor(&values);
    ASSERT_TRUE(Engine.ExecuteSql("SELECT Value FROM T ORDER BY Id", &processor, "select"));
    // The 42 stays in front, and the NULL in the second row becomes 0.
    EXPECT_EQ(values, (std::vector<int>{42, 7, 0, -3}));
    // Without a list from the caller the processor collects into one of its own.
    TVectorOfIntegersRowProcessor own;
    ASSERT_TRUE(Engine.ExecuteSql("SELECT Id FROM T ORDER BY Id DESC", &own, "select"));
    EXPECT_EQ(own.GetValues(), (std::vector<int>{3, 2, 1}));
}

TEST(RetryBusyHandler, RetriesUntilItsTimeLimitThenGivesUp)
{
    // Long enough that a loaded machine's late wake-ups still leave room for several retries.
    TRetryBusyHandler handler(300);
    auto start = std::chrono::steady_clock::now();
    int count = 0;
    // This follows SQLite's protocol for busy handlers: the argument tells how often the handler
    // was already called for this lock, a result other than 0 means try again, and 0 means give
    // up.
    while (handler.HandleBusy(count) != 0)
        ++count;
    auto waited = std::chrono::steady_clock::now() - start;
    // The handler must not give up before its limit. The upper bound is wide so that a slow
    // machine does not fail the test.
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::milliseconds(5000));
    // Several retries are required, so one long sleep over the whole limit would not pass.
    EXPECT_GE(count, 3);
    // A new lock starts a new wait.
    EXPECT_EQ(handler.HandleBusy(0), 1);
}

TEST(RetryBusyHandler, ALimitOfZeroGivesUpAtOnce)
{
    TRetryBusyHandler handler(0);
    EXPECT_EQ(handler.HandleBusy(0), 0);
}

}  // namespace

#include "database/optimized_sqlite/IDataReply.h"
#include "database/optimized_sqlite/TBinaryDataRowProcessor.h"
#include "protocol/client/TSample.h"
#include "protocol/client/TTimestamp.h"

namespace {

TTimestamp At(int seconds, int nanoseconds)
{
    TTimestamp t;
    t.Seconds = seconds;
    t.Nanoseconds = nanoseconds;
    return t;
}

// Writes every call as a short text.
class TCallLogReply : public IDataReply {
public:
    // Begin and End leave no entry, so the expected lists hold collections, entities and samples
    // alone.
    bool Begin() override { return true; }
    bool End() override { return true; }
    void SetEntity(int entity) override { Calls.push_back("E" + std::to_string(entity)); }
    void SetCollection(const char *collection) override { Calls.push_back(std::string("C") + collection); }
    void AddSample(TSample *sample) override
    {
        // std::to_string prints six decimals, so the value 0.5 at 10 s and 20 ns with status 1
        // reads "S0.500000/10/20/1".
        Calls.push_back("S" + std::to_string(sample->Value) + "/" + std::to_string(sample->Seconds) + "/" +
                        std::to_string(sample->Nanoseconds) + "/" + std::to_string(sample->Status));
    }
    std::vector<std::string> Calls;
};

TEST_F(RowProcessorTest, BinaryDataAnnouncesEachCollectionAndEntityOnce)
{
    ASSERT_TRUE(Engine.ExecuteSql("CREATE TABLE S (Id INTEGER PRIMARY KEY, C VARCHAR, E INTEGER, V REAL, "
                                  "Sec INTEGER, Ns INTEGER, St INTEGER);"
                                  "INSERT INTO S(C, E, V, Sec, Ns, St) VALUES('A', 1, 0.5, 10, 20, 1);"
                                  "INSERT INTO S(C, E, V, Sec, Ns, St) VALUES('A', 1, 1.5, 11, 21, 0);"
                                  "INSERT INTO S(C, E, V, Sec, Ns, St) VALUES('A', 2, 2.5, 12, 22, 0);"
                                  "INSERT INTO S(C, E, V, Sec, Ns, St) VALUES('B', 2, 3.5, 13, 23, 0);"
                                  "INSERT INTO S(C, E, V, Sec, Ns, St) VALUES('B', 3, 4.5, 14, 24, 7);",
                                  nullptr, "samples"));
    TCallLogReply reply;
    // The window starts exactly at the first sample and ends exactly at the last, so both bounds
    // have to be inclusive.
    TBinaryDataRowProcessor processor(&reply, At(10, 20), At(14, 24));
    // One query per collection, as the storage asks them; a collection
    // without rows (C) leaves nothing, and one named again right after
    // its own rows (A after C, B after B) is not announced twice.
    for (const char *collection : {"A", "C", "A", "B", "B"}) {
        // Naming a collection does not announce it yet: the announcement waits for its first row,
        // which is why C leaves no trace.
        processor.SetCollection(collection);
        // Row 5 is left out here and read by a query of its own below, which brings a new entity
        // into a collection already announced.
        const std::string read = std::string("SELECT E, V, Sec, Ns, St FROM S WHERE C='") + collection +
                                 "' AND Id<>5 ORDER BY Id;";
        ASSERT_TRUE(Engine.ExecuteSql(read.c_str(), &processor, "read"));
        processor.Flush();
    }
    processor.SetCollection("B");
    ASSERT_TRUE(Engine.ExecuteSql("SELECT E, V, Sec, Ns, St FROM S WHERE Id=5;", &processor, "read"));
    processor.Flush();
    // The second A repeats no "CA" but does repeat "E1", because entity 2 came last. "CB" is
    // followed by "E2" although 2 was also the last entity: a new collection starts its entities
    // anew. The second B adds a bare sample, and row 5 adds "E3" without another "CB".
    EXPECT_EQ(reply.Calls, (std::vector<std::string>{"CA", "E1", "S0.500000/10/20/1", "S1.500000/11/21/0", "E2",
                                                     "S2.500000/12/22/0", "E1", "S0.500000/10/20/1",
                                                     "S1.500000/11/21/0", "E2", "S2.500000/12/22/0", "CB", "E2", "S3.500000/13/23/0",
                                                     "S3.500000/13/23/0", "E3", "S4.500000/14/24/7"}));
}

TEST_F(RowProcessorTest, BinaryDataPassesOverRowsOutsideTheWindowOnItsBoundingSeconds)
{
    // The rows probe the bounds by one nanosecond: 10/19 is too early, 10/20 and 14/24 are just
    // inside, and 14/25 is too late. 12/0 is inside although 0 is below 20, because nanoseconds
    // matter only on the bounding seconds.
    ASSERT_TRUE(Engine.ExecuteSql("CREATE TABLE S (Id INTEGER PRIMARY KEY, E INTEGER, Sec INTEGER, Ns INTEGER);"
                                  "INSERT INTO S(E, Sec, Ns) VALUES(1, 10, 19), (2, 10, 20), (2, 12, 0),"
                                  "(2, 14, 24), (2, 14, 25), (3, 14, 25);",
                                  nullptr, "samples"));
    TCallLogReply reply;
    TBinaryDataRowProcessor processor(&reply, At(10, 20), At(14, 24));
    processor.SetCollection("A");
    ASSERT_TRUE(Engine.ExecuteSql("SELECT E, 1.0, Sec, Ns, 0 FROM S ORDER BY Id;", &processor, "read"));
    processor.Flush();
    // Entities 1 and 3 have no row inside: they are never announced.
    EXPECT_EQ(reply.Calls, (std::vector<std::string>{"CA", "E2", "S1.000000/10/20/0", "S1.000000/12/0/0",
                                                     "S1.000000/14/24/0"}));
    // Rows outside the window are not counted either.
    EXPECT_EQ(processor.GetRowCount(), 3);
}

TEST_F(RowProcessorTest, BinaryDataHandsOverRunsLongerThanItKeeps)
{
    // The recursive query yields 0 to 999. The integer division by 600 gives entity 0 the first
    // 600 rows and entity 1 the other 400.
    ASSERT_TRUE(Engine.ExecuteSql("CREATE TABLE S (Id INTEGER PRIMARY KEY, E INTEGER, Sec INTEGER);"
                                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
                                  "INSERT INTO S(E, Sec) SELECT i / 600, i FROM n;",
                                  nullptr, "samples"));
    TCallLogReply reply;
    TBinaryDataRowProcessor processor(&reply, At(0, 0), At(999, 0));
    processor.SetCollection("A");
    ASSERT_TRUE(Engine.ExecuteSql("SELECT E, 0.0, Sec, 0, 0 FROM S ORDER BY Id;", &processor, "read"));
    processor.Flush();
    // Every row once, in order, the entity announced before its first.
    ASSERT_EQ(reply.Calls.size(), 1003u);
    EXPECT_EQ(reply.Calls[0], "CA");
    EXPECT_EQ(reply.Calls[1], "E0");
    EXPECT_EQ(reply.Calls[602], "E1");
    // Samples 0 to 599 follow two announcements, so sample i stands at i+2. From 600 on "E1" at
    // index 602 comes in between and the offset is 3: sample 600 stands at 603.
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(reply.Calls[static_cast<size_t>(i + (i < 600 ? 2 : 3))],
                  "S0.000000/" + std::to_string(i) + "/0/0");
}

}  // namespace
