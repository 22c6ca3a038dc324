// The database object: building a new file, setting aside an unusable one,
// failures of the open, close and rebuild.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "TLogCapture.h"
#include "TTestDirectory.h"
#include "database/optimized_sqlite/TRetryBusyHandler.h"
#include "database/optimized_sqlite/TSQLiteEngine.h"
#include "database/optimized_sqlite/TSQLiteObject.h"
#include "database/optimized_sqlite/TSingleIntegerRowProcessor.h"

namespace {

// Both tables and B's one row arrive in a single transaction, so reading 7 back from B shows that
// the script ran through to its last insert.
const char *const Schema = "BEGIN TRANSACTION;"
                           "CREATE TABLE A (Id INTEGER PRIMARY KEY, Value INTEGER);"
                           "CREATE TABLE B (Id INTEGER PRIMARY KEY);"
                           "INSERT INTO B(Id) VALUES(7);"
                           "COMMIT;";
// The second CREATE TABLE A is an error in SQLite because the name is already taken, so this
// script cannot succeed even on an empty file.
const char *const BrokenSchema = "BEGIN TRANSACTION;"
                                 "CREATE TABLE A (Id INTEGER PRIMARY KEY, Value INTEGER);"
                                 "CREATE TABLE A (Id INTEGER);"
                                 "CREATE TABLE B (Id INTEGER PRIMARY KEY);"
                                 "COMMIT;";

// The smallest owner: two statements, a schema and a counted special setup.
class TTestOwner {
public:
    // Object is handed the addresses of Path, Engine, BusyHandler and the statement array, so
    // those members are declared ahead of it and exist before it is built. Without the setup it
    // gets a null method pointer.
    TTestOwner(const std::string &path, const char *const *schema, bool withSetup = true)
        : Path(path), Engine(new TSQLiteEngine()), BusyHandler(new TRetryBusyHandler(200)),
          Statements{{nullptr, "SELECT COUNT(*) FROM A"}, {nullptr, "INSERT INTO A(Value) VALUES(1)"}},
          Object(this, withSetup ? &TTestOwner::Setup : nullptr, "test", schema, &Path, 2, Statements, &Engine,
                 &BusyHandler)
    {
    }
    // Object is closed while the engine and busy handler it points to are still alive; as a member
    // it is destroyed after this body, when both are gone.
    ~TTestOwner()
    {
        Object.Close();
        delete Engine;
        delete BusyHandler;
    }
    // Counts its runs so that a test can tell how often a rebuild took place, and answers with
    // whatever SetupResult the test has chosen.
    bool Setup()
    {
        ++SetupRuns;
        return SetupResult;
    }
    // A failed query gives -1, so it cannot be mistaken for an empty table, which gives 0.
    int CountA()
    {
        TSingleIntegerRowProcessor count;
        return Engine->Execute(Statements[0].handle, &count, "count") ? count.GetValue() : -1;
    }
    bool InsertA() { return Engine->Execute(Statements[1].handle, nullptr, "insert"); }

    std::string Path;
    ISQLiteEngine *Engine;
    IBusyHandler *BusyHandler;
    // CountA and InsertA pick their statement by position, 0 for the count and 1 for the insert,
    // so the order in the constructor matters. The handles are null until Object prepares them.
    TStatementEntry Statements[2];
    TSQLiteObject<TTestOwner> Object;
    int SetupRuns = 0;
    bool SetupResult = true;
};

class SQLiteObjectTest : public ::testing::Test {
protected:
    // Runs after the test body, when the owners declared there have been destroyed and their
    // connections closed.
    void TearDown() override
    {
        for (const std::string &name : Directory.Entries()) {
            // The suffix test skips flags, scripts and files set aside: "object.db.broken-..."
            // does not end in ".db", and its contents need not be a database.
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".db") == 0) {
                EXPECT_EQ(IntegrityCheck(Directory.Path(name)), "ok") << name;
            }
        }
    }

    TLogCapture Log;
    TTestDirectory Directory;
    // Built from Directory, so it has to stay declared after it.
    std::string Database = Directory.Path("object.db");
};

TEST_F(SQLiteObjectTest, AMissingFileIsBuiltFromTheSchemaOnTheSecondAttempt)
{
    TTestOwner owner(Database, &Schema);
    int attempts = 3;
    EXPECT_TRUE(owner.Object.Open(attempts));
    // Two of the three attempts are used: the first finds an empty file in which the statements
    // cannot be prepared and rebuilds it, the second opens the result.
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(owner.SetupRuns, 1);
    EXPECT_EQ(Log.Count("test: Unable to prepare statements, database is inconsistent"), 1);
    EXPECT_EQ(owner.CountA(), 0);
    EXPECT_TRUE(owner.InsertA());
    // The owner's destructor calls Close once more, so a repeated Close has to be tolerated.
    EXPECT_TRUE(owner.Object.Close());
    EXPECT_EQ(QueryOne(Database, "SELECT Id FROM B"), "7");
    EXPECT_EQ(IntegrityCheck(Database), "ok");
    // Nothing was set aside: the new file was empty.
    EXPECT_EQ(Directory.Entries(), (std::vector<std::string>{"object.db"}));
}

TEST_F(SQLiteObjectTest, AnExistingHealthyFileIsOpenedAsItIs)
{
    {
        // The inner scope destroys this owner, which closes the file before the second owner opens
        // it.
        TTestOwner first(Database, &Schema);
        int attempts = 3;
        ASSERT_TRUE(first.Object.Open(attempts));
        ASSERT_TRUE(first.InsertA());
    }
    TTestOwner owner(Database, &Schema);
    int attempts = 3;
    EXPECT_TRUE(owner.Object.Open(attempts));
    // A healthy file costs one attempt, 3 to 2, and the setup count of 0 shows that no rebuild was
    // started. The row inserted earlier is still counted below.
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(owner.SetupRuns, 0);
    EXPECT_EQ(owner.CountA(), 1);
}

TEST_F(SQLiteObjectTest, AnUnusableFileWithContentsIsSetAsideByteForByte)
{
    // An empty content marks the case whose file is built by the engine in the loop. The explicit
    // length of 30 keeps the embedded zero byte: 26 characters of text, three escaped bytes and
    // the literal's own terminator.
    const struct {
        const char *what;
        std::string content;
    } cases[] = {
        {"not a database", std::string("this is not an SQLite file\0\x01\x02", 30) + std::string(4000, 'x')},
        {"lacks a table", ""},
    };
    for (const auto &c : cases) {
        // A directory per case keeps the count of entries below to this case's files. TearDown
        // looks at the fixture's directory, not at this one.
        TTestDirectory directory;
        std::string database = directory.Path("object.db");
        std::string content = c.content;
        if (content.empty()) {
            // A real database whose schema lacks table A.
            TSQLiteEngine engine;
            ASSERT_TRUE(engine.Open(database.c_str()));
            ASSERT_TRUE(engine.ExecuteSql("CREATE TABLE B (Id INTEGER); INSERT INTO B VALUES(1);", nullptr, "b"));
            ASSERT_TRUE(engine.Close());
            // Read after the close, so the bytes compared later are those the finished file holds
            // on disk.
            content = ReadFile(database);
        } else {
            WriteFile(database, content);
        }
        TTestOwner owner(database, &Schema);
        int attempts = 3;
        EXPECT_TRUE(owner.Object.Open(attempts)) << c.what;
        // A count of 0 rather than -1 proves that the new file has table A, which neither original
        // had.
        EXPECT_EQ(owner.CountA(), 0) << c.what;
        std::vector<std::string> entries = directory.Entries();
        ASSERT_EQ(entries.size(), 2u) << c.what;
        EXPECT_EQ(entries[0], "object.db");
        // Searching backwards from position 0 can match just at the start, so this is a prefix
        // test; the rest of the name is left open.
        EXPECT_EQ(entries[1].rfind("object.db.broken-", 0), 0u) << entries[1];
        EXPECT_EQ(ReadFile(directory.Path(entries[1])), content) << c.what;
        // Log collects the lines of both cases, so the searched text includes the case's own path.
        EXPECT_EQ(Log.Count("test: Unusable database " + database + " moved aside to " + directory.Path(entries[1])),
                  1);
        EXPECT_EQ(Log.Count("|FATAL|\x1b[31mtest: Unusable database " + database), 1);
    }
}

// The parent directory does not exist, so SQLite cannot create the file. The failed open and the
// failed delete are logged on all three attempts, which shows that a failed delete does not end
// the retries.
TEST_F(SQLiteObjectTest, AFileThatCannotBeOpenedFailsThreeTimes)
{
    TTestOwner owner("/nonexistent-dir/object.db", &Schema);
    int attempts = 3;
    EXPECT_FALSE(owner.Object.Open(attempts));
    EXPECT_EQ(Log.Count("Unable to open database \"/nonexistent-dir/object.db\""), 3);
    EXPECT_EQ(Log.Count("test: Unable to open database"), 3);
    EXPECT_EQ(Log.Count("test: Unable to delete database"), 3);
}

TEST_F(SQLiteObjectTest, ABrokenSchemaScriptFailsEveryAttemptButTheSetupStillRuns)
{
    TTestOwner owner(Database, &BrokenSchema);
    int attempts = 3;
    EXPECT_FALSE(owner.Object.Open(attempts));
    // The setup runs once per attempt although the schema script failed just before it.
    EXPECT_EQ(owner.SetupRuns, 3);
    EXPECT_EQ(Log.Count("test: Unable to recreate database"), 3);
    EXPECT_EQ(Log.Count("moved aside"), 0);
}

// Opening would create the file, so the empty directory shows that the attempt count is checked
// first.
TEST_F(SQLiteObjectTest, NoAttemptsLeftTouchesNothing)
{
    TTestOwner owner(Database, &Schema);
    int attempts = 0;
    EXPECT_FALSE(owner.Object.Open(attempts));
    EXPECT_TRUE(Directory.Entries().empty());
}

TEST_F(SQLiteObjectTest, AFailingSpecialSetupIsLoggedAndTheDatabaseStillOpens)
{
    TTestOwner owner(Database, &Schema);
    // Set before Open, because the setup runs inside it during the rebuild.
    owner.SetupResult = false;
    int attempts = 3;
    EXPECT_TRUE(owner.Object.Open(attempts));
    EXPECT_EQ(Log.Count("test: Unable to execute special setup"), 1);
}

TEST_F(SQLiteObjectTest, RecreateEmptiesAHealthyDatabase)
{
    // Passes no setup method, so this also covers a rebuild with a null method pointer.
    TTestOwner owner(Database, &Schema, false);
    int attempts = 3;
    ASSERT_TRUE(owner.Object.Open(attempts));
    ASSERT_TRUE(owner.InsertA());
    ASSERT_TRUE(owner.InsertA());
    // Two rows go in and none are left. CountA and InsertA then use their handles again, so
    // Recreate has to leave the statements prepared for the new tables.
    EXPECT_TRUE(owner.Object.Recreate());
    EXPECT_EQ(owner.CountA(), 0);
    EXPECT_TRUE(owner.InsertA());
    // Unlike an unusable file found by Open, a database emptied on request leaves no copy beside
    // it.
    EXPECT_EQ(Directory.Entries(), (std::vector<std::string>{"object.db"}));
}

TEST_F(SQLiteObjectTest, AFileLockedByAnotherProcessIsNeverMoved)
{
    {
        TTestOwner first(Database, &Schema);
        int attempts = 3;
        ASSERT_TRUE(first.Object.Open(attempts));
        ASSERT_TRUE(first.InsertA());
    }
    const std::string content = ReadFile(Database);
    const std::string flag = Directory.Path("locked.flag");
    const std::string script = Directory.Path("lock.sql");
    const std::string release = Directory.Path("release.flag");
    // The outside writer holds its lock until the test has tried to open,
    // however slow the machine is.
    WriteFile(script, "BEGIN EXCLUSIVE;\n.shell touch '" + flag + "'\n.shell while [ ! -e '" + release +
                          "' ]; do sleep 0.01; done\nCOMMIT;\n");
    // The sqlite3 shell takes the exclusive lock, creates the flag file and then loops until the
    // release file appears. std::system blocks for that whole time, hence the thread.
    std::thread outside([&] {
        std::string command = "sqlite3 '" + Database + "' < '" + script + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    });
    struct stat info;
    // Waits for the flag, which is created after the lock is taken. The limit of 10 seconds keeps
    // a shell that fails to start from hanging the test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stat(flag.c_str(), &info) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
        TTestOwner owner(Database, &Schema);
        int attempts = 3;
        // An EXPECT, since an ASSERT would return with the thread still joinable, and destroying
        // such a thread ends the process.
        EXPECT_FALSE(owner.Object.Open(attempts));
        EXPECT_EQ(owner.SetupRuns, 0);
    }
    // Has to come before the join: the shell loops until this file exists, and the join waits for
    // the shell.
    WriteFile(release, "");
    outside.join();
    EXPECT_EQ(Log.Count("moved aside"), 0);
    // The outside transaction changed nothing, so the file must match the earlier copy byte for
    // byte.
    EXPECT_EQ(ReadFile(Database), content);
    TTestOwner owner(Database, &Schema);
    int attempts = 3;
    EXPECT_TRUE(owner.Object.Open(attempts));
    EXPECT_EQ(owner.CountA(), 1);
}

TEST_F(SQLiteObjectTest, CloseWithoutPreparedStatementsClosesTheConnection)
{
    TTestOwner owner(Database, &Schema);
    // Opens the engine behind Object's back, so the connection is open while both statement
    // handles are still null.
    ASSERT_TRUE(owner.Engine->Open(Database.c_str()));
    EXPECT_TRUE(owner.Object.Close());
}

}  // namespace
