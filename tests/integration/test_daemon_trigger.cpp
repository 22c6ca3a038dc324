// Triggers on the real daemon and the simulated recorder in virtual time:
// a Level trigger on the 200 ms RMS catches a timed dip, pushes its event
// ids on the registering connection, sets the alarm output in the
// simulator's files, and its events are read with and without hold.
#include "trigger_client.h"

namespace {

constexpr uint32_t kTriggerOnRms = 0x400000;

} // namespace

class DaemonTrigger : public MainsTest {};

TEST_F(DaemonTrigger, LevelTriggerCatchesADipAndPushesItsEvents)
{
    // 230 V, dipping to 115 V from 7 s to 8 s: whole 200 ms windows.
    ASSERT_NO_FATAL_FAILURE(StartMains("mains_dip_1s"));
    const auto dip = corpus_expected("mains_dip_1s");
    ASSERT_NO_FATAL_FAILURE(Run());
    DaemonClient &client = *this->client;

    // Falling level 207 V with 2 V hysteresis on the root of the mean
    // square; ids of both events pushed, alarm output 2 at the start.
    Request r;
    r.i32(CMD_WRITE_TRIGGER).i32(1).i32(0).i32(3).i32(0x06 | 0x08).u32(kTriggerOnRms | 2).i32(0).i32(0);
    r.i32(0).u32(0).i32(0).u32(0).i32(28).i32(1).f64(207).f64(2).f64(0);
    client.send(r);
    ASSERT_EQ(client.receive_i32(), 0);
    uint32_t trig = static_cast<uint32_t>(client.receive_i32());

    auto ids = pushed_ids(&client, 2);
    const uint32_t start = ids[0], end = ids[1];

    TriggerEvent s = read_event(&client, start, true);
    ASSERT_EQ(s.status, 0);
    EXPECT_EQ(s.type, 1);
    EXPECT_EQ(s.trigid, static_cast<int32_t>(trig));
    EXPECT_EQ(s.eventid, static_cast<int32_t>(end));
    EXPECT_EQ(s.flags & 0x04u, 0x04u);
    EXPECT_NEAR(s.value, dip.at("dip.rms_v"), 0.5);
    TriggerEvent again = read_event(&client, start, false);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(read_event(&client, start, false).status, PQ_ERR_NOID);

    TriggerEvent e = read_event(&client, end, false);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.flags & 0x08u, 0x08u);
    EXPECT_EQ(e.eventid, static_cast<int32_t>(start));
    // Start and end event carry the start of the condition: the scenario's
    // time of the dip on the recorder's clock, at the end of the 200 ms
    // window it begins in.
    EXPECT_EQ(e.time.sec, s.time.sec);
    EXPECT_EQ(e.time.ns, s.time.ns);
    EXPECT_GE(seconds_of(e.time) - kScenarioStart, dip.at("dip.start_s"));
    EXPECT_LE(seconds_of(e.time) - kScenarioStart, dip.at("dip.start_s") + 0.2 + 1e-6);
    EXPECT_NEAR(seconds_of(e.duration), dip.at("dip.duration_s"), 0.25);

    EXPECT_EQ(sim_state(daemon->dir())["alarm.2"], "1");
}
