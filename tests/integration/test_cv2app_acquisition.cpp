// The acquisition commands end to end: cv2app on the daemon's simulated
// recorder, command sets over TCP as the PC sends them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include <chrono>
#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cv2app_fixture.h"
#include "daemon_fixture.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TDaemonFlags.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TIECDaemon.h"
#include "protocol/client/TIECDaemonStatus.h"
#include "protocol/client/TInterconnectionTableData.h"
#include "protocol/client/TTimestamp.h"
#include "protocol/client/TTriggerData.h"

namespace {

// Inputs 0 to 2 at 230 V / 50 Hz, input 0 dipping to 50 % for 100 ms every
// 10 s for ten minutes of the scenario; at 20 times real time, so dips
// keep coming long after cv2app has started.
std::string Scenario()
{
    std::string text = "[recorder]\ninputs = 8\nstart = 2026-01-04T00:00:00Z\n";
    for (int input = 0; input < 3; ++input) {
        text += "[input " + std::to_string(input) + "]\nscale = 50\nrms = 230\nfrequency = 50\n";
        if (input == 0)
            for (int second = 10; second <= 600; second += 10)
                text += "dip = " + std::to_string(second) + "s 100ms 50%\n";
    }
    return text;
}

// A value of input 0 that holds part of a dip: from all of it (the deepest)
// to a millisecond or two of it where a dip falls across a window's end.
bool HoldsPartOfADip(double value) { return value > 115 && value < 230 * (1 - 2e-5); }

std::vector<std::string> All(const std::string &text, const std::string &pattern)
{
    std::vector<std::string> found;
    const std::regex expression(pattern);
    for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it)
        found.push_back((*it)[1]);
    return found;
}

class Cv2appAcquisition : public ::testing::Test {
protected:
    void SetUp() override
    {
        Daemon = std::make_unique<DaemonProcess>(std::vector<std::string>{}, Simulator{Scenario(), "20"});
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
        options.file_storage = true;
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

    int Capabilities()
    {
        TIECDaemonStatus status;
        EXPECT_TRUE(Client->ReadStatus(status)) << Client->GetErrorString();
        return status.Capabilities;
    }

    static std::string Anonymous(const std::string &commands) { return "<command_set>" + commands + "</command_set>"; }
    static std::string Administrator(const std::string &commands)
    {
        return std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
               Cv2appProcess::AdministratorSecret + "</secret></user>" + commands + "</command_set>";
    }

    // A statement on cv2app's data database file; the first column of
    // every row, joined by blanks.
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
                    result += (result.empty() ? "" : " ") + std::string(text ? reinterpret_cast<const char *>(text) : "NULL");
                }
            } else {
                result = std::string("ERROR ") + sqlite3_errmsg(file);
            }
            sqlite3_finalize(prepared);
        }
        sqlite3_close(file);
        return result;
    }

    struct Record {
        double value;
        int32_t seconds;
        int32_t nanoseconds;
        uint32_t status;
    };
    // The records of a data file, read independently of the storage code.
    std::vector<Record> DataFile(const std::string &name)
    {
        std::ifstream in(App->path("files/" + name), std::ios::binary);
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

    // Waits until the file holds that many records; the ordinary end then
    // flushes the rest. The values come at the recorder's pace, which a
    // loaded machine slows, so only a file that stops growing for 30 s (or
    // never begins within 60 s) ends the wait early.
    void WaitForRecords(const std::string &name, std::size_t count)
    {
        std::size_t seen = 0;
        for (int still = 0; still < (seen ? 300 : 600);) {
            const std::size_t now = DataFile(name).size();
            if (now >= count)
                return;
            still = now > seen ? 0 : still + 1;
            seen = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // The run the stored capabilities belong to, about to start.
    std::string StartingRun()
    {
        EXPECT_EQ(Sql("INSERT INTO Measurement(Name, Version, TimeSync, State, StartTime) "
                      "VALUES('m', '1', 0, 'starting', 0)"), "");
        return Sql("SELECT Id FROM Measurement WHERE Name='m'");
    }

    // At least `seconds` of 230 V values, 200 ms apart without a gap; on the
    // dipping input the values per 10 s that hold the dip lie lower: one, or
    // two where the dip falls across a window's end (the second by as little
    // as the part of the dip it holds, a millisecond or two).
    void ExpectContinuous230(const std::vector<Record> &records, int seconds, const std::string &name,
                             bool dips = false)
    {
        ASSERT_GE(records.size(), static_cast<std::size_t>(seconds * 5)) << name;
        std::size_t low = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (dips && HoldsPartOfADip(records[i].value)) {
                ++low;
            } else {
                EXPECT_NEAR(records[i].value, 230.0, 230 * 2e-5) << name << " " << i;
            }
            if (i == 0)
                continue;
            const double step = (records[i].seconds - records[i - 1].seconds) +
                                (records[i].nanoseconds - records[i - 1].nanoseconds) * 1e-9;
            EXPECT_NEAR(step, 0.2, 1e-6) << name << " " << i;
        }
        EXPECT_LE(low, 2 * (records.size() / 50 + 1)) << name;
    }

    std::unique_ptr<DaemonProcess> Daemon;
    std::unique_ptr<IIECDaemon> Client;
    std::unique_ptr<Cv2appProcess> App;
};

TEST_F(Cv2appAcquisition, RegisterReadInspectAndReleaseCapabilities)
{
    const int before = Capabilities();
    std::string request = "<command type='request_capability'>";
    for (int channel = 0; channel < 3; ++channel)
        request += "<capability><type>3</type><channel>" + std::to_string(channel) +
                   "</channel><flags>2</flags><size><samples>100</samples></size></capability>";
    request += "</command>";
    Cv2appReply reply = App->send(Anonymous(request));
    ASSERT_TRUE(reply.complete);
    const std::vector<std::string> handles = All(reply.text, "<success/>\\s*<handle>(\\d+)</handle>");
    ASSERT_EQ(handles.size(), 3u) << reply.text;
    EXPECT_NE(handles[0], handles[1]);
    EXPECT_NE(handles[1], handles[2]);
    EXPECT_NE(handles[0], handles[2]);
    EXPECT_EQ(Capabilities(), before + 3);

    // A second of virtual time is 50 ms here: wait for five samples.
    std::string get = "<command type='get_data'>";
    for (int i = 0; i < 3; ++i)
        get += "<data id='" + std::to_string(i) + "'><capability_handle>" + handles[i] +
               "</capability_handle><access_method>2</access_method><samples_count>5</samples_count></data>";
    get += "</command>";
    std::vector<std::string> values;
    for (int attempt = 0; attempt < 100; ++attempt) {
        reply = App->send(Anonymous(get));
        values = All(reply.text, "<value>([^<]+)</value>");
        if (values.size() == 15u)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(values.size(), 15u) << reply.text;
    // Input 0 dips every 10 s: two of its five newest values may hold a dip
    // (the 200-ms windows begin with the daemon, the dips on the scenario's
    // clock, so a 100-ms dip may fall across two windows, the second holding
    // as little as a millisecond of it).
    int low = 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const double value = std::stod(values[k]);
        if (k < 5 && HoldsPartOfADip(value))
            ++low;
        else
            EXPECT_NEAR(value, 230.0, 230 * 2e-5) << k;
    }
    EXPECT_LE(low, 2);
    // A reader that has not read for longer than its ring holds (a loaded
    // machine) loses values, so the first value of each block may carry the
    // lost-value bit 0x800 alone; every other value carries no status bit.
    const std::vector<std::string> statuses = All(reply.text, "<status>([^<]+)</status>");
    ASSERT_EQ(statuses.size(), 15u) << reply.text;
    for (std::size_t k = 0; k < statuses.size(); ++k) {
        if (k % 5 == 0 && statuses[k] == "2048")
            continue;
        EXPECT_EQ(statuses[k], "0") << k;
    }
    const std::vector<std::string> seconds = All(reply.text, "<seconds>(-?\\d+)</seconds>");
    const std::vector<std::string> nanoseconds = All(reply.text, "<nanoseconds>(-?\\d+)</nanoseconds>");
    ASSERT_EQ(seconds.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        if (i % 5 == 0)
            continue;
        const double step = (std::stod(seconds[i]) - std::stod(seconds[i - 1])) +
                            (std::stod(nanoseconds[i]) - std::stod(nanoseconds[i - 1])) * 1e-9;
        EXPECT_NEAR(step, 0.2, 1e-6) << i;
    }

    // Logged in: the registration as the daemon keeps it.
    reply = App->send(Administrator("<command type='get_capability'><access_method>4</access_method>"
                                    "<capability_handle>" + handles[1] + "</capability_handle></command>"));
    EXPECT_NE(reply.text.find("<success/>\n      <handle>" + handles[1] + "</handle>\n      <type>3</type>\n"
                              "      <channel>1</channel>\n      <flags>2</flags>\n"),
              std::string::npos)
        << reply.text;

    std::string release = "<command type='release_resource'>";
    for (int i = 0; i < 3; ++i)
        release += "<resource id='" + std::to_string(i) + "'>" + handles[i] + "</resource>";
    release += "</command>";
    reply = App->send(Anonymous(release));
    EXPECT_EQ(All(reply.text, "<resource id='\\d'>\\s*<(success)/>").size(), 3u) << reply.text;
    EXPECT_EQ(Capabilities(), before);
}

TEST_F(Cv2appAcquisition, TriggersAndTheirEvents)
{
    std::unique_ptr<IIECDaemon> owner(TIECDaemon::Create(Daemon->socket_path()));
    TTriggerData dip;
    dip.Type = TTriggerData::Dsi;
    dip.Channel = 0;
    dip.Capability = 1;
    dip.Action = 0x07;  // store and push both event ids
    dip.DsiData = {0.9, 2.0, 230.0, 0.0, 0.0};
    int trigger = 0;
    ASSERT_TRUE(owner->RegisterTrigger(dip, trigger)) << owner->GetErrorString();
    Cv2appReply reply = App->send(Administrator("<command type='get_trigger'><trigger_handle>" +
                                                std::to_string(trigger) + "</trigger_handle></command>"));
    EXPECT_NE(reply.text.find("      <dsi>\n        <level>0.9</level>\n        <hysteresis>2</hysteresis>\n"
                              "        <rated>230</rated>\n"),
              std::string::npos)
        << reply.text;

    owner->SetTimeouts(60000, 3000);
    const int start = owner->ReadEventNotification();
    const int end = owner->ReadEventNotification();
    ASSERT_GT(start, 0);
    ASSERT_GT(end, 0);
    const std::string list = Administrator("<command type='get_event_list'/>");
    for (int round = 0; round < 2; ++round) {
        reply = App->send(list);
        EXPECT_NE(reply.text.find("<collection id='0'>\n          <name></name>\n          <event id='0'>\n"
                                  "            <entity>0</entity>\n"),
                  std::string::npos)
            << reply.text;
        EXPECT_EQ(reply.text.find("<collection id='1'>"), std::string::npos) << reply.text;
    }

    const std::string get = Administrator("<command type='get_event'><data id='0'><access_method>4</access_method>"
                                          "<event_handle>" + std::to_string(end) + "</event_handle></data></command>");
    reply = App->send(get);
    ASSERT_NE(reply.text.find("<trigger_type>0</trigger_type>"), std::string::npos) << reply.text;
    const std::vector<std::string> residual = All(reply.text, "<residual>([^<]+)</residual>");
    const std::vector<std::string> depth = All(reply.text, "<depth>([^<]+)</depth>");
    ASSERT_EQ(residual.size(), 1u);
    ASSERT_EQ(depth.size(), 1u);
    EXPECT_NEAR(std::stod(residual[0]), 115.0 * 115.0, 115.0 * 115.0 * 2e-4);
    EXPECT_NEAR(std::stod(depth[0]), 115 - 0.9 * 230, 0.03);
    const std::vector<std::string> duration =
        All(reply.text, "<duration>\\s*<seconds>0</seconds>\\s*<nanoseconds>(\\d+)</nanoseconds>");
    ASSERT_EQ(duration.size(), 1u) << reply.text;
    EXPECT_NEAR(std::stod(duration[0]) * 1e-6, 110, 10);
    // The read deleted it: asked again, the daemon refuses.
    reply = App->send(get);
    EXPECT_NE(reply.text.find("<failure>"), std::string::npos) << reply.text;
    EXPECT_EQ(reply.text.find("<success/>"), std::string::npos) << reply.text;
}

const std::string Measurement = "<measurement><name>m</name><version>1</version></measurement>";

std::string StoredCapability(int channel, int entity)
{
    return "<capability><type>3</type><channel>" + std::to_string(channel) +
           "</channel><flags>2</flags><size><samples>100</samples></size><database><collection>U</collection>"
           "<entity>" + std::to_string(entity) + "</entity></database></capability>";
}

TEST_F(Cv2appAcquisition, StoredCapabilitiesReachTheirDataFiles)
{
    const std::string run = StartingRun();
    ASSERT_FALSE(run.empty());
    std::string request = "<command_set>" + Measurement + "<command type='request_capability'>";
    for (int entity = 0; entity < 3; ++entity)
        request += StoredCapability(entity, entity);
    request += "</command></command_set>";
    const Cv2appReply reply = App->send(request);
    ASSERT_EQ(All(reply.text, "<success/>\\s*<handle>(\\d+)</handle>").size(), 3u) << reply.text;
    EXPECT_EQ(Sql("SELECT MeasurementId || ':' || Collection || ':' || Entity FROM Capability ORDER BY Entity"),
              run + ":U:0 " + run + ":U:1 " + run + ":U:2");
    // Ten seconds of virtual time and some to spare, then the storage is
    // flushed by the ordinary end.
    WaitForRecords("m_1_U_0.bin", 60);
    App->signal(SIGTERM);
    EXPECT_EQ(App->wait_exit(), 0);
    for (int entity = 0; entity < 3; ++entity) {
        const std::string name = "m_1_U_" + std::to_string(entity) + ".bin";
        const std::vector<Record> records = DataFile(name);
        ExpectContinuous230(records, 10, name, entity == 0);
        // Entity 1 goes through the chunking saver, the only one that
        // writes index rows.
        if (records.empty() || entity != 1)
            continue;
        // Index rows of this capability cover the stored samples.
        const std::string capability = Sql("SELECT Id FROM Capability WHERE Entity=" + std::to_string(entity));
        const std::string covered = Sql(
            "SELECT COUNT(*) FROM Indices WHERE CapabilityId=" + capability + " AND (BeginTimeSeconds < " +
            std::to_string(records.front().seconds) + " OR (BeginTimeSeconds = " +
            std::to_string(records.front().seconds) + " AND BeginTimeNanoseconds <= " +
            std::to_string(records.front().nanoseconds) + ")) AND (EndTimeSeconds > " +
            std::to_string(records.back().seconds) + " OR (EndTimeSeconds = " +
            std::to_string(records.back().seconds) + " AND EndTimeNanoseconds >= " +
            std::to_string(records.back().nanoseconds) + "))");
        const std::string rows = Sql("SELECT COUNT(*) FROM Indices WHERE CapabilityId=" + capability);
        EXPECT_NE(rows, "0") << name;
        EXPECT_NE(covered, "0") << name << ": " << Sql("SELECT BeginTimeSeconds || '.' || "
            "BeginTimeNanoseconds || '-' || EndTimeSeconds || '.' || EndTimeNanoseconds FROM Indices WHERE "
            "CapabilityId=" + capability);
    }
}

// The daemon client's text of status -14.
const std::string OrderText = "Invalid fft bin";

TEST_F(Cv2appAcquisition, ARefusedCapabilityEndsTheReplyAndTheOnesBeforeItAreStillStored)
{
    StartingRun();
    const std::string request = "<command_set>" + Measurement + "<command type='request_capability'>" +
                                StoredCapability(0, 0) +
                                // A harmonic order far past the daemon's limit.
                                "<capability><type>56</type><channel>1</channel><subindex><value id='0'>5000"
                                "</value></subindex><size><samples>100</samples></size></capability>" +
                                StoredCapability(2, 2) +
                                "</command></command_set>";
    const Cv2appReply reply = App->send(request);
    const std::vector<std::string> handles = All(reply.text, "<success/>\\s*<handle>(\\d+)</handle>");
    ASSERT_EQ(handles.size(), 1u) << reply.text;
    EXPECT_NE(reply.text.find("      <capability id='1'>\n        <failure id='14'>" + OrderText + "</failure>"),
              std::string::npos)
        << reply.text;
    EXPECT_EQ(reply.text.find("<capability id='2'>"), std::string::npos) << reply.text;
    EXPECT_NE(reply.text.find("      </capability>\n      <failure id='1'>UNKNOWN_ERROR</failure>\n    </result>"),
              std::string::npos)
        << reply.text;
    WaitForRecords("m_1_U_0.bin", 60);
    App->signal(SIGTERM);
    EXPECT_EQ(App->wait_exit(), 0);
    // A's reader runs on a connection of its own, free of B's and C's replies.
    ExpectContinuous230(DataFile("m_1_U_0.bin"), 5, "A", true);
    EXPECT_TRUE(DataFile("m_1_U_2.bin").empty());
}

}  // namespace
