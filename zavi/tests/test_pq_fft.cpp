// The spectral stages on synthetic records: sinusoids placed on FFT bins,
// a fifth harmonic, an interharmonic and a signalling tone. Expected values
// are closed forms of the signals and an independent DFT of the same
// quantised samples.
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "pq_calc.h"
#include "pq_channel.h"
#include "pq_fft.h"
#include "pq_lists.h"
#include "pq_protocol.h"
#include "pq_rms.h"
#include "pq_status.h"
#include "record_fixture.h"
#include "zavi_fixture.h"

namespace {

constexpr double kVoltsPerCount = 0.02;
// At 10240 samples per second 2048 samples last 200 ms, so bins are 5 Hz apart: 50 Hz falls in bin
// 10, 250 Hz in bin 50.
constexpr int kWin = 2048;

double Sine(double rms, double hz, int64_t i, double phase = 0.0)
{
    return rms * std::sqrt(2.0) * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 10240.0 + phase);
}

// Feed pushes the same quantised voltages into the code under test and into fed; DftPower then
// recomputes bins from fed, so expected values already contain the rounding to whole counts.
class Spectra : public RecordCore {
protected:
    void SetUp() override
    {
        RecordCore::SetUp();
        ASSERT_EQ(fft_init(FFT_INIT), 0);
        StartRecordState();
        // Index p * 4 + p is the diagonal of the 4 by 4 matrix: input p reaches channel p with
        // 0.02 V per count.
        for (int p = 0; p < 4; p++)
            interconnection.matrix[p * 4 + p] = kVoltsPerCount;
        // The limits depend on the matrix scale, so they are computed again after each change of
        // it, here and in TearDown.
        calc_rms2_limits();
        zavi_status.windowing = false;
        zavi_status.pll_locked = false;
        zavi_status.fft_locked = false;
        proc_loop_reset();
        zavi_status.run = true;
    }

    void TearDown() override
    {
        // Processing stops before the matrix, the capabilities and the FFT are taken away, the
        // reverse of SetUp, where run is set last.
        zavi_status.run = false;
        zavi_status.windowing = false;
        zavi_status.pll_locked = false;
        zavi_status.ns24_per_tick = 25u << 24;
        for (int p = 0; p < 4; p++)
            interconnection.matrix[p * 4 + p] = 1.0;
        calc_rms2_limits();
        ReleaseAll();
        fft_init(FFT_UNINIT);
        RecordCore::TearDown();
    }

    // Feeds n records; volts(p, i) is input p's signal in volts.
    void Feed(int n, const std::function<double(int, int64_t)> &volts)
    {
        // idx is a member and runs on across calls, so a second Feed continues the signal phase
        // and the clock without a gap.
        for (int r = 0; r < n; r++, idx++) {
            // A record lasts 390625 / 4 = 97656.25 ns. At multiples of 256 the integer division is
            // exact: 256 records take 25,000,000 ns, so eight reads make a window.
            if (idx % 256 == 0)
                BeginRead(first_ns + idx * 390625 / 4, static_cast<uint32_t>(idx) * 4000u);
            int16_t counts[4];
            for (int p = 0; p < 4; p++) {
                // A 16-bit count reaches 32767 times 0.02 = 655 V; the 230 V sine peaks at 325 V,
                // about 16263 counts. Storing the rounded value in fed keeps the reference on the
                // same samples.
                counts[p] = static_cast<int16_t>(std::lround(volts(p, idx) / kVoltsPerCount));
                fed[p].push_back(counts[p] * kVoltsPerCount);
            }
            FeedRecord(counts, static_cast<uint32_t>(idx) * 4000u);
        }
    }

    // |X_k|^2 of input p's last complete window, by the definition.
    double DftPower(int p, int k) const
    {
        // The last kWin samples are the last complete window only when whole windows were fed, as
        // the tests do; fewer than kWin samples would wrap the unsigned subtraction.
        size_t start = fed[p].size() - kWin;
        double re = 0, im = 0;
        for (int j = 0; j < kWin; j++) {
            double a = -2.0 * M_PI * static_cast<double>(j) * k / kWin;
            re += fed[p][start + j] * std::cos(a);
            im += fed[p][start + j] * std::sin(a);
        }
        // A sine of amplitude A in bin k gives |X| = A N / 2, so the factor 2 / N² in BinRms2
        // turns this power into A² / 2. Bin 0 has |X| = c N instead and does not fit that factor.
        return re * re + im * im;
    }
    // Mean square of a sinusoid in bin k of input p.
    double BinRms2(int p, int k) const { return 2.0 * DftPower(p, k) / (double(kWin) * kWin); }

    double Newest(uint32_t id)
    {
        data_t v{};
        EXPECT_EQ(buf_newest(Ring(id), &v), 0);
        return v.value;
    }

    // The last `n` stored values.
    std::vector<data_t> Last(uint32_t id, int n)
    {
        ringbuf_t *rb = Ring(id);
        std::vector<data_t> out;
        for (int k = n; k >= 1; k--) {
            // C++ remainders keep the sign of the dividend, so bufsize is added before the second
            // one: wptr 2, k 5 and bufsize 40 give -3, then 37.
            int pos = ((rb->wptr - k) % rb->bufsize + rb->bufsize) % rb->bufsize;
            out.push_back(rb->data[pos]);
        }
        return out;
    }

    static capability_spec_t Order(int code, uint32_t range, int ch = 0, int bufsize = 40)
    {
        capability_spec_t s = Spec(code, ch, bufsize);
        // The low 16 bits hold the first order and the high 16 bits the last: 0x00060000 asks for
        // 0 to 6, while 7 has no upper half and names one order or bin.
        s.subidx0 = static_cast<int32_t>(range);
        return s;
    }

    // 1700000100 is divisible by 3, so 15 windows from idx 0 span one whole 3-s interval of the
    // clock.
    int64_t first_ns = int64_t{1700000100} * 1000000000;
    int64_t idx = 0;
    std::vector<double> fed[4];
};

// The sine's mean square is 150² / 2 = 11250. A constant 42.5 V gives 1806.25 and -42.5 V gives
// -1806.25: the square keeps the sign of the mean.
TEST_F(Spectra, BinValuesAreTheMeanSquareOfTheSinusoidAndTheSignedSquareOfTheMean)
{
    uint32_t bin7 = MustRegister(Order(CAP_FFT_200MS, 7, 0));
    uint32_t bin8 = MustRegister(Order(CAP_FFT_200MS, 8, 0));
    uint32_t dc1 = MustRegister(Order(CAP_FFT_200MS, 0, 1));
    uint32_t dc2 = MustRegister(Order(CAP_FFT_200MS, 0, 2));
    const double amp = 150.0, c = 42.5;
    Feed(2 * kWin, [&](int p, int64_t i) {
        if (p == 0)
            return amp * std::sin(2.0 * M_PI * 7.0 * static_cast<double>(i) / kWin);
        return p == 1 ? c : (p == 2 ? -c : 0.0);
    });
    // Against the quantised samples the tolerance is 1e-9; against the closed form it is 1e-5,
    // which leaves room for rounding to 0.02 V.
    EXPECT_NEAR(Newest(bin7), BinRms2(0, 7), 1e-9 * amp * amp);
    EXPECT_NEAR(Newest(bin7), amp * amp / 2.0, 1e-5 * amp * amp / 2.0);
    EXPECT_NEAR(Newest(bin8), 0.0, 1e-6);
    EXPECT_NEAR(Newest(dc1), c * c, 1e-5 * c * c);
    EXPECT_NEAR(Newest(dc2), -c * c, 1e-5 * c * c);
}

TEST_F(Spectra, TheHannWindowAppliesOnlyWhileNoLockHoldsTheSamplingClock)
{
    uint32_t bin7 = MustRegister(Order(CAP_FFT_200MS, 7, 0));
    uint32_t bin8 = MustRegister(Order(CAP_FFT_200MS, 8, 0));
    const double amp = 150.0;
    auto sine = [&](int, int64_t i) { return amp * std::sin(2.0 * M_PI * 7.0 * static_cast<double>(i) / kWin); };
    zavi_status.windowing = true;
    Feed(2 * kWin, sine);
    // The periodic Hann window halves the bin's amplitude and leaks a
    // quarter of it into each neighbour.
    EXPECT_NEAR(Newest(bin7), amp * amp / 8.0, 1e-4 * amp * amp);
    EXPECT_NEAR(Newest(bin8), amp * amp / 32.0, 1e-4 * amp * amp);
    // windowing stays true: the lock alone switches the window off. The change falls between
    // windows, so the next value comes from one untapered window.
    zavi_status.pll_locked = true;
    Feed(kWin, sine);
    EXPECT_NEAR(Newest(bin7), amp * amp / 2.0, 1e-5 * amp * amp);
    EXPECT_NEAR(Newest(bin8), 0.0, 1e-6);
}

// 230 V, 50 Hz with an 11.5 V fifth harmonic on input 0.
double Fifth(int p, int64_t i) { return p == 0 ? Sine(230.0, 50.0, i) + Sine(11.5, 250.0, i, 0.3) : 0.0; }

TEST_F(Spectra, AFifthHarmonicGivesItsSubgroupsAndDistortionRatios)
{
    uint32_t h1 = MustRegister(Order(CAP_HARM_200MS, 1));
    uint32_t h5 = MustRegister(Order(CAP_HARM_200MS, 5));
    uint32_t rel5 = MustRegister(Order(CAP_HARM_REL_200MS, 5));
    uint32_t rel1 = MustRegister(Order(CAP_HARM_REL_200MS, 1));
    uint32_t ih = MustRegister(Order(CAP_INTH_200MS, 0x00060000u, 0, 42)); // orders 0..6
    uint32_t thd = MustRegister(Spec(CAP_THD_200MS, 0, 10));
    uint32_t thds = MustRegister(Spec(140, 0, 10));
    uint32_t tid = MustRegister(Spec(CAP_TID_200MS, 0, 10));
    capability_spec_t d = Spec(CAP_DIND_200MS, 0, 10);
    d.subidx0 = FloatBits(1.0f);
    uint32_t dind = MustRegister(d);
    uint32_t dcap = MustRegister(Spec(86, 0, 10));
    uint32_t dcaps = MustRegister(Spec(155, 0, 10));
    Feed(3 * kWin, Fifth);

    // Against the same samples: the single-bin ratios over orders 2..40.
    double p1 = DftPower(0, 10), harm = 0, weighted = 0, cap = 0, cap3 = 0, p1s = 0, inter = 0;
    // Order h lies in bin 10 h, so orders 2 to 40 are bins 20 to 400. cap3 adds the bin on each
    // side, as the subgroup values do.
    for (int h = 2; h <= 40; h++) {
        harm += DftPower(0, 10 * h);
        weighted += DftPower(0, 10 * h) / h;
        cap += h * h * DftPower(0, 10 * h);
        cap3 += h * h * (DftPower(0, 10 * h - 1) + DftPower(0, 10 * h) + DftPower(0, 10 * h + 1));
    }
    for (int k = 1; k < 400; k++)
        if (k % 10 != 0)
            inter += DftPower(0, k);
    p1s = DftPower(0, 9) + p1 + DftPower(0, 11);
    EXPECT_NEAR(Newest(h5), BinRms2(0, 49) + BinRms2(0, 50) + BinRms2(0, 51), 1e-9 * Newest(h5));
    EXPECT_NEAR(Newest(thd), harm / p1, 1e-9 * Newest(thd));
    EXPECT_NEAR(Newest(dind), weighted / p1, 1e-9 * Newest(dind));
    EXPECT_NEAR(Newest(dcap), cap / p1, 1e-9 * Newest(dcap));
    EXPECT_NEAR(Newest(dcaps), cap3 / p1s, 1e-9 * Newest(dcaps));
    EXPECT_NEAR(Newest(tid), inter / p1, 1e-9 * Newest(tid));

    // The closed forms, within the quantisation of 0.02 V per count.
    const double tol = 1e-4;
    EXPECT_NEAR(std::sqrt(Newest(h5)), 11.5, 11.5 * tol);
    EXPECT_NEAR(std::sqrt(Newest(h1)), 230.0, 230.0 * tol);
    // The stored ratios are squares: 11.5 / 230 = 0.05 is held as 0.0025.
    EXPECT_NEAR(std::sqrt(Newest(rel5)), 0.05, 0.05 * tol);
    EXPECT_DOUBLE_EQ(Newest(rel1), 1.0);
    EXPECT_NEAR(std::sqrt(Newest(thd)), 0.05, 0.05 * tol);
    EXPECT_NEAR(std::sqrt(Newest(thds)), 0.05, 0.05 * tol);
    // Divided by order 5, 0.0025 becomes 0.0005; weighted with 25 for the next two it becomes
    // 0.0625. Squares double a relative error, hence 3 tol.
    EXPECT_NEAR(Newest(dind), 0.0025 / 5.0, 0.0025 / 5.0 * 3 * tol);
    EXPECT_NEAR(Newest(dcap), 25.0 * 0.0025, 25.0 * 0.0025 * 3 * tol);
    EXPECT_NEAR(Newest(dcaps), 25.0 * 0.0025, 25.0 * 0.0025 * 3 * tol);
    EXPECT_LT(std::sqrt(Newest(tid)), 1e-3 / 230.0 * 30);
    for (const data_t &v : Last(ih, 7))
        EXPECT_LT(std::sqrt(std::fabs(v.value)), 1e-3);
}

TEST_F(Spectra, DistortionRatiosReadZeroBelowTheChannelLimit)
{
    // Fundamental of 4 V: under the 5 V limit of a 0.02 V/count input.
    uint32_t thd = MustRegister(Spec(CAP_THD_200MS, 0, 10));
    uint32_t rel5 = MustRegister(Order(CAP_HARM_REL_200MS, 5));
    Feed(2 * kWin, [](int p, int64_t i) { return p == 0 ? Sine(4.0, 50.0, i) + Sine(1.0, 250.0, i) : 0.0; });
    // Without the limit both ratios would read (1 / 4)² = 0.0625, so an exact 0 shows that the
    // limit took effect.
    EXPECT_EQ(Newest(thd), 0.0);
    EXPECT_EQ(Newest(rel5), 0.0);
}

TEST_F(Spectra, AnInterharmonicAt75HzFillsSubgroupOneAndTid)
{
    uint32_t ih1 = MustRegister(Order(CAP_INTH_200MS, 1));
    uint32_t tid = MustRegister(Spec(CAP_TID_200MS, 0, 10));
    uint32_t tids = MustRegister(Spec(145, 0, 10));
    // TIDS relates the previous stored absolute value: a third window.
    Feed(3 * kWin, [](int p, int64_t i) { return p == 0 ? Sine(230.0, 50.0, i) + Sine(2.0, 75.0, i) : 0.0; });
    double expect = 0;
    // Bin 15 carries 75 Hz. Subgroup 1 spans bins 12 to 18; 11 and 19 already belong to the
    // harmonic subgroups around 10 and 20.
    for (int k = 12; k <= 18; k++)
        expect += BinRms2(0, k);
    EXPECT_NEAR(Newest(ih1), expect, 1e-9);
    EXPECT_NEAR(std::sqrt(Newest(ih1)), 2.0, 2.0 * 1e-4);
    EXPECT_NEAR(std::sqrt(Newest(tid)), 2.0 / 230.0, 1e-4 * 2.0 / 230.0);
    EXPECT_NEAR(std::sqrt(Newest(tids)), 2.0 / 230.0, 1e-4 * 2.0 / 230.0);
}

TEST_F(Spectra, SignallingVoltageAndPowerSumTheirBins)
{
    capability_spec_t s = Spec(CAP_SIGNAL_200MS, 0, 20);
    s.subidx0 = FloatBits(175.0f);
    uint32_t sig = MustRegister(s);
    s.cap = CAP_SIGNAL_3S;
    uint32_t sig3 = MustRegister(s);
    capability_spec_t ps = Spec(CAP_PSIGNAL_200MS, 0, 20);
    ps.subidx0 = 1;
    ps.subidx1 = FloatBits(175.0f);
    uint32_t psig = MustRegister(ps);
    // Input 1 carries 10 A in phase with the tone. The first 3-s value
    // only starts its ring: two intervals.
    Feed(30 * kWin, [](int p, int64_t i) {
        if (p == 0)
            return Sine(230.0, 50.0, i) + Sine(2.3, 175.0, i);
        return p == 1 ? Sine(10.0, 175.0, i) : 0.0;
    });
    EXPECT_NEAR(std::sqrt(Newest(sig)), 2.3, 2.3 * 1e-4);
    EXPECT_NEAR(Newest(sig), BinRms2(0, 35), 1e-9);
    size_t start = fed[0].size() - kWin;
    double re0 = 0, im0 = 0, re1 = 0, im1 = 0;
    for (int j = 0; j < kWin; j++) {
        double a = -2.0 * M_PI * j * 35.0 / kWin;
        re0 += fed[0][start + j] * std::cos(a);
        im0 += fed[0][start + j] * std::sin(a);
        re1 += fed[1][start + j] * std::cos(a);
        im1 += fed[1][start + j] * std::sin(a);
    }
    EXPECT_NEAR(Newest(psig), 2.0 * (re0 * re1 + im0 * im1) / (double(kWin) * kWin), 1e-9 * 23.0);
    EXPECT_NEAR(Newest(psig), 23.0, 23.0 * 1e-4);
    ASSERT_GE(Ring(sig3)->wptr, 1);
    EXPECT_NEAR(std::sqrt(Newest(sig3)), 2.3, 2.3 * 1e-4);
}

TEST_F(Spectra, OrderRangesAggregateSingleOrdersAndGroups)
{
    uint32_t h5 = MustRegister(Order(CAP_HARM_200MS, 5, 0, 100));
    uint32_t h5s = MustRegister(Order(57, 5, 0, 10));
    uint32_t grp = MustRegister(Order(57, 0x00020000u, 0, 30)); // orders 0..2
    // The fifth harmonic steps from 11.5 V to 5 V halfway; 3 V DC.
    int64_t windows = 0;
    Feed(40 * kWin, [&](int p, int64_t i) {
        // i / kWin numbers the window, so the fifth harmonic alternates: 11.5 V in even windows, 5
        // V in odd ones. An interval shifted by one window has another mean.
        windows = i / kWin;
        double h = (windows % 2 == 0) ? 11.5 : 5.0;
        return p == 0 ? 3.0 + Sine(230.0, 50.0, i) + Sine(h, 250.0, i) : 0.0;
    });
    ringbuf_t *r = Ring(h5s);
    ASSERT_GE(r->wptr, 1);
    data_t last{};
    ASSERT_EQ(buf_newest(r, &last), 0);
    // The 3-s interval is the mean of the 200 ms squares it closed over.
    ringbuf_t *src = Ring(h5);
    double sum = 0;
    int n = 0;
    for (int k = 0; k < src->wptr; k++) {
        const data_t &v = src->data[k];
        // This takes the closing second up to the interval's stamp and the two seconds before it,
        // at five windows per second. The assertion on 15 values confirms that the stamp lies in
        // the last fifth of its second.
        if (v.time.sec > last.time.sec - 3 && (v.time.sec < last.time.sec ||
                                                 (v.time.sec == last.time.sec && v.time.ns <= last.time.ns))) {
            sum += v.value;
            n++;
        }
    }
    ASSERT_EQ(n, 15);
    EXPECT_NEAR(last.value, sum / n, 1e-9);
    // The group stores orders 0, 1, 2 per step: DC as a signed amplitude.
    std::vector<data_t> g = Last(grp, 3);
    EXPECT_NEAR(g[0].value, 9.0, 9.0 * 1e-4);
    EXPECT_NEAR(std::sqrt(g[1].value), 230.0, 230.0 * 1e-4);
    EXPECT_LT(g[2].value, 1e-6);
    EXPECT_EQ(g[0].time.sec, g[2].time.sec);
}

TEST_F(Spectra, SymmetricalComponentsOfThreePhases)
{
    auto spec = [](int code) {
        capability_spec_t s = Spec(code, 0, 10);
        s.subidx0 = 1;
        s.subidx1 = 2;
        return s;
    };
    uint32_t pos = MustRegister(spec(34)), neg = MustRegister(spec(66)), zero = MustRegister(spec(71));
    uint32_t pos3 = MustRegister(spec(35));
    const double third = 2.0 * M_PI / 3.0;
    // With one phase lost, the positive component is (230 + 230) / 3 = 153.3 V; the other two each
    // add two phasors 120 degrees apart, a sum of length 230, and give 76.7 V.
    struct Case {
        const char *name;
        double rms[3], phase[3];
        double pos, neg, zero;
    } cases[] = {
        {"balanced", {230, 230, 230}, {0, -third, -2 * third}, 230, 0, 0},
        {"swapped", {230, 230, 230}, {0, -2 * third, -third}, 0, 230, 0},
        {"identical", {230, 230, 230}, {0, 0, 0}, 0, 0, 230},
        {"one phase lost", {230, 230, 0}, {0, -third, 0}, 460.0 / 3.0, 230.0 / 3.0, 230.0 / 3.0},
    };
    for (const Case &c : cases) {
        // A fifth harmonic on every phase leaves the components alone.
        Feed(2 * kWin, [&](int p, int64_t i) {
            if (p > 2)
                return 0.0;
            return Sine(c.rms[p], 50.0, i, c.phase[p]) + Sine(10.0, 250.0, i, p);
        });
        // The constant 1e-3 covers the components expected to be 0, where a relative tolerance
        // would be 0.
        EXPECT_NEAR(std::sqrt(Newest(pos)), c.pos, 1e-3 + c.pos * 1e-5) << c.name;
        EXPECT_NEAR(std::sqrt(Newest(neg)), c.neg, 1e-3 + c.neg * 1e-5) << c.name;
        EXPECT_NEAR(std::sqrt(Newest(zero)), c.zero, 1e-3 + c.zero * 1e-5) << c.name;
    }
    EXPECT_EQ(Ring(pos3)->wptr, 0); // eight windows: no 3-s interval stored yet
}

class Deviation : public Spectra {
protected:
    static capability_spec_t Dev(int code, float udin, int bufsize = 10)
    {
        capability_spec_t s = Spec(code, 0, bufsize);
        s.subidx0 = FloatBits(udin);
        return s;
    }
};

TEST_F(Deviation, RmsAboveTheNominalValueIsOverDeviation)
{
    uint32_t over = MustRegister(Dev(172, 230.0f)), under = MustRegister(Dev(167, 230.0f));
    // A constant voltage makes the RMS value free of ripple: 253 / 230 - 1 = 0.1, stored as its
    // square.
    Feed(3 * kWin, [](int p, int64_t) { return p == 0 ? 253.0 : 0.0; });
    EXPECT_NEAR(std::sqrt(Newest(over)), 0.1, 1e-12);
    EXPECT_EQ(Newest(under), 0.0);
    Feed(kWin, [](int p, int64_t) { return p == 0 ? 230.0 : 0.0; });
    EXPECT_EQ(Newest(over), 0.0);
    EXPECT_EQ(Newest(under), 0.0);
}

TEST_F(Deviation, AChannelKeepsOneNominalValueUntilItsLastCapabilityLeaves)
{
    uint32_t id = 0;
    uint32_t first = MustRegister(Dev(167, 230.0f));
    // A nominal value 0.01 V away from the stored one is refused, while 230.0002 V in the next
    // line is accepted and becomes the stored value.
    EXPECT_EQ(Register(Dev(172, 230.01f), &id), PQ_ERR_DEVIATION);
    uint32_t second = MustRegister(Dev(172, 230.0002f));
    EXPECT_NEAR(zavi_status.udin2[0], double(230.0002f) * double(230.0002f), 1e-9);
    ASSERT_EQ(do_release_resource(first), 0);
    ASSERT_EQ(do_release_resource(second), 0);
    EXPECT_EQ(zavi_status.udin2[0], 0.0);
    MustRegister(Dev(167, 100.0f));
}

TEST_F(Deviation, IntervalsClampEachWindowToTheNominalValue)
{
    uint32_t under = MustRegister(Dev(168, 230.0f)), over = MustRegister(Dev(173, 230.0f));
    // The first 3-s interval starts the rings; the second has 7 windows at
    // 0.9 Udin and 8 at 1.1 Udin.
    Feed(15 * kWin, [](int p, int64_t) { return p == 0 ? 230.0 : 0.0; });
    // i counts from the first Feed, so i / kWin - 15 numbers the windows of the second interval
    // from 0 to 14.
    Feed(15 * kWin, [](int p, int64_t i) { return p != 0 ? 0.0 : (i / kWin - 15 < 7 ? 207.0 : 253.0); });
    // 1.1 Udin counts as 1.0 for the under value: sqrt(0.9113) = 0.9546, stored as 0.0454² =
    // 0.00206. 0.9 Udin counts as 1.0 for the over value, giving 0.0545² = 0.00297.
    double u = std::pow(1.0 - std::sqrt((7 * 0.81 + 8 * 1.0) / 15.0), 2);
    double o = std::pow(std::sqrt((7 * 1.0 + 8 * 1.21) / 15.0) - 1.0, 2);
    EXPECT_NEAR(Newest(under), u, 1e-12);
    EXPECT_NEAR(Newest(over), o, 1e-12);
}

TEST(HarmonicGroups, TheRangeSubIndexHoldsFirstAndLastOrder)
{
    // group is 0 for a range and -1 otherwise; a range of one order, 2 to 2, still counts.
    // Capability 115 holds its range in the second sub-index; 39 has none and yields 0 and 0.
    struct Case {
        int cap;
        uint32_t sub0, sub1;
        int group, first, last;
    } cases[] = {
        {56, 0x00050002u, 0, 0, 2, 5},  {56, 5, 0, -1, 5, 5},       {44, 0x00020002u, 0, 0, 2, 2},
        {161, 0x00030001u, 0, 0, 1, 3}, {115, 7, 0x00040001u, 0, 1, 4}, {39, 0x00050002u, 0, -1, 0, 0},
    };
    for (const Case &c : cases) {
        capability_spec_t s{};
        s.cap = c.cap;
        s.subidx0 = static_cast<int32_t>(c.sub0);
        s.subidx1 = static_cast<int32_t>(c.sub1);
        int a = -9, b = -9;
        EXPECT_EQ(cap_is_harm_group(&s), c.group) << c.cap;
        cap_harm_group_get_idx(&s, &a, &b);
        EXPECT_EQ(a, c.first) << c.cap;
        EXPECT_EQ(b, c.last) << c.cap;
    }
    capability_spec_t s{};
    s.cap = 58;
    ASSERT_EQ(cap_harm_group_set_idx(&s, 3, 9), 0);
    EXPECT_EQ(s.subidx0, 3 + 65536 * 9);
}

} // namespace
