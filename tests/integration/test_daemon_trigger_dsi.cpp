// A dip on the running daemon caught by a DSI trigger on the one-cycle RMS
// refreshed every half cycle: 230 V / 50 Hz dipping to 115 V for five
// cycles from a zero crossing. The one-cycle mean squares inside the dip
// are 115^2; a window reaches the start threshold 207^2 once a quarter of
// it lies in the dip, so the condition starts half a cycle into the dip and
// ends one cycle after it (110 ms), when a window is clear of it again.
#include <cmath>
#include <vector>

#include "trigger_client.h"

namespace {

constexpr uint32_t kFlag17 = 0x10000; // flags the channel's values with 0x20000
constexpr uint32_t kFlagged = 0x20000;

} // namespace

class DaemonTriggerDsi : public MainsTest {};

TEST_F(DaemonTriggerDsi, DipOnTheOneCycleRmsGivesDepthDurationAndFlaggedValues)
{
    ASSERT_NO_FATAL_FAILURE(StartMains("mains_dip_100ms", kFlagged));
    const auto dip = corpus_expected("mains_dip_100ms");
    const double dip_at = dip.at("dip.start_s"), rms = dip.at("dip.rms_v");
    DaemonClient &client = *this->client;

    // The channel's one-cycle values as a client sees them (mean squares),
    // in a ring that the daemon, running flat out, does not turn over
    // before the test reads it.
    capability_spec_t values{};
    values.cap = 1;
    values.bufsize = 100000;
    uint32_t values_id = 0;
    ASSERT_EQ(client.register_capability(values, &values_id), 0);

    // level 0.9 of 230 V, hysteresis 2 V, no time limit, no holdoff;
    // events stored and both ids pushed.
    TriggerHead h;
    h.type = 0;
    h.bufid = 1;
    h.action = 0x07;
    h.flags = kFlag17;
    uint32_t trig = 0;
    ASSERT_EQ(register_trigger(&client, h, Request().f64(0.9).f64(2).f64(230).f64(0).f64(0), &trig), 0);
    ASSERT_NO_FATAL_FAILURE(Run());

    auto ids = pushed_ids(&client, 2);
    const uint32_t start = ids[0], end = ids[1];

    TriggerEvent s = read_event(&client, start, true);
    ASSERT_EQ(s.status, 0);
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.trigid, static_cast<int32_t>(trig));
    EXPECT_EQ(s.eventid, static_cast<int32_t>(end));
    EXPECT_EQ(s.flags & 0x1cu, 0x14u); // start event, flagged
    TriggerEvent e = read_event(&client, end, false);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.eventid, static_cast<int32_t>(start));
    EXPECT_EQ(e.flags & 0x0cu, 0x08u);
    EXPECT_NEAR(e.value, rms * rms, rms * rms * 2e-4); // sqrt: the dip's RMS within 0.01 %
    EXPECT_NEAR(e.depth, rms - 207.0, 0.03);
    // Half a cycle into the dip until one cycle after it.
    EXPECT_NEAR(seconds_of(e.duration), dip.at("dip.duration_s") - 0.010 + 0.020, 0.010);
    EXPECT_EQ(e.time.sec, s.time.sec);
    EXPECT_EQ(e.time.ns, s.time.ns);
    EXPECT_GE(seconds_of(e.time) - kScenarioStart, dip_at);

    // Read-and-hold kept the start event; reading it deletes it.
    TriggerEvent again = read_event(&client, start, false);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.value, e.value); // the end event's data went into the start event
    EXPECT_EQ(read_event(&client, start, true).status, PQ_ERR_NOID);
    // The dip gave these two events and no other.
    client.send(Request().i32(CMD_READ_EVENT_AND_HOLD).i32(ACC_FIRST));
    EXPECT_EQ(client.receive_i32(), PQ_ERR_NOID);

    // The one-cycle values: the one that started the dip and every one
    // until the one that ended it carry the flag bit; the others do not
    // (the one after the end may, its interval began inside).
    const double begin = seconds_of(e.time);
    const double finish = begin + seconds_of(e.duration);
    std::vector<data_t> got = read_values(&client, values_id, 1000);
    int flagged = 0;
    bool seen_dip = false;
    for (const data_t &v : got) {
        double t = seconds_of(v.time);
        bool is_flagged = (v.status & kFlagged) != 0;
        flagged += is_flagged;
        seen_dip = seen_dip || (t > begin - 1e-4 && t < finish + 1e-4);
        if (t > begin - 1e-4 && t < finish + 1e-4) {
            EXPECT_TRUE(is_flagged) << t - begin;
        } else if (t < begin - 1e-4 || t > finish + 0.011) {
            EXPECT_FALSE(is_flagged) << t - begin;
        }
    }
    EXPECT_TRUE(seen_dip);
    EXPECT_GE(flagged, 11); // 110 ms of half-cycle steps and the end
}
