// Power of a channel pair: the 200 ms quantities from hand-written spectra
// (a 230 V voltage against a 10 A current shifted by a known angle, with
// and without a third harmonic), the harmonic order ranges and their
// per-window cache, the sign of the half-cycle reactive power, and the
// per-cycle active power on a zero-crossing grid set by the test.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pq_lists.h"
#include "pq_util.h"
#include "power_fixture.h"

namespace {

constexpr double kDeg = M_PI / 180.0;

class Power : public PowerCore {
protected:
    // u = 230 V on channel 0, i = 10 A on channel 1 at the given angle.
    void Pair(double current_degrees)
    {
        // With the voltage at angle zero, a current at -30 degrees lags and gives a reactive power
        // of +1150; at +30 degrees it leads and gives -1150.
        Sine(0, 1, 230.0, 0.0);
        Sine(1, 1, 10.0, current_degrees);
    }
};

// For 30 degrees either way P is about 1991.86, Q is 1150 in size and S is 2300. P and Q alone
// make up S, as 1991.86^2 + 1150^2 = 2300^2, so nothing is left for the distortion power.
TEST_F(Power, ActiveReactiveApparentAndDistortionOfAShiftedCurrent)
{
    struct Case {
        double current_degrees;
        double q;
    };
    const Case cases[] = {{-30.0, 2300.0 * std::sin(30 * kDeg)}, {30.0, -2300.0 * std::sin(30 * kDeg)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current_degrees);
        memset(spectra, 0, sizeof spectra);
        Pair(c.current_degrees);
        uint32_t p = MustRegister(PowerSpec(19, 0, 1));
        uint32_t q = MustRegister(PowerSpec(24, 0, 1));
        uint32_t s = MustRegister(PowerSpec(29, 0, 1));
        uint32_t d = MustRegister(PowerSpec(61, 0, 1));
        // The quantities must carry the status bits of both channels: 0x400 | 0x2000 = 0x2400.
        stat[0] = 0x400;
        stat[1] = 0x2000;
        // Two windows are needed before there is a value to read, because the first one stores
        // nothing. The stored values bear the time of the second, 101.
        Window(100);
        Window(101);
        double expected_p = 2300.0 * std::cos(30 * kDeg);
        EXPECT_NEAR(NewestOf(p).value, expected_p, expected_p * 1e-12);
        EXPECT_NEAR(NewestOf(q).value, c.q, 1150.0 * 1e-12);
        EXPECT_NEAR(NewestOf(s).value, 2300.0, 2300.0 * 1e-12);
        // The distortion is the root of a difference between numbers near 5.29e6. Rounding there
        // leaves about 1e-9, whose root is about 3e-5, so this limit has to be far wider than the
        // others.
        EXPECT_NEAR(NewestOf(d).value, 0.0, 1e-4);
        EXPECT_EQ(NewestOf(p).status, 0x2400u);
        EXPECT_EQ(NewestOf(d).status, 0x2400u);
        EXPECT_EQ(NewestOf(s).time.sec, 101);
        // Lets the next angle register the same four quantities on fresh rings.
        ReleaseAll();
    }
}

// Traced through: P = 1991.86 + 10 = 2001.86, Q = 1150 + 17.32 = 1167.32 and S = sqrt(53000 x 104)
// = 2347.77. What remains, sqrt(S^2 - P^2 - Q^2), is about 376.7. It is not zero because S
// multiplies the total rms values, which also pairs the voltage of one order with the current of
// another.
TEST_F(Power, DistortionOfAThirdHarmonicAndTheHarmonicPowers)
{
    Pair(-30.0);
    Sine(0, 3, 10.0, 0.0);
    Sine(1, 3, 2.0, -60.0);
    uint32_t p = MustRegister(PowerSpec(19, 0, 1));
    uint32_t q = MustRegister(PowerSpec(24, 0, 1));
    uint32_t s = MustRegister(PowerSpec(29, 0, 1));
    uint32_t d = MustRegister(PowerSpec(61, 0, 1));
    // From here on the last argument of PowerSpec is the harmonic order. Code 91 gives the product
    // of the two magnitudes, 10 x 2 = 20, code 96 the cosine of the angle between them, and code
    // 120 the reactive power of that order.
    uint32_t spec3 = MustRegister(PowerSpec(91, 0, 1, 3));
    uint32_t cos1 = MustRegister(PowerSpec(96, 0, 1, 1));
    uint32_t cos3 = MustRegister(PowerSpec(96, 0, 1, 3));
    // Order 0 gets no Sine call here, yet its factor is stored and must be exactly 1.0. This
    // differs from a higher order without signal, which stores nothing.
    uint32_t cos0 = MustRegister(PowerSpec(96, 0, 1, 0));
    uint32_t hq3 = MustRegister(PowerSpec(120, 0, 1, 3));
    Window(100);
    Window(101);

    double p1 = 2300.0 * std::cos(30 * kDeg), q1 = 2300.0 * std::sin(30 * kDeg);
    double p3 = 20.0 * std::cos(60 * kDeg), q3 = 20.0 * std::sin(60 * kDeg);
    double s_total = std::sqrt(230.0 * 230.0 + 100.0) * std::sqrt(100.0 + 4.0);
    double d_total = std::sqrt(s_total * s_total - (p1 + p3) * (p1 + p3) - (q1 + q3) * (q1 + q3));
    EXPECT_NEAR(NewestOf(p).value, p1 + p3, 1e-9);
    EXPECT_NEAR(NewestOf(q).value, q1 + q3, 1e-9);
    EXPECT_NEAR(NewestOf(s).value, s_total, 1e-9);
    EXPECT_NEAR(NewestOf(d).value, d_total, 1e-6);
    EXPECT_NEAR(NewestOf(spec3).value, 20.0, 1e-12);
    EXPECT_NEAR(NewestOf(cos1).value, std::cos(30 * kDeg), 1e-12);
    EXPECT_NEAR(NewestOf(cos1).value, 0.866025, 5e-7);
    EXPECT_NEAR(NewestOf(cos3).value, std::cos(60 * kDeg), 1e-12);
    EXPECT_EQ(NewestOf(cos0).value, 1.0);
    EXPECT_NEAR(NewestOf(hq3).value, q3, 1e-12);
}

TEST_F(Power, DistortionRadicandBelowZeroGivesZero)
{
    Pair(-30.0);
    MustRegister(PowerSpec(19, 0, 1));
    MustRegister(PowerSpec(24, 0, 1));
    // The ring is kept at hand so that its newest value can be changed below. wptr is the slot
    // written next, so the newest value lies one before it, or in the last slot when wptr has
    // wrapped to 0.
    ringbuf_t *s = Ring(MustRegister(PowerSpec(29, 0, 1)));
    uint32_t d = MustRegister(PowerSpec(61, 0, 1));
    Window(100);
    Window(101);
    // S a little below sqrt(P^2 + Q^2), as rounding can leave it.
    s->data[s->wptr == 0 ? s->bufsize - 1 : s->wptr - 1].value = 2300.0 - 1e-6;
    // Called directly, since a whole Window would also store a fresh S beside the edited one. The
    // radicand is now about -2 x 2300 x 1e-6 = -0.0046, whose root would be NaN, so the code has
    // to turn it into zero.
    proc_p_dist_200ms(out, timestamp_t{102, 0}, stat);
    data_t v = NewestOf(d);
    EXPECT_EQ(v.time.sec, 102);
    EXPECT_EQ(v.value, 0.0);
}

TEST_F(Power, PowerFactorOfAnOrderWithoutSignalIsNotStored)
{
    Pair(-30.0);
    uint32_t cos5 = MustRegister(PowerSpec(96, 0, 1, 5));
    uint32_t cos1 = MustRegister(PowerSpec(96, 0, 1, 1));
    for (int w = 0; w < 3; w++)
        Window(100 + w);
    // wptr is also 0 after a ring has wrapped exactly, so only together with the full flag does it
    // prove that nothing was stored. Order 1 went through the same three windows and holds two
    // values.
    EXPECT_EQ(Ring(cos5)->wptr, 0);
    EXPECT_FALSE(Ring(cos5)->full);
    EXPECT_EQ(Ring(cos1)->wptr, 2);
}

TEST_F(Power, HarmonicActivePowerOfAnOrderRange)
{
    // Orders 3..7 carry 10 x h V against 1 A at -60 degrees.
    Pair(-30.0);
    // Order h gives 10h x 1 x cos 60 = 5h, so each order has its own value, 15 to 35, and a mix-up
    // of slots would show.
    for (int h = 3; h <= 7; h++) {
        Sine(0, h, 10.0 * h, 0.0);
        Sine(1, h, 1.0, -60.0);
    }
    // An order range is packed into one number, with the last order in the upper 16 bits and the
    // first in the lower: 7 x 65536 + 3 = 458755 means orders 3 to 7.
    uint32_t group = MustRegister(PowerSpec(115, 0, 1, 7 * 65536 + 3, 50));
    uint32_t single = MustRegister(PowerSpec(115, 0, 1, 5));
    Window(100);
    EXPECT_EQ(Ring(group)->wptr, 0); // the first window only starts the ring
    Window(101);
    ringbuf_t *rb = Ring(group);
    // One window stores a run of five values, one for each order in rising sequence and all with
    // the same time. Order h of the first stored window is thus at index h - 3, for example order
    // 5 at index 2.
    ASSERT_EQ(rb->wptr, 5);
    for (int h = 3; h <= 7; h++) {
        EXPECT_NEAR(rb->data[h - 3].value, 10.0 * h * std::cos(60 * kDeg), 1e-12) << h;
        EXPECT_EQ(rb->data[h - 3].time.sec, 101);
    }
    Window(102);
    EXPECT_EQ(rb->wptr, 10);
    ringbuf_t *one = Ring(single);
    // A single order has its own ring, found in the channel by the order number, apart from the
    // ring of the range that also contains order 5.
    EXPECT_EQ(one, channel[0].pharm_p_200ms[5]);
    EXPECT_EQ(one->wptr, 2);
    EXPECT_NEAR(Newest(one).value, 25.0, 1e-12);
}

TEST_F(Power, HarmonicPowersComeFromTheWindowCache)
{
    Pair(-30.0);
    Sine(0, 5, 50.0, 0.0);
    Sine(1, 5, 1.0, 0.0);
    uint32_t group = MustRegister(PowerSpec(115, 0, 1, 7 * 65536 + 3, 50));
    uint32_t single = MustRegister(PowerSpec(115, 0, 1, 5));
    stat[0] = 0x400;
    stat[1] = 0x1000;
    Window(100);
    Window(101);
    // The usage flags tell which orders have been computed for the current window. The
    // registrations ask for orders 3 to 7, so 8 must stay unmarked.
    EXPECT_TRUE(cdata.pharm_p_usage[0][3]);
    EXPECT_TRUE(cdata.pharm_p_usage[0][7]);
    EXPECT_FALSE(cdata.pharm_p_usage[0][8]);
    EXPECT_NEAR(cdata.pharm_p[0][5], 50.0, 1e-12);
    EXPECT_EQ(cdata.pharm_p_status[0], 0x1400u);

    // A value already cached for this window is taken as it is.
    timestamp_t t = {102, 0};
    // Clears the flags as for a new window and then plants one entry. Order 5 is marked, so its
    // 123.0 must be used although the spectra still give 50; the other orders are unmarked and get
    // computed.
    memset(cdata.pharm_p_usage, 0, sizeof cdata.pharm_p_usage);
    cdata.pharm_p[0][5] = 123.0;
    cdata.pharm_p_status[0] = 0x800;
    cdata.pharm_p_usage[0][5] = true;
    proc_pharm_p_200ms(out, t, stat);
    EXPECT_EQ(NewestOf(single).value, 123.0);
    // Window 101 filled slots 0 to 4 and this call slots 5 to 9. Order 5 is the third of its run,
    // at 5 + 2 = 7; order 3, at slot 5, has no signal and gives zero.
    ASSERT_EQ(Ring(group)->wptr, 10);
    EXPECT_EQ(Ring(group)->data[7].value, 123.0); // order 5 of the third step
    EXPECT_NEAR(Ring(group)->data[5].value, 0.0, 1e-12);
}

TEST_F(Power, HarmonicPowerIntervalOfAnOrderRange)
{
    Pair(-30.0);
    Sine(0, 3, 30.0, 0.0);
    Sine(1, 3, 1.0, -90.0);
    // Orders 3 and 4 in one ring. Order 3 gives 30 x 1 x sin 90 = 30 and order 4 has no signal, so
    // each interval stores the pair 30 and 0.
    uint32_t q3s = MustRegister(PowerSpec(121, 0, 1, 4 * 65536 + 3, 20));
    // Two 3-s intervals of 15 windows: the first only starts the ring.
    for (int w = 0; w < 30; w++) {
        // The counter runs from 0 to 14 and an interval closes on 14, here at w = 14 and w = 29.
        // The stored pair therefore bears second 100 + 29 = 129.
        counter_3s = w % 15;
        Window(100 + w);
    }
    ringbuf_t *rb = Ring(q3s);
    ASSERT_EQ(rb->wptr, 2);
    EXPECT_NEAR(rb->data[0].value, 30.0, 1e-9);
    EXPECT_NEAR(rb->data[1].value, 0.0, 1e-9);
    EXPECT_EQ(rb->data[1].time.sec, 129);
}

// Each hook serves only its own family of codes and answers -15 to others, such as a code of
// another quantity or spectrum order 103, one past the highest accepted in the table. A second
// call on a ring already set up returns -1, so its state is not allocated twice.
TEST_F(Power, AggregationHooksRefuseWhatTheyDoNotServe)
{
    struct Case {
        int (*hook)(const capability_spec_t *, ringbuf_t *);
        int cap;
        int32_t subidx1;
        int expected;
    };
    const Case cases[] = {
        {p_true_free_rbinit, 20, 0, 0},       {p_true_free_rbinit, 23, 0, 0},
        {p_true_free_rbinit, 24, 0, -15},     {p_react_free_rbinit, 26, 0, 0},
        {p_app_free_rbinit, 33, 0, 0},        {p_dist_free_rbinit, 19, 0, -15},
        {pspec_free_rbinit, 92, 102, 0},      {pspec_free_rbinit, 92, 103, -15},
        {pcosphi_free_rbinit, 100, 4, 0},     {pcosphi_free_rbinit, 92, 4, -15},
        {pharm_p_free_rbinit, 117, 5, 0},     {pharm_q_free_rbinit, 117, 5, -15},
    };
    for (const Case &c : cases) {
        ringbuf_t rb{};
        capability_spec_t s = PowerSpec(c.cap, 0, 1, c.subidx1);
        s.free_interval = 60;
        EXPECT_EQ(c.hook(&s, &rb), c.expected) << c.cap;
        if (c.expected == 0) {
            EXPECT_EQ(c.hook(&s, &rb), -1) << c.cap; // set up once
        }
        free(rb.usrdata);
    }
}

// The difference d1 - d0, in units of pi, is first brought into the range from 0 up to 2. The
// exact values 0 and 1.0 must give plus and 0.5 and 1.5 minus, which settles the side each quarter
// boundary belongs to.
TEST_F(Power, ReactiveSignByThePartnersZeroCrossing)
{
    struct Case {
        double d0, d1;
        int sign;
    };
    const Case cases[] = {
        {0.0, 1.0 / 6, 1},    // lagging 30 degrees
        {0.0, 11.0 / 6, -1},  // leading 30 degrees
        {0.0, 2.0 / 3, -1},   // lagging 120 degrees
        {0.0, 0.0, 1},        {0.0, 0.5, -1}, {0.0, 1.0, 1}, {0.0, 1.5, -1},
        {1.9, 0.1, 1},        // d = -1.8 wraps to 0.2
        {0.5, 0.0, -1},       // d = -0.5 wraps to 1.5
        {1.0, 0.8, -1},       // d = -0.2 wraps to 1.8
    };
    for (const Case &c : cases) {
        channel[0].cnt_zerocrossing = 1000;
        channel[1].cnt_zerocrossing = 2000;
        channel[0].zerocrossing_d = c.d0;
        channel[1].zerocrossing_d = c.d1;
        // Starts at 7, which is no valid sign, so the check fails if the call leaves it unwritten.
        int sign = 7;
        EXPECT_EQ(p_react_sign(0, 1, &sign), 0);
        EXPECT_EQ(sign, c.sign) << c.d0 << " " << c.d1;
    }
    // This count stands for a channel without a zero-crossing estimate. The call then fails and
    // sets the sign to 0 instead of leaving the old value.
    channel[1].cnt_zerocrossing = 0xFFFFFFFFu;
    int sign = 7;
    EXPECT_EQ(p_react_sign(0, 1, &sign), -1);
    EXPECT_EQ(sign, 0);
}

// Drives the per-sample code by hand. The test chooses the length of every half cycle, which makes
// the divisor in each result predictable.
class HalfCyclePower : public Power {
protected:
    void SetUp() override
    {
        Power::SetUp();
        // The factor is nanoseconds per tick times 2^24: 24.4140625 x 16777216 = 409600000. A
        // sample then lasts 97.65625 us, so 10 ms, half a cycle at 50 Hz, hold 102.4 samples, the
        // nominal length in the expected values.
        cdata.ns24_per_tick = 409600000u; // 4000 ticks of 24.4 ns per sample
        cdata.time0 = {1000, 0};
        cdata.ticks0 = 0;
    }

    // n samples of u x i = product on channel ch, the last one at the
    // half-cycle boundary the test sets (the grid stage is not present).
    void HalfCycleOf(int n, double product = 6.0, int ch = 0)
    {
        // The sample counter grows by 15 per sample, so 102 samples put the boundary 1530 counts
        // ahead.
        channel[ch].cnt_zerocrossing = cdata.count + 15u * static_cast<uint32_t>(n);
        cdata.data[ch] = 2.0;
        cdata.data[channel[ch].power_idx] = product / 2.0;
        for (int i = 0; i < n; i++) {
            // Counter and ticks advance before the call, so the n-th call is the one that sees the
            // count equal to the boundary.
            cdata.count += 15;
            cdata.ticks += 4000;
            proc_p_true_hcycle2();
        }
    }

    // The first value given to a ring that is not initialised only starts it, so the value is
    // added once more to be really stored.
    static void PutNewest(ringbuf_t *rb, double value, uint32_t status, int32_t sec)
    {
        data_t v{value, {sec, 0}, status};
        if (!rb->initialised)
            buf_adddata(rb, v, true);
        buf_adddata(rb, v, true);
    }
};

TEST_F(HalfCyclePower, OneCycleActivePowerDividesAShortHalfCycleByItsSamples)
{
    MustRegister(PowerSpec(CAP_P_TRUE_HCYCLE2, 0, 1));
    uint32_t half = MustRegister(PowerSpec(CAP_P_TRUE_HCYCLE, 0, 1));
    ringbuf_t *cycle = channel[0].p_true_hcycle2;
    ASSERT_NE(cycle, nullptr);
    HalfCycleOf(102); // starts the state
    HalfCycleOf(102); // starts the rings
    EXPECT_EQ(cycle->wptr, 0);
    HalfCycleOf(102);
    ASSERT_EQ(cycle->wptr, 1);
    EXPECT_NEAR(Newest(cycle).value, 6.0 * 204 / 204.8, 1e-12);
    EXPECT_NEAR(NewestOf(half).value, 6.0 * 102 / 102.4, 1e-12);
    HalfCycleOf(101); // 101 - 102 = -1: the samples it has
    EXPECT_NEAR(Newest(cycle).value, 6.0 * 203 / (101 + 102.4), 1e-12);
    EXPECT_NEAR(NewestOf(half).value, 6.0, 1e-12);
    HalfCycleOf(103); // 103 - 102 = 1 is nominal again
    EXPECT_NEAR(Newest(cycle).value, 6.0 * 204 / (102.4 + 101), 1e-12);
    HalfCycleOf(104);
    EXPECT_NEAR(Newest(cycle).value, 6.0 * 207 / (104 + 102.4), 1e-12);

    // Stamped with the boundary sample; positive and negative half cycles
    // alternate while no new estimate arrives.
    timestamp_t t;
    // Turns the tick count of the last sample fed into the time the newest value must bear.
    calc_time(0, &cdata.time0, cdata.ticks, &t, cdata.ns24_per_tick);
    data_t last = Newest(cycle), before{};
    EXPECT_EQ(last.time.sec, t.sec);
    EXPECT_EQ(last.time.ns, t.ns);
    ASSERT_EQ(buf_getdata(2, cycle, cycle->wptr, &before), 0);
    EXPECT_NE(last.status & 0x1000000u, before.status & 0x1000000u);
}

// The estimate present at the end of the third half cycle declares the next one positive, so the
// fourth carries bit 0x1000000. The update flag is cleared before that, and the fifth loses the
// bit by plain alternation.
TEST_F(HalfCyclePower, NewEstimateSetsTheHalfCycleSign)
{
    MustRegister(PowerSpec(CAP_P_TRUE_HCYCLE2, 0, 1));
    ringbuf_t *cycle = channel[0].p_true_hcycle2;
    HalfCycleOf(102);
    HalfCycleOf(102);
    channel[0].updated_zerocrossing = true;
    channel[0].pos_zerocrossing = true;
    HalfCycleOf(102); // the next half cycle is the positive one
    channel[0].updated_zerocrossing = false;
    HalfCycleOf(102);
    EXPECT_NE(Newest(cycle).status & 0x1000000u, 0u);
    HalfCycleOf(102);
    EXPECT_EQ(Newest(cycle).status & 0x1000000u, 0u);
}

TEST_F(HalfCyclePower, ApparentAndReactivePowerFromTheHalfCycleValues)
{
    struct Case {
        double partner_d; // zero-crossing phase of the current, units of pi
        double q;
    };
    const Case cases[] = {{1.0 / 6, 1150.0}, {11.0 / 6, -1150.0}};
    for (const Case &c : cases) {
        uint32_t s2 = MustRegister(PowerSpec(CAP_P_APP_HCYCLE2, 0, 1));
        uint32_t q2 = MustRegister(PowerSpec(CAP_P_REACT_HCYCLE2, 0, 1));
        channel[0].cnt_zerocrossing = 5000;
        channel[1].cnt_zerocrossing = 5100;
        channel[0].zerocrossing_d = 0.0;
        channel[1].zerocrossing_d = c.partner_d;
        // The test registers only apparent and reactive power, so those registrations must have
        // created the inputs they read, including the rms ring of the partner channel.
        ASSERT_NE(channel[1].rms_hcycle2, nullptr);
        // The rms rings hold squares: S = sqrt(52900 x 100) = 2300, and Q = sqrt(2300^2 -
        // 1991.86^2) = 1150 with the sign taken from the phases. S joins both status words and
        // keeps the half-cycle bit and the time of channel 0, second 50 and not 49; Q drops that
        // bit and adds 0x2000 from the active power.
        PutNewest(channel[0].rms_hcycle2, 230.0 * 230.0, 0x1000400u, 50);
        PutNewest(channel[1].rms_hcycle2, 100.0, 0x1000800u, 49);
        PutNewest(channel[0].p_true_hcycle2, 2300.0 * std::cos(30 * kDeg), 0x2000u, 50);
        proc_p_app_hcycle2(0); // starts the ring
        proc_p_app_hcycle2(0);
        data_t s = NewestOf(s2);
        EXPECT_NEAR(s.value, 2300.0, 1e-9);
        EXPECT_EQ(s.status, 0x1000C00u);
        EXPECT_EQ(s.time.sec, 50);
        int sign = 0;
        proc_p_react_hcycle2(0, &sign);
        sign = 0;
        proc_p_react_hcycle2(0, &sign);
        data_t q = NewestOf(q2);
        EXPECT_NEAR(q.value, c.q, 1e-9);
        EXPECT_EQ(q.status, 0x2C00u);
        ReleaseAll();
    }
}

// With squares 4 and 9, S is sqrt(36) = 6. With P = 5 the reactive power would be sqrt(11) in
// size, but without a zero-crossing estimate its sign is 0, so exactly 0.0 is stored rather than
// no value.
TEST_F(HalfCyclePower, ReactivePowerWithoutEstimateIsZeroAndEmptyInputsSkip)
{
    MustRegister(PowerSpec(CAP_P_REACT_HCYCLE, 0, 1));
    ringbuf_t *q = channel[0].p_react_hcycle;
    int sign = 0;
    proc_p_app_hcycle(0);
    proc_p_react_hcycle(0, &sign); // no values yet: nothing stored
    EXPECT_FALSE(q->initialised);
    PutNewest(channel[0].rms_hcycle, 4.0, 0, 10);
    PutNewest(channel[1].rms_hcycle, 9.0, 0, 10);
    PutNewest(channel[0].p_true_hcycle, 5.0, 0, 10);
    proc_p_app_hcycle(0);
    proc_p_app_hcycle(0);
    EXPECT_NEAR(Newest(channel[0].p_app_hcycle).value, 6.0, 1e-12);
    channel[0].cnt_zerocrossing = 0xFFFFFFFFu;
    proc_p_react_hcycle(0, &sign);
    proc_p_react_hcycle(0, &sign);
    EXPECT_EQ(sign, 0);
    EXPECT_EQ(Newest(q).value, 0.0);
}

} // namespace
