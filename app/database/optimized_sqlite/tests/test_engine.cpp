// The SQLite engine: opening, statement tables, running statements and
// texts, binding, and its failure lines.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "TLogCapture.h"
#include "TTestDirectory.h"
#include "database/optimized_sqlite/TGeneralRowProcessor.h"
#include "database/optimized_sqlite/TSQLiteEngine.h"
#include "database/optimized_sqlite/TSingleIntegerRowProcessor.h"

namespace {

// Drives the SQLite engine wrapper against a real database file and checks return values,
// collected rows and exact log lines. Each fixture test starts with a table T holding the rows
// a/1, b/2 and c/3 and ends with a close and an integrity check of the file. Statement tables go
// through prepare, bind, execute and finalize in that order, and a statement left prepared makes
// the final close fail. Row processors receive the rows and the change count of a run. Two tests
// outside the fixture build their own engine, one for a path that cannot be opened and one for an
// engine that was not opened.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Database = Directory.Path("engine.db");
        ASSERT_TRUE(Engine.Open(Database.c_str()));
        // The inserts name no Id, so SQLite numbers the rows 1, 2 and 3. Later tests rely on this,
        // for example when they expect the next row to get Id 4.
        ASSERT_TRUE(Engine.ExecuteSql("CREATE TABLE T (Id INTEGER PRIMARY KEY, Name VARCHAR, Value INTEGER);"
                                      "INSERT INTO T(Name, Value) VALUES('a', 1);"
                                      "INSERT INTO T(Name, Value) VALUES('b', 2);"
                                      "INSERT INTO T(Name, Value) VALUES('c', 3);",
                                      nullptr, "setup"));
    }
    void TearDown() override
    {
        EXPECT_TRUE(Engine.Close());
        EXPECT_EQ(IntegrityCheck(Database), "ok");
    }

    // Members are destroyed in reverse order, so the engine goes first, while the directory with
    // its file and the log capture still exist.
    TLogCapture Log;
    TTestDirectory Directory;
    std::string Database;
    TSQLiteEngine Engine;
};

TEST(EngineOpen, MissingDirectoryGivesTheFatalLineWithTheQuotedPath)
{
    TLogCapture log;
    TSQLiteEngine engine;
    EXPECT_FALSE(engine.Open("/nonexistent-dir/x/y.db"));
    // The match covers the level, the colour code and the quoted path and ends before the
    // library's own wording.
    EXPECT_EQ(log.Count("|FATAL|\x1b[31mUnable to open database \"/nonexistent-dir/x/y.db\"\nDatabase error: "), 1);
    // SQLite creates a missing file but not a missing directory, hence this code, which stays
    // readable after the failed open.
    EXPECT_EQ(engine.GetErrorCode(), SQLITE_CANTOPEN);
    // Closed afterwards: a second open elsewhere works.
    TTestDirectory directory;
    EXPECT_TRUE(engine.Open(directory.Path("ok.db").c_str()));
}

TEST_F(EngineTest, PrepareStopsAtTheFirstBadStatementAndFinalizesWhatItPrepared)
{
    TStatementEntry table[] = {
        {nullptr, "SELECT Name FROM T"},
        {nullptr, "SELECT Value FROM T"},
        {nullptr, "SELECT * FROM Missing"},
        {nullptr, "SELECT Id FROM T"},
    };
    // The third entry fails. The first two handles, already prepared, must be null again, and the
    // fourth is not reached, so all four end as null.
    EXPECT_FALSE(Engine.PrepareStatements(table, 4));
    for (const auto &entry : table)
        EXPECT_EQ(entry.handle, nullptr) << entry.sql;
    // The log counts entries from 0, so the third entry is reported as no. 2.
    EXPECT_EQ(Log.Count("Unable to prepare statement no. 2\nDatabase error: no such table: Missing\n"), 1);
    // Nothing prepared stays behind, or the close in TearDown would fail.
}

TEST_F(EngineTest, EmptyTablesNeedNoLibraryCall)
{
    TStatementEntry table[] = {{nullptr, "SELECT 1"}, {nullptr, "SELECT 2"}};
    // A count of 0 succeeds without preparing anything, so the finalization that follows meets two
    // null handles and has to accept them.
    EXPECT_TRUE(Engine.PrepareStatements(table, 0));
    EXPECT_TRUE(Engine.FinalizeStatements(table, 2));
}

TEST_F(EngineTest, ExecuteHandsEveryRowThenTheChangeCount)
{
    TStatementEntry table[] = {{nullptr, "SELECT Name, Value FROM T ORDER BY Id"},
                               {nullptr, "UPDATE T SET Value=Value+10 WHERE Value>?"}};
    ASSERT_TRUE(Engine.PrepareStatements(table, 2));
    TTextRows rows;
    TGeneralRowProcessor processor(&rows);
    // A stale count is planted here. Finding 0 after the SELECT proves that Execute overwrites it
    // instead of leaving it alone.
    processor.SetChanges(99);
    EXPECT_TRUE(Engine.Execute(table[0].handle, &processor, "select"));
    EXPECT_EQ(rows, (TTextRows{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
    EXPECT_EQ(processor.GetChanges(), 0);

    const struct {
        int above;
        // Each update works on the result of the one before. Above 100 nothing matches; above 0
        // turns 1, 2, 3 into 11, 12, 13; above 12 matches the 13 alone and makes it 23. The final
        // values are therefore 11, 12, 23.
        int changed;
    } updates[] = {{100, 0}, {0, 3}, {12, 1}};
    for (const auto &u : updates) {
        TSingleIntegerRowProcessor counter;
        ASSERT_TRUE(Engine.BindInt(table[1].handle, 1, u.above));
        // The statement is reset after each run, so it runs again.
        EXPECT_TRUE(Engine.Execute(table[1].handle, &counter, "update"));
        EXPECT_EQ(counter.GetChanges(), u.changed) << u.above;
    }
    // Without a processor the rows have no receiver, and the run still counts as a success.
    EXPECT_TRUE(Engine.Execute(table[0].handle, nullptr, "select without processor"));
    EXPECT_TRUE(Engine.FinalizeStatements(table, 2));
    EXPECT_EQ(QueryColumn(Database, "SELECT Value FROM T ORDER BY Id"), (std::vector<std::string>{"11", "12", "23"}));
}

TEST_F(EngineTest, AFailingStepLogsTheCallersTextAndLeavesTheChangeCountAtZero)
{
    // The index makes a second 'a' fail while the statement runs. Preparing and binding still
    // succeed, so the failure belongs to Execute alone.
    ASSERT_TRUE(Engine.ExecuteSql("CREATE UNIQUE INDEX N ON T(Name);", nullptr, "index"));
    TStatementEntry table[] = {{nullptr, "INSERT INTO T(Name, Value) VALUES(?, 0)"}};
    ASSERT_TRUE(Engine.PrepareStatements(table, 1));
    ASSERT_TRUE(Engine.BindText(table[0].handle, 1, "a"));
    TSingleIntegerRowProcessor processor;
    EXPECT_FALSE(Engine.Execute(table[0].handle, &processor, "Unable to store the name"));
    EXPECT_EQ(processor.GetChanges(), 0);
    EXPECT_EQ(Log.Count("|ERROR|\x1b[35mUnable to store the name\nDatabase error: UNIQUE constraint failed"), 1);
    // This is the primary result code, not the extended one for unique constraints.
    EXPECT_EQ(Engine.GetErrorCode(), SQLITE_CONSTRAINT);
    // Finalizing reports success although the last run failed: that error was already returned by
    // Execute and is not reported twice.
    EXPECT_TRUE(Engine.FinalizeStatements(table, 1));
}

TEST_F(EngineTest, TextsOfOnlyBlanksAndCommentsRunNothing)
{
    // SQLite compiles such a text without error but yields no statement. The engine must take that
    // as nothing to do, not as a failure.
    for (const char *text : {"", "   \n\t", "-- a comment\n/* another */  "})
        EXPECT_TRUE(Engine.ExecuteSql(text, nullptr, "nothing")) << text;
}

TEST_F(EngineTest, ATextStopsAtItsFailingStatementAndKeepsWhatRanBefore)
{
    // No transaction surrounds the text, so each statement commits by itself: 'd' stays, the
    // missing table stops the run, and 'e' is not inserted.
    EXPECT_FALSE(Engine.ExecuteSql("INSERT INTO T(Name) VALUES('d');"
                                   "INSERT INTO Missing VALUES(1);"
                                   "INSERT INTO T(Name) VALUES('e');",
                                   nullptr, "three statements"));
    EXPECT_EQ(QueryColumn(Database, "SELECT Name FROM T ORDER BY Id"),
              (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(Log.Count("Failed to prepare command when executing sql command: three statements"), 1);
    // A statement that prepares but fails to run.
    EXPECT_FALSE(Engine.ExecuteSql("INSERT INTO T(Id) VALUES(1);", nullptr, "duplicate id"));
    // The log line depends on the stage that failed. Id 1 is taken by 'a', so this statement
    // compiles and fails when it runs, unlike the missing table above.
    EXPECT_EQ(Log.Count("Failed to execute statement, duplicate id"), 1);
}

TEST_F(EngineTest, OneProcessorSeesTheRowsOfEveryStatementOfAText)
{
    TTextRows rows{{"kept"}};
    TGeneralRowProcessor processor(&rows);
    EXPECT_TRUE(Engine.ExecuteSql("SELECT Name FROM T WHERE Id=1; SELECT Value, NULL FROM T WHERE Id=3;",
                                  &processor, "two queries"));
    // Rows are appended behind the one already in the list, each as wide as its own query, and
    // NULL arrives as an empty text.
    EXPECT_EQ(rows, (TTextRows{{"kept"}, {"a"}, {"3", ""}}));
}

TEST_F(EngineTest, BindingAnEmptyTextIsNotNullAndBlobsKeepZeroBytes)
{
    TStatementEntry table[] = {{nullptr, "INSERT INTO T(Name, Value) VALUES(?, ?)"}};
    ASSERT_TRUE(Engine.PrepareStatements(table, 1));
    // An empty text must be stored as a text of length 0. A null pointer given to SQLite would be
    // stored as NULL instead.
    ASSERT_TRUE(Engine.BindText(table[0].handle, 1, ""));
    ASSERT_TRUE(Engine.BindNull(table[0].handle, 2));
    ASSERT_TRUE(Engine.Execute(table[0].handle, nullptr, "insert"));
    int64_t rowId = 0;
    EXPECT_TRUE(Engine.GetLastInsertRowId(rowId));
    EXPECT_EQ(rowId, 4);
    const char bytes[] = {'x', 0, 'y'};
    // The length is passed because the zero byte in the middle would end a C string after 'x'.
    // Both parameters are bound anew, replacing the values of the first insert.
    ASSERT_TRUE(Engine.BindBlob(table[0].handle, 1, bytes, 3));
    ASSERT_TRUE(Engine.BindDouble(table[0].handle, 2, 2.5));
    ASSERT_TRUE(Engine.Execute(table[0].handle, nullptr, "insert"));
    EXPECT_TRUE(Engine.FinalizeStatements(table, 1));

    // The parts join to "text", "0" and "null". Had Name been stored as NULL, its length would be
    // NULL too and the whole expression with it.
    EXPECT_EQ(QueryOne(Database, "SELECT typeof(Name) || length(Name) || typeof(Value) FROM T WHERE Id=4"),
              "text0null");
    TTextRows rows;
    TGeneralRowProcessor processor(&rows);
    ASSERT_TRUE(Engine.ExecuteSql("SELECT Name, Value FROM T WHERE Id=5", &processor, "blob"));
    // The expected text needs its explicit length for the same zero byte. The 2.5 survives in an
    // INTEGER column because SQLite keeps a real that has no exact integer form.
    EXPECT_EQ(rows, (TTextRows{{std::string("x\0y", 3), "2.5"}}));
}

TEST_F(EngineTest, ABindFailureNamesThePositionButNeverTheText)
{
    TStatementEntry table[] = {{nullptr, "SELECT ?"}};
    ASSERT_TRUE(Engine.PrepareStatements(table, 1));
    // The statement has one parameter, so positions 7, 2 and 3 are all out of range.
    EXPECT_FALSE(Engine.BindText(table[0].handle, 7, "hunter2"));
    EXPECT_FALSE(Engine.BindInt(table[0].handle, 2, 42));
    EXPECT_FALSE(Engine.BindNull(table[0].handle, 3));
    EXPECT_TRUE(Engine.FinalizeStatements(table, 1));
    // The first 7 is the length of the text and the second is the position. Integers are logged
    // with their value, texts by length alone.
    EXPECT_EQ(Log.Count("Unable to bind text of 7 bytes at position 7"), 1);
    EXPECT_EQ(Log.Count("Unable to bind int at position 2 to value 42"), 1);
    EXPECT_EQ(Log.Count("Unable to bind null at position 3"), 1);
    EXPECT_EQ(Log.Count("hunter2"), 0);
}

TEST_F(EngineTest, CloseFailsWhileStatementsArePrepared)
{
    TStatementEntry table[] = {{nullptr, "SELECT 1"}};
    ASSERT_TRUE(Engine.PrepareStatements(table, 1));
    // The failed close leaves the connection open, so the statement can still be finalized and the
    // close in TearDown succeeds.
    EXPECT_FALSE(Engine.Close());
    EXPECT_EQ(Log.Count("Unable to close database"), 1);
    EXPECT_TRUE(Engine.FinalizeStatements(table, 1));
}

TEST_F(EngineTest, GuardedTextsCannotEndTheTransactionNorReachOtherFiles)
{
    // The transaction has to start before the guard is set, because the guard refuses BEGIN as
    // well. For the same reason the guard is lifted before the ROLLBACK below.
    ASSERT_TRUE(Engine.ExecuteSql("BEGIN", nullptr, "begin"));
    Engine.SetGuarded(true);
    const std::string attach = "ATTACH '" + Directory.Path("other.db") + "' AS other";
    const std::string vacuum = "VACUUM INTO '" + Directory.Path("copy.db") + "'";
    for (const std::string &text :
         {std::string("COMMIT"), std::string("ROLLBACK"), std::string("BEGIN"), std::string("SAVEPOINT s"),
          std::string("RELEASE s"), std::string("END TRANSACTION"), attach, std::string("DETACH main"), vacuum,
          std::string("PRAGMA journal_mode=OFF"), std::string("SELECT load_extension('x')")})
        EXPECT_FALSE(Engine.ExecuteSql(text.c_str(), nullptr, "guarded")) << text;
    TSingleIntegerRowProcessor reading;
    EXPECT_TRUE(Engine.ExecuteSql("PRAGMA user_version", &reading, "read a pragma"));
    EXPECT_TRUE(Engine.ExecuteSql("UPDATE T SET Value=0", nullptr, "guarded update"));
    Engine.SetGuarded(false);
    // This succeeds only if the transaction is still open, so none of the refused texts ended it.
    ASSERT_TRUE(Engine.ExecuteSql("ROLLBACK", nullptr, "rollback"));
    EXPECT_EQ(Directory.Entries(), (std::vector<std::string>{"engine.db"}));
    // The guarded update set every value to 0. The sum 1+2+3=6 shows that the rollback took it
    // back.
    EXPECT_EQ(QueryOne(Database, "SELECT SUM(Value) FROM T"), "6");
}

TEST_F(EngineTest, GuardedTextsAreNotShownInTheDebugLine)
{
    Engine.SetGuarded(true);
    EXPECT_TRUE(Engine.ExecuteSql("UPDATE T SET Name='secret-value' WHERE Id=9", nullptr, "guarded"));
    Engine.SetGuarded(false);
    EXPECT_EQ(Log.Count("secret-value"), 0);
    // The statement is 43 characters long. It matches no row, since there is no Id 9, and still
    // counts as a success.
    EXPECT_EQ(Log.Count("SQL: (a command text of 43 bytes, not shown)"), 1);
}

TEST_F(EngineTest, FailuresOfGuardedTextsQuoteNothingOfThem)
{
    Engine.SetGuarded(true);
    // The first statement of this text runs, and the second fails on a table name that the
    // library's full message would quote.
    EXPECT_FALSE(Engine.ExecuteSql("UPDATE T SET Name='a' WHERE Id=1; UPDATE Table_c7 SET x=1", nullptr, "guarded"));
    EXPECT_FALSE(Engine.ExecuteSql("UPDATE T SET Name=secret_b4 WHERE", nullptr, "guarded"));
    EXPECT_FALSE(Engine.ExecuteSql("UPDATE T SET Name='x' WHERE Id=1; SELECT RAISE(ABORT, 'hash_9d')", nullptr,
                                   "guarded"));
    Engine.SetGuarded(false);
    EXPECT_EQ(Log.Count("Table_c7"), 0) << Log.Text();
    EXPECT_EQ(Log.Count("secret_b4"), 0) << Log.Text();
    EXPECT_EQ(Log.Count("hash_9d"), 0) << Log.Text();
    // This is SQLite's fixed wording for its general error code. It contains nothing of the
    // statement, so it can stand in for the full message.
    EXPECT_GE(Log.Count("Database error: SQL logic error"), 2) << Log.Text();
    // Unguarded texts keep the library's full message for the developer.
    EXPECT_FALSE(Engine.ExecuteSql("SELECT * FROM Table_c7", nullptr, "plain"));
    EXPECT_EQ(Log.Count("no such table: Table_c7"), 1) << Log.Text();
}

}  // namespace

namespace {

TEST(EngineNotOpen, EveryOperationFailsWithoutTouchingTheLibrary)
{
    TLogCapture log;
    TSQLiteEngine engine;
    TStatementEntry table[] = {{nullptr, "SELECT 1"}};
    EXPECT_FALSE(engine.PrepareStatements(table, 1));
    EXPECT_EQ(table[0].handle, nullptr);
    EXPECT_FALSE(engine.Execute(nullptr, nullptr, "Unable to run"));
    EXPECT_FALSE(engine.ExecuteSql("SELECT 1", nullptr, "Unable to run a text"));
    EXPECT_FALSE(engine.BindInt(nullptr, 1, 1));
    int64_t rowId = -1;
    // Asking for the last row succeeds even without a database and sets the value to 0, which the
    // -1 before it makes visible. Finalizing null handles succeeds too.
    EXPECT_TRUE(engine.GetLastInsertRowId(rowId));
    EXPECT_EQ(rowId, 0);
    EXPECT_TRUE(engine.FinalizeStatements(table, 1));
    // With no connection to ask for a message, the caller's text is followed by a fixed reason.
    EXPECT_EQ(log.Count("Unable to run\nDatabase error: database is not open"), 1);
}

}  // namespace
