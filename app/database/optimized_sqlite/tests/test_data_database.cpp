// The data database on a temporary file: stores all or nothing, the
// measurement states, index rows, ids that are never reused, and record
// retrieval with hostile names.
#include <gtest/gtest.h>

#include <algorithm>

#include "TDataDatabaseFixture.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TCollectionEntity.h"
#include "protocol/client/TCapabilityDataIdentity.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TIndexData.h"
#include "protocol/client/TMeasurementInfo.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TRecordDataRequest.h"
#include "protocol/client/TRecordListData.h"
#include "protocol/client/TRecordRequest.h"
#include "protocol/client/TSample.h"
#include "protocol/client/TTriggerData.h"
#include "protocol/client/TTriggerRecordListData.h"

namespace {

TEST_F(DataDatabase, ANewFileHoldsOnlyTheInitialRows)
{
    EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement"), "1");
    // The columns are joined without separators: id 0, the name and version, time sync 0, the
    // state, then start time, stop time and continuation id, each 0. In SQLite joining with NULL
    // gives NULL, so the match also shows that none of these columns is NULL.
    EXPECT_EQ(One("SELECT Id||Name||Version||TimeSync||State||StartTime||StopTime||ContinuationId FROM Measurement"),
              "0UnspecifiedUnspecified0always_active000");
    EXPECT_EQ(One("SELECT Id FROM UniqueId"), "1");
    EXPECT_EQ(IntegrityCheck(Path), "ok");
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(Database->GetMeasurementsByState("always_active", rows));
    // ASSERT stops the test here, since the next line would index an empty list.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "Unspecified");
}

// Follows one run through each kind of store in the order the rows depend on one another:
// measurement, trigger and capability, events, then the record with its samples.
TEST_F(DataDatabase, StoresARunWithItsTriggersCapabilitiesEventsAndRecords)
{
    int triggerId = StartWithTrigger("grid", "dips", 3);
    std::vector<TCapabilityData> capabilities{Capability(9, "rms", 1), Capability(0, "rms", 2)};
    capabilities[1].CapabilityId = -4;  // no handle: skipped, keeps its id
    ASSERT_TRUE(Database->StoreCapabilities(capabilities, "grid", "1"));
    EXPECT_GT(capabilities[0].CapabilityId, 0);
    EXPECT_EQ(capabilities[1].CapabilityId, -4);
    // Handle 7 from the fixture and handle 9 from this list; the entry with handle 0 added no row.
    EXPECT_EQ(One("SELECT COUNT(*) FROM Capability"), "2");

    std::vector<TEventData> events{Event(triggerId, 100, 0, 1.0), Event(triggerId, 101, 0, 2.0)};
    ASSERT_TRUE(Database->StoreEventData(events));
    TSample samples[2];
    samples[0].Value = 0.5;
    samples[1].Value = 0.75;
    TReadData block;  // owns a buffer of its own
    block.Buffer[0] = samples[0];
    block.Buffer[1] = samples[1];
    // The count decides how much of the buffer belongs to the block, so it has to match the two
    // places filled above.
    block.Samples = 2;
    // Handle 7 belongs to the action of the trigger that received the events. Handle 9 was stored
    // without a trigger and would not lead to an event.
    block.CapabilityId = std::stoi(One("SELECT Id FROM Capability WHERE CapabilityHandle=7"));
    std::vector<TReadData *> blocks{&block};
    ASSERT_TRUE(Database->StoreRecordData(blocks));
    // The record belongs to the newest event of the capability's trigger.
    EXPECT_EQ(One("SELECT EventId FROM Record"), One("SELECT MAX(Id) FROM Event"));
    // Both samples must point at the one record row.
    EXPECT_EQ(One("SELECT COUNT(*) FROM Data WHERE RecordId=(SELECT Id FROM Record)"), "2");
    EXPECT_EQ(IntegrityCheck(Path), "ok");
}

// In the operand list a 4 announces that the next number is a handle, which is printed with a # in
// front. So 4, 11 gives #11 and 4, 12 gives #12, the 0 stands as it is, 4, 13 gives #13 and the
// last 1 stands as it is.
TEST_F(DataDatabase, ACompoundExpressionIsStoredAsReadableText)
{
    ASSERT_TRUE(Database->StoreMeasurement(Measurement("grid", "1", "starting")));
    std::vector<TTriggerData> triggers(1);
    triggers[0].TriggerHandle = 8;
    triggers[0].DatabaseFlag = true;
    triggers[0].Type = TTriggerData::Compound;
    triggers[0].CompoundData.Operands = {4, 11, 4, 12, 0, 4, 13, 1};
    ASSERT_TRUE(Database->StoreTriggers(triggers, "grid", "1"));
    EXPECT_EQ(One("SELECT Expression FROM Trigger"), "#11 #12 0 #13 1");
}

// The second of three events is refused by an SQL trigger, after the first was already inserted.
TEST_F(DataDatabase, AFailingEventLeavesNoneOfTheList)
{
    int triggerId = StartWithTrigger("grid", "dips", 3);
    TOutsideConnection outside(Path);
    // RAISE(ABORT) undoes just the statement that failed and leaves the transaction open. A count
    // of 0 below therefore shows that the store itself rolled back the first event.
    ASSERT_TRUE(outside.Run("CREATE TRIGGER Refuse BEFORE INSERT ON Event WHEN new.Value=2 "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    std::vector<TEventData> events{Event(triggerId, 1, 0, 1.0), Event(triggerId, 2, 0, 2.0),
                                   Event(triggerId, 3, 0, 3.0)};
    EXPECT_FALSE(Database->StoreEventData(events));
    EXPECT_EQ(One("SELECT COUNT(*) FROM Event"), "0");
    std::vector<TEventData> none;
    // An empty list counts as a success, not as an error.
    EXPECT_TRUE(Database->StoreEventData(none));
}

TEST_F(DataDatabase, IndexRowsAreOpenedClosedAndAnUnsetKindStoresNothing)
{
    StartWithTrigger("grid", "wave", 1);
    int capabilityId = std::stoi(One("SELECT Id FROM Capability"));
    TIndexData begin;
    begin.Kind = TIndexData::Open;
    begin.CapabilityId = capabilityId;
    begin.Begin = Time(10, 5);
    std::vector<TIndexData *> entries{&begin};
    ASSERT_TRUE(Database->StoreIndexData(entries));
    ASSERT_GT(begin.IndexId, 0);
    // An open row has neither an end time nor a size; closing fills in both.
    EXPECT_EQ(One("SELECT COUNT(*) FROM Indices WHERE EndTimeSeconds IS NULL AND Size IS NULL"), "1");

    // Copied after the store, so the copy carries the row id written back into begin. Closing
    // finds its row by that id.
    TIndexData end = begin;
    end.Kind = TIndexData::Close;
    end.End = Time(20, 6);
    end.DataSize = 480;
    TIndexData unset;
    unset.CapabilityId = capabilityId;
    // The valid close stands before the entry of unset kind, so it has been dealt with by the time
    // the list fails.
    std::vector<TIndexData *> bad{&end, &unset};
    EXPECT_FALSE(Database->StoreIndexData(bad));
    // The row is still open, which shows that the close in the failed list was taken back.
    EXPECT_EQ(One("SELECT COUNT(*) FROM Indices WHERE Size IS NULL"), "1");
    std::vector<TIndexData *> good{&end};
    ASSERT_TRUE(Database->StoreIndexData(good));
    EXPECT_EQ(One("SELECT EndTimeSeconds||'.'||EndTimeNanoseconds||'/'||Size FROM Indices"), "20.6/480");
}

// The initial row has id 0, so the first run stored here gets id 1 and its continuation id 2.
// Storing a run with the name and version of a pending one marks the older as interrupted and
// links it to the newer.
TEST_F(DataDatabase, APendingRunIsInterruptedByItsContinuation)
{
    ASSERT_TRUE(Database->StoreMeasurement(Measurement("grid", "2", "starting")));
    ASSERT_TRUE(Database->SetMeasurementState("grid", "2", "starting", "pending", 0));
    ASSERT_TRUE(Database->StoreMeasurement(Measurement("grid", "2", "starting")));
    EXPECT_EQ(One("SELECT State FROM Measurement WHERE Id=1"), "interrupted");
    EXPECT_EQ(One("SELECT ContinuationId FROM Measurement WHERE Id=1"), "2");
}

TEST_F(DataDatabase, ARunKeepsItsUserAndListsItAfterTheDescription)
{
    TMeasurementInfo run = Measurement("grid", "2", "starting");
    // The apostrophe would end an SQL string early if the name were pasted into the statement
    // text.
    run.User = "operator's";
    ASSERT_TRUE(Database->StoreMeasurement(run));
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(Database->GetMeasurementsByState("starting", rows));
    ASSERT_EQ(rows.size(), 1u);
    // Five columns per run, with the user last at index 4.
    ASSERT_EQ(rows[0].size(), 5u);
    EXPECT_EQ(rows[0][0], "grid");
    EXPECT_EQ(rows[0][4], "operator's");
}

TEST_F(DataDatabase, AFileWithoutTheUserColumnGainsItAndKeepsItsRuns)
{
    // The fixture's connection is closed before the file is changed underneath it. The null
    // pointer matters when an ASSERT below ends the test early: the fixture's destructor deletes
    // the pointer once more.
    delete Database;
    Database = nullptr;
    {
        // A file as it was before runs kept their user.
        TOutsideConnection outside(Path);
        // Dropping the table also drops its AUTOINCREMENT counter, so the old run gets id 1. The
        // initial row goes with the table.
        ASSERT_TRUE(outside.Run("DROP TABLE Measurement; CREATE TABLE Measurement(Id INTEGER PRIMARY KEY "
                                "AUTOINCREMENT, ContinuationId INTEGER DEFAULT 0, Name VARCHAR NOT NULL, Version "
                                "VARCHAR NOT NULL, TimeSync INTEGER NOT NULL, State VARCHAR NOT NULL, StartTime "
                                "INTEGER NOT NULL, StopTime INTEGER, Description VARCHAR);"
                                "INSERT INTO Measurement(Name, Version, TimeSync, State, StartTime) "
                                "VALUES('old', '1', 0, 'pending', 5);"));
    }
    Database = new TFastSQLiteDatabase(Path, 50);
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(Database->GetMeasurementsByState("pending", rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "old");
    // A run from before the column existed lists an empty user.
    EXPECT_EQ(rows[0][4], "");
    TMeasurementInfo run = Measurement("old", "1", "starting");
    run.User = "admin";
    ASSERT_TRUE(Database->StoreMeasurement(run));
    // State and continuation id joined: the old run was pending, is now interrupted and names run
    // 2 as its continuation.
    EXPECT_EQ(One("SELECT State || ContinuationId FROM Measurement WHERE Id=1"), "interrupted2");
    EXPECT_EQ(One("SELECT User FROM Measurement WHERE Id=2"), "admin");
    // Opened again, nothing changes any more.
    delete Database;
    Database = new TFastSQLiteDatabase(Path, 50);
    // The old run and its continuation. The initial row, lost with the dropped table, is not put
    // back by opening the file.
    EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement"), "2");
}

// Each round turns the file back into an earlier form, opens it and expects the two present
// indexes with the earlier one gone. The second round starts from the file the first one upgraded.
TEST_F(DataDatabase, AFileWithAnEarlierDataIndexGetsTheGroupQuerysIndexesInItsPlace)
{
    // Files as they were before the group query's indexes: with the narrow
    // data index, and with the covering one without the row id.
    const char *const earlier[] = {"CREATE INDEX IdxData ON Data(CapabilityId, Seconds, Nanoseconds);",
                                   "CREATE INDEX IdxDataCovering ON Data(CapabilityId, Seconds, Nanoseconds, Value, "
                                   "Status);"};
    for (const char *index : earlier) {
        SCOPED_TRACE(index);
        delete Database;
        Database = nullptr;
        {
            sqlite3 *outside = nullptr;
            ASSERT_EQ(sqlite3_open(Path.c_str(), &outside), SQLITE_OK);
            // Both present indexes are dropped first; otherwise the opening would find them
            // already there and the test would prove nothing about creating them.
            const std::string change =
                std::string("DROP INDEX IF EXISTS IdxDataOrdered; DROP INDEX IF EXISTS IdxCapabilityEntity; ") + index;
            const int done = sqlite3_exec(outside, change.c_str(), nullptr, nullptr, nullptr);
            // EXPECT, so that the connection is closed even after a failure. The message has to be
            // read before the close.
            EXPECT_EQ(done, SQLITE_OK) << sqlite3_errmsg(outside);
            sqlite3_close(outside);
        }
        // Indexes that SQLite makes for constraints have no SQL text and are left out. The inner
        // query sorts the names so that the joined text can be compared as a whole.
        const std::string indexes = "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE "
                                    "type='index' AND tbl_name IN ('Data', 'Capability') AND sql IS NOT NULL "
                                    "ORDER BY name)";
        // Makes sure the earlier index is really there before the file is opened; the name of the
        // covering index contains IdxData as well.
        ASSERT_NE(One(indexes).find("IdxData"), std::string::npos);
        for (int open = 0; open < 2; ++open) {  // opened again, nothing changes
            delete Database;
            Database = new TFastSQLiteDatabase(Path, 50);
            EXPECT_EQ(One(indexes), "IdxCapabilityEntity IdxDataOrdered");
            // The column order is part of the check: the capability first, then the time, then the
            // row id, with value and status at the end so that they can be read from the index
            // alone.
            EXPECT_EQ(One("SELECT group_concat(name, ',') FROM pragma_index_info('IdxDataOrdered')"),
                      "CapabilityId,Seconds,Nanoseconds,Id,Value,Status");
            EXPECT_EQ(One("SELECT group_concat(name, ',') FROM pragma_index_info('IdxCapabilityEntity')"),
                      "Collection,Entity");
        }
    }
}

TEST_F(DataDatabase, AStartingRunsHandlesAreFoundByNameAndVersion)
{
    StartWithTrigger("grid", "dips", 3);
    std::vector<int> handles;
    ASSERT_TRUE(Database->GetStartingResourceHandles("grid", "1", handles));
    // The capability handle 7 comes before the trigger handle 5.
    EXPECT_EQ(handles, (std::vector<int>{7, 5}));
    // The look-up appends to the list, so what it already holds has to go before the next check
    // can expect an empty one.
    handles.clear();
    ASSERT_TRUE(Database->GetStartingResourceHandles("grid", "2", handles));
    EXPECT_TRUE(handles.empty());
    // The active run's handles are not a starting run's.
    ASSERT_TRUE(Database->SetMeasurementState("grid", "1", "starting", "active", 0));
    ASSERT_TRUE(Database->GetStartingResourceHandles("grid", "1", handles));
    EXPECT_TRUE(handles.empty());
    ASSERT_TRUE(Database->GetResourceHandles("grid", handles));
    EXPECT_EQ(handles, (std::vector<int>{7, 5}));
}

// Any number of runs may be starting, as a and b are here, but once a is active b cannot become
// active and no further run can be stored.
TEST_F(DataDatabase, OnlyOneRunIsActive)
{
    ASSERT_TRUE(Database->StoreMeasurement(Measurement("a", "1", "starting")));
    ASSERT_TRUE(Database->StoreMeasurement(Measurement("b", "1", "starting")));
    EXPECT_TRUE(Database->SetMeasurementState("a", "1", "starting", "active", 0));
    EXPECT_FALSE(Database->SetMeasurementState("b", "1", "starting", "active", 0));
    EXPECT_EQ(One("SELECT State FROM Measurement WHERE Name='b'"), "starting");
    // Run b is starting, so a change that names "stopped" as the present state does not apply to
    // it.
    EXPECT_FALSE(Database->SetMeasurementState("b", "1", "stopped", "done", 0));

    EXPECT_FALSE(Database->StoreMeasurement(Measurement("c", "1", "starting")));
    EXPECT_EQ(Database->GetLastError(), "A Measurement is already active, stop it first");
    EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement WHERE Name='c'"), "0");
}

// Lets the inserts run and the commit fail, then checks that neither rows nor ids remain. An id
// written back before the commit would name a row that does not exist.
TEST_F(DataDatabase, AFailedCommitStoresNothingAndWritesNoId)
{
    StartWithTrigger("grid", "wave", 1);
    int capabilityId = std::stoi(One("SELECT Id FROM Capability"));
    TIndexData complete;
    complete.Kind = TIndexData::Complete;
    complete.CapabilityId = capabilityId;
    complete.End = Time(5, 0);
    std::vector<TIndexData *> entries{&complete};
    {
        // A reader inside its transaction keeps the writer from committing.
        TOutsideConnection reader(Path);
        // Outside a transaction the read lock would end with the SELECT. BEGIN makes the
        // connection hold it until the COMMIT below.
        ASSERT_TRUE(reader.Run("BEGIN; SELECT COUNT(*) FROM Indices;"));
        EXPECT_FALSE(Database->StoreIndexData(entries));
        // The id stays 0, as it was before the store.
        EXPECT_EQ(complete.IndexId, 0);
        std::vector<TCapabilityData> capabilities{Capability(44, "x", 1)};
        EXPECT_FALSE(Database->StoreCapabilities(capabilities, "grid", "1"));
        EXPECT_EQ(capabilities[0].CapabilityId, 0);
        reader.Run("COMMIT;");
    }
    EXPECT_EQ(One("SELECT COUNT(*) FROM Indices"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM Capability WHERE CapabilityHandle=44"), "0");
    // The connection is usable again.
    EXPECT_TRUE(Database->StoreIndexData(entries));
    // The same entry now goes through, so the failed attempts left no transaction open on the
    // database's own connection.
    EXPECT_GT(complete.IndexId, 0);
}

// The newest rows are the telling case. A plain SQLite row id is the highest present id plus one,
// so after deleting the last row the next insert would get the same number again, and an id still
// held somewhere would point at a stranger's row.
TEST_F(DataDatabase, DeletingTheNewestRunTakesItsIndexRowsAndItsIdsAreNotReused)
{
    StartWithTrigger("grid", "wave", 1);
    int capabilityId = std::stoi(One("SELECT Id FROM Capability"));
    TIndexData complete;
    complete.Kind = TIndexData::Complete;
    complete.CapabilityId = capabilityId;
    std::vector<TIndexData *> entries{&complete};
    ASSERT_TRUE(Database->StoreIndexData(entries));
    int indexId = complete.IndexId;

    // The run is found by name and version; the state is left empty here although the stored run
    // is starting.
    ASSERT_TRUE(Database->DeleteMeasurement(Measurement("grid", "1", "")));
    EXPECT_EQ(One("SELECT COUNT(*) FROM Indices"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM Capability"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM Trigger"), "0");

    ASSERT_TRUE(Database->StoreMeasurement(Measurement("grid", "1", "starting")));
    std::vector<TCapabilityData> capabilities{Capability(7, "wave", 1)};
    ASSERT_TRUE(Database->StoreCapabilities(capabilities, "grid", "1"));
    // The same handle, collection and entity as before, yet a higher id than the deleted row had.
    EXPECT_GT(capabilities[0].CapabilityId, capabilityId);
    complete.CapabilityId = capabilities[0].CapabilityId;
    // The entry still holds its earlier index id, which the store replaces with the new one.
    ASSERT_TRUE(Database->StoreIndexData(entries));
    EXPECT_GT(complete.IndexId, indexId);
}

// Two runs get the same set of rows: one trigger, capability, event, record and sample each. After
// one run is deleted each table must hold exactly one row.
TEST_F(DataDatabase, DeletingARunTakesEverythingItRecordedAndNothingElse)
{
    for (const char *name : {"kept", "gone"}) {
        int triggerId = StartWithTrigger(name, "dips", 1);
        std::vector<TEventData> events{Event(triggerId, 1, 0, 1.0)};
        ASSERT_TRUE(Database->StoreEventData(events));
        TReadData block;
        // The capability just stored for this round has the highest id.
        block.CapabilityId = std::stoi(One("SELECT MAX(Id) FROM Capability"));
        block.Samples = 1;
        block.Buffer[0] = TSample();
        std::vector<TReadData *> blocks{&block};
        ASSERT_TRUE(Database->StoreRecordData(blocks));
        ASSERT_TRUE(Database->SetMeasurementState(name, "1", "starting", "stopped", 0));
    }
    ASSERT_TRUE(Database->DeleteMeasurement(Measurement("gone", "1", "")));
    for (const char *table : {"Trigger", "Capability", "Event", "Record", "Data"})
        EXPECT_EQ(One(std::string("SELECT COUNT(*) FROM ") + table), "1") << table;
    // A count of 1 alone could be the wrong run's row. This join follows the remaining sample up
    // through its record and capability to the measurement and requires the name of the kept run.
    EXPECT_EQ(One("SELECT COUNT(*) FROM Data, Record, Capability, Measurement WHERE Data.RecordId=Record.Id AND "
                  "Record.CapabilityId=Capability.Id AND Capability.MeasurementId=Measurement.Id AND Name='kept'"),
              "1");
    EXPECT_EQ(IntegrityCheck(Path), "ok");
}

TEST_F(DataDatabase, CapabilitiesGoOnlyToAStartingRun)
{
    // Stored as active from the beginning, so the run was never in the state that accepts
    // capabilities.
    ASSERT_TRUE(Database->StoreMeasurement(Measurement("grid", "1", "active")));
    std::vector<TCapabilityData> capabilities{Capability(7, "wave", 1)};
    EXPECT_FALSE(Database->StoreCapabilities(capabilities, "grid", "1"));
    // The initial row, whose state is always_active, accepts capabilities at any time and files
    // them under measurement id 0.
    EXPECT_TRUE(Database->StoreCapabilities(capabilities, "Unspecified", "Unspecified"));
    EXPECT_EQ(One("SELECT MeasurementId FROM Capability"), "0");
}

// The fixture gives trigger handle 5 and capability handle 7 the same collection and entity, dips
// and 3. The look-ups go from handle to place, from place to handle, from run to handles and from
// capability id to names.
TEST_F(DataDatabase, HandleLookUpsSeeOnlyTheActiveRun)
{
    StartWithTrigger("grid", "dips", 3);
    ASSERT_TRUE(Database->SetMeasurementState("grid", "1", "starting", "active", 0));
    TCollectionEntity item;
    item.TriggerHandle = 5;
    ASSERT_TRUE(Database->GetCollectionAndEntity(item));
    EXPECT_EQ(item.Collection, "dips");
    EXPECT_EQ(item.Entity, 3);
    // Cleared so that the next look-up has to supply the handle itself.
    item.TriggerHandle = 0;
    ASSERT_TRUE(Database->GetResourceHandle(item));
    // The test asks for a positive handle without fixing which one.
    EXPECT_GT(item.TriggerHandle, 0);
    std::vector<int> handles;
    ASSERT_TRUE(Database->GetResourceHandles("grid", handles));
    EXPECT_EQ(handles, (std::vector<int>{7, 5}));
    TDataSpec spec(std::stoi(One("SELECT Id FROM Capability")));
    ASSERT_TRUE(Database->GetCapabilityCredentials(spec));
    // The entity is kept as text in this record, so all four parts can simply be joined.
    EXPECT_EQ(spec.Measurement + "/" + spec.Version + "/" + spec.Collection + "/" + spec.Entity, "grid/1/dips/3");
}

TEST_F(DataDatabase, ResetLeavesOnlyTheInitialRows)
{
    StartWithTrigger("grid", "dips", 3);
    ASSERT_TRUE(Database->ResetDatabase());
    // The initial row remains; the run that was stored is gone.
    EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement"), "1");
    EXPECT_EQ(One("SELECT COUNT(*) FROM Capability"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM Trigger"), "0");
    EXPECT_EQ(IntegrityCheck(Path), "ok");
}

// Stores several blocks in one call and checks that each sample is tied to the record row of its
// own block, even with an empty block in between.
TEST_F(DataDatabase, RecordBlocksKeepTheirOwnSamplesAndTheNewestEventOfTheirTrigger)
{
    int triggerId = StartWithTrigger("grid", "wave", 1);
    int capabilityId = std::stoi(One("SELECT Id FROM Capability"));
    // Three blocks of one capability whose trigger has no event yet: two
    // samples, none, one.
    TReadData blocks[3];
    const int counts[3] = {2, 0, 1};
    std::vector<TReadData *> list;
    for (int b = 0; b < 3; ++b) {
        ASSERT_TRUE(blocks[b].Reserve(2));
        blocks[b].CapabilityId = capabilityId;
        blocks[b].Samples = counts[b];
        blocks[b].LostSamples = b;
        for (int i = 0; i < counts[b]; ++i) {
            blocks[b].Buffer[i] = TSample();
            // The value tells block and place: block 0 gives 10 and 11, block 2 gives 30, and
            // block 1 has none.
            blocks[b].Buffer[i].Value = 10.0 * (b + 1) + i;
        }
        list.push_back(&blocks[b]);
    }
    ASSERT_TRUE(Database->StoreRecordData(list));
    // Samples, lost samples and event id for each block. The event id is 0 while the trigger has
    // no event.
    EXPECT_EQ(QueryColumn(Path, "SELECT Samples||'/'||Lost||'/'||EventId FROM Record ORDER BY Id"),
              (std::vector<std::string>{"2/0/0", "0/1/0", "1/2/0"}));
    // Each sample points at its own block's row; the empty block has none.
    EXPECT_EQ(QueryColumn(Path, "SELECT Record.Samples||':'||Data.Value FROM Data, Record "
                                "WHERE Data.RecordId=Record.Id ORDER BY Data.Id"),
              (std::vector<std::string>{"2:10.0", "2:11.0", "1:30.0"}));

    std::vector<TEventData> events{Event(triggerId, 1, 0, 1.0), Event(triggerId, 2, 0, 2.0)};
    ASSERT_TRUE(Database->StoreEventData(events));
    // The third block is stored a second time and becomes a new record row, the one with the
    // highest id. By now the trigger has two events, and the later one, with value 2, must be the
    // one named.
    std::vector<TReadData *> later{&blocks[2]};
    ASSERT_TRUE(Database->StoreRecordData(later));
    EXPECT_EQ(One("SELECT EventId FROM Record ORDER BY Id DESC LIMIT 1"),
              One("SELECT Id FROM Event WHERE Value=2"));
}

// The good block and the first sample of the bad one are already inserted when the value 9 is
// refused, so both tables can be empty only after a rollback of the whole list.
TEST_F(DataDatabase, AFailingSampleLeavesNoBlockOfTheList)
{
    StartWithTrigger("grid", "wave", 1);
    TOutsideConnection outside(Path);
    ASSERT_TRUE(outside.Run("CREATE TRIGGER Refuse BEFORE INSERT ON Data WHEN new.Value=9 "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    TReadData good, bad;
    for (TReadData *block : {&good, &bad}) {
        ASSERT_TRUE(block->Reserve(2));
        block->CapabilityId = std::stoi(One("SELECT Id FROM Capability"));
        block->Samples = 2;
        block->Buffer[0] = block->Buffer[1] = TSample();
    }
    // The last sample of the last block, which leaves as much as possible to take back.
    bad.Buffer[1].Value = 9;
    std::vector<TReadData *> list{&good, &bad};
    EXPECT_FALSE(Database->StoreRecordData(list));
    EXPECT_EQ(One("SELECT COUNT(*) FROM Record"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM Data"), "0");
}

// A refused list leaves a gap in each of its capabilities: the first
// sample stored after it carries the lost-value bit 0x800, and no other.
TEST_F(DataDatabase, TheFirstSampleStoredAfterARefusedListCarriesTheLostValueBit)
{
    StartWithTrigger("grid", "wave", 1);
    TOutsideConnection outside(Path);
    ASSERT_TRUE(outside.Run("CREATE TRIGGER Refuse BEFORE INSERT ON Data WHEN new.Value=9 "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const int id = std::stoi(One("SELECT Id FROM Capability"));
    // Stores one block with the given values and passes on whether the database accepted it.
    auto store = [&](std::vector<double> values) {
        TReadData block;
        EXPECT_TRUE(block.Reserve(static_cast<uint32_t>(values.size())));
        block.CapabilityId = id;
        block.Samples = static_cast<int32_t>(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            block.Buffer[i] = TSample();
            block.Buffer[i].Value = values[i];
            // A status with a bit of its own shows that the lost-value bit is added to it rather
            // than put in its place.
            block.Buffer[i].Status = 0x4000;
        }
        std::vector<TReadData *> list{&block};
        return Database->StoreRecordData(list);
    };
    // The 9 is refused by the SQL trigger, so the 1 is lost along with it.
    EXPECT_FALSE(store({1, 9}));
    EXPECT_TRUE(store({2, 3}));
    EXPECT_TRUE(store({4}));
    // The first sample after the gap has 0x4000 plus 0x800, which is 16384 + 2048 = 18432. The
    // next sample in the same block and the one in the following block keep 16384.
    EXPECT_EQ(QueryColumn(Path, "SELECT Value||':'||Status FROM Data ORDER BY Id"),
              (std::vector<std::string>{"2.0:18432", "3.0:16384", "4.0:16384"}));
}

// Each event is given both a depth and a channel, so an empty column in the result shows that the
// store left the value out on account of the trigger type.
TEST_F(DataDatabase, EventsKeepDepthOnlyForDipsAndChannelOnlyForTransients)
{
    int triggerId = StartWithTrigger("grid", "dips", 3);
    struct Case { int type; const char *stored; };
    static const Case cases[] = {
        {TTriggerData::Dsi, "62.5/"}, {TTriggerData::Transient, "/3"}, {TTriggerData::Level, "/"}};
    for (const Case &c : cases) {
        TEventData event = Event(triggerId, c.type, 0, 1.0);
        event.TriggerType = c.type;
        event.Depth = 62.5;
        event.Channel = 3;
        std::vector<TEventData> events{event};
        ASSERT_TRUE(Database->StoreEventData(events));
        // IFNULL is needed because joining with a NULL would make the whole text NULL. Each type
        // is stored once, so the condition finds a single row.
        EXPECT_EQ(One("SELECT IFNULL(Depth,'')||'/'||IFNULL(Channel,'') FROM Event WHERE TriggerType=" +
                      std::to_string(c.type)),
                  c.stored)
            << c.type;
    }
}

// One record gets the parameters of all types at once, each a different number, and is stored once
// per type. A value that ended up in the wrong column, or one taken from another type's
// parameters, shows by its number.
TEST_F(DataDatabase, EachTriggerTypeFillsItsOwnParameterColumns)
{
    ASSERT_TRUE(Database->StoreMeasurement(Measurement("grid", "1", "starting")));
    TTriggerData t;
    t.DatabaseFlag = true;
    t.DsiData = {1, 2, 3, 4, 5};           // level, hysteresis, rated, limit, hold-off
    t.LevelData = {-1, 6, 7, 8};           // slope, amount, hysteresis, hold-off
    t.SignalFormData = {9, 10};            // delta, hold-off
    t.PhaseData = {11, 12};                // phase difference, hold-off
    t.SlewRateData = {13, 14};
    t.TimeData.Start = Time(15, 16);
    t.CompoundData.Holdoff = 17;
    t.SignalFormChangeData = {18, 19};
    t.TransientData = {20, 21, 22};        // level, pre-trigger, hold-off
    t.ManualData.Holdoff = 23;
    // Slope|Level|Hysteresis|HoldOff|Rated|TriggerLimit|Seconds|Nanoseconds|Delta|Dphi
    struct Case { int type; const char *columns; };
    // Ten columns between nine bars, an empty place meaning NULL. For Dsi the input 1 to 5 gives
    // level 1, hysteresis 2, hold-off 5, rated 3 and limit 4. For Transient the pre-trigger 21
    // lands in the Delta column. Slope, seconds and nanoseconds come back as whole numbers, the
    // others with a decimal point.
    static const Case cases[] = {
        {TTriggerData::Dsi, "|1.0|2.0|5.0|3.0|4.0||||"},
        {TTriggerData::Level, "-1|6.0|7.0|8.0||||||"},
        {TTriggerData::SignalForm, "|||10.0|||||9.0|"},
        {TTriggerData::Phase, "|||12.0||||||11.0"},
        {TTriggerData::SlewRate, "|||14.0|||||13.0|"},
        {TTriggerData::Time, "||||||15|16||"},
        {TTriggerData::Compound, "|||17.0||||||"},
        {TTriggerData::SignalFormChange, "|||19.0|||||18.0|"},
        {TTriggerData::Digital, "|||||||||"},
        {TTriggerData::Transient, "|20.0||22.0|||||21.0|"},
        {TTriggerData::Manual, "|||23.0||||||"},
    };
    std::vector<TTriggerData> triggers;
    for (const Case &c : cases) {
        triggers.push_back(t);
        triggers.back().Type = c.type;
        // Gives each trigger a handle of its own that is not 0.
        triggers.back().TriggerHandle = 100 + c.type;
    }
    ASSERT_TRUE(Database->StoreTriggers(triggers, "grid", "1"));
    for (const Case &c : cases)
        EXPECT_EQ(One("SELECT IFNULL(Slope,'')||'|'||IFNULL(Level,'')||'|'||IFNULL(Hysteresis,'')||'|'||"
                      "IFNULL(HoldOff,'')||'|'||IFNULL(Rated,'')||'|'||IFNULL(TriggerLimit,'')||'|'||"
                      "IFNULL(Seconds,'')||'|'||IFNULL(Nanoseconds,'')||'|'||IFNULL(Delta,'')||'|'||"
                      "IFNULL(Dphi,'') FROM Trigger WHERE Type=" + std::to_string(c.type)),
                  c.columns)
            << "type " << c.type;
}

// The flag on the trigger and the flag on each action are judged separately: the trigger gets no
// row, the first action gets one, and the second, with its own flag off, gets none.
TEST_F(DataDatabase, AnUnflaggedTriggerStillStoresTheCapabilitiesOfItsActions)
{
    ASSERT_TRUE(Database->StoreMeasurement(Measurement("grid", "1", "starting")));
    std::vector<TTriggerData> none;
    EXPECT_TRUE(Database->StoreTriggers(none, "grid", "1"));

    std::vector<TTriggerData> triggers(1);
    triggers[0].TriggerHandle = 5;
    triggers[0].TriggerId = 77;  // held from an earlier registration
    triggers[0].Actions.resize(2);
    static_cast<TCapabilityData &>(triggers[0].Actions[0]) = Capability(8, "wave", 1);
    static_cast<TCapabilityData &>(triggers[0].Actions[1]) = Capability(9, "wave", 2);
    triggers[0].Actions[1].DatabaseFlag = false;
    ASSERT_TRUE(Database->StoreTriggers(triggers, "grid", "1"));
    EXPECT_EQ(One("SELECT COUNT(*) FROM Trigger"), "0");
    // The capability row takes the trigger id the record already held, 77, together with its
    // handle 8.
    EXPECT_EQ(QueryColumn(Path, "SELECT TriggerId||'/'||CapabilityHandle FROM Capability"),
              (std::vector<std::string>{"77/8"}));
    // The held id is left alone, since no trigger row was written that could have given a new one.
    EXPECT_EQ(triggers[0].TriggerId, 77);
    EXPECT_GT(triggers[0].Actions[0].CapabilityId, 0);
    EXPECT_EQ(triggers[0].Actions[1].CapabilityId, 0);
}

// Deletes with the same records that were used for storing, next to a trigger and capability that
// must survive.
TEST_F(DataDatabase, DeletedTriggersTakeBackExactlyWhatTheirStoreWrote)
{
    const int kept = StartWithTrigger("grid", "wave", 0);
    std::vector<TTriggerData> triggers(2);
    triggers[0].TriggerHandle = 21;
    triggers[0].DatabaseFlag = true;
    triggers[0].Actions.resize(1);
    static_cast<TCapabilityData &>(triggers[0].Actions[0]) = Capability(22, "wave", 1);
    // Not flagged: its id names the kept trigger, whose row must stay;
    // only its action's new row goes.
    triggers[1].TriggerHandle = 23;
    // The id of a trigger this list did not store. Deleting by id alone, without regard to the
    // flag, would remove the kept trigger.
    triggers[1].TriggerId = kept;
    triggers[1].Actions.resize(1);
    static_cast<TCapabilityData &>(triggers[1].Actions[0]) = Capability(24, "wave", 2);
    ASSERT_TRUE(Database->StoreTriggers(triggers, "grid", "1"));
    std::vector<TEventData> events{Event(triggers[0].TriggerId, 10, 0, 1.0)};
    ASSERT_TRUE(Database->StoreEventData(events));
    const std::string before = One("SELECT COUNT(*) FROM Trigger") + "/" + One("SELECT COUNT(*) FROM Capability");
    // Triggers are the kept one and handle 21; capabilities are handles 7, 22 and 24.
    EXPECT_EQ(before, "2/3");

    EXPECT_TRUE(Database->DeleteTriggers(triggers));
    EXPECT_EQ(QueryColumn(Path, "SELECT Id FROM Trigger"), (std::vector<std::string>{std::to_string(kept)}));
    // Handle 24 is gone although its trigger record was not flagged, because its row came from
    // this list.
    EXPECT_EQ(QueryColumn(Path, "SELECT CapabilityHandle FROM Capability"), (std::vector<std::string>{"7"}));
    // The event of the deleted trigger goes with it.
    EXPECT_EQ(One("SELECT COUNT(*) FROM Event"), "0");
    // Records that were never stored delete nothing.
    std::vector<TTriggerData> unstored(1);
    // Trigger and action ids are left as a new record has them, so there is no stored row to find.
    // The call succeeds and the counts stay at one each.
    unstored[0].Actions.resize(1);
    EXPECT_TRUE(Database->DeleteTriggers(unstored));
    EXPECT_EQ(One("SELECT COUNT(*) FROM Trigger") + "/" + One("SELECT COUNT(*) FROM Capability"), "1/1");
}

// The first trigger, with capability 8, goes in completely before capability 9 of the second is
// refused. The rows of the first must disappear and its ids must still be 0.
TEST_F(DataDatabase, AFailingSecondTriggerStoresNeitherAndWritesNoIds)
{
    ASSERT_TRUE(Database->StoreMeasurement(Measurement("grid", "1", "starting")));
    TOutsideConnection outside(Path);
    ASSERT_TRUE(outside.Run("CREATE TRIGGER Refuse BEFORE INSERT ON Capability WHEN new.CapabilityHandle=9 "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    std::vector<TTriggerData> triggers(2);
    for (int i = 0; i < 2; ++i) {
        triggers[i].TriggerHandle = 5 + i;
        triggers[i].DatabaseFlag = true;
        triggers[i].Actions.resize(1);
        static_cast<TCapabilityData &>(triggers[i].Actions[0]) = Capability(8 + i, "wave", i);
    }
    EXPECT_FALSE(Database->StoreTriggers(triggers, "grid", "1"));
    EXPECT_EQ(One("SELECT COUNT(*) FROM Trigger"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM Capability"), "0");
    EXPECT_EQ(triggers[0].TriggerId, 0);
    EXPECT_EQ(triggers[0].Actions[0].CapabilityId, 0);
}

// Storing a continuation takes two steps, a new row and the change of the pending run to
// interrupted. The SQL trigger refuses the second step, and the new row must not stay behind
// without it.
TEST_F(DataDatabase, AFailingContinuationLeavesNoNewRun)
{
    ASSERT_TRUE(Database->StoreMeasurement(Measurement("grid", "2", "starting")));
    ASSERT_TRUE(Database->SetMeasurementState("grid", "2", "starting", "pending", 0));
    TOutsideConnection outside(Path);
    ASSERT_TRUE(outside.Run("CREATE TRIGGER Refuse BEFORE UPDATE ON Measurement WHEN new.State='interrupted' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_FALSE(Database->StoreMeasurement(Measurement("grid", "2", "starting")));
    // A single row in its old state: neither the new run nor the interruption was kept.
    EXPECT_EQ(QueryColumn(Path, "SELECT State FROM Measurement WHERE Name='grid'"),
              (std::vector<std::string>{"pending"}));
}

// Finding nothing is a success for these look-ups, so a caller has to look at the fields to tell.
// What happens to the fields differs from one look-up to the next.
TEST_F(DataDatabase, LookUpsOfWhatIsNotThereSucceedEmpty)
{
    std::vector<int> handles{42};
    ASSERT_TRUE(Database->GetResourceHandles("grid", handles));
    EXPECT_EQ(handles, std::vector<int>{42});  // appended to, nothing found

    TDataSpec spec("m", "v", "c", "e", 99);
    ASSERT_TRUE(Database->GetCapabilityCredentials(spec));
    // All four texts are emptied for the unknown id 99, so the old values cannot be taken for an
    // answer.
    EXPECT_EQ(spec.Measurement + spec.Version + spec.Collection + spec.Entity, "");

    TCollectionEntity item;
    item.TriggerHandle = 12;
    item.Collection = "old";
    item.Entity = 4;
    ASSERT_TRUE(Database->GetCollectionAndEntity(item));
    EXPECT_EQ(item.Collection, "");
    // The entity keeps its old 4; the empty collection is the sign that the handle was not found.
    EXPECT_EQ(item.Entity, 4);
    item.Collection = "wave";
    ASSERT_TRUE(Database->GetResourceHandle(item));
    // The handle 12 from before is replaced by 0, which here means not found.
    EXPECT_EQ(item.TriggerHandle, 0);
}

// Two entities match in a list of five places. The first two places are filled, the other three
// keep their old contents, and the list is not shortened, so its size does not tell how many were
// found.
TEST_F(DataDatabase, GetEntitiesOverwritesOnlyThePlacesItFills)
{
    StartWithTrigger("grid", "wave", 1);
    AddTrigger("grid", 6, "wave", 2, 8);
    AddTrigger("grid", 9, "other", 3, 10);
    // Five recognisable old records, so that each field left untouched can be told from one that
    // was filled.
    std::vector<TDataSpec> specs(5, TDataSpec("old", "0", "x", "-9", 55));
    ASSERT_TRUE(Database->GetEntities(TDataSpec("grid", "1", "wave", "", 1), specs));
    ASSERT_EQ(specs.size(), 5u);
    std::vector<std::string> entities;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(specs[i].Measurement + "/" + specs[i].Version + "/" + specs[i].Collection, "grid/1/wave");
        EXPECT_EQ(specs[i].CapabilityId, 55);  // not a field the look-up fills
        entities.push_back(specs[i].Entity);
    }
    // Sorted first, so the check does not depend on the order in which the database returns the
    // entities.
    std::sort(entities.begin(), entities.end());
    EXPECT_EQ(entities, (std::vector<std::string>{"1", "2"}));
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(specs[i].Measurement + "/" + specs[i].Entity, "old/-9") << i;

    // Starting from an empty list, the look-up adds the place it needs.
    std::vector<TDataSpec> grown;
    ASSERT_TRUE(Database->GetEntities(TDataSpec("grid", "1", "other", "", 0), grown));
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_EQ(grown[0].Entity, "3");
}

TEST_F(DataDatabase, ServiceQueriesCannotLeaveATransactionOpen)
{
    TTextRows rows;
    // A BEGIN that took effect would stay open on the shared connection. SQLite does not nest
    // transactions, so the next store could not begin its own.
    EXPECT_FALSE(Database->ExecuteQuery("BEGIN", rows));
    EXPECT_TRUE(Database->ExecuteQuery("SELECT Name FROM Measurement", rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "Unspecified");
    // The store operations still run their own transactions.
    EXPECT_TRUE(Database->StoreMeasurement(Measurement("grid", "1", "starting")));
}

// ---- retrieval ----

class DataRetrieval : public DataDatabase {
protected:
    // A run named name whose trigger and capability file under collection.
    void Recorded(const std::string &name, const std::string &collection, int entity, double value)
    {
        // Stores one stopped run with rows on both sides of the window that Request asks for, from
        // 100 s and 500 ns to 200 s and 7 ns. Two events lie exactly on its bounds and the other
        // two miss them by one nanosecond.
        int triggerId = StartWithTrigger(name, collection, entity);
        std::vector<TEventData> events{Event(triggerId, 100, 500, value), Event(triggerId, 100, 499, value),
                                       Event(triggerId, 200, 7, value), Event(triggerId, 200, 8, value)};
        ASSERT_TRUE(Database->StoreEventData(events));
        TSample samples[2];
        samples[0].Value = value;
        samples[0].Seconds = 150;
        samples[1].Value = value + 1;
        samples[1].Seconds = 300;  // outside every window below
        TReadData block;  // owns a buffer of its own
        block.Buffer[0] = samples[0];
        block.Buffer[1] = samples[1];
        block.Samples = 2;
        // The highest id is the capability that StartWithTrigger has just stored for this run.
        block.CapabilityId = std::stoi(
            One("SELECT MAX(Capability.Id) FROM Capability"));
        std::vector<TReadData *> blocks{&block};
        ASSERT_TRUE(Database->StoreRecordData(blocks));
        TIndexData closed;
        closed.Kind = TIndexData::Complete;
        closed.CapabilityId = block.CapabilityId;
        // The completed index row covers exactly the requested window; the open one begins inside
        // it but has no end.
        closed.Begin = Time(100, 500);
        closed.End = Time(200, 7);
        closed.DataSize = 24;
        TIndexData open;
        open.Kind = TIndexData::Open;
        open.CapabilityId = block.CapabilityId;
        open.Begin = Time(150, 0);
        std::vector<TIndexData *> entries{&closed, &open};
        ASSERT_TRUE(Database->StoreIndexData(entries));
        ASSERT_TRUE(Database->SetMeasurementState(name.c_str(), "1", "starting", "stopped", 0));
    }

    // Asks for the same window in each collection, always for version "1", which is what Recorded
    // stores.
    static TRecordRequest Request(const std::string &name, const std::vector<std::string> &collections)
    {
        TRecordRequest request;
        request.MeasurementName = name;
        request.MeasurementVersion = "1";
        for (const std::string &collection : collections) {
            TCollectionRequest c;
            c.Collection = collection;
            c.Begin = Time(100, 500);
            c.End = Time(200, 7);
            request.Collections.push_back(c);
        }
        return request;
    }
};

// Of the four stored events, 100 s 500 ns and 200 s 7 ns are returned, while 100 s 499 ns and 200
// s 8 ns are not. Comparing whole seconds alone would let all four in.
TEST_F(DataRetrieval, EventsOnTheWindowBoundsAreIncludedToTheNanosecond)
{
    Recorded("grid", "dips", 3, 1.5);
    TTriggerRecordListData result;
    ASSERT_TRUE(Database->GetEventData(Request("grid", {"dips"}), result));
    ASSERT_EQ(result.Collections.size(), 1u);
    const std::vector<TEntityEventData> &events = result.Collections[0].Events;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Start.Nanoseconds, 500);
    EXPECT_EQ(events[1].Start.Seconds, 200);
    EXPECT_EQ(events[1].Start.Nanoseconds, 7);
    // The end is the start plus the duration: 7 + 600000000 nanoseconds, still within the same
    // second.
    EXPECT_EQ(events[1].End.Nanoseconds, 600000007);
    EXPECT_EQ(events[0].Entity, 3);
    EXPECT_DOUBLE_EQ(events[0].Value, 1.5);
}

// Three runs share the file, two of them with the collection dips. Each query must return rows of
// the run it names, and a requested collection without events gives no group at all.
TEST_F(DataRetrieval, TwoCollectionsGiveTwoGroupsAndOtherRunsStayOut)
{
    Recorded("grid", "dips", 3, 1.0);
    Recorded("grid2", "dips", 4, 2.0);
    Recorded("grid3", "swells", 5, 3.0);
    TRecordRequest request = Request("grid3", {"dips", "swells"});
    // The two collections are swapped, so the order of the request is not the alphabetical one.
    request.Collections[0].Collection = "swells";
    request.Collections[1].Collection = "dips";
    TTriggerRecordListData result;
    ASSERT_TRUE(Database->GetEventData(request, result));
    ASSERT_EQ(result.Collections.size(), 1u);  // grid3 filed nothing under dips
    EXPECT_EQ(result.Collections[0].Collection, "swells");

    TRecordRequest both = Request("grid", {"dips"});
    TTriggerRecordListData first;
    ASSERT_TRUE(Database->GetEventData(both, first));
    ASSERT_EQ(first.Collections.size(), 1u);
    // Entity 4 here would be an event of grid2, which filed under the same collection.
    for (const TEntityEventData &event : first.Collections[0].Events)
        EXPECT_EQ(event.Entity, 3);

    TRecordDataRequest samples = SampleRequest("grid2", Time(100, 0), Time(200, 0), {"dips"});
    TRecordingReply reply;
    ASSERT_TRUE(Database->GetCapabilityData(samples, &reply));
    // Of the two samples, the one at 150 s lies in the window and the one at 300 s does not.
    ASSERT_EQ(reply.Samples.size(), 1u);
    EXPECT_EQ(reply.Samples[0].Entity, 4);
    EXPECT_DOUBLE_EQ(reply.Samples[0].Value, 2.0);
}

TEST_F(DataRetrieval, ASampleCollectionChangeAnnouncesTheEntityAgain)
{
    Recorded("grid", "a", 1, 1.0);
    // The run is recorded, deleted and recorded again under the same name, so the query has to
    // work from the second recording.
    ASSERT_TRUE(Database->DeleteMeasurement(Measurement("grid", "1", "")));
    Recorded("grid", "a", 1, 1.0);
    TRecordDataRequest samples = SampleRequest("grid", Time(0, 0), Time(200, 0), {"a", "none"});
    TRecordingReply reply;
    ASSERT_TRUE(Database->GetCapabilityData(samples, &reply));
    // The collection is announced before its entity, each once. The collection "none" has no
    // samples and is not announced.
    EXPECT_EQ(reply.Calls, (std::vector<std::string>{"Ca", "E1"}));
    TRecordDataRequest empty;
    TRecordingReply untouched;
    // A request without collections is refused before anything is announced to the reply.
    EXPECT_FALSE(Database->GetCapabilityData(empty, &untouched));
    EXPECT_TRUE(untouched.Calls.empty());
}

// Recorded stores one completed and one open index row for the same capability. Just the completed
// one, with size 24 and an end at 7 ns, may appear.
TEST_F(DataRetrieval, OpenIndexRowsAreLeftOut)
{
    Recorded("grid", "wave", 2, 1.0);
    TRecordListData result;
    ASSERT_TRUE(Database->GetIndexData(Request("grid", {"wave"}), result));
    EXPECT_EQ(result.MeasurementName, "grid");
    ASSERT_EQ(result.Collections.size(), 1u);
    ASSERT_EQ(result.Collections[0].Entities.size(), 1u);
    const TEntityIndexData &entity = result.Collections[0].Entities[0];
    EXPECT_EQ(entity.Entity, 2);
    ASSERT_EQ(entity.Indices.size(), 1u);
    EXPECT_EQ(entity.Indices[0].DataSize, 24u);
    EXPECT_EQ(entity.Indices[0].End.Nanoseconds, 7);
    // The look-up leaves the capability id at 0, so a caller cannot use it to identify the row.
    EXPECT_EQ(entity.Indices[0].CapabilityId, 0);
}

TEST_F(DataRetrieval, QuotesInNamesNeitherBreakNorAlterTheQuery)
{
    // Pasted into a query between quotes, this text would end the string and add a condition that
    // is true for every row.
    const std::string hostile = "x' OR '1'='1";
    Recorded("grid", "dips", 3, 1.0);
    Recorded(hostile, "<&'\"", 4, 2.0);
    TTriggerRecordListData result;
    ASSERT_TRUE(Database->GetEventData(Request("grid", {hostile}), result));
    // The run grid does have events in the window, so an empty result shows that the text was
    // compared as a plain collection name.
    EXPECT_TRUE(result.Collections.empty());
    ASSERT_TRUE(Database->GetEventData(Request(hostile, {"<&'\""}), result));
    ASSERT_EQ(result.Collections.size(), 1u);
    // The name comes back character for character; the look-up does no escaping of its own.
    EXPECT_EQ(result.Collections[0].Collection, "<&'\"");
    TRecordListData indices;
    ASSERT_TRUE(Database->GetIndexData(Request("grid", {hostile}), indices));
    EXPECT_TRUE(indices.Collections.empty());
    EXPECT_EQ(IntegrityCheck(Path), "ok");
}

}  // namespace
