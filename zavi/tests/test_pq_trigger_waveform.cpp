// The sample-watching triggers (SignalForm, Phase, SignalFormChange) on
// synthetic sines at 10240 samples per second, with the expectations
// worked out from the sine itself: an impulse added to one sample is that
// sample's deviation from the ideal sine and comes back one mains period
// later, split between the two samples around that point; a delayed
// crossing changes the period length by the delay.
#include "trigger_fixture.h"

#include <functional>

using namespace trigtest;

namespace {

constexpr double kRate = 10240.0;

// 25 ns ticks: 3906.25 ticks a sample.
uint32_t Ticks(uint32_t n) { return n * 3906u + n / 4u; }

class Waveforms : public Triggers {
protected:
    void SetUp() override
    {
        Triggers::SetUp();
        saved_time0 = cdata.time0;
        saved_ticks0 = cdata.ticks0;
        saved_ns24 = cdata.ns24_per_tick;
        cdata.ticks0 = 0;
        cdata.time0 = {T0, 0};
        cdata.ns24_per_tick = 25u << 24;
    }

    void TearDown() override
    {
        cdata.time0 = saved_time0;
        cdata.ticks0 = saved_ticks0;
        cdata.ns24_per_tick = saved_ns24;
        Triggers::TearDown();
    }

    void Mains(int hz) { zavi_status.frequency = hz == 60 ? 1 : 0; }

    void Feed(ringbuf_t *rb, uint32_t from, uint32_t to, const std::function<double(uint32_t)> &x)
    {
        for (uint32_t n = from; n < to; n++) {
            data_t d{x(n), {0, Ticks(n)}, 0};
            buf_adddata(rb, d, true);
        }
    }

    // Reads (and deletes) every event; the end events in time order.
    std::vector<Event> EndEvents()
    {
        std::vector<Event> ends;
        for (uint32_t id : EventIds()) {
            Event e = ReadEvent(id, 0);
            if (e.flags & EVF_END)
                ends.push_back(e);
        }
        std::sort(ends.begin(), ends.end(), [](const Event &a, const Event &b) { return Sec(a.time) < Sec(b.time); });
        return ends;
    }

    static double SampleSec(uint32_t n) { return Ticks(n) * 25e-9; }

    timestamp_t saved_time0{};
    uint32_t saved_ticks0 = 0, saved_ns24 = 0;
};

// Sample at which a sine of f Hz starting at a quarter-sample phase
// offset reaches the angle deg in period k.
uint32_t SampleAt(int hz, int k, double deg)
{
    return static_cast<uint32_t>(std::lround((k + deg / 360.0) * kRate / hz - 0.25));
}

} // namespace

TEST_F(Waveforms, SignalFormQuietOnASineAndAnImpulseIsItsOwnDeviation)
{
    // 50 Hz again after 60 Hz: the shared reference table is refilled.
    const double amplitude = 100;
    for (int hz : {50, 60, 50}) {
        Mains(hz);
        uint32_t id = MustTrig(TRIG_SIGNALFORM, CAP_SCALED_DATA, Bytes().d(1).d(0), TRA_START_PUSH | TRA_END_PUSH);
        ringbuf_t *rb = RingOf(id);
        const double w = 2 * M_PI * hz / kRate;
        // Impulses at 45 and 225 degrees, where they stay below the peak
        // and far from a crossing.
        const uint32_t up = SampleAt(hz, 5, 45), down = SampleAt(hz, 7, 225);
        Feed(rb, 0, SampleAt(hz, 10, 0), [&](uint32_t n) {
            return amplitude * std::sin(w * (n + 0.25)) + (n == up ? 10 : n == down ? -10 : 0);
        });
        auto ends = EndEvents();
        ASSERT_EQ(ends.size(), 2u) << hz;
        // The reference is off by at most half a table step (1/30 sample)
        // and by the peak's distance to its nearest sample.
        const double tol = amplitude * (w / 30 + (1 - std::cos(w / 2))) + 1e-6;
        const uint32_t at[2] = {up, down};
        for (int k = 0; k < 2; k++) {
            EXPECT_EQ(ends[k].type, TRIG_SIGNALFORM);
            EXPECT_NEAR(ends[k].a, k == 0 ? 10 : -10, tol) << hz;
            EXPECT_NEAR(Sec(ends[k].time), SampleSec(at[k]), 1e-8) << hz;
            EXPECT_NEAR(Dur(ends[k].duration), 1 / kRate, 1e-7) << hz;
        }
        trig_release_resource(id);
    }
}

TEST_F(Waveforms, SignalFormWithoutCrossingsBeyondTheTableCountsAsTriggered)
{
    // A delta no deviation reaches: only the missing crossing can start it.
    uint32_t id = MustTrig(TRIG_SIGNALFORM, CAP_SCALED_DATA, Bytes().d(1e9).d(0), TRA_START_PUSH);
    ringbuf_t *rb = RingOf(id);
    const double w = 2 * M_PI * 50 / kRate;
    // The last rising crossing is in period 6; from 150 samples later, in
    // the negative half, the input stays at -1.
    const double crossing = 6 * 204.8 - 0.25;
    const uint32_t crossing_sample = static_cast<uint32_t>(std::ceil(crossing));
    const uint32_t flat = crossing_sample + 150;
    Feed(rb, 0, crossing_sample + 400, [&](uint32_t n) { return n < flat ? 100 * std::sin(w * (n + 0.25)) : -1.0; });
    // The reference index starts at the crossing's fraction of a sample in
    // fifteenths and goes 15 steps a sample; past the 4095-entry table it
    // counts as triggered, with value 0.
    int index0 = static_cast<int>(std::lround((crossing_sample - crossing) * 15));
    uint32_t beyond = crossing_sample;
    while (index0 + 15 * static_cast<int>(beyond - crossing_sample) <= 4094)
        beyond++;
    auto pushed = Pushed();
    ASSERT_EQ(pushed.size(), 1u);
    Event s = ReadEvent(pushed[0], 0);
    EXPECT_EQ(s.flags & EVF_START, EVF_START);
    EXPECT_NEAR(Sec(s.time), SampleSec(beyond), 1e-8);
    EXPECT_EQ(s.a, 0);
}

TEST_F(Waveforms, PhaseReportsTheChangeOfThePeriodInDegrees)
{
    struct Case { int hz; double delay; double dphi; bool fires; };
    const Case cases[] = {
        {50, 10, 10, true}, {50, -10, 10, true}, {60, 10, 10, true},
        {50, 4, 10, false}, // 10 degrees at 50 Hz are 5.69 samples
    };
    for (const Case &c : cases) {
        Mains(c.hz);
        uint32_t id = MustTrig(TRIG_PHASE, CAP_SCALED_DATA, Bytes().d(c.dphi).d(0), TRA_START_PUSH | TRA_END_PUSH);
        ringbuf_t *rb = RingOf(id);
        const double w = 2 * M_PI * c.hz / kRate;
        // From sample 5000 on (far from a crossing at both frequencies) the
        // crossings come delay samples later.
        Feed(rb, 0, 8000, [&](uint32_t n) { return std::sin(w * (n >= 5000 ? n - c.delay : n)); });
        auto ends = EndEvents();
        if (!c.fires) {
            EXPECT_TRUE(ends.empty()) << c.delay;
        } else {
            ASSERT_EQ(ends.size(), 1u) << c.hz << " " << c.delay;
            EXPECT_EQ(ends[0].type, TRIG_PHASE);
            EXPECT_NEAR(ends[0].a, c.delay * 360.0 * c.hz / kRate, 1e-3) << c.hz;
            // The longer period, the shorter one after it, then the end.
            EXPECT_NEAR(Dur(ends[0].duration), 2.0 / c.hz, 1.5 / kRate) << c.hz;
        }
        trig_release_resource(id);
    }
}

TEST_F(Waveforms, SignalFormChangeSeesAnImpulseAndItsEchoOnePeriodLater)
{
    const double amplitude = 100;
    for (int hz : {50, 60}) {
        Mains(hz);
        uint32_t id = MustTrig(TRIG_SIGFORMCHANGE, CAP_SCALED_DATA, Bytes().d(5).d(0), TRA_START_PUSH | TRA_END_PUSH);
        ringbuf_t *rb = RingOf(id);
        const double w = 2 * M_PI * hz / kRate;
        const uint32_t impulse = 1000;
        Feed(rb, 0, 2000, [&](uint32_t n) { return amplitude * std::sin(w * n) + (n == impulse ? 10 : 0); });
        // One period earlier is period samples back, between the samples
        // ceil(period) and ceil(period) - 1 back: the impulse comes back at
        // ceil(period) with the weight of the nearer one.
        const double period = kRate / hz;
        const uint32_t back = static_cast<uint32_t>(std::ceil(period));
        const double echo = 10 * (1 - (back - period));
        // Linear interpolation of the sine over one sample is this close.
        const double tol = amplitude * w * w / 8 + 1e-6;
        auto ends = EndEvents();
        ASSERT_EQ(ends.size(), 2u) << hz;
        EXPECT_EQ(ends[0].type, TRIG_SIGFORMCHANGE);
        EXPECT_NEAR(ends[0].a, -10, tol) << hz;
        EXPECT_NEAR(Sec(ends[0].time), SampleSec(impulse), 1e-8);
        EXPECT_NEAR(ends[1].a, echo, tol) << hz;
        EXPECT_NEAR(Sec(ends[1].time), SampleSec(impulse + back), 1e-8) << hz;
        EXPECT_NEAR(Dur(ends[1].duration), 1 / kRate, 1e-7);
        trig_release_resource(id);
    }
}

TEST_F(Waveforms, SignalFormChangeHoldoffJoinsNearbyChangesAndKeepsTheSignedExtreme)
{
    // Holdoff 1 ms: 11 samples back inside end a condition. Impulses of +10
    // and -12 five samples apart form one condition, and so do their
    // echoes one period (204.8 samples) later, with 0.8 of their size.
    Mains(50);
    uint32_t id = MustTrig(TRIG_SIGFORMCHANGE, CAP_SCALED_DATA, Bytes().d(5).d(0.001), TRA_START_PUSH | TRA_END_PUSH);
    ringbuf_t *rb = RingOf(id);
    const double w = 2 * M_PI * 50 / kRate;
    const uint32_t first = 1000, second = 1005;
    Feed(rb, 0, 2000, [&](uint32_t n) {
        return 100 * std::sin(w * n) + (n == first ? 10 : n == second ? -12 : 0);
    });
    auto ends = EndEvents();
    ASSERT_EQ(ends.size(), 2u);
    const double tol = 100 * w * w / 8 + 1e-6;
    // now - one period earlier: -10, then +12.
    EXPECT_NEAR(ends[0].a, 12, tol);
    EXPECT_NEAR(Sec(ends[0].time), SampleSec(first), 1e-8);
    // From the first change to the first sample back after the last one.
    EXPECT_NEAR(Dur(ends[0].duration), 6 / kRate, 1e-7);
    EXPECT_NEAR(ends[1].a, 0.8 * -12, tol);
    EXPECT_NEAR(Sec(ends[1].time), SampleSec(first + 205), 1e-8);
    EXPECT_NEAR(Dur(ends[1].duration), 6 / kRate, 1e-7);
    trig_release_resource(id);
}
