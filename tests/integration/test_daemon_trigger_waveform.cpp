// The sample-watching triggers on the running daemon: one phase jump of
// the simulated 230 V / 50 Hz supply, delaying its crossings by 10
// samples, seen by a Phase, a SignalForm and a SignalFormChange trigger on
// the scaled samples of channel 0. Expectations follow from the sine: a
// delay of phi makes the sample differ from the undelayed one by
// 2 A sin(phi/2) cos(theta - phi/2).
#include <cmath>
#include <vector>

#include "trigger_client.h"

namespace {

constexpr double kRate = 10240.0;
constexpr double kPeak = 230.0 * M_SQRT2;
// 10 samples at 50 Hz.
constexpr double kJumpDeg = 10 * 360.0 * 50 / kRate;

struct Caught {
    TriggerEvent start, end;
};

} // namespace

class DaemonTriggerWaveform : public MainsTest {};

TEST_F(DaemonTriggerWaveform, PhaseSignalFormAndSignalFormChangeCatchOnePhaseJump)
{
    // The jump comes at 225 degrees of the period after the start-up
    // blackout, so that the SignalForm deviation before the next (delayed)
    // crossing has one largest swing only, at 368.8 degrees.
    const double jump_at = 7.0 + 0.625 / 50;
    // The expectations below follow from the jump the scenario holds.
    ASSERT_NE(corpus_scenario("mains_phase_jump")
                  .find("phasejump = " + std::to_string(jump_at) + "s -" + std::to_string(kJumpDeg) + "deg\n"),
              std::string::npos);
    ASSERT_NO_FATAL_FAILURE(StartMains("mains_phase_jump"));
    DaemonClient &client = *this->client;

    TriggerHead h;
    h.bufid = 0; // the scaled samples
    h.action = 0x06;
    uint32_t phase = 0, form = 0, change = 0;
    h.type = 3;
    ASSERT_EQ(register_trigger(&client, h, Request().f64(10).f64(0), &phase), 0);
    // One period of holdoff carries SignalForm and SignalFormChange over
    // the zeros of the cosine inside their one disturbed period.
    h.type = 2;
    ASSERT_EQ(register_trigger(&client, h, Request().f64(30).f64(0.02), &form), 0);
    h.type = 7;
    ASSERT_EQ(register_trigger(&client, h, Request().f64(30).f64(0.02), &change), 0);
    ASSERT_NO_FATAL_FAILURE(Run());

    // Each trigger pushes its start and end id. Replies come only after
    // the last push, so that no pushed id runs into a reply.
    std::vector<uint32_t> ids;
    for (int k = 0; k < 6; k++) {
        ids.push_back(static_cast<uint32_t>(client.receive_i32(30000)));
        ASSERT_NE(ids.back(), 0u);
    }
    std::map<int32_t, Caught> by_trigger;
    for (uint32_t id : ids) {
        TriggerEvent e = read_event(&client, id, false);
        ASSERT_EQ(e.status, 0);
        (e.flags & 0x04u ? by_trigger[e.trigid].start : by_trigger[e.trigid].end) = e;
    }
    ASSERT_EQ(by_trigger.size(), 3u);
    const Caught &p = by_trigger[static_cast<int32_t>(phase)];
    const Caught &f = by_trigger[static_cast<int32_t>(form)];
    const Caught &c = by_trigger[static_cast<int32_t>(change)];
    for (const Caught *x : {&p, &f, &c}) {
        ASSERT_EQ(x->end.status, 0);
        EXPECT_EQ(x->end.flags & 0x08u, 0x08u);
        EXPECT_EQ(x->start.time.sec, x->end.time.sec);
        EXPECT_EQ(x->start.time.ns, x->end.time.ns);
    }
    const double sample = 1 / kRate, period = 0.02;
    const double delay = 10 * sample;
    const double swing = 2 * kPeak * std::sin(kJumpDeg / 2 * M_PI / 180);

    // Phase: the period ending at the delayed crossing is 10 samples
    // longer; the next one is as much shorter, then the end.
    EXPECT_EQ(p.end.type, 3);
    EXPECT_NEAR(p.end.value, 17.578, 0.02);
    EXPECT_NEAR(seconds_of(p.end.duration), 2 * period, 1.5 * sample);

    // SignalForm: from the jump to the delayed crossing, where the
    // reference sine starts again; its largest deviation is -swing.
    EXPECT_EQ(f.end.type, 2);
    EXPECT_NEAR(f.end.value, -swing, swing * 0.005);
    const double to_crossing = (1 - 0.625) * period + delay;
    EXPECT_NEAR(seconds_of(f.end.duration), to_crossing, 1.5 * sample);

    // SignalFormChange: one whole period against the undelayed one, with
    // swings of both signs.
    EXPECT_EQ(c.end.type, 7);
    EXPECT_NEAR(std::fabs(c.end.value), swing, swing * 0.005);
    EXPECT_NEAR(seconds_of(c.end.duration), period, 1.5 * sample);

    // The jump starts SignalForm and SignalFormChange on the same sample;
    // the Phase condition begins at the delayed crossing.
    EXPECT_NEAR(seconds_of(c.end.time), seconds_of(f.end.time), 1.5 * sample);
    EXPECT_NEAR(seconds_of(p.end.time) - seconds_of(f.end.time), to_crossing, 1.5 * sample);
    // Scenario times count from the scenario's start on the recorder's clock.
    EXPECT_GE(seconds_of(f.end.time) - kScenarioStart, jump_at);
    EXPECT_LE(seconds_of(f.end.time) - kScenarioStart, jump_at + 0.020);
}
