// What a trigger condition does besides events, on the running daemon:
// the values stored for the channel carry the flag bit while a Compound
// over a dip trigger is true, the dip and overload LED patterns and the
// alarm output as the simulated recorder records them, and all of it back
// to normal afterwards; a failing alarm output is reported once.
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "trigger_client.h"

namespace {

constexpr uint32_t kTriggerSqrt = 0x400000; // trigger flag: root of the mean square
constexpr uint32_t kLedDip = 0x20000000;
constexpr uint32_t kLedSwell = 0x40000000;
constexpr uint32_t kFlag17 = 0x10000;      // flags the values with 0x20000
constexpr uint32_t kFlagged = 0x20000;
constexpr const char *kOn = "0xffffffff";
constexpr const char *kOff = "0x00000000";

// LEDs of hardware channel 0.
const char *const kMinus = "led.32", *const kOkRed = "led.24", *const kOkGreen = "led.16",
                  *const kPlusRed = "led.8", *const kPlusGreen = "led.0";

} // namespace

class DaemonTriggerOutputs : public MainsTest {};

TEST_F(DaemonTriggerOutputs, DipFlagsTheChannelLightsItsLedsAndSetsTheAlarm)
{
    // 230 V at 50 counts per volt: a dip to 50 % for 3 s, then a swell to
    // 210 %, whose peaks the converter clips (overload). The states during
    // a condition are looked at while it lasts, so the virtual clock runs
    // at a fixed pace (8 times real time) rather than flat out, and a
    // condition lasts long against the time its pushed id takes.
    ASSERT_NO_FATAL_FAILURE(StartMains("mains_dip_and_swell_pace8", kFlagged, "8"));
    DaemonClient &client = *this->client;
    const std::string &dir = daemon->dir();

    // The LEDs of channel 0, correctly connected: OK green.
    capability_spec_t led{};
    led.cap = 114;
    led.subidx0 = 1;
    uint32_t led_id = 0;
    ASSERT_EQ(client.register_capability(led, &led_id), 0);
    EXPECT_EQ(sim_state(dir)[kOkGreen], kOn);
    EXPECT_EQ(sim_state(dir)[kMinus], kOff);

    capability_spec_t rms{};
    rms.cap = 3;
    rms.flags = 2;
    rms.bufsize = 1000;
    uint32_t rms_id = 0;
    ASSERT_EQ(client.register_capability(rms, &rms_id), 0);

    // Dip: falling through 207 V, dip LED, alarm output 3 at start and end.
    TriggerHead h;
    h.type = 1;
    h.bufid = 3;
    h.action = 0x06 | 0x18;
    h.flags = kTriggerSqrt | kLedDip | 3;
    uint32_t dip = 0, swell = 0, compound = 0;
    ASSERT_EQ(register_trigger(&client, h, Request().i32(1).f64(207).f64(2).f64(0), &dip), 0);
    h.action = 0x06;
    h.flags = kTriggerSqrt | kLedSwell;
    ASSERT_EQ(register_trigger(&client, h, Request().i32(0).f64(300).f64(2).f64(0), &swell), 0);
    // The Compound "dip" flags the dip trigger's channel while it is true.
    TriggerHead c;
    c.type = 6;
    c.action = 0x06;
    c.flags = kFlag17;
    const unsigned char operand = 4;
    ASSERT_EQ(register_trigger(&client, c, Request().raw(&operand, 1).u32(dip).f64(0), &compound), 0);

    ASSERT_NO_FATAL_FAILURE(Run());

    // The dip begins: its start, then the Compound's.
    auto begun = pushed_ids(&client, 2);
    auto st = sim_state(dir);
    EXPECT_EQ(st[kMinus], kOn);
    EXPECT_EQ(st[kOkGreen], kOff);
    EXPECT_EQ(st[kOkRed], kOff);
    EXPECT_EQ(st["alarm.3"], "1");

    auto ended = pushed_ids(&client, 2);
    st = sim_state(dir);
    EXPECT_EQ(st[kMinus], kOff);
    EXPECT_EQ(st[kOkGreen], kOn);
    EXPECT_EQ(st["alarm.3"], "2");

    // Swell with overload: the overload pattern (plus red blinking) has
    // priority over the swell's steady plus LEDs.
    auto swelled = pushed_ids(&client, 1);
    st = sim_state(dir);
    EXPECT_EQ(st[kPlusRed], "0x0f0f0f0f");
    EXPECT_EQ(st[kPlusGreen], kOff);
    EXPECT_EQ(st[kOkGreen], kOff);
    pushed_ids(&client, 1);
    // One second after the last clipped sample the overload is over; the
    // swell is too, so the channel shows plain OK again (plus red is
    // written after OK green).
    EXPECT_TRUE(sim_state_becomes(dir, kPlusRed, kOff));
    st = sim_state(dir);
    EXPECT_EQ(st[kOkGreen], kOn);
    EXPECT_EQ(st[kPlusGreen], kOff);
    EXPECT_EQ(st["alarm.3"], "2");

    // Now the events: the dip's before the Compound's at both edges.
    EXPECT_EQ(read_event(&client, begun[0], true).trigid, static_cast<int32_t>(dip));
    TriggerEvent comp_start = read_event(&client, begun[1], true);
    EXPECT_EQ(comp_start.trigid, static_cast<int32_t>(compound));
    // Its start carries the flag bits it set, which the configured mask
    // counts as flagged.
    EXPECT_EQ(comp_start.flags & 0x14u, 0x14u);
    EXPECT_EQ(read_event(&client, swelled[0], true).trigid, static_cast<int32_t>(swell));
    TriggerEvent dip_end = read_event(&client, ended[0], true);
    TriggerEvent comp_end = read_event(&client, ended[1], true);
    ASSERT_EQ(dip_end.trigid, static_cast<int32_t>(dip));
    ASSERT_EQ(comp_end.trigid, static_cast<int32_t>(compound));
    EXPECT_EQ(comp_end.flags & 0x08u, 0x08u);
    EXPECT_NEAR(seconds_of(dip_end.duration), 3.0, 0.45);

    // The 200 ms values read back: flagged from the one after the value
    // that started the Compound's condition up to the one after its end
    // (the interval in progress at the end keeps the flag).
    const double begin = seconds_of(comp_end.time);
    const double end = begin + seconds_of(comp_end.duration);
    // From the first value, some seconds into the scenario, past the dip.
    std::vector<data_t> values = read_values(&client, rms_id, 200);
    int flagged = 0;
    for (const data_t &v : values) {
        double t = seconds_of(v.time);
        bool is_flagged = (v.status & kFlagged) != 0;
        flagged += is_flagged;
        if (t > begin + 0.1 && t < end + 0.25) {
            EXPECT_TRUE(is_flagged) << t - begin;
        } else if (t < begin - 0.001 || t > end + 0.3) {
            EXPECT_FALSE(is_flagged) << t - begin;
        }
    }
    EXPECT_NEAR(flagged, 15, 2); // 3 s of 200 ms values

    // Releasing the LED capability switches the channel's LEDs off.
    EXPECT_EQ(client.release(led_id), 0);
    st = sim_state(dir);
    EXPECT_EQ(st[kOkGreen], kOff);
    EXPECT_EQ(st[kMinus], kOff);
}

TEST_F(DaemonTriggerOutputs, FailingAlarmOutputIsLoggedOnceAndEventsGoOn)
{
    // An alarm driver that refuses the request: /dev/null in its place.
    ASSERT_NO_FATAL_FAILURE(StartMains("mains_two_dips"));
    const std::string dev = daemon->dir() + "/dev";
    mkdir(dev.c_str(), 0755);
    ASSERT_EQ(symlink("/dev/null", (dev + "/pq_parport").c_str()), 0);

    TriggerHead h;
    h.type = 1;
    h.bufid = 3;
    h.action = 0x06 | 0x18;
    h.flags = kTriggerSqrt | 4;
    uint32_t dip = 0;
    ASSERT_EQ(register_trigger(client.get(), h, Request().i32(1).f64(207).f64(2).f64(0), &dip), 0);
    ASSERT_NO_FATAL_FAILURE(Run());

    // Both dips give their events although every alarm failed.
    auto ids = pushed_ids(client.get(), 4);
    for (uint32_t id : ids)
        EXPECT_EQ(read_event(client.get(), id, false).trigid, static_cast<int32_t>(dip));
    const std::string text = "cannot set alarm output 4";
    ASSERT_TRUE(daemon->log_contains(text));
    std::string log = daemon->log();
    size_t at = log.find(text);
    EXPECT_EQ(log.find(text, at + 1), std::string::npos) << "logged more than once";
    EXPECT_NE(log.rfind("CRIT", at), std::string::npos);
    EXPECT_EQ(sim_state(daemon->dir()).count("alarm.4"), 0u);
}
