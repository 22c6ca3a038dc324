// The application's data reader on "client" against the daemon on the
// simulated recorder: three 200 ms RMS capabilities of 230 V inputs read
// for 30 s of virtual time, and a daemon that dies while a reader reads.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "TLogCapture.h"
#include "TMeasurementDouble.h"
#include "TRecordingSaver.h"
#include "TRunningHandler.h"
#include "TTcpTestClient.h"
#include "configuration/TConfiguration.h"
#include "core/TThreadManager.h"
#include "daemon_fixture.h"
#include "pqdev.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "database/saver/TContinuousChunkingIndexDataSaver.h"
#include "protocol/client/TMeasurementInfo.h"
#include "handlers/IHandleeSelectionArbiter.h"
#include "handlers/TAddHandlee.h"
#include "handlers/TMeasurementStopThread.h"
#include "handlers/TMultipleCapabilityDataReaderHandlee.h"
#include "handlers/TTcpServerDataForwarderHandlee.h"
#include "handlers/TTriggerEventReaderHandlee.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TCapabilityReadWrite.h"
#include "protocol/client/TDaemonFlags.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TIECDaemon.h"
#include "protocol/client/TInterconnectionTableData.h"
#include "protocol/client/TTriggerData.h"

namespace {

// The application's reader handlees run here against a live daemon process, and the samples are
// followed to where they end up: a recording saver, the storage files with their SQLite rows, or a
// TCP client. The fixture starts the daemon at 20 times real time, configures it through Owner and
// registers a running handler as "client". A test then registers capabilities, hands their
// specifications to a reader and polls until the reader is done. Values are checked against the
// simulated 230 V, and times against the 200 ms from one sample to the next. The configuration
// must hold the daemon's socket path before a reader is made, because the reader's connection
// comes from there.
const int Start = 1767484800;  // 2026-01-04T00:00:00Z, the scenario's start

// Counts the data readers on a handler.
class TTypeCount : public IHandleeSelectionArbiter {
public:
    bool Accept(IHandlee *handlee) override
    {
        if (dynamic_cast<TMultipleCapabilityDataReaderHandlee *>(handlee) != nullptr)
            ++Readers;
        // Refusing each handlee lets the handler offer the next one, so the count covers them all
        // and nothing is selected.
        return false;
    }
    IHandlee *GetSelected() override { return nullptr; }
    // It only grows, so each poll needs a new object.
    int Readers = 0;
};

class DataReaderOnDaemon : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string scenario = "[recorder]\ninputs = 8\nspeed = 20\nstart = 2026-01-04T00:00:00Z\n";
        for (int input = 0; input < 3; ++input)
            scenario += "[input " + std::to_string(input) + "]\nscale = 50\nrms = 230\nfrequency = 50\n" +
                        (input == 0 ? InputZero : std::string());
        // This must come before the daemon starts: the daemon shares the root and the clock that
        // are set up here.
        if (HoldEvents) {
            ASSERT_NO_FATAL_FAILURE(HoldScenario(scenario));
        }
        Daemon = std::make_unique<DaemonProcess>(std::vector<std::string>{}, Simulator{scenario, "20"});
        const std::string file = Capture.Directory() + "/configuration.xml";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before it is loaded.
        std::ofstream(file) << "<cv2app><clients><zavi><socket_path>" << Daemon->socket_path()
                            << "</socket_path></zavi></clients></cv2app>";
        ASSERT_TRUE(TConfiguration::Instance()->LoadValues(file.c_str()));
        TConfiguration::Instance()->RegisterHandler("client", Client.Handler);
        Owner.reset(TIECDaemon::Create(Daemon->socket_path()));
        TInterconnectionTableData volts;  // inputs 0-2 at 50 counts per volt
        volts.ChannelMask = "7";
        volts.DcMask = "0";
        volts.Channels = 3;
        volts.Offsets = {0.0, 0.0, 0.0};
        // The inputs deliver 50 counts per volt, so 230 V arrive as 11500 counts and a weight of
        // 1/50 turns them back into 230. The zeros keep the channels apart.
        volts.Matrix = {1.0 / 50, 0, 0, 0, 1.0 / 50, 0, 0, 0, 1.0 / 50};
        ASSERT_TRUE(Owner->WriteInterconnectionTable(volts)) << Owner->GetErrorString();
        TDaemonFlags run;
        run.Set(TDaemonFlags::Run);
        ASSERT_TRUE(Owner->WriteSystemConfiguration(run));
    }
    void TearDown() override
    {
        // The handler stops first, while the daemon and the savers' journals still exist. Only
        // then is its pointer taken out of the configuration, which outlives this fixture.
        Client.Stop();
        TConfiguration::Instance()->RegisterHandler("client", nullptr);
        // Root is set only by HoldScenario. Without it there is no environment to restore, and the
        // members' destructors do the rest.
        if (Root.empty())
            return;
        // The daemon uses the root, so it has to end before the directory is removed. TearDown
        // also runs after a failed SetUp, when there may be no daemon; the reset does nothing
        // then.
        Daemon.reset();
        pqdev_sim_reset();
        unsetenv("PQ_ROOT");
        unsetenv("PQ_SIM_SPEED");
        std::filesystem::remove_all(Root);
    }
    // The recorder's clock begun here on a root of the test's own, which the
    // daemon then shares, with the scenario's timed items held back until
    // the test starts them (pqdev_sim_start_scenario(0)).
    void HoldScenario(const std::string &scenario)
    {
        // The array must be writable, as mkdtemp puts the name it made in place of the X's.
        char dir[] = "/tmp/pq_data_road_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        // Stored at once, so that TearDown cleans up even if a later step here fails.
        Root = dir;
        setenv("PQ_ROOT", Root.c_str(), 1);
        setenv("PQ_SIM_SPEED", "20", 1);
        unsetenv("PQ_SIM");
        pqdev_sim_reset();
        char err[256] = "";
        ASSERT_EQ(pqdev_sim_load_text("scenario", scenario.c_str(), err, sizeof err), 0) << err;
        // The argument 1 starts the clock but holds the timed items back; the later call with 0
        // lets them run.
        ASSERT_EQ(pqdev_sim_start_scenario(1), 0);
    }
    // Registers the 200 ms RMS of each channel, read from the oldest
    // sample up to the end time.
    std::vector<TReadWriteSpecification *> Specifications(int channels, int endSeconds, int count = -1)
    {
        constexpr int RmsOf200ms = 3;
        std::vector<TReadWriteSpecification *> list;
        for (int channel = 0; channel < channels; ++channel) {
            TCapabilityData rms;
            rms.Channel = channel;
            rms.Type = RmsOf200ms;
            rms.Flags = 2;
            rms.BufferSize = 1000;
            int handle = 0;
            EXPECT_TRUE(Owner->RegisterCapability(rms, handle)) << Owner->GetErrorString();
            // The test and the saver share the journal. The saver is deleted together with its
            // specification, and the test still has to see its samples and the Deleted mark
            // afterwards.
            auto journal = std::make_shared<TSaverJournal>();
            Journals.push_back(journal);
            auto *specification = new TReadWriteSpecification;
            specification->CapabilityHandle = handle;
            // The first read starts at the oldest sample, method 1, and the later ones use method
            // 3. With 50 samples to a read, 150 samples take at least three reads.
            specification->AccessMethodFirst = 1;
            specification->AccessMethodNext = 3;
            specification->SamplesToRead = 50;
            // The default of -1 sets no number of samples, so only the interval's end would stop
            // the reader.
            specification->SamplesCount = count;
            specification->CapabilityId = channel + 1;
            // The interval begins at 0, long before the scenario, so it cuts off no early sample.
            // The tests pass an end 100000 s after the start, 5000 s of real time at this speed,
            // so a test never gets there.
            specification->IntervalData.Intervals.push_back(TInterval(0, 0, endSeconds, 0));
            specification->DataSaver = new TRecordingSaver(journal);
            list.push_back(specification);
        }
        return list;
    }
    bool AddReader(const std::vector<TReadWriteSpecification *> &list)
    {
        // The reader gets a connection of its own, made from the configured socket path; Owner
        // remains free for other requests.
        auto *reader = new TMultipleCapabilityDataReaderHandlee(TConfiguration::Instance()->CreateIECDaemon(), list);
        TAddHandlee add(reader);
        return Client.Handler->ExecuteCommand(&add);
    }
    // Waits until every saver was deleted with its specification.
    bool AllDone(int timeoutMs)
    {
        // The limit adds up the sleeps, not the clock, so the real wait can be somewhat longer.
        // Without journals it succeeds at once.
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            bool done = true;
            for (auto &journal : Journals)
                done = done && journal->Deleted;
            if (done)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // More of the scenario's input 0.
    std::string InputZero;
    // The scenario's timed items wait until the test starts them.
    bool HoldEvents = false;
    // Empty unless HoldScenario has made a directory.
    std::string Root;
    // Members are destroyed in reverse order, so this one, whose directory holds the configuration
    // and the databases, outlives the daemon and the handler below.
    TLogCapture Capture;
    std::unique_ptr<DaemonProcess> Daemon;
    std::unique_ptr<IIECDaemon> Owner;
    TRunningHandler Client{"client"};
    std::vector<std::shared_ptr<TSaverJournal>> Journals;
};

TEST_F(DataReaderOnDaemon, ThirtySecondsOfThreeCapabilitiesAreSavedWithoutGap)
{
    // 30 s of virtual time are 150 samples.
    ASSERT_TRUE(AddReader(Specifications(3, Start + 100000, 150)));
    // At 20 times real time the 30 s take about 1.5 s; the minute is a margin for a loaded
    // machine.
    ASSERT_TRUE(AllDone(60000)) << "the reader ends when every interval is read";
    for (auto &journal : Journals) {
        ASSERT_EQ(journal->Samples.size(), 150u);
        for (const TSavedBlock &block : journal->Blocks)
            EXPECT_EQ(block.LostSamples, 0);
        for (std::size_t index = 0; index < journal->Samples.size(); ++index) {
            const TSample &sample = journal->Samples[index];
            SCOPED_TRACE(index);
            // The tolerance is 0.0046 V.
            ASSERT_NEAR(sample.Value, 230.0, 230.0 * 2e-5);
            if (index == 0)
                continue;
            const TSample &previous = journal->Samples[index - 1];
            // The seconds are subtracted before they are scaled, which also covers a change of
            // second: from 10.9 s to 11.1 s gives 1000000000 - 800000000 = 200000000 ns.
            const long long ns =
                (sample.Seconds - previous.Seconds) * 1000000000LL + sample.Nanoseconds - previous.Nanoseconds;
            // The sample clock's rounding moves a time by a few nanoseconds.
            ASSERT_NEAR(static_cast<double>(ns), 200000000.0, 1000.0) << "200 ms apart, no gap";
        }
    }
}

TEST_F(DataReaderOnDaemon, DyingDaemonStopsTheMeasurementsOnTheStopThread)
{
    // The application's LEDs go to the daemon's simulated recorder.
    setenv("PQ_ROOT", Daemon->dir().c_str(), 1);
    pqdev_sim_reset();
    TMeasurementDouble measurement;
    TThreadManager threads;
    // The stop thread works on the configured measurement, so the double and the thread must both
    // be in place before the daemon dies.
    TConfiguration::Instance()->SetMeasurement(&measurement);
    ASSERT_TRUE(TMeasurementStopThread::Instance().Start(&threads));
    ASSERT_TRUE(AddReader(Specifications(1, Start + 100000)));
    // A first block shows that the reader is in the middle of its work. If the daemon were killed
    // earlier, the test could catch it still connecting.
    for (int waited = 0; waited < 10000 && Journals[0]->Blocks.empty(); waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(Daemon->pid(), SIGKILL);
    for (int waited = 0; waited < 10000 && !Journals[0]->Deleted; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Journals[0]->Deleted) << "the reader is gone";
    for (int waited = 0; waited < 10000 && measurement.GetStates().empty(); waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The thread is stopped and joined before the double is taken out of the configuration and its
    // records are read, so nothing can still call it.
    TMeasurementStopThread::Instance().Stop();
    threads.JoinAll();
    TConfiguration::Instance()->SetMeasurement(nullptr);
    // One entry only: the lost connection leads to a single stop.
    EXPECT_EQ(measurement.GetStates(), std::vector<int>{3});
    ASSERT_EQ(measurement.GetThreads().size(), 1u);
    // The reader must not do this itself, but what is checked here is only that the call did not
    // come from the test's thread.
    EXPECT_NE(measurement.GetThreads()[0], std::this_thread::get_id());
    EXPECT_EQ(Capture.Count("MCDRH: socket exception, stopping measurement."), 1);
    // LED 0 in colour 1, blinking: the simulator's state word of that LED.
    std::ifstream state(Daemon->dir() + "/tmp/pq_sim/state");
    std::string line, led;
    while (std::getline(state, line))
        if (line.rfind("led.76 ", 0) == 0)
            led = line.substr(7);
    EXPECT_EQ(led, "0x0000ffff");
    // Later tests in this process must not go on using this daemon's directory.
    pqdev_sim_reset();
    unsetenv("PQ_ROOT");
}

// The whole chain under the reader: chunking savers over the buffering
// layer, the file storage and SQLite, into a "starting" run's capabilities.
TEST_F(DataReaderOnDaemon, StorageChainKeepsEverySampleWithItsIndexRows)
{
    const std::string files = Capture.Directory() + "/files", data = Capture.Directory() + "/data.db";
    const std::string file = Capture.Directory() + "/configuration.xml";
    // This replaces the file that SetUp wrote. The socket path is repeated, because the reader's
    // connection still depends on it, and the database section is new.
    std::ofstream(file) << "<cv2app><clients><zavi><socket_path>" << Daemon->socket_path()
                        << "</socket_path></zavi><database><data><path>" << data << "</path><file_storage>" << files
                        << "</file_storage><buffering_layer/></data></database></clients></cv2app>";
    TConfiguration *configuration = TConfiguration::Instance();
    ASSERT_TRUE(configuration->LoadValues(file.c_str()));
    configuration->SetupLimits();
    configuration->SetupDatabases();
    IDatabase *database = configuration->GetDataDatabase();
    ASSERT_NE(database, nullptr);
    TMeasurementInfo run;
    run.Name = "grid";
    run.Version = "1";
    run.State = "starting";
    run.StartTime.Seconds = 1000;
    // The run comes first: the capabilities are then stored under its name and version.
    ASSERT_TRUE(database->StoreMeasurement(run));
    std::vector<TReadWriteSpecification *> list = Specifications(3, Start + 100000, 150);
    std::vector<TCapabilityData> rows;
    for (int index = 0; index < 3; ++index) {
        TCapabilityData row;
        row.Handle = list[index]->CapabilityHandle;
        row.DatabaseFlag = true;
        row.Collection = "u" + std::to_string(index + 1);
        row.Entity = 1;
        rows.push_back(row);
    }
    // The call fills in each row's CapabilityId, which the savers and the index query below need.
    ASSERT_TRUE(database->StoreCapabilities(rows, "grid", "1"));
    for (int index = 0; index < 3; ++index) {
        // The recording saver makes way for the storage chain. Deleting it marks its journal as
        // deleted, so AllDone would report success at once; this test counts the readers on the
        // handler instead.
        delete list[index]->DataSaver;
        list[index]->CapabilityId = rows[index].CapabilityId;
        list[index]->DataSaver =
            new TContinuousChunkingIndexDataSaver(database, 40, {rows[index].CapabilityId, {}});
    }
    ASSERT_TRUE(AddReader(list));
    // The reader ends when every specification has its samples.
    for (int waited = 0; waited < 60000; waited += 50) {
        TTypeCount count;
        Client.Run([&](IHandler *handler) { return handler->SelectHandlee(&count); });
        if (count.Readers == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The files are read only after the handler has stopped and the configuration has shut down,
    // since the buffering layer may hold samples until then.
    Client.Stop();
    configuration->Shutdown();
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        // The name is made of run, version, collection and entity, as in grid_1_u1_1.bin for the
        // first channel.
        std::ifstream in(files + "/grid_1_u" + std::to_string(index + 1) + "_1.bin", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A record takes 20 bytes: the value in 8, the seconds in 4, the nanoseconds in 4 and 4
        // more that are not checked here. The 150 samples make 3000 bytes.
        ASSERT_EQ(bytes.size(), 150u * 20u);
        long long first = 0, last = 0;
        for (std::size_t at = 0; at < bytes.size(); at += 20) {
            double value;
            int32_t seconds, nanoseconds;
            // The fields are copied out in the machine's own byte order; memcpy also avoids
            // reading a double from an unaligned address.
            std::memcpy(&value, bytes.data() + at, 8);
            std::memcpy(&seconds, bytes.data() + at + 8, 4);
            std::memcpy(&nanoseconds, bytes.data() + at + 12, 4);
            ASSERT_NEAR(value, 230.0, 230.0 * 2e-5);
            const long long ns = seconds * 1000000000LL + nanoseconds;
            if (at > 0) {
                ASSERT_NEAR(static_cast<double>(ns - last), 200000000.0, 1000.0) << "no gap";
            } else {
                first = ns;
            }
            last = ns;
        }
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(data.c_str(), &db), SQLITE_OK);
        // The sums stay in SQLite's 64-bit integers, so the comparison with the first and last
        // sample can be exact. It covers the outer ends of the rows, not gaps between them.
        const std::string query = "SELECT MIN(BeginTimeSeconds*1000000000+BeginTimeNanoseconds), "
                                  "MAX(EndTimeSeconds*1000000000+EndTimeNanoseconds) FROM Indices WHERE CapabilityId=" +
                                  std::to_string(rows[index].CapabilityId);
        sqlite3_stmt *statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr), SQLITE_OK);
        // An aggregate query returns a row even when nothing matches. Its NULLs then read as 0 and
        // fail the comparisons below.
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int64(statement, 0), first) << "the index rows cover the samples";
        EXPECT_EQ(sqlite3_column_int64(statement, 1), last);
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
}

// A dip of input 0 to 50 % for 100 ms at 120 s, a DSI trigger on the
// half-cycle RMS and one action: the 200 ms RMS from 500 ms before to 500 ms
// after the event (the daemon's read by time starts after the value that
// holds the time, so a window no wider than one value may get none). The
// scenario starts once the set-up (the daemon's start, the databases, the
// trigger) is done: a dip at a time of the recorder's clock from the
// daemon's start came, on a loaded machine, before the trigger was there,
// which then saw only the dip's end.
class TriggerOnDaemon : public DataReaderOnDaemon {
protected:
    // Both members are set in the constructor because the inherited SetUp reads them when it
    // builds the scenario.
    TriggerOnDaemon()
    {
        InputZero = "dip = 120s 100ms 50%\n";
        HoldEvents = true;
    }
};

TEST_F(TriggerOnDaemon, EventsAreStoredAndTheActionsWindowRecorded)
{
    const std::string files = Capture.Directory() + "/files", data = Capture.Directory() + "/data.db";
    const std::string file = Capture.Directory() + "/configuration.xml";
    std::ofstream(file) << "<cv2app><clients><zavi><socket_path>" << Daemon->socket_path()
                        << "</socket_path></zavi><database><data><path>" << data << "</path><file_storage>" << files
                        << "</file_storage></data></database></clients></cv2app>";
    TConfiguration *configuration = TConfiguration::Instance();
    ASSERT_TRUE(configuration->LoadValues(file.c_str()));
    configuration->SetupLimits();
    configuration->SetupDatabases();
    IDatabase *database = configuration->GetDataDatabase();
    ASSERT_NE(database, nullptr);
    TMeasurementInfo run;
    run.Name = "grid";
    run.Version = "1";
    run.State = "starting";
    run.StartTime.Seconds = 1000;
    ASSERT_TRUE(database->StoreMeasurement(run));

    TTriggerActionData action;
    action.Channel = 0;
    action.Type = 3;  // 200 ms RMS
    action.Flags = 2;
    action.BufferSize = 1000;
    action.DatabaseFlag = true;
    action.Collection = "u";
    action.Entity = 1;
    action.Pretrigger = TTimestamp{0, 500000000};
    action.Posttrigger = TTimestamp{0, 500000000};
    action.SamplesToRead = 50;
    // The action's capability is registered before the action is copied into the trigger below, so
    // that the copy carries the handle.
    ASSERT_TRUE(Owner->RegisterCapability(action, action.Handle)) << Owner->GetErrorString();
    TTriggerData dip;
    dip.Type = TTriggerData::Dsi;
    dip.Channel = 0;
    dip.Capability = 1;  // half-cycle RMS
    dip.Action = 6;
    // The limit is 0.9 of the rated 230 V, 207 V, and the dip to 50 % reaches 115 V.
    dip.DsiData = {0.9, 2.0, 230.0, 0.0, 0.0};
    dip.DatabaseFlag = true;
    dip.Collection = "dip";
    dip.Entity = 1;
    dip.Actions.push_back(action);
    // The trigger is registered on a connection of its own, which the trigger data then carries to
    // the event reader.
    auto own = std::make_shared<TIECDaemon>(Daemon->socket_path());
    ASSERT_TRUE(own->RegisterTrigger(dip, dip.TriggerHandle)) << own->GetErrorString();
    dip.Daemon = own;
    // StoreTriggers works on this vector, and the handlee is given its element, not the local dip.
    std::vector<TTriggerData> triggers{dip};
    ASSERT_TRUE(database->StoreTriggers(triggers, "grid", "1"));
    TAddHandlee add(new TTriggerEventReaderHandlee(triggers[0]));
    triggers.clear();
    own.reset();
    ASSERT_TRUE(Client.Handler->ExecuteCommand(&add));
    // Everything is in place: the dip comes 120 s of the recorder's clock
    // from now.
    ASSERT_EQ(pqdev_sim_start_scenario(0), 0);

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(data.c_str(), &db), SQLITE_OK);
    // The application writes to the same database meanwhile. A query that meets a lock waits up to
    // 5 s before it fails.
    sqlite3_busy_timeout(db, 5000);
    // A failed query returns false and leaves both numbers as they were, so the polling loop can
    // ignore the result and simply try again. Finalizing a null statement does nothing.
    auto query = [&](const std::string &text, double &first, double &second) {
        sqlite3_stmt *statement = nullptr;
        bool row = sqlite3_prepare_v2(db, text.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
                   sqlite3_step(statement) == SQLITE_ROW;
        if (row) {
            first = sqlite3_column_double(statement, 0);
            second = sqlite3_column_double(statement, 1);
        }
        sqlite3_finalize(statement);
        return row;
    };
    double events = 0, value = 0;
    // The dip comes 120 s into the recorder's clock, 6 s of real time at this speed.
    for (int waited = 0; waited < 30000 && events < 2; waited += 100) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        query("SELECT COUNT(*), MAX(Value) FROM Event", events, value);
    }
    ASSERT_EQ(events, 2.0) << "start and end";
    // The value is a mean square: half of 230 V is 115 V, and 115 times 115 is 13225.
    EXPECT_NEAR(value, 13225.0, 13225.0 * 2e-4);
    // Seconds and nanoseconds are fetched apart, because a double holds each of them exactly but
    // not their sum in nanoseconds, which is about 1.8e18.
    double startSeconds = 0, startNanoseconds = 0;
    ASSERT_TRUE(query("SELECT TimeSeconds, TimeNanoseconds FROM Event ORDER BY Id LIMIT 1", startSeconds,
                      startNanoseconds));
    sqlite3_close(db);
    TEventData left;
    EXPECT_FALSE(Owner->ReadEvent(1, 0, TTimestamp{}, left, true)) << "no event is left in the daemon";
    for (int waited = 0; waited < 30000; waited += 50) {
        TTypeCount count;
        Client.Run([&](IHandler *handler) { return handler->SelectHandlee(&count); });
        // No reader on the handler can also mean that the action's reader has not been added yet.
        // The log line tells the end from the beginning.
        if (count.Readers == 0 && Capture.Count("All data for CH: ") > 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Client.Stop();
    configuration->Shutdown();
    std::ifstream in(files + "/grid_1_u_1.bin", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Two records of 20 bytes at least; the window of 1 s has room for about five values.
    ASSERT_GE(bytes.size(), 40u) << "the window holds 200 ms values";
    const long long start = static_cast<long long>(startSeconds) * 1000000000LL + static_cast<long long>(startNanoseconds);
    for (std::size_t at = 0; at < bytes.size(); at += 20) {
        int32_t seconds, nanoseconds;
        std::memcpy(&seconds, bytes.data() + at + 8, 4);
        std::memcpy(&nanoseconds, bytes.data() + at + 12, 4);
        const long long ns = seconds * 1000000000LL + nanoseconds;
        // Each sample has to lie within the 500 ms before or after the start event, with the
        // limits included.
        EXPECT_GE(ns, start - 500000000LL);
        EXPECT_LE(ns, start + 500000000LL);
    }
}

// The big-endian word at the offset of the forwarded stream.
int32_t Word(const std::string &text, std::size_t offset)
{
    // The bytes are shifted in from the highest down, so 00 00 01 02 gives 258. Each passes
    // through unsigned char, as a byte of 0x80 or more could otherwise be extended with ones over
    // the bytes before it. The caller makes sure that four bytes are there.
    uint32_t word = 0;
    for (std::size_t index = 0; index < 4; ++index)
        word = (word << 8) | static_cast<unsigned char>(text[offset + index]);
    return static_cast<int32_t>(word);
}

TEST_F(DataReaderOnDaemon, ForwardedBlockCarriesTheSamplesInTheDaemonsLayout)
{
    TRunningHandler binary("binary");
    TConfiguration::Instance()->RegisterHandler("binary", binary.Handler);
    std::vector<TReadWriteSpecification *> list = Specifications(1, Start + 100000);
    list[0]->AccessMethodNext = 1;  // the oldest samples
    list[0]->SamplesToRead = 5;
    // Five samples are there after a second of virtual time.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int port = TTcpTestClient::FreePort();
    auto *forwarder = new TTcpServerDataForwarderHandlee("127.0.0.1", port, list, false, "127.0.0.1", 10000);
    TAddHandlee add(forwarder);
    // The forwarder is on its handler before the client is created for the same port.
    ASSERT_TRUE(binary.Handler->ExecuteCommand(&add));
    TTcpTestClient client(port);
    std::string text;
    // This returns once the other side has closed, so the text is the whole stream.
    ASSERT_TRUE(client.ReadToEnd(text));
    binary.Stop();
    TConfiguration::Instance()->RegisterHandler("binary", nullptr);
    ASSERT_GE(text.size(), 24u);
    EXPECT_EQ(Word(text, 0), 0);
    const int samples = Word(text, 8);
    ASSERT_EQ(samples, 5);
    // A header of 24 bytes, with the status at 0 and the sample count at 8, then 20 bytes for each
    // sample: 124 bytes for five. An exact match rules out anything extra behind them.
    ASSERT_EQ(text.size(), 24u + 20u * samples);
    long long previous = 0;
    for (int index = 0; index < samples; ++index) {
        const std::size_t at = 24 + 20 * index;
        // The double comes as two words, the high one first. The low word goes through uint32_t,
        // since a negative int32_t would be widened with ones and overwrite the high half.
        const uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(Word(text, at))) << 32) |
                              static_cast<uint32_t>(Word(text, at + 4));
        double value;
        std::memcpy(&value, &bits, sizeof value);
        EXPECT_NEAR(value, 230.0, 230.0 * 2e-5);
        // The time follows the value, seconds at 8 and nanoseconds at 12; the multiplication is
        // done in 64 bits, as the product does not fit in 32.
        const long long ns = static_cast<long long>(Word(text, at + 8)) * 1000000000LL + Word(text, at + 12);
        if (index > 0) {
            EXPECT_NEAR(static_cast<double>(ns - previous), 200000000.0, 1000.0);
        }
        previous = ns;
    }
}

}  // namespace
