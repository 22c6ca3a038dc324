// The daemon measuring on the simulated recorder in virtual time: 200 ms
// RMS and frequency, the 3-s and 10-minute intervals, overload marks, and
// reads by oldest, newest, continue and time while the samples stream in.
// Expected values are the closed forms of the scenarios' waveforms, within
// the int16 quantisation at 50 counts per volt.
#include <chrono>
#include <algorithm>
#include <cmath>
#include <thread>

#include "daemon_fixture.h"

using namespace std::chrono_literals;

namespace {

constexpr uint32_t kSqrt = 0x2;
// Rings long enough that the simulator, running flat out, does not turn
// them over between two reads of a test.
constexpr int32_t kLong = 100000;

capability_spec_t RmsSpec(int32_t code, int32_t ch, int32_t bufsize, uint32_t flags = kSqrt)
{
    return capability_spec(code, ch, bufsize, flags);
}

// A daemon on a one-input interconnection (input 0 in volts on channel 0),
// measuring from the first sample on.
class Acquisition : public MeasuringTest {
protected:
    void SetUp() override { check_block_ids = true; }

    void Start(const std::string &scenario, int frequency = 0)
    {
        Measurement m;
        m.scenario = scenario;
        m.configure = frequency != 0;
        m.config = {frequency, 2, 0, 0, 230, 0};
        StartMeasuring(m);
    }
};

double Seconds(timestamp_t t) { return t.sec + t.ns * 1e-9; }

TEST_F(Acquisition, SineOf230VoltsAt50Hz)
{
    Start(corpus_scenario("mains_230v"));
    uint32_t rms = Register(RmsSpec(3, 0, kLong));
    uint32_t freq = Register(RmsSpec(127, 0, kLong, 0));
    DataBlock b = ReadAll(rms, ACC_OLDEST, 10);
    ASSERT_EQ(b.samples.size(), 10u);
    for (size_t k = 0; k < b.samples.size(); k++) {
        EXPECT_NEAR(b.samples[k].value, 230.0, 230.0 * 1e-5) << k;
        EXPECT_EQ(b.samples[k].status & ~0x800u, 0u); // 0x800: the ring turned over first
        if (k > 0) {
            EXPECT_NEAR(Seconds(b.samples[k].time) - Seconds(b.samples[k - 1].time), 0.2, 1e-6);
        }
    }
    DataBlock f = ReadAll(freq, ACC_OLDEST, 5);
    ASSERT_EQ(f.samples.size(), 5u);
    for (const auto &v : f.samples)
        EXPECT_NEAR(v.value, 50.0, 1e-9);
}

TEST_F(Acquisition, SineOf230VoltsAt60HzInTwelveCycleWindows)
{
    Start(corpus_scenario("mains_230v_60hz"), 1);
    uint32_t rms = Register(RmsSpec(3, 0, kLong));
    uint32_t freq = Register(RmsSpec(127, 0, kLong, 0));
    DataBlock b = ReadAll(rms, ACC_OLDEST, 10);
    ASSERT_EQ(b.samples.size(), 10u);
    for (const auto &v : b.samples)
        EXPECT_NEAR(v.value, 230.0, 230.0 * 1e-5);
    DataBlock f = ReadAll(freq, ACC_OLDEST, 5);
    for (const auto &v : f.samples)
        EXPECT_NEAR(v.value, 60.0, 1e-9);
}

TEST_F(Acquisition, OverloadMarksTheValuesItFeedsAndDiscardedValuesAreNotStored)
{
    // 470 V peaks at 50 counts per volt: beyond 32700 around every crest.
    // Records marked for discarding for 200 ms every 2 s.
    Start(corpus_scenario("mains_470v_overload_discard"));
    uint32_t rms = Register(RmsSpec(3, 0, kLong));
    DataBlock b = ReadAll(rms, ACC_OLDEST, 30);
    ASSERT_EQ(b.samples.size(), 30u);
    int gaps = 0;
    for (size_t k = 0; k < b.samples.size(); k++) {
        EXPECT_EQ(b.samples[k].status & 0x400000u, 0x400000u);
        EXPECT_EQ(b.samples[k].status & 0x4u, 0u);
        if (k == 0)
            continue;
        double d = Seconds(b.samples[k].time) - Seconds(b.samples[k - 1].time);
        EXPECT_TRUE(std::fabs(d - 0.2) < 1e-6 || std::fabs(d - 0.4) < 1e-6 || std::fabs(d - 0.6) < 1e-6) << d;
        gaps += d > 0.3;
    }
    EXPECT_GE(gaps, 2); // 30 values span more than four seconds
}
TEST_F(Acquisition, ThreeSecondAndTenMinuteValuesOfAnAlternatingAmplitude)
{
    // 220 V and 240 V in turn every 200 ms, starting 30 s before a 10-minute
    // boundary. Where the window grid falls against the modulation depends
    // on when the hardware starts; for windows on its edges the values are
    // 220 and 240 V and the 3-s values 229.550 and 230.882 V. In general
    // two neighbouring windows hold a share f and 1 - f of the high level,
    // so their mean squares still add up to 220^2 + 240^2.
    //
    // All three streams must begin with the recorder: a 3-s or 10-minute
    // stream registered while it runs begins part-way through an interval.
    // The daemon starts the recorder at its first look after a registration
    // (it looks once a second), so when that look falls between two of
    // them the daemon is started again. The windows, registered last, show
    // it: on a clean start their first one is the recorder's first, 1.4 s
    // after the scenario's start (its start-up and one window), else later.
    const int32_t scenario_start = 1767484770; // 2026-01-03T23:59:30Z
    const double sum = 220.0 * 220 + 240.0 * 240;
    uint32_t w = 0, s3 = 0, m10 = 0;
    DataBlock windows;
    for (int attempt = 1;; attempt++) {
        Start(corpus_scenario("mains_220_240v_alternating"));
        m10 = Register(RmsSpec(5, 0, 10));
        s3 = Register(RmsSpec(4, 0, kLong));
        w = Register(RmsSpec(3, 0, kLong));
        windows = ReadAll(w, ACC_OLDEST, 120);
        ASSERT_EQ(windows.samples.size(), 120u);
        if (Seconds(windows.samples[0].time) - scenario_start < 1.5)
            break;
        ASSERT_LT(attempt, 3) << "the recorder started between the registrations three times";
        TearDown();
    }
    for (size_t k = 1; k < windows.samples.size(); k++) {
        double a = windows.samples[k - 1].value, b = windows.samples[k].value;
        EXPECT_NEAR(a * a + b * b, sum, sum * 2e-5) << k;
        EXPECT_NEAR(Seconds(windows.samples[k].time) - Seconds(windows.samples[k - 1].time), 0.2, 1e-6);
    }
    EXPECT_NEAR(std::sqrt((8 * 220.0 * 220 + 7 * 240.0 * 240) / 15), 229.550, 5e-4);
    EXPECT_NEAR(std::sqrt((7 * 220.0 * 220 + 8 * 240.0 * 240) / 15), 230.882, 5e-4);
    // Each 3-s value is the RMS of the 15 windows that closed since the
    // previous one: eight of one level and seven of the other, in turn.
    DataBlock threes = ReadAll(s3, ACC_OLDEST, 4);
    ASSERT_EQ(threes.samples.size(), 4u);
    for (size_t k = 0; k < threes.samples.size(); k++) {
        double t = Seconds(threes.samples[k].time), squares = 0;
        int n = 0;
        for (const auto &v : windows.samples)
            if (Seconds(v.time) > t - 3.0 + 1e-3 && Seconds(v.time) < t + 1e-3) {
                squares += v.value * v.value;
                n++;
            }
        ASSERT_EQ(n, 15) << k;
        double expected = std::sqrt(squares / 15);
        EXPECT_NEAR(threes.samples[k].value, expected, expected * 1e-9) << k;
        if (k > 0) {
            EXPECT_NEAR(Seconds(threes.samples[k].time) - Seconds(threes.samples[k - 1].time), 3.0, 1e-6);
            EXPECT_GT(std::fabs(threes.samples[k].value - threes.samples[k - 1].value), 1.0);
        }
    }
    DataBlock tens = ReadAll(m10, ACC_OLDEST, 1, 60000);
    ASSERT_EQ(tens.samples.size(), 1u);
    const double mid = std::sqrt(sum / 2);
    EXPECT_NEAR(mid, 230.217, 5e-4);
    EXPECT_NEAR(tens.samples[0].value, mid, mid * 1e-4);
    EXPECT_EQ(tens.samples[0].time.sec % 600, 0);
    EXPECT_EQ(tens.samples[0].time.ns, 0u); // long intervals carry whole seconds
}
TEST_F(Acquisition, ReadsByNewestContinueAndTimeWhileDataArrive)
{
    Start(corpus_scenario("mains_230v"));
    uint32_t id = Register(RmsSpec(3, 0, kLong));
    DataBlock first = ReadAll(id, ACC_OLDEST, 20);
    ASSERT_EQ(first.samples.size(), 20u);
    DataBlock next = Read(id, ACC_CONTINUE, 5);
    ASSERT_EQ(next.samples.size(), 5u);
    // Continue picks up right after the last value delivered.
    EXPECT_NEAR(Seconds(next.samples[0].time) - Seconds(first.samples.back().time), 0.2, 1e-6);
    DataBlock newest = Read(id, ACC_NEWEST, 1);
    ASSERT_EQ(newest.samples.size(), 1u);
    EXPECT_GT(Seconds(newest.samples[0].time), Seconds(next.samples.back().time));

    // A time 30 s ahead of the newest value: answered when it arrives,
    // starting two values after it.
    timestamp_t ahead = newest.samples[0].time;
    ahead.sec += 30;
    ahead.ns = (ahead.ns + 100000000) % 1000000000; // between two values
    DataBlock later = Read(id, ACC_TIME, 5, ahead, 30000);
    ASSERT_EQ(later.samples.size(), 5u);
    double start = Seconds(later.samples[0].time) - Seconds(ahead);
    EXPECT_GT(start, 0.2);
    EXPECT_LT(start, 0.5);

    // Older than anything kept: refused at once.
    timestamp_t past = first.samples[0].time;
    past.sec -= 3600;
    client->send(read_data_request(id, ACC_TIME, 5, past));
    EXPECT_EQ(client->receive_i32(), PQ_ERR_PAST);
}

// The sample rings of two channels turn over at different reads of the
// recorder; a sample instant must carry the same time in both, to the ns,
// or the program puts the channels' samples of one instant in different
// rows when it joins them by time.
TEST_F(Acquisition, EverySampleRingStampsASampleAlike)
{
    // Twenty times real time: the large ring's 51 s hold the small one's
    // samples however slowly a loaded machine runs the test.
    Measurement m;
    m.scenario = corpus_scenario("mains_230v");
    m.speed = "20";
    m.mask = "3";
    m.channels = 2;
    m.weights = {1.0 / 50, 0, 0, 1.0 / 50};
    StartMeasuring(m);
    uint32_t small = Register(RmsSpec(CAP_SCALED_DATA, 0, 1500, 0));
    uint32_t large = Register(RmsSpec(CAP_SCALED_DATA, 1, 524288, 0));
    // The small ring has turned over many times (20000 samples, 2 s).
    DataBlock pace = ReadAll(large, ACC_OLDEST, 20000);
    ASSERT_EQ(pace.samples.size(), 20000u);
    DataBlock a = ReadAll(small, ACC_OLDEST, 1000);
    ASSERT_EQ(a.samples.size(), 1000u);
    // A read by time starts two values after the time: from 1 ms before.
    timestamp_t from = a.samples[0].time;
    if (from.ns >= 1000000u) {
        from.ns -= 1000000u;
    } else {
        from.sec -= 1;
        from.ns += 999000000u;
    }
    client->send(read_data_request(large, ACC_TIME, 3000, from));
    ASSERT_EQ(client->receive_i32(), 0);
    DataBlock c;
    ASSERT_TRUE(client->receive_block(&c, 30000));
    ASSERT_EQ(c.samples.size(), 3000u);
    auto key = [](timestamp_t t) { return int64_t{t.sec} * 1000000000 + t.ns; };
    std::vector<int64_t> stamps;
    for (const data_t &v : c.samples)
        stamps.push_back(key(v.time));
    int matched = 0;
    int64_t first_miss = 0;
    for (const data_t &v : a.samples) {
        auto it = std::lower_bound(stamps.begin(), stamps.end(), key(v.time));
        // The nearest sample of the large ring: the same instant exactly.
        int64_t near = INT64_MAX;
        if (it != stamps.end())
            near = *it - key(v.time);
        if (it != stamps.begin())
            near = std::min(near, key(v.time) - *(it - 1));
        if (near != 0 && first_miss == 0)
            first_miss = near;
        matched += near == 0;
    }
    EXPECT_EQ(matched, 1000) << "the first stamp missed by " << first_miss << " ns";
}

TEST_F(Acquisition, AReaderThatFallsBehindLosesItsOldestValues)
{
    Start(corpus_scenario("mains_230v"));
    uint32_t id = Register(RmsSpec(3, 0, 5));
    uint32_t pace = Register(RmsSpec(3, 0, 5));
    // Let at least twenty windows pass through the five-value ring.
    DataBlock a = Read(pace, ACC_OLDEST, 5);
    for (int i = 0; i < 4; i++)
        a = Read(pace, ACC_CONTINUE, 5);
    DataBlock b = Read(id, ACC_CONTINUE, 5);
    ASSERT_EQ(b.samples.size(), 5u);
    EXPECT_GT(b.lost, 0);
    EXPECT_EQ(b.samples[0].status & 0x800u, 0x800u);
}

TEST_F(Acquisition, HardwareThatCannotStartIsReportedAndTriedAgain)
{
    Start(corpus_scenario("mains_230v"));
    // Input 9 does not exist on an 8-input recorder.
    client->send(interconnection_request("200", 1, {1.0 / 50}));
    ASSERT_EQ(client->receive_i32(), 0);
    uint32_t id = Register(RmsSpec(3, 0, kLong));
    ASSERT_TRUE(daemon->log_contains("Wrong number of channels (core_init).", 5000));
    uint32_t other = 0;
    EXPECT_EQ(client->register_capability(RmsSpec(3, 0, 10), &other), PQ_ERR_TNHW);
    client->send(read_data_request(id, ACC_OLDEST, 1));
    EXPECT_EQ(client->receive_i32(), PQ_ERR_NODATA);
    // Releasing everything and fixing the table brings acquisition back.
    EXPECT_EQ(client->release(id), 0);
    client->send(interconnection_request("1", 1, {1.0 / 50}));
    ASSERT_EQ(client->receive_i32(), 0);
    id = Register(RmsSpec(3, 0, kLong));
    client->send(Request().i32(CMD_WRITE_SYS_CONFIG).u32(1)); // the release stopped the run
    ASSERT_EQ(client->receive_i32(), 0);
    DataBlock b = Read(id, ACC_OLDEST, 5);
    ASSERT_EQ(b.samples.size(), 5u) << daemon->log();
    EXPECT_NEAR(b.samples[0].value, 230.0, 230.0 * 1e-5);
    // A reset waits for the acquisition to stop and returns.
    client->send(Request().i32(CMD_WRITE_SYS_CONFIG).u32(2));
    EXPECT_EQ(client->receive_i32(5000), 0);
}

TEST_F(Acquisition, ANewLayoutBetweenTwoPassesRestartsTheHardware)
{
    Start(corpus_scenario("mains_230v_and_115v"));
    client->send(interconnection_request("3", 2, {1.0 / 50, 0, 0, 1.0 / 50}));
    ASSERT_EQ(client->receive_i32(), 0);
    uint32_t id = Register(RmsSpec(3, 1, kLong));
    EXPECT_NEAR(Read(id, ACC_OLDEST, 5).samples.at(0).value, 115.0, 115.0 * 1e-5);
    // All in one packet, faster than the acquisition's next pass.
    Request r;
    r.i32(CMD_RELEASE).u32(id);
    Request table = interconnection_request("2", 1, {1.0 / 50});
    r.raw(table.bytes().data(), table.bytes().size());
    Request cap = capability_request(RmsSpec(3, 0, 100));
    r.raw(cap.bytes().data(), cap.bytes().size());
    r.i32(CMD_WRITE_SYS_CONFIG).u32(1);
    client->send(r);
    EXPECT_EQ(client->receive_i32(), 0);
    EXPECT_EQ(client->receive_i32(), 0);
    EXPECT_EQ(client->receive_i32(), 0);
    uint32_t fresh = static_cast<uint32_t>(client->receive_i32());
    EXPECT_EQ(client->receive_i32(), 0);
    // Channel 0 is now input 1 alone.
    DataBlock b = Read(fresh, ACC_OLDEST, 5);
    ASSERT_EQ(b.samples.size(), 5u);
    for (const auto &v : b.samples)
        EXPECT_NEAR(v.value, 115.0, 115.0 * 1e-5);
}

TEST_F(Acquisition, FlickerValuesReachTheirRingBuffers)
{
    // 1620 changes per minute of 0.402 %: Pst 1 by the standard's figures.
    Start(corpus_scenario("mains_flicker_13_5hz"));
    uint32_t inst = Register(RmsSpec(14, 0, kLong, 0));
    uint32_t pst = Register(RmsSpec(15, 0, 10, 0));
    DataBlock b = ReadAll(inst, ACC_OLDEST, 256);
    ASSERT_EQ(b.samples.size(), 256u);
    for (size_t k = 1; k < b.samples.size(); k++)
        EXPECT_NEAR(Seconds(b.samples[k].time) - Seconds(b.samples[k - 1].time), 1.0 / 128, 1e-6);
    DataBlock p = ReadAll(pst, ACC_OLDEST, 1, 120000);
    ASSERT_EQ(p.samples.size(), 1u);
    EXPECT_NEAR(p.samples[0].value, 1.0, 0.05);
    EXPECT_EQ(p.samples[0].time.sec % 600, 0);
}

} // namespace
