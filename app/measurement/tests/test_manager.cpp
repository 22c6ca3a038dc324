// The manager without a daemon: definitions and their version numbers, the
// checks before a run row is stored (disk space, time synchronisation, the
// stored data), the start command set, the run states and the restart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "TManagerFixture.h"
#include "TRecordingDaemon.h"
#include "TRecordingSaver.h"
#include "configuration/TConfiguration.h"
#include "core/IObserver.h"
#include "core/IRecorderClock.h"
#include "core/TNamedSubjects.h"
#include "handlers/TAddHandlee.h"
#include "handlers/TDiskLimitMonitorHandlee.h"
#include "handlers/TMultipleCapabilityDataReaderHandlee.h"
#include "handlers/TTriggerEventReaderHandlee.h"
#include "handlers/TMeasurementStopThread.h"
#include "measurement/TStoredData.h"
#include "protocol/client/TCapabilityReadWrite.h"
#include "protocol/client/TTimeWindowData.h"
#include "protocol/client/TTriggerData.h"

namespace {

// Runs without the daemon: reads the administrator's device values.
const std::string Harmless = "\n  <command type='get_device_info'/>\n";

class MeasurementManager : public TManagerFixture {
protected:
    void SetUp() override { Configure(); }

    // "grid" started on the daemon of this record, with these capability
    // handles and trigger 5 (collection "dips") recorded against its run;
    // the run's id.
    std::string StartedRun(const std::shared_ptr<TDaemonRecord> &daemon, const std::vector<int> &capabilities)
    {
        TConfiguration::Instance()->SetIECDaemonFactory([daemon] { return new TRecordingDaemon(daemon); });
        Define("grid", Harmless);
        EXPECT_TRUE(StartAs("grid"));
        const std::string run = Sql("SELECT Id FROM Measurement WHERE State='active'");
        for (int handle : capabilities)
            EXPECT_EQ(Sql("INSERT INTO Capability(MeasurementId, TriggerId, CapabilityHandle, Type, Channel, Flags, "
                          "SubIndex_1, SubIndex_2, FreeInterval, FreeStart, BufferTime, BufferSize, Collection, "
                          "Entity) VALUES(" + run + ", 0, " + std::to_string(handle) +
                          ", 3, 0, 2, 0, 0, 0, 0, 0, 100, 'U', 0)"),
                      "");
        EXPECT_EQ(Sql("INSERT INTO Trigger(MeasurementId, TriggerHandle, Type, Channel, CapabilityType, Action, "
                      "Flags, SubIndex_1, SubIndex_2, Collection, Entity, BeginSeconds, BeginNanoseconds, EndSeconds, "
                      "EndNanoseconds) VALUES(" + run + ", 5, 0, 0, 1, 6, 0, 0, 0, 'dips', 0, 0, 0, 0, 0)"),
                  "");
        return run;
    }
};

TEST_F(MeasurementManager, AddAndChangeReportTheVersionTheyStored)
{
    TMeasurementData entry;
    entry.Name = "grid";
    entry.SettingsData = Harmless;
    std::string version;
    ASSERT_TRUE(Manager->AddMeasurement(entry, version));
    EXPECT_EQ(version, "1");
    ASSERT_TRUE(Manager->ChangeMeasurement(entry, version));
    EXPECT_EQ(version, "2");
    ASSERT_TRUE(Manager->ChangeMeasurement(entry, version));
    EXPECT_EQ(version, "3");
    // An existing name is not added again; an unknown one is not changed.
    EXPECT_FALSE(Manager->AddMeasurement(entry, version));
    EXPECT_EQ(LastErrorCode(), 2);
    entry.Name = "nobody";
    EXPECT_FALSE(Manager->ChangeMeasurement(entry, version));
    EXPECT_EQ(LastErrorCode(), 7);
}

TEST_F(MeasurementManager, TwoThreadsChangingOneNameEachGetTheirOwnVersion)
{
    Define("grid", Harmless);
    for (int round = 0; round < 20; ++round) {
        std::string first;
        std::string second;
        auto change = [this](std::string *version) {
            TMeasurementData entry;
            entry.Name = "grid";
            entry.SettingsData = Harmless;
            EXPECT_TRUE(Manager->ChangeMeasurement(entry, *version));
        };
        std::thread one(change, &first);
        std::thread two(change, &second);
        one.join();
        two.join();
        const int a = std::stoi(first);
        const int b = std::stoi(second);
        EXPECT_EQ(std::set<int>({a, b}), std::set<int>({2 + 2 * round, 3 + 2 * round})) << first << " " << second;
    }
}

TEST_F(MeasurementManager, TheDiskNeedsQuotaPlusHysteresis)
{
    Define("grid", Harmless);
    struct {
        uint64_t Free;
        bool Starts;
    } const cases[] = {
        {Quota + Hysteresis, true},
        {Quota + Hysteresis - 1, false},
        {0, false},
        {~0ull, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Free);
        SetFreeSpace(c.Free);
        const std::string runsBefore = Sql("SELECT COUNT(*) FROM Measurement");
        EXPECT_EQ(StartAs("grid"), c.Starts) << Reply;
        if (c.Starts) {
            EXPECT_EQ(Sql("SELECT State FROM Measurement WHERE Id=(SELECT MAX(Id) FROM Measurement)"), "active");
            EXPECT_TRUE(StopRun("grid"));
        } else {
            EXPECT_EQ(LastErrorCode(), 52);
            EXPECT_EQ(Sql("SELECT COUNT(*) FROM Measurement"), runsBefore);
        }
    }
}

TEST_F(MeasurementManager, WithoutAMonitorObjectTheConfiguredLimitsStillDecide)
{
    // The fixture builds no monitor object: the configuration's limits and
    // path are read instead, with the real statfs of the test directory.
    Manager->SetFreeSpaceReader(TMeasurement::TFreeSpaceReader());
    ASSERT_EQ(TConfiguration::Instance()->GetDiskLimitMonitorConfiguration(), nullptr);
    Define("grid", Harmless);
    EXPECT_TRUE(StartAs("grid")) << Reply;
}

TEST_F(MeasurementManager, OnlyAnUnlockedReceiverHoldsASynchronisedStartBack)
{
    Define("grid", Harmless);
    TConfiguration::Instance()->GetResourceManager();
    for (int status = 1; status <= 4; ++status)
        for (bool synchronise : {false, true}) {
            SCOPED_TRACE(std::to_string(status) + (synchronise ? " synchronised" : ""));
            TNamedSubjects::GpsHandlee.Notify(status);
            const bool refused = status == 4 && synchronise;
            EXPECT_EQ(StartAs("grid", "last", synchronise), !refused) << Reply;
            if (refused)
                EXPECT_EQ(LastErrorCode(), 47);
            else
                EXPECT_EQ(Sql("SELECT TimeSync FROM Measurement WHERE State='active'"), synchronise ? "1" : "0");
        }
    TNamedSubjects::GpsHandlee.Notify(1);
}

TEST_F(MeasurementManager, TheTranslatorsFormStartsAndOtherStoredDataIsRefused)
{
    const std::string translated = "\n  <description>CorvanP1: Translated *.def settings</description>\n"
                                   "  <MeasureVersion>1</MeasureVersion>\n"
                                   "  <command type='get_device_info'>\n    <description>d</description>\n"
                                   "  </command>\n  <command type='get_time'/>\n"
                                   "<original_def_file>\nW0dlbmVyYWxdCk5hbWU9Z3JpZAo=\n</original_def_file>\n";
    Define("translated", translated);
    ASSERT_TRUE(StartAs("translated")) << Reply;
    // Both commands ran; the definition file was not part of the set.
    EXPECT_NE(Reply.find("get_device_info"), std::string::npos) << Reply;
    EXPECT_NE(Reply.find("get_time"), std::string::npos) << Reply;
    EXPECT_EQ(Reply.find("W0dlbmVyYWxd"), std::string::npos) << Reply;
    EXPECT_EQ(Sql("SELECT User FROM Measurement WHERE State='active'"), Administrator);

    struct {
        const char *Name;
        std::string Data;
    } const refused[] = {
        {"user", "<user><name>other</name></user>" + Harmless},
        {"measurement", Harmless + "<measurement><name>x</name><version>1</version></measurement>"},
        {"text", Harmless + " stray text " + Harmless},
        {"cdata", Harmless + "<![CDATA[x]]>"},
        {"other", Harmless + "<command_set/>"},
        {"late description", Harmless + "<description>late</description>"},
        {"element in description", "<description><command type='get_time'/></description>" + Harmless},
        {"command after file", Harmless + "<original_def_file>x</original_def_file>" + Harmless},
        {"two files", Harmless + "<original_def_file>x</original_def_file><original_def_file/>"},
        {"malformed", Harmless + "<command type='get_time'>"},
        {"breaking out", Harmless + "</stored_data><stored_data>"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.Name);
        Define(r.Name, r.Data);
        const std::string runs = Sql("SELECT COUNT(*) FROM Measurement");
        EXPECT_FALSE(StartAs(r.Name));
        EXPECT_EQ(LastErrorCode(), 49);
        EXPECT_EQ(Sql("SELECT COUNT(*) FROM Measurement"), runs);
        // The running measurement was not stopped for it.
        EXPECT_EQ(Sql("SELECT Name FROM Measurement WHERE State='active'"), "translated");
    }
}

TEST(StoredData, TheRunnablePartEndsBeforeTheDefinitionFile)
{
    std::string runnable;
    std::string reason;
    ASSERT_TRUE(TStoredData::Split("<command type='a'/>\n<original_def_file>QQ==</original_def_file>\n", runnable,
                                   reason))
        << reason;
    EXPECT_EQ(runnable, "<command type='a'/>\n");
    ASSERT_TRUE(TStoredData::Split("<command type='a'>&lt;x&gt;</command>", runnable, reason)) << reason;
    EXPECT_EQ(runnable, "<command type='a'>&lt;x&gt;</command>");
    ASSERT_TRUE(TStoredData::Split("", runnable, reason));
    EXPECT_EQ(runnable, "");
}

TEST_F(MeasurementManager, SplicedTextsAreEscapedAndTheSetCarriesNoSecret)
{
    TMeasurementData record;
    record.Name = "a</name><user>b";
    record.Version = "1&2";
    const std::string text = TMeasurement::BuildStartCommandSet(record, "<command type='get_time'/>\n", "x<y");
    EXPECT_NE(text.find("<name>a&lt;/name&gt;&lt;user&gt;b</name>"), std::string::npos) << text;
    EXPECT_NE(text.find("<version>1&amp;2</version>"), std::string::npos) << text;
    EXPECT_NE(text.find("<name>x&lt;y</name>"), std::string::npos) << text;
    EXPECT_EQ(text.find("<secret>"), std::string::npos) << text;
}

TEST_F(MeasurementManager, TheStartRunsUnderTheStartingUsersRights)
{
    // A user without rights gains none from the stored definition.
    Define("grid", Harmless);
    EXPECT_FALSE(StartAs("grid", "last", false, "nobody"));
    EXPECT_EQ(LastErrorCode(), 49);
    EXPECT_NE(Reply.find("nobody"), std::string::npos) << Reply;
    EXPECT_EQ(Sql("SELECT State || ' ' || User FROM Measurement WHERE Id>0"), "interrupted nobody");
    EXPECT_TRUE(StartAs("grid")) << Reply;
}

TEST_F(MeasurementManager, AStartStopsTheRunBeforeAndAStopOfAnotherVersionChangesNothing)
{
    Define("a", Harmless);
    Define("a", Harmless);  // version 2
    Define("b", Harmless);
    ASSERT_TRUE(StartAs("a", "1"));
    ASSERT_TRUE(StartAs("b"));
    EXPECT_EQ(Sql("SELECT Name || Version || State FROM Measurement WHERE Id>0 ORDER BY Id"), "a1inactive b1active");
    // Not running: both succeed and leave the active run alone.
    EXPECT_TRUE(StopRun("a", "2"));
    EXPECT_FALSE(StopRun("unknown"));
    EXPECT_EQ(LastErrorCode(), 3);
    EXPECT_EQ(Sql("SELECT Name FROM Measurement WHERE State='active'"), "b");
    // "last" is resolved before the check.
    EXPECT_TRUE(StopRun("b", "last", IMeasurement::PENDING));
    EXPECT_EQ(Sql("SELECT State FROM Measurement WHERE Name='b'"), "pending");
}

TEST_F(MeasurementManager, RestartTakesUpPendingRunsUnderTheirUserAndSkipsRunsWithoutOne)
{
    Define("a", Harmless);
    Define("b", Harmless);
    ASSERT_TRUE(StartAs("a"));
    ASSERT_TRUE(StopRun("a", "1", IMeasurement::PENDING));
    // A pending run of an older file, which has no user.
    ASSERT_EQ(Sql("INSERT INTO Measurement(Name, Version, TimeSync, State, StartTime) "
                  "VALUES('b', '1', 0, 'pending', 0)"),
              "");
    EXPECT_FALSE(Manager->RestartActiveMeasurements());
    EXPECT_EQ(Log.Count("Measurement b has no recorded user, not restarted"), 1);
    EXPECT_EQ(Sql("SELECT State FROM Measurement WHERE Name='b'"), "pending");
    EXPECT_EQ(Sql("SELECT State || ContinuationId FROM Measurement WHERE Name='a' ORDER BY Id"),
              "interrupted" + Sql("SELECT MAX(Id) FROM Measurement") + " active0");
    EXPECT_EQ(Sql("SELECT User FROM Measurement WHERE State='active'"), Administrator);
}

// Called on the starting thread when the start resets the event counter,
// with the manager's lock held: trips a disk limit monitor on "disk" and
// waits for that handler, as the real monitor's handler would run.
class TTripOnReset : public IObserver {
public:
    TTripOnReset(std::function<std::string()> state, TRunningHandler *disk) : State(std::move(state)), Disk(disk) {}
    void Update(int change) override
    {
        if (change != 2)
            return;
        StateAtReset = State();
        Tripped = Disk->Run([](IHandler *) {
            TDiskLimitMonitorHandlee monitor("/data", 1, [](const std::string &, uint64_t &size, uint64_t &blocks) {
                size = 4096;
                blocks = 0;
                return true;
            });
            return monitor.Action(0);
        });
    }

    std::function<std::string()> State;
    TRunningHandler *Disk;
    std::string StateAtReset;
    bool Tripped = false;
};

class DiskTripDuringStart : public MeasurementManager {
protected:
    std::string RunState() { return Sql("SELECT State FROM Measurement WHERE Name='grid'"); }
};

TEST_F(DiskTripDuringStart, TheStartFinishesAndTheStopMakesTheRunPending)
{
    Define("grid", Harmless);
    TTripOnReset trip([this] { return RunState(); }, &Disk);
    TNamedSubjects::TriggerEventReaderSavedEvents.Attach(&trip);
    const unsigned stops = TMeasurementStopThread::Instance().GetStopCount();
    const bool started = StartAs("grid");
    TNamedSubjects::TriggerEventReaderSavedEvents.Detach(&trip);
    EXPECT_TRUE(started) << Reply;
    EXPECT_TRUE(trip.Tripped);
    // The counter is reset once the run row exists.
    EXPECT_EQ(trip.StateAtReset, "starting");
    for (int waited = 0; waited < 10000 && TMeasurementStopThread::Instance().GetStopCount() == stops; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(RunState(), "pending");
}

TEST_F(MeasurementManager, AStopReleasesOneHandleAtATimeAndOnlyTheRunsOwnEvents)
{
    auto daemon = std::make_shared<TDaemonRecord>();
    daemon->Refused = {5};
    TEventData own;
    own.Handle = 100;
    own.TriggerHandle = 5;
    TEventData foreign;
    foreign.Handle = 101;
    foreign.TriggerHandle = 9;
    daemon->Events = {{100, own}, {101, foreign}};
    const std::string run = StartedRun(daemon, {7, 3});
    ASSERT_FALSE(HasFailure());
    daemon->Requests.clear();
    EXPECT_TRUE(StopRun("grid"));
    EXPECT_EQ(daemon->Requests,
              (std::vector<std::string>{"write flags 0", "release 7", "release 5", "release 3", "read held 1",
                                        "read held 3", "read held 3", "release 100"}));
    EXPECT_EQ(Log.Count("Unable to release resource with id = 5, continuing"), 1);
    EXPECT_EQ(daemon->Events.count(101), 1u);
    EXPECT_EQ(Sql("SELECT State FROM Measurement WHERE Id=" + run), "inactive");
    // Nothing running: no flag written, nothing released.
    daemon->Flags = TDaemonFlags::Run;
    daemon->Requests.clear();
    EXPECT_TRUE(StopRun("grid"));
    EXPECT_TRUE(daemon->Requests.empty());
    // The battery's own clear runs whether or not a run is going.
    EXPECT_TRUE(Manager->ClearDaemonRunFlag());
    EXPECT_EQ(daemon->Requests, std::vector<std::string>{"write flags 0"});
}

// A daemon connection that takes every request of a data reader and, when
// it answers, answers the first with two values of handle 7, 200 ms apart
// and long before any stop, and then nothing: the value after them is due
// and never comes. The reader's other handles get nothing at all.
class TStalledDaemon : public TDummyIECDaemon {
public:
    explicit TStalledDaemon(bool answers = true)
    {
        EXPECT_EQ(pipe(Pipe), 0);
        // One byte: the first poll finds the two values.
        if (answers) {
            EXPECT_EQ(write(Pipe[1], "", 1), 1);
        }
    }
    ~TStalledDaemon() override
    {
        close(Pipe[0]);
        close(Pipe[1]);
    }
    bool RequestReadData(int, int, int, const TTimestamp &) override { return true; }
    int GetDescriptor() override { return Pipe[0]; }
    bool FinishReadData(TReadData &block) override
    {
        char byte = 0;
        if (read(Pipe[0], &byte, 1) != 1 || !block.Reserve(2))
            return false;
        block.Handle = 7;
        block.Samples = 2;
        block.Buffer[0] = TSample{230.0, 1000, 0, 1};
        block.Buffer[1] = TSample{230.0, 1000, 200000000, 1};
        return true;
    }

private:
    int Pipe[2] = {-1, -1};
};

// A time-read specification of the run's reader, stored nowhere.
TReadWriteSpecification *ReadByTime(int handle)
{
    auto *specification = new TReadWriteSpecification;
    specification->CapabilityHandle = handle;
    specification->AccessMethodFirst = 1;
    specification->AccessMethodNext = 3;
    specification->SamplesToRead = 50;
    specification->SamplesCount = -1;
    specification->IntervalData.Intervals.push_back(TInterval(0, 0, 2147483647, 999999999));
    specification->DataSaver = new TRecordingSaver(std::make_shared<TSaverJournal>());
    return specification;
}

// The log line holding the text, or an empty one.
std::string LineOf(const std::string &log, const std::string &text)
{
    const std::size_t at = log.find(text);
    if (at == std::string::npos)
        return "";
    const std::size_t begin = log.rfind('\n', at);
    const std::size_t end = log.find('\n', at);
    return log.substr(begin == std::string::npos ? 0 : begin + 1, end == std::string::npos ? end : end - begin - 1);
}

TEST_F(MeasurementManager, AStopThatLosesValuesOrEventsNamesThemAtErrorLevelAndTheRunStillEnds)
{
    auto daemon = std::make_shared<TDaemonRecord>();
    TEventData held;
    held.Handle = 100;
    held.TriggerHandle = 5;
    daemon->Events = {{100, held}};
    daemon->Unreadable = {100};
    const std::string run = StartedRun(daemon, {7, 8});
    ASSERT_FALSE(HasFailure());
    // The run's data reader: handle 7 has two values and misses the ones
    // due after them; handle 8 has none, and whether one is due is not known
    // (as a 10-minute value's a few minutes into a run): it is named as one
    // that may miss a value. The event reader of trigger 5, whose held event
    // cannot be read.
    TAddHandlee reader(new TMultipleCapabilityDataReaderHandlee(new TStalledDaemon, {ReadByTime(7), ReadByTime(8)}));
    ASSERT_TRUE(Client.Handler->ExecuteCommand(&reader));
    TTriggerData trigger;
    trigger.TriggerHandle = 5;
    trigger.Daemon = std::make_shared<TStalledDaemon>(false);
    TAddHandlee events(new TTriggerEventReaderHandlee(trigger));
    ASSERT_TRUE(Client.Handler->ExecuteCommand(&events));

    EXPECT_TRUE(StopRun("grid"));
    EXPECT_EQ(Sql("SELECT State FROM Measurement WHERE Id=" + run), "inactive");
    const std::string log = Log.Text();
    const std::string values = LineOf(log, "Measurement 'grid' stopped without its values up to the stop");
    EXPECT_NE(values.find("|ERROR|"), std::string::npos) << log;
    EXPECT_NE(values.find("capability handle(s) 7:"), std::string::npos) << values;
    EXPECT_EQ(log.find("capability handle(s) 7, 8"), std::string::npos);
    const std::string uncertain = LineOf(log, "while capability handle(s) 8 (no value yet) still waited after 5000 ms");
    EXPECT_NE(uncertain.find("|ERROR|"), std::string::npos) << log;
    EXPECT_NE(uncertain.find("Measurement 'grid' stopped at "), std::string::npos) << uncertain;
    EXPECT_NE(uncertain.find("a value due before the stop may be lost"), std::string::npos) << uncertain;
    const std::string unstored = LineOf(log, "Measurement 'grid' stopped without storing the events it held");
    EXPECT_NE(unstored.find("|ERROR|"), std::string::npos) << log;
    EXPECT_NE(unstored.find("trigger 5: events 100"), std::string::npos) << unstored;
}

// A recorder clock that cannot be read.
class TBrokenClock : public IRecorderClock {
public:
    bool GetTime(timespec &) override { return false; }
    int SetTime(const timespec &) override { return EPERM; }
};

// The log's line holding the text is an error line and says what it must.
void ExpectErrorLine(const std::string &log, const std::string &text, const std::string &says)
{
    const std::string line = LineOf(log, text);
    EXPECT_NE(line.find("|ERROR|"), std::string::npos) << text << "\n" << log;
    EXPECT_NE(line.find(says), std::string::npos) << line;
}

// "grid" with capability handles 7 and 8 and trigger 5, its data reader
// holding handle 7 (read by time, nothing read yet), stopped after a fault
// that keeps the stop from reading it to the stop.
class AStopThatCannotRead : public MeasurementManager {
protected:
    // The log after the stop; the run ends all the same.
    std::string LogOfTheStopAfter(const std::function<void()> &fault)
    {
        const std::string run = StartedRun(std::make_shared<TDaemonRecord>(), {7, 8});
        TAddHandlee reader(new TMultipleCapabilityDataReaderHandlee(new TStalledDaemon(false), {ReadByTime(7)}));
        EXPECT_TRUE(Client.Handler->ExecuteCommand(&reader));
        fault();
        EXPECT_TRUE(StopRun("grid"));
        EXPECT_EQ(Sql("SELECT State FROM Measurement WHERE Id=" + run), "inactive");
        return Log.Text();
    }
};

TEST_F(AStopThatCannotRead, TheRecordersClockSaysItsValuesWereNotReadToTheStop)
{
    const std::string log =
        LogOfTheStopAfter([] { TConfiguration::Instance()->SetRecorderClock(new TBrokenClock); });
    ExpectErrorLine(log,
                    "Measurement 'grid' stopped without reading its data to the stop: the recorder's clock could "
                    "not be read",
                    "the values its readers had not read of handle(s) 8, 7, 5 are lost");
}

TEST_F(AStopThatCannotRead, TheClientHandlerNotTakingItSaysItsValuesAndEventsWereNotTaken)
{
    // The handler refuses every command before running it.
    const std::string log = LogOfTheStopAfter([this] { Client.Handler->StopHandler(); });
    ExpectErrorLine(log,
                    "Measurement 'grid' stopped without reading its data to the stop: the \"client\" handler did "
                    "not take the command",
                    "the values its readers had not read of handle(s) 8, 7, 5 are lost");
    ExpectErrorLine(log,
                    "Measurement 'grid' stopped without storing the events it held: the \"client\" handler did not "
                    "take the command",
                    "the held events of its triggers among handle(s) 8, 7, 5 are released unstored");
}

// Without its handles the stop reads nothing to the stop and releases
// nothing: the run goes on, and the log says what the stop did not do.
TEST_F(MeasurementManager, AStopWhoseHandlesCannotBeListedSaysItReadNothingToTheStop)
{
    const std::string run = StartedRun(std::make_shared<TDaemonRecord>(), {7});
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(Sql("ALTER TABLE Trigger RENAME TO Unreadable"), "");

    EXPECT_FALSE(StopRun("grid"));
    EXPECT_EQ(LastErrorCode(), 10);
    EXPECT_EQ(Sql("SELECT State FROM Measurement WHERE Id=" + run), "active");
    ExpectErrorLine(Log.Text(),
                    "Measurement 'grid' stopping without reading its data to the stop or storing the events it held",
                    "its resource handles could not be listed");
}

TEST_F(MeasurementManager, DelayToTheWindowsBeginIn64Bits)
{
    const timespec now{1767484800, 250000000};
    struct {
        int64_t AheadMs;
        int64_t Delay;
    } const cases[] = {
        {1000, 1000},
        {0, 1},
        {-5000, 1},
        {30LL * 24 * 3600 * 1000, 30LL * 24 * 3600 * 1000},
    };
    for (const auto &c : cases) {
        TTimeWindowData window;
        const int64_t begin = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000 + c.AheadMs;
        window.Begin.Seconds = static_cast<int32_t>(begin / 1000);
        window.Begin.Nanoseconds = static_cast<int32_t>(begin % 1000 * 1000000);
        EXPECT_EQ(TMeasurement::DelayToBegin(window, now), c.Delay) << c.AheadMs;
    }
}

}  // namespace
