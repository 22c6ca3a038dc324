// The clock, identity and daemon-flag commands of cv2app end to end: cv2app
// and the daemon on one simulated recorder in real time, command sets over
// TCP, and what the daemon and the recorder's clock then hold, read by the
// test itself (its own daemon client also writes the interconnection that
// capabilities registered through request_capability need). The host's
// clock is never set.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "cv2app_fixture.h"
#include "daemon_fixture.h"
#include "pqdev.h"
#include "recorder_clock_view.h"

namespace {

const int64_t Year2030 = 1893456000; // 2030-01-01 00:00:00 UTC

std::string AsAdministrator(const std::string &commands)
{
    return std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
           Cv2appProcess::AdministratorSecret + "</secret></user>" + commands + "</command_set>";
}

// Leaves out the user element. cv2app then answers under the name anonymous, which the clock test
// checks.
std::string Anonymous(const std::string &commands) { return "<command_set>" + commands + "</command_set>"; }

// get_time's epoch seconds: the seconds element after the UTC time block;
// -1 when there is none.
int64_t EpochSeconds(const std::string &reply)
{
    // The eight spaces are part of the search and the search starts after the end of the time
    // block, so the seconds field of the time of day is not mistaken for the epoch seconds. A step
    // that finds nothing passes npos on to the next, down to the -1.
    const std::string element = "        <seconds>";
    const std::string::size_type utc = reply.find("<utc>");
    const std::string::size_type time = utc == std::string::npos ? utc : reply.find("</time>\n", utc);
    const std::string::size_type at = time == std::string::npos ? time : reply.find(element, time);
    return at == std::string::npos ? -1 : std::atoll(reply.c_str() + at + element.size());
}

double HostNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The nanoseconds are dropped, so two readings within the same second compare equal.
    return static_cast<double>(now.tv_sec);
}

struct DaemonCounts {
    int32_t capabilities = -1;
};

DaemonCounts Status(DaemonClient &client)
{
    client.send(Request().i32(CMD_READ_STATUS));
    DaemonCounts counts;
    EXPECT_EQ(client.receive_i32(), 0);
    // The answer is a plain sequence of words, so the three unused ones must be read too. Leaving
    // one out would return the wrong field and leave a word behind for the next request.
    client.receive_i32(); // protocol version
    client.receive_i32(); // triggers
    client.receive_i32(); // events
    counts.capabilities = client.receive_i32();
    return counts;
}

uint32_t ReadSystemFlags(DaemonClient &client)
{
    client.send(Request().i32(CMD_READ_SYS_CONFIG));
    // The first word is the result code and the flags follow it.
    EXPECT_EQ(client.receive_i32(), 0);
    return static_cast<uint32_t>(client.receive_i32());
}

// One input in volts on channel 0, which the capabilities below measure.
void Interconnect(DaemonClient &client)
{
    client.send(interconnection_request("1", 1, {1.0 / 50}));
    // A failed ASSERT leaves this helper only. The calling test is marked as failed but carries
    // on.
    ASSERT_EQ(client.receive_i32(), 0);
}

// The 200 ms RMS of channel 0 through cv2app.
std::string RequestCapability()
{
    return "<command type='request_capability'><capability><type>3</type><channel>0</channel><flags>2</flags>"
           "<size><samples>100</samples></size></capability></command>";
}

// The text of the first such element, "" when there is none.
std::string Element(const std::string &text, const std::string &name)
{
    const std::string open = "<" + name + ">";
    const std::string::size_type at = text.find(open);
    // An element without its closing tag counts as absent and gives an empty string.
    const std::string::size_type end = at == std::string::npos ? at : text.find("</" + name + ">", at);
    return end == std::string::npos ? "" : text.substr(at + open.size(), end - at - open.size());
}

// Refused commands are indented one space less than executed ones, three spaces before the
// result's end instead of four. The tests use this to tell the two kinds of reply apart.
const std::string RefusalTail = "   </result>\n </command>\n";

TEST(Cv2appDeviceCommands, TheRecorderClockIsReadAndSetWithoutTheHostsClock)
{
    DaemonProcess daemon;
    Cv2appProcess app(&daemon);
    ASSERT_TRUE(app.start_and_wait_ready());
    RecorderClockView recorder(daemon);

    Cv2appReply reply = app.send(Anonymous("<command type='get_time'/>"));
    ASSERT_TRUE(reply.complete);
    ASSERT_NE(reply.text.find("<name>anonymous</name>"), std::string::npos) << reply.text;
    EXPECT_NEAR(static_cast<double>(EpochSeconds(reply.text)), recorder.now(), 2.0) << reply.text;

    // Taken before set_time, so the last check can show that the host's clock did not go
    // backwards.
    const double hostBefore = HostNow();
    reply = app.send(AsAdministrator(
        "<command type='set_time'><mode>direct</mode><type>utc</type><date><year>2030</year><month>1</month>"
        "<day>1</day></date><time><hours>0</hours><minutes>0</minutes><seconds>0</seconds></time></command>"));
    // The steady clock measures the elapsed time because it does not follow changes of the wall
    // clock. It starts after the reply, so the recorder may already be slightly ahead, which the
    // tolerances below allow for.
    const auto setAt = std::chrono::steady_clock::now();
    ASSERT_NE(reply.text.find("  <command type='set_time'>\n    <result>\n      <success/>\n    </result>\n"),
              std::string::npos)
        << reply.text;

    reply = app.send(Anonymous("<command type='get_time'/>"));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - setAt).count();
    const int64_t answered = EpochSeconds(reply.text);
    EXPECT_GE(answered, Year2030) << reply.text;
    // The upper bound grows with the time spent since the setting: after 0.5 s the answer may be
    // at most 2.5 s past the start of 2030.
    EXPECT_LE(static_cast<double>(answered), Year2030 + elapsed + 2.0) << reply.text;
    EXPECT_NEAR(recorder.now(), Year2030 + elapsed, 2.5);

    // The daemon's 200 ms values measured from now on carry the new time.
    DaemonClient client(daemon.socket_path());
    ASSERT_TRUE(client.connected());
    Interconnect(client);
    // Registering and starting go out in one command set, after the interconnection that the
    // capability needs.
    reply = app.send(AsAdministrator(RequestCapability() +
                                     "<command type='write_daemon_configuration'><flags><run>yes</run></flags>"
                                     "</command>"));
    const int handle = std::atoi(Element(reply.text, "handle").c_str());
    // Element() gives an empty string when no handle came back and atoi turns that into 0, so this
    // catches a refused request too.
    ASSERT_GT(handle, 0) << reply.text;
    // Leaves room for three 200 ms intervals, more than the two samples requested next.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    reply = app.send(Anonymous("<command type='get_data'><data id='0'><capability_handle>" + std::to_string(handle) +
                               "</capability_handle><access_method>1</access_method><samples_count>2"
                               "</samples_count></data></command>"));
    const std::string timestamps = "<timestamp>\n              <seconds>";
    int values = 0;
    // Visits each timestamp in the reply by searching on from one character past the previous
    // match.
    for (std::string::size_type at = reply.text.find(timestamps); at != std::string::npos;
         at = reply.text.find(timestamps, at + 1)) {
        const long long seconds = std::atoll(reply.text.c_str() + at + timestamps.size());
        EXPECT_GE(seconds, Year2030);
        EXPECT_LT(seconds, Year2030 + 60);
        ++values;
    }
    // Without a single timestamp the loop would check nothing and the test would pass unnoticed.
    EXPECT_GT(values, 0) << reply.text;

    // The margin of 1e6 s is about eleven and a half days before 2030, so the check presumes a
    // host date earlier than that.
    EXPECT_LT(HostNow(), static_cast<double>(Year2030) - 1e6) << "the host's clock was set";
    EXPECT_GE(HostNow(), hostBefore);
}

TEST(Cv2appDeviceCommands, DeviceInformationFromTheSecurityDatabase)
{
    DaemonProcess daemon;
    Cv2appProcess app(&daemon);
    ASSERT_TRUE(app.start_and_wait_ready());
    const std::string request = Anonymous("<command type='get_device_info'/>");
    Cv2appReply reply = app.send(request);
    EXPECT_NE(reply.text.find("  <command type='get_device_info'>\n    <result>\n      <success/>\n"
                              "      <name>CV2</name>\n      <serial>0</serial>\n      <type>CORVAN2</type>\n"
                              "      <firmware>\n        <version>1.0</version>\n        <date>\n"
                              "          <year>2026</year>\n          <month>1</month>\n          <day>1</day>\n"
                              "        </date>\n      </firmware>\n    </result>\n  </command>\n"),
              std::string::npos)
        << reply.text;

    // cv2app must have exited before its database is edited, and the second start then has to work
    // from the changed file.
    app.signal(SIGTERM);
    ASSERT_EQ(app.wait_exit(), 0);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(app.path("security.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(
        sqlite3_exec(db, "DELETE FROM Data WHERE Name IN ('DeviceType', 'SerialNumber')", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(app.start_and_wait_ready());
    reply = app.send(request);
    // Both missing entries are reported together in one failure element, including the space at
    // its start.
    EXPECT_NE(reply.text.find("  <command type='get_device_info'>\n    <result>\n      <failure> Unable to retrieve "
                              "device type. Unable to retrieve serial number.</failure>\n    </result>\n"),
              std::string::npos)
        << reply.text;
    // The name was not deleted, yet it must not appear: a failed query gives no partial device
    // information.
    EXPECT_EQ(reply.text.find("<name>CV2</name>"), std::string::npos);
}

TEST(Cv2appDeviceCommands, TheDaemonsRunAndResetFlags)
{
    DaemonProcess daemon;
    Cv2appProcess app(&daemon);
    ASSERT_TRUE(app.start_and_wait_ready());
    DaemonClient client(daemon.socket_path());
    ASSERT_TRUE(client.connected());
    const std::string read = "<command type='read_daemon_configuration'/>";

    // The read follows the write in the same command set, so its result must already show the new
    // flag.
    Cv2appReply reply = app.send(
        AsAdministrator("<command type='write_daemon_configuration'><flags><run>yes</run></flags></command>" + read));
    EXPECT_NE(reply.text.find("  <command type='write_daemon_configuration'>\n    <result>\n      <success/>\n"),
              std::string::npos)
        << reply.text;
    EXPECT_NE(reply.text.find("  <command type='read_daemon_configuration'>\n    <result>\n      <success/>\n"
                              "      <flags>\n        <run value='1'>yes</run>\n      </flags>\n    </result>\n"),
              std::string::npos)
        << reply.text;
    // Asks the daemon over the test's own connection, so the check does not rest on what cv2app
    // reports about itself.
    EXPECT_EQ(ReadSystemFlags(client), 1u);

    // A reset drops every capability the daemon holds.
    Interconnect(client);
    reply = app.send(AsAdministrator(RequestCapability()));
    ASSERT_GT(std::atoi(Element(reply.text, "handle").c_str()), 0) << reply.text;
    // Confirms that there is exactly one capability to lose, so the 0 after the reset means
    // something.
    EXPECT_EQ(Status(client).capabilities, 1);
    reply = app.send(AsAdministrator(
        "<command type='write_daemon_configuration'><flags><run>no</run><reset>yes</reset></flags></command>" + read));
    EXPECT_NE(reply.text.find("<run value='0'>no</run>"), std::string::npos) << reply.text;
    EXPECT_EQ(Status(client).capabilities, 0);
    // Looks at the run bit alone and leaves the other bits open, whereas the check after the first
    // write compares the whole word.
    EXPECT_EQ(ReadSystemFlags(client) & 1u, 0u);

    for (const char *type : {"write_daemon_configuration", "read_daemon_configuration"}) {
        reply =
            app.send(Anonymous(std::string("<command type='") + type + "'><flags><run>yes</run></flags></command>"));
        // Starts with one space, as refusals do, and has the apostrophe in its escaped form
        // because the message is XML text.
        const std::string refusal = std::string(" <command type='") + type + "'>\n   <result>\n     <failure>User " +
                                    "anonymous has no right to perform requested action, or anonymous&apos;s secret "
                                    "is invalid.</failure>\n" +
                                    RefusalTail;
        EXPECT_NE(reply.text.find(refusal), std::string::npos) << reply.text;
        // Two spaces before the command would mean an executed one, so their absence shows that
        // nothing was run for the anonymous user.
        EXPECT_EQ(reply.text.find("  <command type="), std::string::npos) << reply.text;
    }
    // The anonymous write asked for run to be switched on, so a cleared bit proves that the
    // request never reached the daemon.
    EXPECT_EQ(ReadSystemFlags(client) & 1u, 0u);
}

TEST(Cv2appDeviceCommands, WithoutTheDaemonTheFlagCommandsFailWithItsCode)
{
    Cv2appProcess app(nullptr);
    ASSERT_TRUE(app.start_and_wait_ready());
    for (const char *type : {"write_daemon_configuration", "read_daemon_configuration"}) {
        // The commands carry no flags at all, and both directions are still expected to fail with
        // the same code and text.
        const Cv2appReply reply = app.send(AsAdministrator(std::string("<command type='") + type + "'/>"));
        EXPECT_NE(reply.text.find(std::string("  <command type='") + type +
                                  "'>\n    <result>\n      <failure id='14'>Exception: unable to read/write from IEC "
                                  "Daemon.</failure>\n    </result>\n  </command>\n"),
                  std::string::npos)
            << reply.text;
    }
}

} // namespace
