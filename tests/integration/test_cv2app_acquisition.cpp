// The acquisition commands end to end: cv2app on the daemon's simulated
// recorder, command sets over TCP as the PC sends them.
#include <gtest/gtest.h>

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
// 10 s; at 20 times real time, so no event passes while cv2app starts.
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
        App = std::make_unique<Cv2appProcess>(Daemon.get());
        ASSERT_TRUE(App->start_and_wait_ready()) << App->log();
    }

    void TearDown() override
    {
        if (App) {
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
    for (const std::string &value : values)
        EXPECT_NEAR(std::stod(value), 230.0, 230 * 2e-5);
    for (const std::string &status : All(reply.text, "<status>([^<]+)</status>"))
        EXPECT_EQ(status, "0");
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

}  // namespace
