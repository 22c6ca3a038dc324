// The probe and GPS commands of cv2app end to end, on the daemon's
// simulated recorder: set_hardware_configuration hands the channels to the
// probe supervisor, whose probe factors the daemon's 200 ms values then
// show, and which follows an EEPROM text written with write_sensor_id; the
// stored GPS settings at start-up, where SIGUSR1 ends the wait for the
// lock and cv2app with status 3.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cv2app_fixture.h"
#include "daemon_fixture.h"
#include "pqdev.h"
#include "pqdev_clock.h"

namespace {

// The commands go in verbatim and unescaped after the administrator's name and secret. Several
// command elements may therefore share one request, as set_gps followed by get_gps does below.
std::string SensorRequestAsAdministrator(const std::string &commands)
{
    return std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
           Cv2appProcess::AdministratorSecret + "</secret></user>" + commands + "</command_set>";
}

// Returns the first capture group of each match, in the order of the text, so the pattern needs
// one group. Register relies on that order to pair handle i with channel i.
std::vector<std::string> All(const std::string &text, const std::string &pattern)
{
    std::vector<std::string> found;
    // The iterators keep pointers to this expression and to the text, so the expression has to be
    // a named object that outlives the loop.
    const std::regex expression(pattern);
    for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it)
        found.push_back((*it)[1]);
    return found;
}

// The statement may be several, separated by semicolons; sqlite3_exec runs them in turn and stops
// at the first error. A failed ASSERT here returns from this helper only, and the calling test
// goes on.
void Sql(const std::string &database, const std::string &statement)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    // A lock held by another connection is waited for up to 5 s before the statement fails as
    // busy.
    sqlite3_busy_timeout(db, 5000);
    char *error = nullptr;
    // The message stays null on success, and a null char pointer must not be streamed, hence the
    // conditional. SQLite allocates the text, so it is released with sqlite3_free, which accepts
    // null.
    EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// A GPS receiver that sends only sentences flagged as not synchronised,
// on a pseudo-terminal that cv2app's unprivileged user may open.
class TUnsynchronisedReceiver {
public:
    // The terminal is opened, unlocked and named before the thread starts, because the thread uses
    // Master at once. It holds this object's address, so the object must stay where it is until
    // the destructor has joined the thread.
    TUnsynchronisedReceiver()
    {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        Master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(Master);
        unlockpt(Master);
        // The slave side can be opened by its name after grantpt and unlockpt. ptsname returns a
        // static buffer, which the string copies before a later call can overwrite it.
        Device = ptsname(Master);
        // Changing the owner takes root, so it is left out otherwise. The empty body just consumes
        // the result of chown; a failure shows up later, when the device cannot be opened.
        if (geteuid() == 0)
            if (const passwd *user = getpwnam("nobody"))
                if (chown(Device.c_str(), user->pw_uid, user->pw_gid) != 0) {
                }
        Writer = std::thread([this] {
            // The V in the third field is the receiver's warning flag. The time is constant, since
            // a sentence with this flag is not meant to set a clock.
            const std::string sentence = "$GPRMC,120000.00,V,4807.038,N,01131.000,E,022.4,084.4,131226,003.1,W*57\r\n";
            while (!Stopping) {
                if (write(Master, sentence.data(), sentence.size()) < 0) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~TUnsynchronisedReceiver()
    {
        // The order matters: the flag ends the loop after its current pause, join waits for that,
        // and only then is the descriptor closed. Closed earlier, its number could be reused while
        // the thread still writes to it.
        Stopping = true;
        Writer.join();
        close(Master);
    }

    // Path of the slave side, for cv2app's serial port setting; fixed before the thread starts.
    std::string Device;

private:
    int Master = -1;
    // Atomic because the destructor sets it while the writer thread reads it.
    std::atomic<bool> Stopping{false};
    std::thread Writer;
};

// An RMC sentence of the recorder's current time (the clock the daemon and
// cv2app read on the daemon's root), with status A or V.
std::string RecorderTimeSentence(char status)
{
    // The time comes from the device layer and not from the system clock, so the caller must have
    // pointed PQ_ROOT at the daemon's directory first, as TReceiver does.
    timespec now{};
    pqdev_clock_gettime(CLOCK_REALTIME, &now);
    std::tm fields{};
    gmtime_r(&now.tv_sec, &fields);
    char body[128];
    // Dividing nanoseconds by 10000000 gives hundredths, 0 to 99: 250000000 becomes 25. For
    // 2026-01-04 00:00:01.25 the time field is 000001.25 and the date field 040126, as tm_mon 0
    // becomes 01 and tm_year 126 leaves 26.
    std::snprintf(body, sizeof body,
                  "GPRMC,%02d%02d%02d.%02ld,%c,4807.038,N,01131.000,E,022.4,084.4,%02d%02d%02d,003.1,W", fields.tm_hour,
                  fields.tm_min, fields.tm_sec, now.tv_nsec / 10000000, status, fields.tm_mday, fields.tm_mon + 1,
                  fields.tm_year % 100);
    // The checksum is the exclusive or of the characters between the dollar sign and the asterisk,
    // so the body is formatted without either. For a body of just GP it would be 47 xor 50 = 17,
    // all in hexadecimal.
    unsigned char sum = 0;
    for (const char *c = body; *c != '\0'; ++c)
        sum ^= static_cast<unsigned char>(*c);
    char sentence[160];
    std::snprintf(sentence, sizeof sentence, "$%s*%02X\r\n", body, sum);
    return sentence;
}

// A GPS receiver on a pseudo-terminal that cv2app's unprivileged user may
// open, sending a sentence of the recorder's time every 100 ms; the test's
// own device layer reads the daemon's root for it.
class TReceiver {
public:
    TReceiver(const DaemonProcess &daemon, char status)
    {
        // The environment is set before the writer thread exists, because that thread reads the
        // clock through it, and because changing the environment while another thread reads it is
        // not thread-safe.
        setenv("PQ_ROOT", daemon.dir().c_str(), 1);
        unsetenv("PQ_SIM");
        unsetenv("PQ_SIM_SPEED");
        // Called after the variables have changed and before the first clock reading of the
        // thread.
        pqdev_sim_reset();
        // Has to be assigned before the thread starts, which reads it for each sentence without a
        // lock.
        Status = status;
        Master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(Master);
        unlockpt(Master);
        Device = ptsname(Master);
        if (geteuid() == 0)
            if (const passwd *user = getpwnam("nobody"))
                if (chown(Device.c_str(), user->pw_uid, user->pw_gid) != 0) {
                }
        Writer = std::thread([this] {
            while (!Stopping) {
                // Built anew in each round, so that the time in the sentence advances with the
                // recorder's clock.
                const std::string sentence = RecorderTimeSentence(Status);
                if (write(Master, sentence.data(), sentence.size()) < 0) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~TReceiver()
    {
        // The thread must be joined before the device layer is reset and PQ_ROOT removed, since it
        // reads the clock through both. Afterwards none of the three PQ variables set or cleared
        // by the constructor is present in the test process.
        Stopping = true;
        Writer.join();
        close(Master);
        pqdev_sim_reset();
        unsetenv("PQ_ROOT");
    }

    std::string Device;

private:
    char Status;
    int Master = -1;
    std::atomic<bool> Stopping{false};
    std::thread Writer;
};

// Spells out the settings part of a get_gps reply with its exact indentation and element order, so
// that one search checks all values together. The time zone offset is fixed at 0, as no test here
// sets another.
std::string GpsSettings(const std::string &type, const std::string &slope, int pulseTime, const std::string &port,
                        int baudRate, int timeout, int initialTimeout)
{
    return "      <success/>\n      <receiver_type>" + type + "</receiver_type>\n      <pulse_slope>" + slope +
           "</pulse_slope>\n      <pulse_time>" + std::to_string(pulseTime) +
           "</pulse_time>\n      <tz_offset>0</tz_offset>\n      <serial_port>" + port +
           "</serial_port>\n      <baud_rate>" + std::to_string(baudRate) + "</baud_rate>\n      <timeout>" +
           std::to_string(timeout) + "</timeout>\n      <initial_timeout>" + std::to_string(initialTimeout) +
           "</initial_timeout>\n";
}

TEST(Cv2appGps, SetGpsWaitsForTheFirstLockAndNonRemovesTheReceiver)
{
    DaemonProcess daemon;
    Cv2appProcess app(&daemon);
    ASSERT_TRUE(app.start_and_wait_ready()) << app.log();
    TReceiver receiver(daemon, 'A');
    // A steady clock, so that a step of the system time cannot distort the measured wait.
    const auto start = std::chrono::steady_clock::now();
    Cv2appReply reply = app.send(SensorRequestAsAdministrator(
        "<command type='set_gps'><receiver_type>NMEA0183</receiver_type><pulse_slope>rising</pulse_slope>"
        "<pulse_time>3</pulse_time><serial_port>" +
        receiver.Device +
        "</serial_port><baud_rate>9600</baud_rate><timeout>1000</timeout><initial_timeout>5</initial_timeout>"
        "<wait_for_lock_or_timeout/></command><command type='get_gps'/>"));
    // The initial timeout is 5 s. A reply within 4 s can therefore not have come from its expiry.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "released by the lock";
    EXPECT_NE(reply.text.find("  <command type='set_gps'>\n    <result>\n      <success/>\n"), std::string::npos)
        << reply.text << app.log();
    EXPECT_NE(reply.text.find(GpsSettings("NMEA0183", "rising", 3, receiver.Device, 9600, 1000, 5)), std::string::npos)
        << reply.text;
    // The pulse time of 3 given in the command reaches the driver state under this name.
    EXPECT_EQ(app.sim_state("gps_timeout"), "3");
    EXPECT_EQ(app.sim_state("gps_slope"), "1") << "the control driver's coding is the opposite";

    reply = app.send(SensorRequestAsAdministrator(
        "<command type='set_gps'><receiver_type>NON</receiver_type></command><command type='get_gps'/>"));
    // With NON the reply shows none of the values set before: pulse time is 1 instead of 3, and
    // port, baud rate and both timeouts differ too. The driver's gps_timeout falls to 0 while its
    // slope stays at 1.
    EXPECT_NE(reply.text.find(GpsSettings("NON", "rising", 1, "/dev/ttyS1", 19200, 5000, 60)), std::string::npos)
        << reply.text;
    EXPECT_EQ(app.sim_state("gps_timeout"), "0");
    EXPECT_EQ(app.sim_state("gps_slope"), "1");
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0);
}

TEST(Cv2appGpsStartUp, StoredSettingsAreAppliedAndSigusr1EndsTheWait)
{
    DaemonProcess daemon;
    Cv2appProcess app(&daemon);
    // This first run leaves a security.db holding the rows that the UPDATE statements below
    // change; an UPDATE without a matching row would succeed and do nothing. The process is ended
    // before the database is edited.
    ASSERT_TRUE(app.start_and_wait_ready()) << app.log();
    app.signal(SIGTERM);
    ASSERT_EQ(app.wait_exit(), 0);

    TUnsynchronisedReceiver receiver;
    // The initial timeout of 60 leaves ample time for the signal to end the wait first.
    Sql(app.path("security.db"), "UPDATE Data SET Value = 'NMEA0183' WHERE Name = 'GPSReceiverType';"
                                 "UPDATE Data SET Value = '" +
                                     receiver.Device +
                                     "' WHERE Name = 'GPSSerialPort';"
                                     "UPDATE Data SET Value = '60' WHERE Name = 'GPSInitialTimeout';"
                                     "UPDATE Data SET Value = '9600' WHERE Name = 'GPSBaudRate';");
    // Plain start, because cv2app waits for a lock that this receiver does not provide, and
    // readiness would not be reached.
    app.start();
    ASSERT_TRUE(app.log_contains("GPS Handler installed", 20000)) << app.log();
    // Seeing this line first proves that sentences arrive and are refused, so the signal hits the
    // wait itself and not an earlier step.
    ASSERT_TRUE(app.log_contains("Warning flag set, no time setting will occur")) << app.log();
    app.signal(SIGUSR1);
    EXPECT_EQ(app.wait_exit(), 3) << app.log();
    EXPECT_TRUE(app.log_contains("GPS cannot be set up, reason: SIGNAL_RECEIVED_DURING_GPS_INITIALIZATION"));

    // Without a stored receiver type GPS is left out and command sets are served.
    Sql(app.path("security.db"), "DELETE FROM Data WHERE Name = 'GPSReceiverType'");
    ASSERT_TRUE(app.start_and_wait_ready()) << app.log();
    EXPECT_TRUE(app.log_contains("Unable to read GPS data, not using GPS: UNABLE_TO_RETRIEVE_GPS_RECEIVER_TYPE"));
    EXPECT_TRUE(app.send(Cv2appProcess::user_list_request()).complete);
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0);
}

// Channel 1's probe divides by 2.
const char *const ProbeTexts[] = {"PRB1 S1 RNG1 1.0V/V", "PRB2 S2 RNG2 2.0V/V", "PRB1 S1 RNG1 1.0V/V"};

// Inputs 0 to 2 at 230 V, and the probes' EEPROM texts.
std::string ProbeScenario()
{
    // The scale of 50 here and the 0.02 in HardwareConfiguration multiply to 1, so a channel whose
    // probe factor is 1 reads the plain 230 V.
    std::string text = "[recorder]\ninputs = 8\nstart = 2026-01-04T00:00:00Z\n";
    for (int input = 0; input < 3; ++input)
        text += "[input " + std::to_string(input) + "]\nscale = 50\nrms = 230\nfrequency = 50\n";
    // SetUp pads its files to the same 64 bytes; the two sizes have to change together.
    text += "[eeprom]\nsize = 64\n";
    for (int channel = 0; channel < 3; ++channel)
        text += "area " + std::to_string(channel) + " = " + ProbeTexts[channel] + "\n";
    return text;
}

std::string HardwareConfiguration(int probeChangeTimeout)
{
    // Mask 7 is binary 111, that is channels 0 to 2, matching the channel count of 3 and the loops
    // below.
    std::string request = "<command type='set_hardware_configuration'><mask>7</mask><channels>3</channels><scales>";
    for (int i = 0; i < 3; ++i)
        request += "<value id='" + std::to_string(i) + "'>0.02</value>";
    request += "</scales><offsets>";
    for (int i = 0; i < 3; ++i)
        request += "<value id='" + std::to_string(i) + "'>0</value>";
    request += "</offsets><matrix>";
    // An identity matrix: each channel takes its own input alone, so a deviation in one value
    // points at that channel's probe factor.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            request += "<value row='" + std::to_string(row) + "' col='" + std::to_string(col) + "'>" +
                       (row == col ? "1" : "0") + "</value>";
    request += "</matrix><probe_types>";
    for (int i = 0; i < 3; ++i)
        request += "<value id='" + std::to_string(i) + "'>AUTO</value>";
    // Channel 1 differs in coupling from its neighbours, which lets the test notice settings
    // applied to the wrong channel.
    request += "</probe_types><coupling><value id='0'>DC</value><value id='1'>AC</value><value id='2'>DC</value>"
               "</coupling><transient_sample_rate>1000000</transient_sample_rate><probe_change_timeout>" +
               std::to_string(probeChangeTimeout) + "</probe_change_timeout></command>";
    return request;
}

// SetUp brings up the daemon, the EEPROM files and cv2app in that order. A test then sends a
// hardware configuration, calls Register, which fills Handles, and only after that may read Values
// or RunningValues.
class Cv2appProbes : public ::testing::Test {
protected:
    void SetUp() override
    {
        Daemon = std::make_unique<DaemonProcess>(std::vector<std::string>{}, Simulator{ProbeScenario(), "20"});
        // cv2app runs on the daemon's root without its scenario: the areas
        // the scenario's texts give are laid down here (whichever process
        // touches them first), open to cv2app's unprivileged user.
        const std::string folder = Daemon->dir() + "/tmp/pq_sim";
        std::filesystem::create_directories(folder);
        for (int channel = 0; channel < 3; ++channel) {
            const std::string path = folder + "/eeprom.0." + std::to_string(channel);
            std::string bytes = ProbeTexts[channel];
            // Fills the rest of the area with zero bytes, so that the file has the full 64 bytes.
            bytes.resize(64, '\0');
            {
                // The inner block closes the stream, and so flushes it, before the mode is changed
                // and the file is read back.
                std::ofstream out(path, std::ios::binary | std::ios::trunc);
                out << bytes;
            }
            chmod(path.c_str(), 0666);
            std::ifstream in(path, std::ios::binary);
            std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A fatal failure in SetUp keeps the test body from running on wrong EEPROM contents.
            ASSERT_EQ(back, bytes) << path;
        }
        App = std::make_unique<Cv2appProcess>(Daemon.get());
        ASSERT_TRUE(App->start_and_wait_ready()) << App->log();
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, when App may still be null, and after
        // a test in which cv2app has already ended.
        if (App && App->running()) {
            App->signal(SIGTERM);
            EXPECT_EQ(App->wait_exit(), 0);
        }
    }

    // The newest 200 ms value of each of the three channels.
    std::vector<double> Values()
    {
        // Handles must hold three entries, so Register has to have succeeded before.
        std::string get = "<command type='get_data'>";
        for (int i = 0; i < 3; ++i)
            get += "<data id='" + std::to_string(i) + "'><capability_handle>" + Handles[i] +
                   "</capability_handle><access_method>2</access_method><samples_count>1</samples_count></data>";
        get += "</command>";
        std::vector<double> values;
        // Up to 100 attempts with 100 ms pauses, about 10 s plus the round trips. When they run
        // out, the last incomplete result is returned, so callers check the size.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const Cv2appReply reply = App->send(SensorRequestAsAdministrator(get));
            // Drops the values of an incomplete reply, which would otherwise count towards the
            // three of the next.
            values.clear();
            for (const std::string &value : All(reply.text, "<value>([^<]+)</value>"))
                values.push_back(std::stod(value));
            if (values.size() == 3u)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return values;
    }

    // The 200 ms RMS of the three channels, and the run flag.
    void Register()
    {
        std::string request = "<command type='request_capability'>";
        for (int channel = 0; channel < 3; ++channel)
            request += "<capability><type>3</type><channel>" + std::to_string(channel) +
                       "</channel><flags>2</flags><size><samples>100</samples></size></capability>";
        request += "</command><command type='write_daemon_configuration'><flags><run>yes</run></flags></command>";
        const Cv2appReply reply = App->send(SensorRequestAsAdministrator(request));
        // A handle counts only directly after a success element, so a refused capability leaves
        // fewer than three and the ASSERT below stops before Values could index past the end. That
        // ASSERT leaves this helper alone, hence ASSERT_NO_FATAL_FAILURE around the calls.
        Handles = All(reply.text, "<success/>\\s*<handle>(\\d+)</handle>");
        ASSERT_EQ(Handles.size(), 3u) << reply.text;
    }

    // Values once the run has filled a block (the one it starts in may hold 0).
    std::vector<double> RunningValues()
    {
        std::vector<double> values;
        // Polls until all three values are nonzero. After 50 rounds it returns what it has, zeros
        // included, and the caller's comparison fails.
        for (int attempt = 0; attempt < 50; ++attempt) {
            values = Values();
            if (values.size() == 3u && values[0] != 0.0 && values[1] != 0.0 && values[2] != 0.0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return values;
    }

    // Writes the text channel 0 has into channel 1's EEPROM, replacing the factor 2.0 by 1.0. The
    // success element is looked for inside the sensor of channel 1, so a success elsewhere in the
    // reply does not count.
    void GiveChannelOneFactorOne()
    {
        const Cv2appReply reply = App->send(
            SensorRequestAsAdministrator("<command type='write_sensor_id'><module handle='0'><sensor channel='1'>"
                                         "<text>PRB1 S1 RNG1 1.0V/V</text></sensor></module></command>"));
        ASSERT_NE(reply.text.find("<sensor channel='1'>\n          <success/>"), std::string::npos) << reply.text;
    }

    // Declared before App, so destroyed after it: cv2app was given a pointer to this daemon.
    std::unique_ptr<DaemonProcess> Daemon;
    std::unique_ptr<Cv2appProcess> App;
    std::vector<std::string> Handles;
};

TEST_F(Cv2appProbes, TheSupervisorAppliesTheProbeFactorsAndFollowsTheEeproms)
{
    Cv2appReply reply = App->send(SensorRequestAsAdministrator(HardwareConfiguration(500)));
    ASSERT_NE(reply.text.find("  <command type='set_hardware_configuration'>\n    <result>\n      <success/>\n"),
              std::string::npos)
        << reply.text << App->log();
    EXPECT_EQ(App->sim_state("coupling.0"), "dc");
    EXPECT_EQ(App->sim_state("coupling.1"), "ac");
    EXPECT_EQ(App->sim_state("coupling.2"), "dc");

    ASSERT_NO_FATAL_FAILURE(Register());
    std::vector<double> values = RunningValues();
    ASSERT_EQ(values.size(), 3u);
    // The tolerance is 2e-5 of the value, 0.0046 V at 230 V and 0.0092 V at 460 V. Channel 1 shows
    // 230 V times its factor 2.0, which is 460 V.
    EXPECT_NEAR(values[0], 230.0, 230 * 2e-5) << App->log();
    EXPECT_NEAR(values[1], 460.0, 460 * 2e-5);
    EXPECT_NEAR(values[2], 230.0, 230 * 2e-5);

    // Channel 1 gets a probe of factor 1: the next check applies it.
    ASSERT_NO_FATAL_FAILURE(GiveChannelOneFactorOne());
    // The change takes effect at some later moment, so it is polled for, up to 50 times at 200 ms.
    // The check after the loop is needed because running out of attempts ends it too.
    for (int attempt = 0; attempt < 50; ++attempt) {
        values = Values();
        if (values.size() == 3u && std::abs(values[1] - 230.0) < 230 * 2e-5)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values[1], 230.0, 230 * 2e-5) << App->log();
}

TEST_F(Cv2appProbes, AProbeChangeTimeOutOfZeroInstallsNoSupervisor)
{
    const Cv2appReply reply = App->send(SensorRequestAsAdministrator(HardwareConfiguration(0)));
    EXPECT_NE(reply.text.find("<failure id='50'>UNABLE_TO_SET_UP_REQUESTED_HARDWARE_CONFIGURATION</failure>"),
              std::string::npos)
        << reply.text;
    // The refused supervisor applied the configuration once; nobody
    // follows the EEPROMs afterwards.
    ASSERT_NO_FATAL_FAILURE(Register());
    // Channel 1 at 460 V shows that the probe factor took effect although the command was answered
    // with a failure.
    std::vector<double> values = RunningValues();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values[1], 460.0, 460 * 2e-5);
    ASSERT_NO_FATAL_FAILURE(GiveChannelOneFactorOne());
    // The expected outcome is that nothing changes, which cannot be polled for; the fixed pause
    // gives a change the time to appear.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    values = Values();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values[1], 460.0, 460 * 2e-5) << "left alone";
}

} // namespace
