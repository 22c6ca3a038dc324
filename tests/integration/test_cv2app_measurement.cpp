// Measurement runs end to end: a run left "pending" is taken up again at
// start-up under the user who started it, records on the daemon's simulated
// recorder, ends "inactive" on SIGTERM and "pending" on SIGUSR1, and goes
// on at the next start-up into the same files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cv2app_fixture.h"
#include "daemon_fixture.h"
#include "database/optimized_sqlite/TFastSQLiteDatabase.h"
#include "database/optimized_sqlite/TFastSQLiteMeasurementDatabase.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TDaemonFlags.h"
#include "protocol/client/TIECDaemon.h"
#include "protocol/client/TTriggerData.h"
#include "recorder_clock_view.h"

namespace {

const int SecondsBetweenDips = 10;
// The scenario's start, 2026-01-04T00:00:00Z: the dips lie on its grid.
const int ScenarioStart = 1767484800;

// Inputs 0 to 2 at 230 V / 50 Hz, input 0 dipping to 50 % for 100 ms every
// 10 s; at 20 times real time.
std::string GridScenario()
{
    std::string text = "[recorder]\ninputs = 8\nstart = 2026-01-04T00:00:00Z\n";
    for (int input = 0; input < 3; ++input) {
        text += "[input " + std::to_string(input) + "]\nscale = 50\nrms = 230\nfrequency = 50\n";
        if (input == 0)
            for (int second = SecondsBetweenDips; second <= 3600; second += SecondsBetweenDips)
                text += "dip = " + std::to_string(second) + "s 100ms 50%\n";
    }
    return text;
}

// What the PC stores for a measurement: the translator's header, the
// commands, the definition file.
std::string GridDefinition()
{
    std::string text = "\n  <description>CorvanP1: Translated *.def settings</description>\n"
                       "  <MeasureVersion>1</MeasureVersion>\n"
                       "  <command type='register_interconnection_table'><mask>7</mask><dc_mask>0</dc_mask>"
                       "<channels>3</channels>"
                       "<offsets><value id='0'>0</value><value id='1'>0</value><value id='2'>0</value></offsets><matrix><value row='0' col='0'>0.02</value><value row='0' col='1'>0</value><value row='0' col='2'>0</value><value row='1' col='0'>0</value><value row='1' col='1'>0.02</value><value row='1' col='2'>0</value><value row='2' col='0'>0</value><value row='2' col='1'>0</value><value row='2' col='2'>0.02</value></matrix></command>\n"
                       "  <command type='write_daemon_configuration'><flags><run>yes</run></flags></command>\n"
                       "  <command type='request_capability'>";
    for (int channel = 0; channel < 3; ++channel)
        text += "<capability><type>3</type><channel>" + std::to_string(channel) +
                "</channel><flags>2</flags><size><samples>100</samples></size><database><collection>U</collection>"
                "<entity>" + std::to_string(channel) + "</entity></database></capability>";
    text += "</command>\n"
            "  <command type='request_trigger'><trigger><type>0</type><channel>0</channel><capability>1</capability>"
            "<notify>6</notify><dsi><level>0.9</level><hysteresis>2</hysteresis><rated>230</rated></dsi>"
            "<database><collection>dips</collection><entity>0</entity></database></trigger></command>\n"
            "<original_def_file>\nW0dlbmVyYWxdCk5hbWU9Z3JpZAo=\n</original_def_file>\n";
    return text;
}

struct Record {
    double value;
    int32_t seconds;
    int32_t nanoseconds;
    uint32_t status;
};

double At(const Record &record)
{
    return record.seconds + record.nanoseconds * 1e-9;
}

// Whether `at` lies in a gap of the records that the value after it marks
// as lost values: what happened there, none of them can show.
bool InAMarkedGap(const std::vector<Record> &records, double at)
{
    for (std::size_t i = 1; i < records.size(); ++i)
        if ((records[i].status & Cv2appProcess::LostValueBit) != 0 && At(records[i - 1]) < at && at < At(records[i]))
            return true;
    return false;
}

// The dips that the records of input 0 show (a 200 ms value between 115 V
// and 229 V; a dip may lower two).
std::vector<double> DipsShown(const std::vector<Record> &records)
{
    std::vector<double> dips;
    for (const Record &record : records)
        if (record.value > 115 && record.value < 229 && (dips.empty() || At(record) - dips.back() > 1))
            dips.push_back(At(record));
    return dips;
}

// Those of them whose events the run must have stored: from `watched`
// (recorder's seconds) on, and not at either end of the records. A dip at
// either end may lie partly outside the run: one that was under way when
// the run began, or before its triggers watched, was never triggered by it.
std::vector<double> DipsToCheck(const std::vector<Record> &records, double watched)
{
    std::vector<double> dips;
    if (records.empty())
        return dips;
    const double first = At(records.front());
    const double check = At(records.back());
    for (double at : DipsShown(records))
        if (at < check - 1 && at >= first + 1 && at >= watched)
            dips.push_back(at);
    return dips;
}

class Cv2appMeasurement : public ::testing::Test {
protected:
    void SetUp() override
    {
        Daemon = std::make_unique<DaemonProcess>(std::vector<std::string>{}, Simulator{GridScenario(), "20"});
        Peer.reset(TIECDaemon::Create(Daemon->socket_path()));
        ASSERT_NE(dynamic_cast<TIECDaemon *>(Peer.get()), nullptr) << Daemon->log();
        Cv2appOptions options;
        options.file_storage = true;
        options.share_simulator = true;
        App = std::make_unique<Cv2appProcess>(Daemon.get(), options);
        // The definition and a run cut short, as a power failure leaves them.
        {
            TFastSQLiteMeasurementDatabase definitions(App->path("measurement.db"));
            TMeasurementData entry;
            entry.Name = "grid";
            entry.Description = "three voltages and their dips";
            entry.SettingsData = GridDefinition();
            std::string version;
            ASSERT_TRUE(definitions.AddMeasurement(entry, version));
            ASSERT_EQ(version, "1");
            TFastSQLiteDatabase data(App->path("data.db"));
        }
        ASSERT_EQ(Sql("INSERT INTO Measurement(Name, Version, TimeSync, State, StartTime, StopTime, Description, "
                      "User) VALUES('grid', '1', 0, 'pending', 1000, 0, 'cut short', '" +
                      std::string(Cv2appProcess::Administrator) + "')"),
                  "");
        // cv2app may run as another user.
        chmod(App->path("measurement.db").c_str(), 0666);
        chmod(App->path("data.db").c_str(), 0666);
    }

    void TearDown() override
    {
        if (App && App->running()) {
            App->signal(SIGTERM);
            EXPECT_EQ(App->wait_exit(), 0);
        }
    }

    // Starts cv2app and waits until the restarted run is active.
    void StartAndWaitForTheRun()
    {
        const std::string before = App->log();
        ASSERT_TRUE(App->start_and_wait_ready()) << App->log();
        for (int waited = 0; waited < 30000; waited += 100) {
            if (App->log().size() > before.size() &&
                App->log().find("Measurement 'grid' started", before.size()) != std::string::npos)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        FAIL() << App->log();
    }

    // A statement on the data database; the first column of every row,
    // joined by blanks.
    std::string Sql(const std::string &statement)
    {
        sqlite3 *file = nullptr;
        std::string result;
        if (sqlite3_open(App->path("data.db").c_str(), &file) == SQLITE_OK) {
            sqlite3_busy_timeout(file, 5000);
            sqlite3_stmt *prepared = nullptr;
            if (sqlite3_prepare_v2(file, statement.c_str(), -1, &prepared, nullptr) == SQLITE_OK) {
                while (sqlite3_step(prepared) == SQLITE_ROW) {
                    const unsigned char *text = sqlite3_column_text(prepared, 0);
                    result += (result.empty() ? "" : " ") +
                              std::string(text ? reinterpret_cast<const char *>(text) : "NULL");
                }
            } else {
                result = std::string("ERROR ") + sqlite3_errmsg(file);
            }
            sqlite3_finalize(prepared);
        }
        sqlite3_close(file);
        return result;
    }

    std::vector<int> Numbers(const std::string &statement)
    {
        std::vector<int> numbers;
        const std::string text = Sql(statement);
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find(' ', at);
            if (end == std::string::npos)
                end = text.size();
            numbers.push_back(std::stoi(text.substr(at, end - at)));
            at = end + 1;
        }
        return numbers;
    }

    std::string ActiveRun() { return Sql("SELECT Id FROM Measurement WHERE State='active'"); }
    std::vector<int> Handles(const std::string &run, const char *table, const char *column)
    {
        return Numbers(std::string("SELECT ") + column + " FROM " + table + " WHERE MeasurementId=" + run);
    }

    bool RunFlag()
    {
        TDaemonFlags flags;
        EXPECT_TRUE(Peer->ReadSystemConfiguration(flags)) << Peer->GetErrorString();
        return flags.Get(TDaemonFlags::Run) != 0;
    }

    // The records of a data file, read independently of the storage code.
    std::vector<Record> DataFile(int entity)
    {
        std::ifstream in(App->path("files/grid_1_U_" + std::to_string(entity) + ".bin"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<Record> records;
        for (std::size_t at = 0; at + 20 <= bytes.size(); at += 20) {
            Record record;
            std::memcpy(&record.value, bytes.data() + at, 8);
            std::memcpy(&record.seconds, bytes.data() + at + 8, 4);
            std::memcpy(&record.nanoseconds, bytes.data() + at + 12, 4);
            std::memcpy(&record.status, bytes.data() + at + 16, 4);
            records.push_back(record);
        }
        return records;
    }

    void WaitForRecords(int entity, std::size_t count)
    {
        for (int attempt = 0; attempt < 600 && DataFile(entity).size() < count; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    // At least count records of input 0, the last of them at `until`
    // (recorder's seconds) or later, and on until they show two dips to
    // check from `watched` on: a loaded machine may lose the values of one.
    void WaitForRecordsWithTwoDips(std::size_t count, double until, double watched)
    {
        for (int attempt = 0; attempt < 600; ++attempt) {
            const std::vector<Record> records = DataFile(0);
            if (records.size() >= count && At(records.back()) >= until && DipsToCheck(records, watched).size() >= 2)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // Whether a 200-ms value at `at` may hold part of a dip: a dip's edge
    // can fall a sample inside the value beside the one that holds the dip,
    // which then lies a little below 230 V.
    static bool BesideADip(double at)
    {
        const double since = at - ScenarioStart;
        const double nearest = SecondsBetweenDips * std::floor(since / SecondsBetweenDips + 0.5);
        return std::fabs(since - nearest) < 0.35;
    }

    // 230 V values 200 ms apart from `from` on; on input 0 the values that
    // hold part of a dip lie lower. A gap of whole steps only before a value
    // with the lost-value bit, and that bit only after a gap.
    void ExpectContinuous230(const std::vector<Record> &records, std::size_t from, int entity)
    {
        ASSERT_GT(records.size(), from + 1) << entity;
        for (std::size_t i = from; i < records.size(); ++i) {
            const double at = At(records[i]);
            if (!(entity == 0 && BesideADip(at) && records[i].value < 230 && records[i].value > 115)) {
                EXPECT_NEAR(records[i].value, 230.0, 230 * 2e-5) << entity << " " << i;
            }
            if (i == from)
                continue;
            const double step = (records[i].seconds - records[i - 1].seconds) +
                                (records[i].nanoseconds - records[i - 1].nanoseconds) * 1e-9;
            if ((records[i].status & Cv2appProcess::LostValueBit) == 0) {
                EXPECT_NEAR(step, 0.2, 1e-6) << entity << " " << i << ": a gap without the lost-value bit";
            } else {
                EXPECT_GT(step, 0.3) << entity << " " << i << ": the lost-value bit without a gap";
                EXPECT_NEAR(step / 0.2, std::round(step / 0.2), 1e-5) << entity << " " << i;
            }
        }
    }

    // Every dip that the records of input 0 show from `watched` on
    // (recorder's seconds), except one in the last second, is stored as its
    // start and its end event, each with 115 V squared; and every start
    // event well inside the records is such a dip, or lies where the records
    // mark values as lost.
    void ExpectDipsStored(const std::vector<Record> &records, double watched)
    {
        ASSERT_FALSE(records.empty());
        const double first = At(records.front());
        const double check = At(records.back());
        const std::vector<double> dips = DipsShown(records);
        int checked = 0;
        for (double at : DipsToCheck(records, watched)) {
            ++checked;
            for (const char *kind : {"(Flags & 8) = 0", "(Flags & 8) = 8"}) {
                const std::string value = Sql(std::string("SELECT Value FROM Event WHERE ") + kind +
                                              " AND ABS(TimeSeconds + TimeNanoseconds * 1e-9 - " +
                                              std::to_string(at) + ") < 0.5");
                ASSERT_FALSE(value.empty()) << "dip at " << std::to_string(at) << ", " << kind << "; events: "
                                            << Sql("SELECT TimeSeconds || '.' || TimeNanoseconds || '/' || Flags "
                                                   "|| '/' || Value FROM Event");
                EXPECT_NEAR(std::stod(value), 13225.0, 13225.0 * 2e-4) << at << " " << kind;
            }
        }
        EXPECT_GE(checked, 2);
        const std::string starts = Sql("SELECT TimeSeconds + TimeNanoseconds * 1e-9 FROM Event WHERE (Flags & 8) = 0 "
                                       "AND TimeSeconds + TimeNanoseconds * 1e-9 BETWEEN " +
                                       std::to_string(first + 1) + " AND " + std::to_string(check - 2));
        std::istringstream times(starts);
        for (double at = 0; times >> at;) {
            bool seen = false;
            for (double dip : dips)
                seen = seen || (dip - at < 0.5 && at - dip < 0.5);
            EXPECT_TRUE(seen || InAMarkedGap(records, at))
                << "start event at " << std::to_string(at) << " without a dip in the records";
        }
    }

    std::unique_ptr<DaemonProcess> Daemon;
    std::unique_ptr<IIECDaemon> Peer;
    std::unique_ptr<Cv2appProcess> App;
};

TEST_F(Cv2appMeasurement, APendingRunGoesOnAtStartUpAndEndsInactiveOnTerm)
{
    StartAndWaitForTheRun();
    const std::string run = ActiveRun();
    ASSERT_FALSE(run.empty()) << App->log();
    EXPECT_EQ(Sql("SELECT State || ' ' || ContinuationId FROM Measurement WHERE Description='cut short'"),
              "interrupted " + run);
    EXPECT_EQ(Sql("SELECT User FROM Measurement WHERE Id=" + run), Cv2appProcess::Administrator);
    EXPECT_EQ(Cv2appProcess::sql(App->path("security.db"), "SELECT COUNT(*) FROM User WHERE Name='system'"), "0");
    const std::vector<int> capabilities = Handles(run, "Capability", "CapabilityHandle");
    const std::vector<int> triggers = Handles(run, "Trigger", "TriggerHandle");
    ASSERT_EQ(capabilities.size(), 3u);
    ASSERT_EQ(triggers.size(), 1u);
    for (int handle : capabilities) {
        TCapabilityData capability;
        EXPECT_TRUE(Peer->ReadCapability(handle, 4, capability)) << handle << " " << Peer->GetErrorString();
    }
    TTriggerData trigger;
    EXPECT_TRUE(Peer->ReadTrigger(triggers[0], 4, trigger)) << Peer->GetErrorString();
    EXPECT_TRUE(RunFlag());
    // LED 0 measuring: green blinking, red dark.
    EXPECT_EQ(App->sim_state("led.68"), "0x000000ff");
    EXPECT_EQ(App->sim_state("led.76"), "0x00000000");

    // The run bit, the trigger and the log line came in this order, so from
    // the blackout after the recorder's time read now on every dip is
    // triggered; half a second more covers a dip's 200-ms value that begins
    // before the dip itself.
    const double watched = RecorderClockView(*Daemon).now() + DaemonProcess::TriggerBlackout + 0.5;
    // 30 s of the recorder's time with at least two watched dips, checked
    // once the run has ended (the events of the last dips are stored by then).
    WaitForRecordsWithTwoDips(150, watched + 2 * SecondsBetweenDips + 2, watched);
    const int started = std::stoi(Sql("SELECT StartTime FROM Measurement WHERE Id=" + run));
    std::vector<std::vector<Record>> files;
    for (int entity = 0; entity < 3; ++entity)
        files.push_back(DataFile(entity));
    App->signal(SIGTERM);
    EXPECT_EQ(App->wait_exit(), 0);
    ASSERT_GE(files[0].size(), 150u);
    // The run's start is the recorder's time, as the samples are.
    EXPECT_GE(files[0].front().seconds, started);
    EXPECT_LT(files[0].front().seconds, started + 60);
    for (int entity = 0; entity < 3; ++entity)
        ExpectContinuous230(files[entity], 0, entity);
    ExpectDipsStored(files[0], watched);
    EXPECT_EQ(Sql("SELECT State FROM Measurement WHERE Id=" + run), "inactive");
    for (int handle : capabilities) {
        TCapabilityData capability;
        EXPECT_FALSE(Peer->ReadCapability(handle, 4, capability)) << handle;
    }
    EXPECT_FALSE(Peer->ReadTrigger(triggers[0], 4, trigger));
    EXPECT_FALSE(RunFlag());
    // LED 0 idle (both colours lit) when the run stopped; the program's own
    // end darkens it afterwards, so the control device's log shows it.
    const std::string log = App->log();
    const std::size_t signal = log.find("Signal no. 15 caught, exiting");
    const std::size_t stopped = log.find("Measurement 'grid' stopped", signal);
    ASSERT_NE(stopped, std::string::npos);
    const std::size_t red = log.rfind("LED Red: 76\033", stopped);
    const std::size_t green = log.rfind("LED Green: 68\033", stopped);
    EXPECT_TRUE(red != std::string::npos && red > signal) << log.substr(signal, stopped - signal);
    EXPECT_TRUE(green != std::string::npos && green > signal);
}

// A dip that began just before the stop is detected by the recorder while
// the stop still waits for the run's last values: its events are stored as
// every other dip's are, not released unread with the trigger.
TEST_F(Cv2appMeasurement, TheEventsOfADipJustBeforeTheStopAreStored)
{
    StartAndWaitForTheRun();
    const std::string run = ActiveRun();
    ASSERT_FALSE(run.empty()) << App->log();
    RecorderClockView clock(*Daemon);
    const double watched = clock.now() + DaemonProcess::TriggerBlackout + 0.5;
    const double dip = ScenarioStart + SecondsBetweenDips * std::ceil((watched - ScenarioStart) / SecondsBetweenDips);
    // The stop comes 50 ms of the recorder's time into the dip; on a
    // loaded machine later, which leaves the check as valid.
    while (clock.now() < dip + 0.05)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    App->signal(SIGTERM);
    EXPECT_EQ(App->wait_exit(), 0);
    EXPECT_EQ(Sql("SELECT State FROM Measurement WHERE Id=" + run), "inactive");
    const std::string near = "ABS(TimeSeconds + TimeNanoseconds * 1e-9 - " + std::to_string(dip) + ") < 0.5";
    const std::string events = Sql("SELECT TimeSeconds || '.' || TimeNanoseconds || '/' || Flags || '/' || Value "
                                   "FROM Event");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Event WHERE (Flags & 8) = 0 AND " + near), "1")
        << "dip at " << std::to_string(dip) << "; events: " << events;
    const std::string end = Sql("SELECT Value FROM Event WHERE (Flags & 8) = 8 AND " + near);
    ASSERT_FALSE(end.empty()) << "dip at " << std::to_string(dip) << "; events: " << events;
    EXPECT_NEAR(std::stod(end), 13225.0, 13225.0 * 2e-4) << events;
}

TEST_F(Cv2appMeasurement, BatteryDyingLeavesTheRunPendingAndTheNextStartUpGoesOnInTheSameFiles)
{
    StartAndWaitForTheRun();
    const std::string first = ActiveRun();
    ASSERT_FALSE(first.empty());
    WaitForRecords(1, 50);
    App->signal(SIGUSR1);
    EXPECT_EQ(App->wait_exit(), 0);
    EXPECT_EQ(Sql("SELECT State FROM Measurement WHERE Id=" + first), "pending");
    EXPECT_FALSE(RunFlag());
    const std::size_t before = DataFile(1).size();
    const std::string indexRows = Sql("SELECT COUNT(*) FROM Indices");

    StartAndWaitForTheRun();
    const std::string second = ActiveRun();
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    EXPECT_EQ(Sql("SELECT State || ' ' || ContinuationId FROM Measurement WHERE Id=" + first),
              "interrupted " + second);
    EXPECT_EQ(Sql("SELECT User FROM Measurement WHERE Id=" + second), Cv2appProcess::Administrator);
    EXPECT_TRUE(RunFlag());
    EXPECT_EQ(App->sim_state("led.68"), "0x000000ff");
    WaitForRecords(1, before + 100);
    App->signal(SIGTERM);
    EXPECT_EQ(App->wait_exit(), 0);
    // The same file goes on, with index rows of the new run's capability.
    const std::vector<Record> records = DataFile(1);
    EXPECT_GE(records.size(), before + 100);
    ExpectContinuous230(records, before, 1);
    EXPECT_GT(std::stoi(Sql("SELECT COUNT(*) FROM Indices")), std::stoi(indexRows));
    EXPECT_NE(Sql("SELECT COUNT(*) FROM Indices WHERE CapabilityId IN (SELECT Id FROM Capability WHERE "
                  "MeasurementId=" + second + " AND Entity=1)"),
              "0");
}

}  // namespace
