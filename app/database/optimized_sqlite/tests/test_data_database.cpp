// The data database on a temporary file: stores all or nothing, the
// measurement states, index rows, ids that are never reused, and record
// retrieval with hostile names.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "TTestDirectory.h"
#include "database/optimized_sqlite/IDataReply.h"
#include "database/optimized_sqlite/TFastSQLiteDatabase.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TCollectionEntity.h"
#include "protocol/client/TDataSpec.h"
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

TMeasurementInfo Measurement(const std::string &name, const std::string &version, const std::string &state)
{
    TMeasurementInfo run;
    run.Name = name;
    run.Version = version;
    run.State = state;
    run.StartTime.Seconds = 1000;
    return run;
}

TCapabilityData Capability(int handle, const std::string &collection, int entity)
{
    TCapabilityData capability;
    capability.Handle = handle;
    capability.DatabaseFlag = true;
    capability.Collection = collection;
    capability.Entity = entity;
    return capability;
}

TTimestamp Time(int seconds, int nanoseconds)
{
    TTimestamp time;
    time.Seconds = seconds;
    time.Nanoseconds = nanoseconds;
    return time;
}

TEventData Event(int triggerId, int seconds, int nanoseconds, double value)
{
    TEventData event;
    event.TriggerId = triggerId;
    event.TriggerType = TTriggerData::Level;
    event.Start = Time(seconds, nanoseconds);
    event.Duration = Time(0, 600000000);
    event.Value = value;
    return event;
}

// Runs SQL on a connection of its own, as another process would.
class TOutsideConnection {
public:
    explicit TOutsideConnection(const std::string &path) { sqlite3_open(path.c_str(), &Db); }
    ~TOutsideConnection() { sqlite3_close(Db); }
    bool Run(const std::string &sql) { return sqlite3_exec(Db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3 *Db = nullptr;
};

struct TRecordedSample {
    std::string Collection;
    int Entity;
    double Value;
    int Seconds;
};

// Records what the storage announces, in order.
class TRecordingReply : public IDataReply {
public:
    bool Begin() override { return true; }
    bool End() override { return true; }
    void SetEntity(int entity) override
    {
        Entity = entity;
        Calls.push_back("E" + std::to_string(entity));
    }
    void SetCollection(const char *collection) override
    {
        Collection = collection;
        Calls.push_back(std::string("C") + collection);
    }
    void AddSample(TSample *sample) override
    {
        Samples.push_back({Collection, Entity, sample->Value, sample->Seconds});
    }
    std::vector<std::string> Calls;
    std::vector<TRecordedSample> Samples;
    std::string Collection;
    int Entity = -1;
};

class DataDatabase : public ::testing::Test {
protected:
    DataDatabase() : Path(Directory.Path("data.db")), Database(new TFastSQLiteDatabase(Path, 50)) {}
    ~DataDatabase() override { delete Database; }

    std::string One(const std::string &sql) { return QueryOne(Path, sql); }

    // A started run with one flagged trigger (id written back) whose action
    // registers capability handle 7 in the given collection.
    int StartWithTrigger(const std::string &name, const std::string &collection, int entity)
    {
        EXPECT_TRUE(Database->StoreMeasurement(Measurement(name, "1", "starting")));
        std::vector<TTriggerData> triggers(1);
        triggers[0].TriggerHandle = 5;
        triggers[0].DatabaseFlag = true;
        triggers[0].Type = TTriggerData::Level;
        triggers[0].Collection = collection;
        triggers[0].Entity = entity;
        triggers[0].Actions.resize(1);
        static_cast<TCapabilityData &>(triggers[0].Actions[0]) = Capability(7, collection, entity);
        EXPECT_TRUE(Database->StoreTriggers(triggers, name.c_str(), "1"));
        EXPECT_GT(triggers[0].TriggerId, 0);
        EXPECT_GT(triggers[0].Actions[0].CapabilityId, 0);
        return triggers[0].TriggerId;
    }

    TTestDirectory Directory;
    std::string Path;
    TFastSQLiteDatabase *Database;
};

TEST_F(DataDatabase, ANewFileHoldsOnlyTheInitialRows)
{
    EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement"), "1");
    EXPECT_EQ(One("SELECT Id||Name||Version||TimeSync||State||StartTime||StopTime||ContinuationId FROM Measurement"),
              "0UnspecifiedUnspecified0always_active000");
    EXPECT_EQ(One("SELECT Id FROM UniqueId"), "1");
    EXPECT_EQ(IntegrityCheck(Path), "ok");
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(Database->GetMeasurementsByState("always_active", rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "Unspecified");
}

TEST_F(DataDatabase, StoresARunWithItsTriggersCapabilitiesEventsAndRecords)
{
    int triggerId = StartWithTrigger("grid", "dips", 3);
    std::vector<TCapabilityData> capabilities{Capability(9, "rms", 1), Capability(0, "rms", 2)};
    capabilities[1].CapabilityId = -4;  // no handle: skipped, keeps its id
    ASSERT_TRUE(Database->StoreCapabilities(capabilities, "grid", "1"));
    EXPECT_GT(capabilities[0].CapabilityId, 0);
    EXPECT_EQ(capabilities[1].CapabilityId, -4);
    EXPECT_EQ(One("SELECT COUNT(*) FROM Capability"), "2");

    std::vector<TEventData> events{Event(triggerId, 100, 0, 1.0), Event(triggerId, 101, 0, 2.0)};
    ASSERT_TRUE(Database->StoreEventData(events));
    TSample samples[2];
    samples[0].Value = 0.5;
    samples[1].Value = 0.75;
    TReadData block;  // owns a buffer of its own
    block.Buffer[0] = samples[0];
    block.Buffer[1] = samples[1];
    block.Samples = 2;
    block.CapabilityId = std::stoi(One("SELECT Id FROM Capability WHERE CapabilityHandle=7"));
    std::vector<TReadData *> blocks{&block};
    ASSERT_TRUE(Database->StoreRecordData(blocks));
    // The record belongs to the newest event of the capability's trigger.
    EXPECT_EQ(One("SELECT EventId FROM Record"), One("SELECT MAX(Id) FROM Event"));
    EXPECT_EQ(One("SELECT COUNT(*) FROM Data WHERE RecordId=(SELECT Id FROM Record)"), "2");
    EXPECT_EQ(IntegrityCheck(Path), "ok");
}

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

TEST_F(DataDatabase, AFailingEventLeavesNoneOfTheList)
{
    int triggerId = StartWithTrigger("grid", "dips", 3);
    TOutsideConnection outside(Path);
    ASSERT_TRUE(outside.Run("CREATE TRIGGER Refuse BEFORE INSERT ON Event WHEN new.Value=2 "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    std::vector<TEventData> events{Event(triggerId, 1, 0, 1.0), Event(triggerId, 2, 0, 2.0),
                                   Event(triggerId, 3, 0, 3.0)};
    EXPECT_FALSE(Database->StoreEventData(events));
    EXPECT_EQ(One("SELECT COUNT(*) FROM Event"), "0");
    std::vector<TEventData> none;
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
    EXPECT_EQ(One("SELECT COUNT(*) FROM Indices WHERE EndTimeSeconds IS NULL AND Size IS NULL"), "1");

    TIndexData end = begin;
    end.Kind = TIndexData::Close;
    end.End = Time(20, 6);
    end.DataSize = 480;
    TIndexData unset;
    unset.CapabilityId = capabilityId;
    std::vector<TIndexData *> bad{&end, &unset};
    EXPECT_FALSE(Database->StoreIndexData(bad));
    EXPECT_EQ(One("SELECT COUNT(*) FROM Indices WHERE Size IS NULL"), "1");
    std::vector<TIndexData *> good{&end};
    ASSERT_TRUE(Database->StoreIndexData(good));
    EXPECT_EQ(One("SELECT EndTimeSeconds||'.'||EndTimeNanoseconds||'/'||Size FROM Indices"), "20.6/480");
}

TEST_F(DataDatabase, APendingRunIsInterruptedByItsContinuation)
{
    ASSERT_TRUE(Database->StoreMeasurement(Measurement("grid", "2", "starting")));
    ASSERT_TRUE(Database->SetMeasurementState("grid", "2", "starting", "pending", 0));
    ASSERT_TRUE(Database->StoreMeasurement(Measurement("grid", "2", "starting")));
    EXPECT_EQ(One("SELECT State FROM Measurement WHERE Id=1"), "interrupted");
    EXPECT_EQ(One("SELECT ContinuationId FROM Measurement WHERE Id=1"), "2");
}

TEST_F(DataDatabase, OnlyOneRunIsActive)
{
    ASSERT_TRUE(Database->StoreMeasurement(Measurement("a", "1", "starting")));
    ASSERT_TRUE(Database->StoreMeasurement(Measurement("b", "1", "starting")));
    EXPECT_TRUE(Database->SetMeasurementState("a", "1", "starting", "active", 0));
    EXPECT_FALSE(Database->SetMeasurementState("b", "1", "starting", "active", 0));
    EXPECT_EQ(One("SELECT State FROM Measurement WHERE Name='b'"), "starting");
    EXPECT_FALSE(Database->SetMeasurementState("b", "1", "stopped", "done", 0));

    EXPECT_FALSE(Database->StoreMeasurement(Measurement("c", "1", "starting")));
    EXPECT_EQ(Database->GetLastError(), "A Measurement is already active, stop it first");
    EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement WHERE Name='c'"), "0");
}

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
        ASSERT_TRUE(reader.Run("BEGIN; SELECT COUNT(*) FROM Indices;"));
        EXPECT_FALSE(Database->StoreIndexData(entries));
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
    EXPECT_GT(complete.IndexId, 0);
}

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

    ASSERT_TRUE(Database->DeleteMeasurement(Measurement("grid", "1", "")));
    EXPECT_EQ(One("SELECT COUNT(*) FROM Indices"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM Capability"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM Trigger"), "0");

    ASSERT_TRUE(Database->StoreMeasurement(Measurement("grid", "1", "starting")));
    std::vector<TCapabilityData> capabilities{Capability(7, "wave", 1)};
    ASSERT_TRUE(Database->StoreCapabilities(capabilities, "grid", "1"));
    EXPECT_GT(capabilities[0].CapabilityId, capabilityId);
    complete.CapabilityId = capabilities[0].CapabilityId;
    ASSERT_TRUE(Database->StoreIndexData(entries));
    EXPECT_GT(complete.IndexId, indexId);
}

TEST_F(DataDatabase, CapabilitiesGoOnlyToAStartingRun)
{
    ASSERT_TRUE(Database->StoreMeasurement(Measurement("grid", "1", "active")));
    std::vector<TCapabilityData> capabilities{Capability(7, "wave", 1)};
    EXPECT_FALSE(Database->StoreCapabilities(capabilities, "grid", "1"));
    EXPECT_TRUE(Database->StoreCapabilities(capabilities, "Unspecified", "Unspecified"));
    EXPECT_EQ(One("SELECT MeasurementId FROM Capability"), "0");
}

TEST_F(DataDatabase, HandleLookUpsSeeOnlyTheActiveRun)
{
    StartWithTrigger("grid", "dips", 3);
    ASSERT_TRUE(Database->SetMeasurementState("grid", "1", "starting", "active", 0));
    TCollectionEntity item;
    item.TriggerHandle = 5;
    ASSERT_TRUE(Database->GetCollectionAndEntity(item));
    EXPECT_EQ(item.Collection, "dips");
    EXPECT_EQ(item.Entity, 3);
    item.TriggerHandle = 0;
    ASSERT_TRUE(Database->GetResourceHandle(item));
    EXPECT_GT(item.TriggerHandle, 0);
    std::vector<int> handles;
    ASSERT_TRUE(Database->GetResourceHandles("grid", handles));
    EXPECT_EQ(handles, (std::vector<int>{7, 5}));
    TDataSpec spec(std::stoi(One("SELECT Id FROM Capability")));
    ASSERT_TRUE(Database->GetCapabilityCredentials(spec));
    EXPECT_EQ(spec.Measurement + "/" + spec.Version + "/" + spec.Collection + "/" + spec.Entity, "grid/1/dips/3");
}

TEST_F(DataDatabase, ResetLeavesOnlyTheInitialRows)
{
    StartWithTrigger("grid", "dips", 3);
    ASSERT_TRUE(Database->ResetDatabase());
    EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement"), "1");
    EXPECT_EQ(One("SELECT COUNT(*) FROM Capability"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM Trigger"), "0");
    EXPECT_EQ(IntegrityCheck(Path), "ok");
}

// ---- retrieval ----

class DataRetrieval : public DataDatabase {
protected:
    // A run named name whose trigger and capability file under collection.
    void Recorded(const std::string &name, const std::string &collection, int entity, double value)
    {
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
        block.CapabilityId = std::stoi(
            One("SELECT MAX(Capability.Id) FROM Capability"));
        std::vector<TReadData *> blocks{&block};
        ASSERT_TRUE(Database->StoreRecordData(blocks));
        TIndexData closed;
        closed.Kind = TIndexData::Complete;
        closed.CapabilityId = block.CapabilityId;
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
    EXPECT_EQ(events[1].End.Nanoseconds, 600000007);
    EXPECT_EQ(events[0].Entity, 3);
    EXPECT_DOUBLE_EQ(events[0].Value, 1.5);
}

TEST_F(DataRetrieval, TwoCollectionsGiveTwoGroupsAndOtherRunsStayOut)
{
    Recorded("grid", "dips", 3, 1.0);
    Recorded("grid2", "dips", 4, 2.0);
    Recorded("grid3", "swells", 5, 3.0);
    TRecordRequest request = Request("grid3", {"dips", "swells"});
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
    for (const TEntityEventData &event : first.Collections[0].Events)
        EXPECT_EQ(event.Entity, 3);

    TRecordDataRequest samples;
    samples.MeasurementName = "grid2";
    samples.MeasurementVersion = "1";
    samples.Begin = Time(100, 0);
    samples.End = Time(200, 0);
    samples.Collections.resize(1);
    samples.Collections[0].Collection = "dips";
    TRecordingReply reply;
    ASSERT_TRUE(Database->GetCapabilityData(samples, &reply));
    ASSERT_EQ(reply.Samples.size(), 1u);
    EXPECT_EQ(reply.Samples[0].Entity, 4);
    EXPECT_DOUBLE_EQ(reply.Samples[0].Value, 2.0);
}

TEST_F(DataRetrieval, ASampleCollectionChangeAnnouncesTheEntityAgain)
{
    Recorded("grid", "a", 1, 1.0);
    ASSERT_TRUE(Database->DeleteMeasurement(Measurement("grid", "1", "")));
    Recorded("grid", "a", 1, 1.0);
    TRecordDataRequest samples;
    samples.MeasurementName = "grid";
    samples.MeasurementVersion = "1";
    samples.Begin = Time(0, 0);
    samples.End = Time(200, 0);
    samples.Collections.resize(2);
    samples.Collections[0].Collection = "a";
    samples.Collections[1].Collection = "none";
    TRecordingReply reply;
    ASSERT_TRUE(Database->GetCapabilityData(samples, &reply));
    EXPECT_EQ(reply.Calls, (std::vector<std::string>{"Ca", "E1"}));
    TRecordDataRequest empty;
    TRecordingReply untouched;
    EXPECT_FALSE(Database->GetCapabilityData(empty, &untouched));
    EXPECT_TRUE(untouched.Calls.empty());
}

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
    EXPECT_EQ(entity.Indices[0].CapabilityId, 0);
}

TEST_F(DataRetrieval, QuotesInNamesNeitherBreakNorAlterTheQuery)
{
    const std::string hostile = "x' OR '1'='1";
    Recorded("grid", "dips", 3, 1.0);
    Recorded(hostile, "<&'\"", 4, 2.0);
    TTriggerRecordListData result;
    ASSERT_TRUE(Database->GetEventData(Request("grid", {hostile}), result));
    EXPECT_TRUE(result.Collections.empty());
    ASSERT_TRUE(Database->GetEventData(Request(hostile, {"<&'\""}), result));
    ASSERT_EQ(result.Collections.size(), 1u);
    EXPECT_EQ(result.Collections[0].Collection, "<&'\"");
    TRecordListData indices;
    ASSERT_TRUE(Database->GetIndexData(Request("grid", {hostile}), indices));
    EXPECT_TRUE(indices.Collections.empty());
    EXPECT_EQ(IntegrityCheck(Path), "ok");
}

}  // namespace
