// request_trigger and manual_trigger end to end: cv2app on the daemon's
// simulated recorder, command sets over TCP as the configured
// administrator, and what cv2app stored read back from its data database
// file as another process sees it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cv2app_fixture.h"
#include "daemon_fixture.h"
#include "recorder_clock_view.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TDaemonFlags.h"
#include "protocol/client/TIECDaemon.h"
#include "protocol/client/TIECDaemonStatus.h"
#include "protocol/client/TInterconnectionTableData.h"

namespace {

// Inputs 0 to 2 at 230 V / 50 Hz, input 0 dipping to 50 % for 100 ms every
// 5 s; at 20 times real time, so that no dip is missed. The dips go on for
// two hours of the stream (six real minutes), so a measurement that a
// loaded machine starts late still finds them.
std::string TriggerScenario()
{
    std::string text = "[recorder]\ninputs = 8\nstart = 2026-01-04T00:00:00Z\n";
    for (int input = 0; input < 3; ++input) {
        text += "[input " + std::to_string(input) + "]\nscale = 50\nrms = 230\nfrequency = 50\n";
        if (input == 0)
            for (int second = 5; second <= 7200; second += 5)
                text += "dip = " + std::to_string(second) + "s 100ms 50%\n";
    }
    return text;
}

std::vector<std::string> AllCaptures(const std::string &text, const std::string &pattern)
{
    std::vector<std::string> found;
    const std::regex expression(pattern);
    for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it)
        found.push_back((*it)[1]);
    return found;
}

std::string Command(const std::string &type, const std::string &body)
{
    return "<command type='" + type + "'>" + body + "</command>";
}

const std::string TriggerMeasurement = "<measurement><name>m</name><version>1</version></measurement>";
const double Full = 230.0 * 230.0;
const double Half = 115.0 * 115.0;

class Cv2appTriggers : public ::testing::Test {
protected:
    void Start(const std::string &limits = "")
    {
        Daemon = std::make_unique<DaemonProcess>(std::vector<std::string>{}, Simulator{TriggerScenario(), "20"});
        Client.reset(TIECDaemon::Create(Daemon->socket_path()));
        ASSERT_NE(dynamic_cast<TIECDaemon *>(Client.get()), nullptr) << Daemon->log();
        TInterconnectionTableData table;
        table.ChannelMask = "7";
        table.DcMask = "0";
        table.Channels = 3;
        table.Offsets = {0.0, 0.0, 0.0};
        table.Matrix = {1.0 / 50, 0, 0, 0, 1.0 / 50, 0, 0, 0, 1.0 / 50};
        ASSERT_TRUE(Client->WriteInterconnectionTable(table)) << Client->GetErrorString();
        TDaemonFlags run;
        run.Set(TDaemonFlags::Run);
        ASSERT_TRUE(Client->WriteSystemConfiguration(run)) << Client->GetErrorString();
        Cv2appOptions options;
        options.limits = limits;
        App = std::make_unique<Cv2appProcess>(Daemon.get(), options);
        ASSERT_TRUE(App->start_and_wait_ready()) << App->log();
    }

    void TearDown() override
    {
        if (App && App->running()) {
            App->signal(SIGTERM);
            EXPECT_EQ(App->wait_exit(), 0);
        }
    }

    std::string Send(const std::string &commands, const std::string &measurement = "")
    {
        const Cv2appReply reply =
            App->send(std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
                      Cv2appProcess::AdministratorSecret + "</secret></user>" + measurement + commands +
                      "</command_set>");
        EXPECT_TRUE(reply.complete) << reply.text;
        return reply.text;
    }

    // A statement on cv2app's data database file: the rows, their columns
    // joined by "|".
    std::vector<std::string> Rows(const std::string &statement)
    {
        sqlite3 *file = nullptr;
        std::vector<std::string> rows;
        if (sqlite3_open(App->path("data.db").c_str(), &file) == SQLITE_OK) {
            sqlite3_busy_timeout(file, 5000);
            sqlite3_stmt *prepared = nullptr;
            if (sqlite3_prepare_v2(file, statement.c_str(), -1, &prepared, nullptr) == SQLITE_OK) {
                while (sqlite3_step(prepared) == SQLITE_ROW) {
                    std::string row;
                    for (int column = 0; column < sqlite3_column_count(prepared); ++column) {
                        const unsigned char *text = sqlite3_column_text(prepared, column);
                        row += (column == 0 ? "" : "|") +
                               std::string(text ? reinterpret_cast<const char *>(text) : "NULL");
                    }
                    rows.push_back(row);
                }
            } else {
                rows.push_back(std::string("ERROR ") + sqlite3_errmsg(file));
            }
            sqlite3_finalize(prepared);
        }
        sqlite3_close(file);
        return rows;
    }
    std::string One(const std::string &statement)
    {
        const std::vector<std::string> rows = Rows(statement);
        return rows.empty() ? "" : rows.front();
    }
    int Count(const std::string &table) { return std::stoi(One("SELECT COUNT(*) FROM " + table)); }
    // Waits (at most 60 s, for a loaded machine) until the statement's
    // single number reaches count.
    bool WaitFor(const std::string &statement, int count)
    {
        for (int attempt = 0; attempt < 600; ++attempt) {
            const std::string value = One(statement);
            if (!value.empty() && std::isdigit(static_cast<unsigned char>(value[0])) && std::stoi(value) >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The daemon keeps every trigger quiet for the first 4 s of its run and
    // drops a manual trigger fired then. The run began when cv2app started,
    // so 4.5 s of the recorder's clock (20 times fast here, slower on a
    // loaded machine) from now are past it. At most 60 s.
    bool WaitPastStartupBlackout()
    {
        const RecorderClockView clock(*Daemon);
        const double until = clock.now() + 4.5;
        for (int attempt = 0; attempt < 600; ++attempt) {
            if (clock.now() >= until)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The run the stored triggers belong to, about to start.
    void StartingRun()
    {
        EXPECT_TRUE(Rows("INSERT INTO Measurement(Name, Version, TimeSync, State, StartTime) "
                         "VALUES('m', '1', 0, 'starting', 0)").empty());
    }

    // How many connections to the daemon cv2app has opened so far, as its
    // get_status tells.
    int DaemonConnections()
    {
        const std::string reply = Send(Command("get_status", ""));
        const std::vector<std::string> total =
            AllCaptures(reply, "<zavi_connection_count>\\s*<current>\\d+</current>\\s*<total>(\\d+)</total>");
        EXPECT_EQ(total.size(), 1u) << reply;
        return total.empty() ? -1 : std::stoi(total[0]);
    }

    TIECDaemonStatus Status()
    {
        TIECDaemonStatus status;
        EXPECT_TRUE(Client->ReadStatus(status)) << Client->GetErrorString();
        return status;
    }

    std::unique_ptr<DaemonProcess> Daemon;
    std::unique_ptr<IIECDaemon> Client;
    std::unique_ptr<Cv2appProcess> App;
};

// A DSI trigger on the half-cycle RMS of input 0 that stores its events
// in "dips", with one action that stores 100 ms of that RMS before and
// after each start in "dipwave".
const std::string DipTrigger =
    "<trigger><type>0</type><capability>1</capability><channel>0</channel><notify>6</notify>"
    "<dsi><level>0.9</level><hysteresis>2</hysteresis><rated>230</rated></dsi>"
    "<database><collection>dips</collection><entity>0</entity></database>"
    "<action><capability><type>1</type><channel>0</channel><database>"
    "<pretrigger><seconds>0</seconds><nanoseconds>100000000</nanoseconds></pretrigger>"
    "<posttrigger><seconds>0</seconds><nanoseconds>100000000</nanoseconds></posttrigger>"
    "<collection>dipwave</collection><entity>0</entity></database><size><samples>5000</samples></size>"
    "</capability></action></trigger>";

double Seconds(const std::string &seconds, const std::string &nanoseconds)
{
    return std::stod(seconds) + std::stod(nanoseconds) * 1e-9;
}

std::vector<std::string> Split(const std::string &row)
{
    std::vector<std::string> fields;
    std::stringstream in(row);
    for (std::string field; std::getline(in, field, '|');)
        fields.push_back(field);
    return fields;
}

TEST_F(Cv2appTriggers, DipsAreStoredWithTheSamplesAroundThem)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    StartingRun();
    const std::string reply = Send(Command("request_trigger", DipTrigger), TriggerMeasurement);
    const std::vector<std::string> handles = AllCaptures(reply, "<success/>\\s*<handle>(\\d+)</handle>");
    ASSERT_EQ(handles.size(), 1u) << reply;
    EXPECT_EQ(Rows("SELECT TriggerHandle || '|' || Collection || '|' || Entity FROM Trigger"),
              (std::vector<std::string>{handles[0] + "|dips|0"}));
    EXPECT_EQ(Rows("SELECT Collection || '|' || Entity FROM Capability"), (std::vector<std::string>{"dipwave|0"}));

    // Four dips, each with its start and its end.
    ASSERT_TRUE(WaitFor("SELECT COUNT(*) FROM Event", 8)) << App->log();
    const std::vector<std::string> events = Rows(
        "SELECT Id, Flags, TimeSeconds, TimeNanoseconds, DurationSeconds, DurationNanoseconds, Value FROM Event "
        "WHERE TriggerId=(SELECT Id FROM Trigger) ORDER BY Id");
    ASSERT_GE(events.size(), 4u);
    int ends = 0;
    // An end carries the residual; a start may carry the window that
    // straddles the dip's begin (half at 230 V, half at 115 V), and the
    // duration depends on how the half cycles meet the dip's edges.
    const double straddling = (Full + Half) / 2;
    for (const std::string &row : events) {
        const std::vector<std::string> event = Split(row);
        if ((std::stoi(event[1]) & 8) == 0) {
            EXPECT_GE(std::stod(event[6]), Half * (1 - 2e-4)) << row;
            EXPECT_LE(std::stod(event[6]), straddling * (1 + 2e-4)) << row;
        } else {
            ++ends;
            EXPECT_NEAR(std::stod(event[6]), Half, Half * 2e-4) << row;
            EXPECT_NEAR(Seconds(event[4], event[5]), 0.110, 0.015) << row;
        }
    }
    EXPECT_GE(ends, 2);

    // The samples of each dip's window, from whichever record rows hold
    // them: a window read in several blocks is stored as several records,
    // and a record row names the trigger's newest event when it is
    // stored, not necessarily its own. Every stored sample lies in the
    // window of a start event.
    std::vector<double> starts;
    for (const std::string &row :
         Rows("SELECT TimeSeconds, TimeNanoseconds FROM Event WHERE (Flags & 8) = 0 ORDER BY Id")) {
        const std::vector<std::string> event = Split(row);
        starts.push_back(Seconds(event[0], event[1]));
    }
    ASSERT_GE(starts.size(), 4u);
    const std::string capability = One("SELECT Id FROM Capability");
    auto window = [&](double start) {
        const long long from = static_cast<long long>(std::floor((start - 0.1001) * 1e9));
        const long long to = static_cast<long long>(std::ceil((start + 0.1001) * 1e9));
        return Rows("SELECT Value, Seconds, Nanoseconds FROM Data WHERE CapabilityId=" + capability +
                    " AND Seconds * 1000000000 + Nanoseconds BETWEEN " + std::to_string(from) + " AND " +
                    std::to_string(to) + " ORDER BY Seconds, Nanoseconds");
    };
    // (Up to the last start read: a newer dip's samples may come in.)
    std::size_t inWindows = 0;
    for (double start : starts)
        inWindows += window(start).size();
    const long long last = static_cast<long long>(std::ceil((starts.back() + 0.1001) * 1e9));
    EXPECT_EQ(std::to_string(inWindows), One("SELECT COUNT(*) FROM Data WHERE CapabilityId=" + capability +
                                             " AND Seconds * 1000000000 + Nanoseconds <= " +
                                             std::to_string(last)));

    // The first dip's window may begin before the action's buffer has
    // values; the daemon then refuses that read by time. On a loaded
    // machine further windows can still be lost (a known gap of the
    // reading); two whole windows are checked, whichever dips they are:
    // samples 10 ms apart (to the zero crossing); before the dip the full
    // square, inside it (the windows wholly within its 100 ms) the half
    // voltage's square.
    std::vector<double> whole;
    for (int attempt = 0; attempt < 300 && whole.size() < 2; ++attempt) {
        whole.clear();
        starts.clear();
        for (const std::string &row :
             Rows("SELECT TimeSeconds, TimeNanoseconds FROM Event WHERE (Flags & 8) = 0 ORDER BY Id")) {
            const std::vector<std::string> event = Split(row);
            starts.push_back(Seconds(event[0], event[1]));
        }
        for (double start : starts)
            if (window(start).size() >= 18)
                whole.push_back(start);
        if (whole.size() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string sizes;
    for (double start : starts)
        sizes += " " + std::to_string(window(start).size());
    ASSERT_GE(whole.size(), 2u) << "windows of" << sizes;
    for (double reference : whole) {
        const std::vector<std::string> samples = window(reference);
        const double dip = reference;
        int inside = 0;
        double previous = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const std::vector<std::string> sample = Split(samples[i]);
            const double value = std::stod(sample[0]);
            const double time = Seconds(sample[1], sample[2]);
            const double offset = time - reference;
            if (i > 0) {
                EXPECT_NEAR(time - previous, 0.010, 1e-4) << dip << " " << i;
            }
            previous = time;
            if (offset <= -0.020) {
                EXPECT_NEAR(value, Full, Full * 2e-4) << dip << " " << offset;
            } else if (offset >= 0.020 && offset <= 0.080) {
                EXPECT_NEAR(value, Half, Half * 2e-4) << dip << " " << offset;
                ++inside;
            }
        }
        EXPECT_GE(inside, 5) << dip;
        const std::vector<std::string> first = Split(samples.front());
        const std::vector<std::string> last = Split(samples.back());
        // The daemon starts a read by time two values after the last one
        // not later than that time: 90 or 80 ms before the event.
        EXPECT_GE(Seconds(first[1], first[2]) - reference, -0.0905) << dip;
        EXPECT_LE(Seconds(first[1], first[2]) - reference, -0.0795) << dip;
        EXPECT_NEAR(Seconds(last[1], last[2]) - reference, 0.1, 0.0101) << dip;
    }
}

TEST_F(Cv2appTriggers, TheEventLimitStoresOnlyTheFirstDip)
{
    ASSERT_NO_FATAL_FAILURE(Start("<max_events>2</max_events>"));
    StartingRun();
    const std::string reply = Send(Command("request_trigger", DipTrigger), TriggerMeasurement);
    ASSERT_EQ(AllCaptures(reply, "<success/>\\s*<handle>(\\d+)</handle>").size(), 1u) << reply;
    ASSERT_TRUE(App->log_contains("Maximum events count 2 limit reached", 60000)) << App->log();
    // One more dip passes (5 s of virtual time are 250 ms here).
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const std::vector<std::string> events = Rows("SELECT Flags & 8, TimeSeconds, TimeNanoseconds FROM Event "
                                                 "ORDER BY Id");
    ASSERT_EQ(events.size(), 2u);
    const std::vector<std::string> start = Split(events[0]);
    const std::vector<std::string> end = Split(events[1]);
    EXPECT_EQ(start[0], "0");
    EXPECT_EQ(end[0], "8");
    // Start and end carry the start of the same dip.
    EXPECT_EQ(start[1] + "." + start[2], end[1] + "." + end[2]);
    // The first dip's record, unless its window stayed empty (as above);
    // never one of a later dip.
    EXPECT_LE(Count("Record"), 1);
    const double dip = Seconds(start[1], start[2]);
    for (const std::string &row : Rows("SELECT Seconds, Nanoseconds FROM Data")) {
        const std::vector<std::string> sample = Split(row);
        EXPECT_NEAR(Seconds(sample[0], sample[1]), dip, 0.1001);
    }
}

const std::string TransientSetup =
    Command("request_transient_configure",
            "<sample_rate>9</sample_rate><offset><value id='0'>0</value><value id='1'>0</value>"
            "<value id='2'>0</value><value id='3'>0</value></offset><scale><value id='0'>1</value>"
            "<value id='1'>1</value><value id='2'>1</value><value id='3'>1</value></scale>") +
    Command("request_capability",
            "<capability><type>50</type><channel>0</channel><size><samples>10</samples></size></capability>");

std::string TransientTrigger(const std::string &pretrigger)
{
    return "<trigger><type>9</type><capability>50</capability><channel>0</channel><notify>1</notify>"
           "<transient><level>100</level><pretrigger>" + pretrigger + "</pretrigger></transient></trigger>";
}

TEST_F(Cv2appTriggers, TransientPretriggerLimitAndACompoundOverAReference)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    std::string reply = Send(TransientSetup);
    ASSERT_EQ(AllCaptures(reply, "<(success)/>").size(), 2u) << reply;
    // 65536 groups of four samples at 500 ns leave the board no
    // post-trigger sample.
    reply = Send(Command("request_trigger", TransientTrigger("0.131072")));
    EXPECT_NE(reply.find("      <trigger id='0'>\n        <failure id='14'>Invalid transient pretrigger settings"
                         "</failure>\n      </trigger>\n      <failure id='1'>UNKNOWN_ERROR</failure>\n"),
              std::string::npos)
        << reply;
    reply = Send(Command("request_trigger", TransientTrigger("0.13107")));
    EXPECT_EQ(AllCaptures(reply, "<trigger id='0'>\\s*<(success)/>").size(), 1u) << reply;

    // The compound names the level trigger by its position.
    reply = Send(Command("request_trigger",
                         "<trigger><type>1</type><capability>3</capability><channel>1</channel><notify>1</notify>"
                         "<level><slope>1</slope><amount>300</amount><hysteresis>2</hysteresis></level></trigger>"
                         "<trigger><type>6</type><notify>1</notify><compound is_reference='yes'>"
                         "<combine>0 0 OR</combine></compound></trigger>"));
    const std::vector<std::string> handles = AllCaptures(reply, "<success/>\\s*<handle>(\\d+)</handle>");
    ASSERT_EQ(handles.size(), 2u) << reply;
    reply = Send(Command("get_trigger", "<trigger_handle>" + handles[1] + "</trigger_handle>"));
    EXPECT_NE(reply.find("<combine>" + handles[0] + " " + handles[0] + " OR </combine>"), std::string::npos)
        << reply;
}

TEST_F(Cv2appTriggers, ARefusedSecondTriggerLeavesNothingBehind)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    StartingRun();
    const int before = Status().Triggers;
    // Channel 40 is past the recorder's inputs: the daemon refuses it.
    const std::string refused = "<trigger><type>0</type><capability>1</capability><channel>40</channel>"
                                "<notify>6</notify><dsi><level>0.9</level><hysteresis>2</hysteresis>"
                                "<rated>230</rated></dsi><database><collection>dips</collection>"
                                "<entity>1</entity></database></trigger>";
    // The first one watches input 1, which never dips: an event of it
    // would keep the released trigger counted until the event is gone.
    std::string quiet = DipTrigger;
    quiet.replace(quiet.find("<channel>0</channel>"), 20, "<channel>1</channel>");
    std::string reply = Send(Command("request_trigger", quiet + refused), TriggerMeasurement);
    EXPECT_NE(reply.find("      <trigger id='0'>\n        <failure id='14'>Trigger released after a failed request"
                         "</failure>\n      </trigger>\n      <trigger id='1'>\n        <failure id='14'>"),
              std::string::npos)
        << reply;
    EXPECT_NE(reply.find("</trigger>\n      <failure id='1'>UNKNOWN_ERROR</failure>\n    </result>"),
              std::string::npos)
        << reply;
    EXPECT_EQ(reply.find("<success/>"), std::string::npos) << reply;
    EXPECT_EQ(Status().Triggers, before);
    EXPECT_EQ(Count("Trigger"), 0);
    EXPECT_EQ(Count("Capability"), 0);
    reply = Send(Command("get_status", ""));
    EXPECT_NE(reply.find("<client_handlee_count>\n          <current>0</current>"), std::string::npos) << reply;

    // Without triggers: success (no failure line), and no connection to the
    // daemon beyond the ones every get_status opens.
    const int first = DaemonConnections();
    const int perStatus = DaemonConnections() - first;
    const int ready = DaemonConnections();
    reply = Send(Command("request_trigger", ""), TriggerMeasurement);
    EXPECT_NE(reply.find("<command type='request_trigger'>\n    <result>\n    </result>"), std::string::npos) << reply;
    EXPECT_EQ(DaemonConnections() - ready, perStatus);
}

TEST_F(Cv2appTriggers, ManualTriggerFiresAStoredTrigger)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    StartingRun();
    std::string reply = Send(Command("request_trigger",
                                     "<trigger><type>10</type><notify>6</notify><database><collection>man"
                                     "</collection><entity>3</entity></database></trigger>"),
                             TriggerMeasurement);
    const std::vector<std::string> handles = AllCaptures(reply, "<success/>\\s*<handle>(\\d+)</handle>");
    ASSERT_EQ(handles.size(), 1u) << reply;
    EXPECT_TRUE(Rows("UPDATE Measurement SET State='active' WHERE Name='m'").empty());

    ASSERT_TRUE(WaitPastStartupBlackout());
    reply = Send(Command("manual_trigger", "<collection>man</collection><entity>3</entity>"));
    EXPECT_NE(reply.find("<command type='manual_trigger'>\n    <result>\n      <success/>"), std::string::npos)
        << reply;
    const std::string stored = "SELECT COUNT(*) FROM Event WHERE TriggerId=(SELECT Id FROM Trigger WHERE "
                               "TriggerHandle=" + handles[0] + ") AND TriggerType=10";
    ASSERT_TRUE(WaitFor(stored, 1)) << App->log();

    // The handle fires it without a lookup, whatever the collection says.
    reply = Send(Command("manual_trigger", "<handle>" + handles[0] + "</handle><collection>none</collection>"
                                           "<entity>0</entity>"));
    EXPECT_NE(reply.find("<command type='manual_trigger'>\n    <result>\n      <success/>"), std::string::npos)
        << reply;
    EXPECT_TRUE(WaitFor(stored, 2)) << App->log();

    // Neither a handle nor a match.
    reply = Send(Command("manual_trigger", "<collection>none</collection><entity>0</entity>"));
    EXPECT_NE(reply.find("<failure id='1'>"), std::string::npos) << reply;
}

}  // namespace
