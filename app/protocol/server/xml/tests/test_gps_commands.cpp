// set_gps and get_gps on the simulated recorder with a running "gps"
// handler and an NMEA receiver played on a pseudo-terminal: the stored
// settings, the pulse settings in the drivers, the wait for the lock, and
// the refusals that leave the running handlee and the stored settings
// alone. The receiver sends the recorder clock's own time, so no clock
// step is due; the host's clock is never set.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "TProtocolFixture.h"
#include "TRunningHandler.h"
#include "configuration/TConfiguration.h"
#include "core/IRecorderClock.h"
#include "handlers/IHandler.h"
#include "handlers/IHandlerCommand.h"
#include "pqdev.h"
#include "protocol/client/devices/TGpsData.h"
#include "protocol/server/xml/TXmlCommandFactories.h"
#include "protocol/server/xml/commands/TSetGPS.h"

namespace {

const std::string GpsHeader =
    "<command_set_result>\n  <user>\n    <name>chief</name>\n    <secret></secret>\n  </user>\n";
const std::string GpsStopLine = "  <command_set_error>Not continuing because of the error above</command_set_error>\n";

std::string GpsReply(const std::string &type, const std::string &result, bool stopped = false)
{
    return GpsHeader + "  <command type='" + type + "'>\n    <result>\n" + result + "    </result>\n  </command>\n" +
           (stopped ? GpsStopLine : "") + "</command_set_result>";
}

std::string GpsFailure(int code, const std::string &text)
{
    return "      <failure id='" + std::to_string(code) + "'>" + text + "</failure>\n";
}

std::string Settings(const std::string &type, const std::string &slope, int pulseTime, const std::string &port,
                     int baudRate, int timeout, int initialTimeout)
{
    return "      <success/>\n      <receiver_type>" + type + "</receiver_type>\n      <pulse_slope>" + slope +
           "</pulse_slope>\n      <pulse_time>" + std::to_string(pulseTime) +
           "</pulse_time>\n      <tz_offset>0</tz_offset>\n      <serial_port>" + port +
           "</serial_port>\n      <baud_rate>" + std::to_string(baudRate) + "</baud_rate>\n      <timeout>" +
           std::to_string(timeout) + "</timeout>\n      <initial_timeout>" + std::to_string(initialTimeout) +
           "</initial_timeout>\n";
}

// An RMC sentence of the recorder's current time, with status A or V.
std::string RecorderTimeSentence(char status)
{
    timespec now{};
    TConfiguration::Instance()->GetRecorderClock()->GetTime(now);
    std::tm fields{};
    gmtime_r(&now.tv_sec, &fields);
    char body[128];
    std::snprintf(body, sizeof body,
                  "GPRMC,%02d%02d%02d.%02ld,%c,4807.038,N,01131.000,E,022.4,084.4,%02d%02d%02d,003.1,W", fields.tm_hour,
                  fields.tm_min, fields.tm_sec, now.tv_nsec / 10000000, status, fields.tm_mday, fields.tm_mon + 1,
                  fields.tm_year % 100);
    unsigned char sum = 0;
    for (const char *c = body; *c != '\0'; ++c)
        sum ^= static_cast<unsigned char>(*c);
    char sentence[160];
    std::snprintf(sentence, sizeof sentence, "$%s*%02X\r\n", body, sum);
    return sentence;
}

// A receiver on a pseudo-terminal that sends a sentence every 100 ms once
// started. Its thread reads the recorder's clock, so it runs only while the
// simulator is set up: started after the set-up, stopped before the reset
// that releases the clock.
class TReceiverLine {
public:
    TReceiverLine()
    {
        Master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(Master);
        unlockpt(Master);
        Device = ptsname(Master);
        // Nobody reads the line once the handlee is gone: a full line drops
        // sentences rather than block the writer, and with it Stop.
        fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
    }
    ~TReceiverLine()
    {
        Stop();
        close(Master);
    }
    void Start()
    {
        Writer = std::thread([this] {
            while (!Stopping) {
                const std::string sentence = RecorderTimeSentence(Status.load());
                if (write(Master, sentence.data(), sentence.size()) < 0) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    void Stop()
    {
        Stopping = true;
        if (Writer.joinable())
            Writer.join();
    }

    std::string Device;
    std::atomic<char> Status{'A'};

private:
    int Master = -1;
    std::atomic<bool> Stopping{false};
    std::thread Writer;
};

// A "gps" handler that accepts the handlee and has another thread delete
// it at once, as a set_gps from another connection removes it. It gives the
// deletion up to half a second before it answers, so that a command that
// went on with the handlee would find it gone; a deletion that waits for
// the command runs on meanwhile.
class TDeletingHandler : public IHandler {
public:
    void StartHandler(void *) override {}
    bool StopHandler() override { return true; }
    bool ExecuteCommand(IHandlerCommand *command) override { return command->Execute(this); }
    bool Accept(IHandlerCommand *command) override { return command->Execute(this); }
    bool AddHandlee(IHandlee *) override { return false; }
    bool RemoveHandlee(int) override { return false; }
    bool SetTimeoutData(IHandlee *handlee, int) override
    {
        if (handlee == nullptr)
            return true;
        Deletions.push_back(std::async(std::launch::async, [handlee] { delete handlee; }));
        Deletions.back().wait_for(std::chrono::milliseconds(500));
        return true;
    }
    bool SelectHandlee(IHandleeSelectionArbiter *) override { return false; }

    // Their destructors wait for the deletions.
    std::vector<std::future<void>> Deletions;
};

class GpsCommands : public TProtocolFixture {
protected:
    GpsCommands()
    {
        TConfiguration::Instance()->GetCommand()->Install(TXmlCommandFactories::Rows);
        char folder[] = "/tmp/gps_commands_XXXXXX";
        EXPECT_NE(mkdtemp(folder), nullptr);
        Root = folder;
        setenv("PQ_ROOT", Root.c_str(), 1);
        unsetenv("PQ_SIM");
        pqdev_sim_reset();
        char error[512] = "";
        EXPECT_EQ(pqdev_sim_load_text("gps", "[recorder]\ninputs = 8\n", error, sizeof error), 0) << error;
        TConfiguration::Instance()->RegisterHandler("gps", Gps.Handler);
        Line.Start();
    }
    ~GpsCommands() override
    {
        Gps.Stop(); // deletes the handlee before the line goes
        TConfiguration::Instance()->RegisterHandler("gps", nullptr);
        Line.Stop(); // its thread reads the clock that the reset releases
        pqdev_sim_reset();
        unsetenv("PQ_ROOT");
        std::filesystem::remove_all(Root);
    }

    std::string State(const std::string &key)
    {
        std::ifstream in(Root + "/tmp/pq_sim/state");
        std::string line;
        while (std::getline(in, line))
            if (line.compare(0, key.size() + 1, key + " ") == 0)
                return line.substr(key.size() + 1);
        return "";
    }

    std::string Command(const std::string &type, const std::string &elements = "")
    {
        return Run(AsAdministrator("<command type='" + type + "'>" + elements + "</command>"));
    }

    std::string SetNmea(const std::string &port, int timeout = 1000, int initialTimeout = 5,
                        const std::string &type = "NMEA0183", const std::string &extra = "")
    {
        return Command("set_gps", "<receiver_type>" + type +
                                      "</receiver_type><pulse_slope>rising</pulse_slope>"
                                      "<pulse_time>3</pulse_time><serial_port>" +
                                      port + "</serial_port><baud_rate>9600</baud_rate><timeout>" +
                                      std::to_string(timeout) + "</timeout><initial_timeout>" +
                                      std::to_string(initialTimeout) + "</initial_timeout>" + extra);
    }

    // A handlee is installed when "gps" accepts a new interval alone.
    bool HandleeInstalled()
    {
        return Gps.Run([](IHandler *handler) { return handler->SetTimeoutData(nullptr, 1000); });
    }

    void ExecuteSql(const std::string &sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(SecurityPath().c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 2000);
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    std::string Root;
    TReceiverLine Line;
    TRunningHandler Gps{"gps"};
};

const std::string Wait = "<wait_for_lock_or_timeout/>";

TEST_F(GpsCommands, TheDefaultsAndAReceiverThatLocks)
{
    EXPECT_EQ(Command("get_gps"), GpsReply("get_gps", Settings("NON", "rising", 1, "/dev/ttyS1", 19200, 5000, 60)));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SetNmea(Line.Device, 1000, 5, "NMEA0183", Wait), GpsReply("set_gps", "      <success/>\n"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "released by the lock";
    EXPECT_EQ(Log.Count("GPS Handler installed"), 1);
    EXPECT_EQ(State("gps_timeout"), "3");
    EXPECT_EQ(State("gps_slope"), "1") << "the control driver's coding is the opposite";
    EXPECT_EQ(Command("get_gps"), GpsReply("get_gps", Settings("NMEA0183", "rising", 3, Line.Device, 9600, 1000, 5)));
    EXPECT_TRUE(HandleeInstalled());
}

TEST_F(GpsCommands, OnlyUnsynchronisedSentencesReleaseAfterTheInitialTimeOut)
{
    Line.Status = 'V';
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SetNmea(Line.Device, 1000, 2, "NMEA0183", Wait), GpsReply("set_gps", "      <success/>\n"));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(4));
}

TEST_F(GpsCommands, RefusalsLeaveTheRunningHandleeAndTheStoredSettings)
{
    ASSERT_EQ(SetNmea(Line.Device), GpsReply("set_gps", "      <success/>\n"));
    const std::string stored = Command("get_gps");
    const struct {
        const char *Name;
        std::string Port, Type;
        int Timeout, InitialTimeout, Code;
        const char *Text;
    } cases[] = {
        {"type compared exactly", Line.Device, "nmea0183", 1000, 5, 32, "UNKNOWN_GPS_RECEIVER_TYPE"},
        {"a port that is no terminal by name", "/tmp/x", "NMEA0183", 1000, 5, 28, "UNABLE_TO_SETUP_GPS"},
        {"no such device", "/dev/tty-none", "NMEA0183", 1000, 5, 28, "UNABLE_TO_SETUP_GPS"},
        {"time-out 0", Line.Device, "NMEA0183", 0, 5, 28, "UNABLE_TO_SETUP_GPS"},
        {"initial time-out -1", Line.Device, "HOPF", 1000, -1, 28, "UNABLE_TO_SETUP_GPS"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(SetNmea(c.Port, c.Timeout, c.InitialTimeout, c.Type),
                  GpsReply("set_gps", GpsFailure(c.Code, c.Text), true));
        EXPECT_EQ(Command("get_gps"), stored);
        EXPECT_TRUE(HandleeInstalled());
    }
}

TEST_F(GpsCommands, NoReceiverRemovesTheHandleeAndClearsThePulseTime)
{
    ASSERT_EQ(SetNmea(Line.Device), GpsReply("set_gps", "      <success/>\n"));
    ASSERT_EQ(State("gps_slope"), "1");
    EXPECT_EQ(Command("set_gps", "<receiver_type>NON</receiver_type><pulse_slope>falling</pulse_slope>"),
              GpsReply("set_gps", "      <success/>\n"));
    EXPECT_FALSE(HandleeInstalled());
    EXPECT_EQ(State("gps_timeout"), "0");
    EXPECT_EQ(State("gps_slope"), "1") << "left alone";
    EXPECT_EQ(Command("get_gps"), GpsReply("get_gps", Settings("NON", "falling", 1, "/dev/ttyS1", 19200, 5000, 60)));
    // A slope in no spelling, and an unknown stored slope.
    EXPECT_EQ(Command("set_gps", "<pulse_slope>Rising</pulse_slope>"), GpsReply("set_gps", "      <success/>\n"));
    EXPECT_EQ(Log.Count("Invalid pulse slope specified: Rising. Setting by default to falling."), 1);
    ExecuteSql("UPDATE Data SET Value = '2' WHERE Name = 'GPSPulseSlope'");
    EXPECT_EQ(Command("get_gps"), GpsReply("get_gps", Settings("NON", "unknown", 1, "/dev/ttyS1", 19200, 5000, 60)));
    ExecuteSql("DELETE FROM Data WHERE Name = 'GPSReceiverType'");
    EXPECT_EQ(Command("get_gps"), GpsReply("get_gps", GpsFailure(38, "UNABLE_TO_RETRIEVE_GPS_RECEIVER_TYPE"), true));
}

TEST_F(GpsCommands, AWaitOutlastsAHandleeDeletedRightAfterItsInstallation)
{
    // The handlee can be gone before the command waits: the wait ends with
    // its deletion instead of touching it afterwards.
    const struct {
        const char *Name;
        std::function<bool()> SetGps;
    } cases[] = {
        {"set_gps waiting for the lock",
         [this] {
             return SetNmea(Line.Device, 1000, 5, "NMEA0183", Wait) == GpsReply("set_gps", "      <success/>\n");
         }},
        {"the start-up's set-up",
         [this] {
             TGpsData data;
             data.ReceiverType = "NMEA0183";
             data.SerialPort = Line.Device;
             data.BaudRate = 9600;
             data.Timeout = 1000;
             data.InitialTimeout = 5;
             TSetGPS apply(&data);
             apply.SetWaitForLockAtStartUp();
             int code = 0;
             std::string text;
             return apply.Process(nullptr, code, text);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDeletingHandler deleting;
        TConfiguration::Instance()->RegisterHandler("gps", &deleting);
        EXPECT_TRUE(c.SetGps());
        TConfiguration::Instance()->RegisterHandler("gps", Gps.Handler);
        EXPECT_EQ(deleting.Deletions.size(), 1u);
    }
}

} // namespace
