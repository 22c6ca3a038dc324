// A stop stores every phase's values up to the stop: a three-phase run of
// 200-ms values (rings of 25) started and stopped at random moments, at
// several speeds of the simulated recorder, ends with the value of the
// step the stop fell in, on all three phases alike. The daemon hands out a
// ring's values only once a second's worth has gathered, so the values of
// the last second before a stop are still in the rings when it comes.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cv2app_fixture.h"
#include "daemon_fixture.h"
#include "recorder_clock_view.h"

namespace {

const int Phases = 3;
const int Runs = 20;
const double Step = 0.2;
// Timestamps are whole nanoseconds of the recorder's clock.
const double Rounding = 1e-6;

std::string PhasesScenario()
{
    std::string text = "[recorder]\ninputs = 8\nstart = 2026-01-04T00:00:00Z\n";
    for (int input = 0; input < Phases; ++input)
        text += "[input " + std::to_string(input) + "]\nscale = 50\nrms = 230\nfrequency = 50\n";
    return text;
}

std::string PhasesDefinition()
{
    std::string text = "<command type='register_interconnection_table'><mask>7</mask><dc_mask>0</dc_mask>"
                       "<channels>3</channels><offsets><value id='0'>0</value><value id='1'>0</value>"
                       "<value id='2'>0</value></offsets><matrix>";
    for (int row = 0; row < Phases; ++row)
        for (int col = 0; col < Phases; ++col)
            text += "<value row='" + std::to_string(row) + "' col='" + std::to_string(col) + "'>" +
                    (row == col ? "0.02" : "0") + "</value>";
    text += "</matrix></command>\n"
            "<command type='write_daemon_configuration'><flags><run>yes</run></flags></command>\n"
            "<command type='request_capability'>";
    for (int channel = 0; channel < Phases; ++channel)
        text += "<capability><type>3</type><channel>" + std::to_string(channel) +
                "</channel><flags>2</flags><size><samples>25</samples></size><database><collection>U</collection>"
                "<entity>" + std::to_string(channel) + "</entity></database></capability>";
    return text + "</command>\n";
}

std::string StopAsAdministrator(const std::string &commands)
{
    return std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
           Cv2appProcess::AdministratorSecret + "</secret></user>" + commands + "</command_set>";
}

const char *const PhasesMeasurement = "<measurement><name>phases</name><version>1</version></measurement>";

// The times of a phase's stored values (20-byte records: value, seconds,
// nanoseconds, status).
std::vector<double> StoredTimes(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> times;
    for (std::size_t at = 0; at + 20 <= bytes.size(); at += 20) {
        int32_t seconds = 0;
        int32_t nanoseconds = 0;
        std::memcpy(&seconds, bytes.data() + at + 8, 4);
        std::memcpy(&nanoseconds, bytes.data() + at + 12, 4);
        times.push_back(seconds + nanoseconds * 1e-9);
    }
    return times;
}

class Cv2appStop : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        Daemon = std::make_unique<DaemonProcess>(std::vector<std::string>{}, Simulator{PhasesScenario(), GetParam()});
        Cv2appOptions options;
        options.file_storage = true;
        options.share_simulator = true;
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

    bool Succeeds(const std::string &commands)
    {
        const Cv2appReply reply = App->send(StopAsAdministrator(commands), 0, "127.0.0.1", 60000);
        return (reply.text + reply.binary).find("<success/>") != std::string::npos;
    }

    // The last value a phase stored after `after` (the previous run's end);
    // -1 when it stored none.
    double LastAfter(int phase, double after)
    {
        double last = -1;
        for (double time : StoredTimes(App->path("files/phases_1_U_" + std::to_string(phase) + ".bin")))
            if (time > after)
                last = time;
        return last;
    }

    std::unique_ptr<DaemonProcess> Daemon;
    std::unique_ptr<Cv2appProcess> App;
};

TEST_P(Cv2appStop, EveryPhaseKeepsItsValuesUpToTheStop)
{
    ASSERT_TRUE(Succeeds("<command type='set_measurement'><measurement><name>phases</name><description>three "
                         "phases</description><data><![CDATA[" +
                         PhasesDefinition() + "]]></data></measurement></command>"));
    RecorderClockView clock(*Daemon);
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Up to a second of the recorder's time after the run's first values
    // are stored, at any place within a step. The daemon's first value of a
    // run comes only with its first window after the registration (up to
    // its idle look and two windows later, more on a loaded machine at a
    // high factor): a stop at a time after the start could come before it.
    std::uniform_real_distribution<double> length(0.0, 1.0);
    double previousEnd = 0;
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const double started = clock.now();
        ASSERT_TRUE(Succeeds(std::string("<command type='start_measurement'>") + PhasesMeasurement + "</command>"))
            << App->log();
        // At most a minute, for a loaded machine.
        for (int waited = 0; waited < 60000 && LastAfter(0, previousEnd) < 0; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(LastAfter(0, previousEnd), started) << "the run stored no value";
        const double stopAt = clock.now() + length(random);
        while (clock.now() < stopAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double stopSent = clock.now();
        ASSERT_TRUE(Succeeds(std::string("<command type='stop_measurement'>") + PhasesMeasurement + "</command>"))
            << App->log();
        const double stopDone = clock.now();
        double last[Phases];
        for (int phase = 0; phase < Phases; ++phase) {
            last[phase] = LastAfter(phase, previousEnd);
            EXPECT_GE(last[phase], started) << "phase " << phase;
            // The value of the step the stop came in (it may have come a
            // moment after the stop was sent), and nothing after the stop.
            EXPECT_GT(last[phase], stopSent - Step - Rounding)
                << "phase " << phase << " ends " << stopSent - last[phase] << " s before the stop";
            EXPECT_LE(last[phase], stopDone) << "phase " << phase;
            EXPECT_NEAR(last[phase], last[0], Rounding) << "phase " << phase << " against phase 0";
        }
        previousEnd = std::max(stopDone, last[0]);
        if (HasFailure())
            return;
    }
}

// The recorder's speeds: real time, and faster than the readers' one-second
// blocks come at real time.
INSTANTIATE_TEST_SUITE_P(Speeds, Cv2appStop, ::testing::Values("1", "5", "20"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string("Factor") + info.param;
                         });

}  // namespace
