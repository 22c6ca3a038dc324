/* Scenario files: the documented example loads, every error names the file,
 * the line and the reason, and the environment picks file and speed. */
#include <cmath>
#include <fstream>

#include "sim_fixture.h"
#include "sim_scenario.h"
#include "sim_signal.h"

namespace {

using pqsim::scenario_parse;
using pqsim::scenario_t;

// The # remarks stay in the text on purpose of the test: numbers, times and the speed word have to
// load with a remark behind them on the same line. Scaled units (ms, us, %, deg) are mixed in so
// that the checks below cover their conversion.
const char kExample[] = "[recorder]\n"
                        "inputs = 8                 # hardware inputs\n"
                        "speed = realtime           # realtime | max | <factor>\n"
                        "start = 2026-01-04T00:00:00Z   # virtual clock start\n"
                        "seed = 1                   # noise generator\n"
                        "[input 0]\n"
                        "scale = 50                 # ADC counts per volt\n"
                        "frequency = 49.9..50.1 over 60s\n"
                        "rms = 230\n"
                        "phase = 0\n"
                        "dc = 0\n"
                        "noise = 0\n"
                        "harmonic = 5 5% 0\n"
                        "interharmonic = 75 2.0\n"
                        "flicker = square 8.8 0.25%\n"
                        "dip = 10s 100ms 50%\n"
                        "phasejump = 5s 10deg\n"
                        "ripple = 175 2.3 12s 2s\n"
                        "status = 0x4 20s 200ms\n"
                        "[transient]\n"
                        "board = yes\n"
                        "impulse = 20s 1000 50us 2\n"
                        "[eeprom]\n"
                        "area 0 = ABC 1.0 X 10V/V\n";

TEST(Scenario, DocumentedExampleLoads)
{
    scenario_t sc;
    std::string err;
    // ASSERT rather than EXPECT, since the checks that follow read fields that mean nothing after
    // a failed parse; the parser's own message is printed then.
    ASSERT_EQ(scenario_parse("example", kExample, sc, err), 0) << err;
    const pqsim::input_t &in = sc.input[0];
    EXPECT_EQ(sc.inputs, 8);
    EXPECT_EQ(sc.speed, pqsim::SPEED_REALTIME);
    EXPECT_TRUE(sc.start_given);
    // The start is held in nanoseconds since the epoch. The product, about 1.77e18, needs 64 bits,
    // hence the LL factors.
    EXPECT_EQ(sc.start_ns, 1767484800LL * 1000000000LL);
    EXPECT_DOUBLE_EQ(in.f0, 49.9);
    EXPECT_DOUBLE_EQ(in.f1, 50.1);
    EXPECT_DOUBLE_EQ(in.ramp_duration, 60);
    // Each list's size is asserted before its first element is read, because indexing an empty
    // vector is undefined.
    ASSERT_EQ(in.harmonics.size(), 1u);
    // A percentage is stored as volts, not as a ratio: 5% of the 230 V fundamental is 11.5 V.
    EXPECT_DOUBLE_EQ(in.harmonics[0].rms, 0.05 * 230);
    ASSERT_EQ(in.envelopes.size(), 1u);
    EXPECT_DOUBLE_EQ(in.envelopes[0].start, 10);
    EXPECT_DOUBLE_EQ(in.envelopes[0].duration, 0.1);
    // The residual is the fraction of the voltage that remains, so 50% gives 0.5; the 100 ms
    // duration is likewise held in seconds, as 0.1.
    EXPECT_DOUBLE_EQ(in.envelopes[0].residual, 0.5);
    EXPECT_TRUE(in.flicker.square);
    EXPECT_DOUBLE_EQ(in.flicker.dvv, 0.0025);
    ASSERT_EQ(in.jumps.size(), 1u);
    EXPECT_NEAR(in.jumps[0].rad, 10 * M_PI / 180, 1e-12);
    ASSERT_EQ(sc.status.size(), 1u);
    // The status line stands under [input 0], yet its entry is kept in the scenario's own list and
    // not in the input's.
    EXPECT_EQ(sc.status[0].bits, 0x4u);
    ASSERT_EQ(sc.impulses.size(), 1u);
    EXPECT_DOUBLE_EQ(sc.impulses[0].duration, 50e-6);
    EXPECT_EQ(sc.impulses[0].channel, 2);
    EXPECT_EQ(sc.eeprom_text.at(0), "ABC 1.0 X 10V/V");
}

TEST(Scenario, RelativeHarmonicTakesTheFundamentalGivenLater)
{
    scenario_t sc;
    std::string err;
    // The 10% can't be resolved on its own line, as rms comes two lines later: 10% of 100 V gives
    // 10 V. The 2.5 has no percent sign and is taken as volts. Order 7 is written before order 3,
    // so the sorted list puts it at index 1.
    ASSERT_EQ(scenario_parse("t", "[input 1]\nharmonic = 7 10% 30\nharmonic = 3 2.5 0\nrms = 100\n", sc, err), 0)
        << err;
    ASSERT_EQ(sc.input[1].harmonics.size(), 2u);
    EXPECT_DOUBLE_EQ(sc.input[1].harmonics[0].order, 3); /* sorted by order */
    EXPECT_DOUBLE_EQ(sc.input[1].harmonics[0].rms, 2.5);
    EXPECT_DOUBLE_EQ(sc.input[1].harmonics[1].rms, 10);
}

TEST(Scenario, ErrorsNameFileLineAndReason)
{
    struct Case {
        const char *text;
        const char *where;
        const char *reason;
    };
    static const Case cases[] = {
        {"[recorder]\nspeeed = max\n", "f:2:", "unknown key 'speeed'"},
        {"[recorder]\nspeed = fast\n", "f:2:", "speed must be"},
        {"[recorder]\nspeed = -2\n", "f:2:", "speed must be"},
        {"[recorder]\ninputs = 0\n", "f:2:", "inputs must be"},
        {"[recorder]\nstart = 2026-13-01T00:00:00Z\n", "f:2:", "start must be"},
        {"rms = 3\n", "f:1:", "before the first section"},
        {"[inputs 0]\n", "f:1:", "unknown section"},
        {"[input 16]\n", "f:1:", "unknown section"},
        {"[recorder]\ninputs = 4\n[input 5]\nrms = 1\n", "f:3:", "not below inputs"},
        {"[input 0]\nrms = 2x\n", "f:2:", "rms must be"},
        {"[input 0]\nrms = -1\n", "f:2:", "rms must be"},
        {"[input 0]\nscale = 0\n", "f:2:", "scale must be"},
        {"[input 0]\nfrequency = 49..51 in 3s\n", "f:2:", "ramp"},
        {"[input 0]\n\n# note\ndip = 10s 100ms 50%\nswell = 10.05s 1s 120%\n", "f:5:", "overlaps"},
        {"[input 0]\ndip = 10s 100ms 120%\n", "f:2:", "below 100%"},
        {"[input 0]\nswell = 10s 100ms 90%\n", "f:2:", "above 100%"},
        {"[input 0]\ndip = 10s 0ms 50%\n", "f:2:", "dip takes"},
        {"[input 0]\nripple = 175 2 1s 2s\nripple = 175 2 2.5s 1s\n", "f:3:", "overlaps"},
        {"[input 0]\nharmonic = 5 5%\n", "f:2:", "harmonic takes"},
        {"[input 0]\nflicker = triangle 8.8 1%\n", "f:2:", "flicker takes"},
        {"[input 0]\nstatus = 0x4 1s\n", "f:2:", "status takes"},
        {"[input 0]\nphasejump = 5s\n", "f:2:", "phasejump takes"},
        {"[transient]\nimpulse = 1s 1000 50us 4\n", "f:2:", "channel 0..3"},
        {"[transient]\nimpulse = 1s 1000 50us 1\nimpulse = 1.00001s 900 50us 1\n", "f:3:", "overlaps"},
        {"[transient]\nboard = maybe\n", "f:2:", "board must be"},
        {"[eeprom]\narea 0 = TOO LONG\nsize = 4\n", "f:2:", "longer than"},
        {"[eeprom]\nregion 0 = x\n", "f:2:", "unknown key"},
        {"[input 0]\nrepeat = 0s\n", "f:2:", "repeat must be"},
        {"[input 0]\nrepeat = 10s\n# the dip runs into its next turn\ndip = 9.5s 1s 50%\n", "f:2:",
         "dip, swell or interruption at 9.5s does not end within the repeat period"},
        {"[recorder\n", "f:1:", "without ']'"},
        {"[recorder]\nseed\n", "f:2:", "expected 'key = value'"},
    };
    // Scenario and message are new for each row, so no row can pass on what an earlier one left
    // behind.
    for (const Case &c : cases) {
        scenario_t sc;
        std::string err;
        EXPECT_EQ(scenario_parse("f", c.text, sc, err), -1) << c.text;
        // With start position 0, rfind can match only at the beginning, so 0 means that the
        // message opens with file and line.
        EXPECT_EQ(err.rfind(c.where, 0), 0u) << c.text << " -> " << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.text << " -> " << err;
    }
}

TEST(Scenario, NonOverlappingEventsOnOneInputAndOnDifferentInputsAreFine)
{
    scenario_t sc;
    std::string err;
    // The dip ends at 1.1 s, just where the swell begins: events that touch don't overlap. Input 1
    // has a dip at the same time as input 0, which is allowed because overlaps count per input.
    EXPECT_EQ(scenario_parse("f",
                             "[input 0]\ndip = 1s 100ms 50%\nswell = 1.1s 100ms 110%\n"
                             "interruption = 3s 1s\n[input 1]\ndip = 1s 100ms 50%\n",
                             sc, err),
              0)
        << err;
    // Dips, swells and interruptions share one list, so the three kinds add up to three entries.
    EXPECT_EQ(sc.input[0].envelopes.size(), 3u);
}

// A repeated pattern of events: each comes again every period, without
// end, and moves with a later start of the scenario. Read at the crests of
// a 100 V cosine (every 20 ms), so the value is sqrt(2) x 100 V times the
// residual voltage then.
TEST(Scenario, RepeatedEventsComeAgainEveryPeriodAndMoveWithTheStart)
{
    scenario_t sc;
    std::string err;
    ASSERT_EQ(scenario_parse("f",
                             "[input 0]\nrms = 100\nphase = 90\nrepeat = 10s\n"
                             "dip = 2s 1s 50%\nswell = 5s 500ms 120%\n",
                             sc, err),
              0)
        << err;
    // A reference, so the checks after the delay see the changed scenario through the same name.
    const pqsim::input_t &in = sc.input[0];
    // With a period of 10 s the dip covers 2 s to 3 s and the swell 5 s to 5.5 s of each turn. So
    // 12.5 s and 1002.5 s fall in the dip as 2.5 s does. After a delay of 30 s the first dip runs
    // from 32 s to 33 s, and 2.5 s must show the full voltage, with no earlier turn filled in.
    const struct {
        double t, residual;
    } undelayed[] = {{0.5, 1}, {2.5, 0.5}, {3.5, 1}, {5.2, 1.2}, {12.5, 0.5}, {15.2, 1.2}, {19, 1},
                     {1002.5, 0.5}, {1005.2, 1.2}, {1009, 1}},
      delayed[] = {{2.5, 1}, {5.2, 1}, {32.5, 0.5}, {35.2, 1.2}, {42.5, 0.5}, {44, 1}};
    for (const auto &c : undelayed)
        EXPECT_NEAR(pqsim::signal_clean(in, c.t), M_SQRT2 * 100 * c.residual, 1e-6) << c.t;
    /* The turn of the dip that has not ended by then. */
    const struct {
        double t, start;
    } turns[] = {{1, 2}, {2.5, 2}, {3.5, 12}, {12.9, 12}, {13.1, 22}, {1000, 1002}};
    // A turn counts until its end, not its start: at 2.5 s the answer is still 2, at 3.5 s it is
    // 12. At 1000 s the dip of 992 s is over, so 1002 comes next.
    for (const auto &c : turns)
        EXPECT_DOUBLE_EQ(pqsim::signal_envelope_turn(in, in.envelopes[0], c.t), c.start) << c.t;
    // This changes the scenario in place, so the undelayed checks have to come first. The 30 s are
    // 1500 whole cycles of 20 ms, so the reading times stay on crests.
    pqsim::scenario_delay(sc, 30);
    for (const auto &c : delayed)
        EXPECT_NEAR(pqsim::signal_clean(in, c.t), M_SQRT2 * 100 * c.residual, 1e-6) << "30 s later: " << c.t;
}

TEST(Scenario, BuiltInIsAHealthyThreePhaseSystemWithLoads)
{
    scenario_t sc = pqsim::scenario_default();
    EXPECT_EQ(sc.inputs, 8);
    // The loop pairs inputs 0 to 2 with inputs 4 to 6, which must carry a signal too; input 3
    // between them is checked to be zero at the end.
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(sc.input[i].rms, 230) << i;
        EXPECT_DOUBLE_EQ(sc.input[i].f0, 50) << i;
        EXPECT_GT(sc.input[4 + i].rms, 0) << i;
        EXPECT_FALSE(sc.input[i].harmonics.empty()) << i;
    }
    EXPECT_NEAR(sc.input[1].phase_rad, -120 * M_PI / 180, 1e-12);
    EXPECT_NEAR(sc.input[2].phase_rad, 120 * M_PI / 180, 1e-12);
    EXPECT_DOUBLE_EQ(sc.input[3].rms, 0);
}

// GoogleTest doesn't allow TEST and TEST_F in one suite, so the tests that need the fixture get a
// suite name of their own.
class ScenarioEnv : public SimTest {};

TEST_F(ScenarioEnv, PqSimNamesTheFileAndPqSimSpeedOverridesItsSpeed)
{
    std::string path = root_ + "/s.sim";
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the simulation is set up from it.
    std::ofstream(path) << "[recorder]\ninputs = 3\nspeed = realtime\n";
    setenv("PQ_SIM", path.c_str(), 1);
    setenv("PQ_SIM_SPEED", "max", 1);
    char err[256] = "";
    ASSERT_EQ(pqdev_sim_init(err, sizeof err), 0) << err;
    int fd = pqdev_open("/dev/pq_hwinit", 2), n = 0;
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pqdev_ioctl(fd, PQ_HWINIT_IOC_GET_INPUTS, &n), 0);
    // Three inputs can only have come from the file, as the built-in scenario has eight.
    EXPECT_EQ(n, 3);
    pqdev_close(fd);
    // The file asks for realtime, so a virtual clock shows that the max from the environment won.
    EXPECT_EQ(pqdev_clock_is_virtual(), 1);
}

TEST_F(ScenarioEnv, BadScenarioIsRefusedAtStartAndSimulatedOpensFail)
{
    std::string path = root_ + "/bad.sim";
    std::ofstream(path) << "[recorder]\n\nspeed = warp\n";
    setenv("PQ_SIM", path.c_str(), 1);
    char err[512] = "";
    ASSERT_EQ(pqdev_sim_init(err, sizeof err), -1);
    EXPECT_EQ(std::string(err), path + ":3: speed must be realtime, max or a positive factor");
    // Cleared first, so that the EINVAL below is known to come from this open and not from an
    // earlier call.
    errno = 0;
    EXPECT_EQ(pqdev_open("/dev/pq_control", 2), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(ScenarioEnv, MissingScenarioFileIsRefused)
{
    // No file of this name is written. setenv copies the string, so the temporary path may go away
    // after the call.
    setenv("PQ_SIM", (root_ + "/none.sim").c_str(), 1);
    char err[512] = "";
    ASSERT_EQ(pqdev_sim_init(err, sizeof err), -1);
    EXPECT_NE(std::string(err).find("cannot read"), std::string::npos) << err;
}

} // namespace
