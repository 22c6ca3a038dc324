// The frequency measurement on synthetic records at exactly 10240 Hz: the
// period counter's filter against an independent design, 10-s values of
// known sines, the zoom-spectrum estimate, the lock modes against the
// simulated control device, and the zero-crossing phase of a window.
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pq_calc.h"
#include "pq_channel.h"
#include "pq_en50160.h"
#include "pq_fft.h"
#include "pq_frequency.h"
#include "pq_frequency_pll.h"
#include "pq_lists.h"
#include "pq_protocol.h"
#include "pq_status.h"
#include "pqdev.h"
#include "chain_fixture.h"

namespace {

using chain::kStart;
using chain::kWin;

// ---- the filter, designed here from the analog prototype ----

struct Biquad {
    double a[3], b[3];
};

// Second-order Chebyshev type I low-pass, ripple rp dB, pass band up to fc,
// bilinear with pre-warping at fs.
Biquad Chebyshev2(double rp, double fc, double fs)
{
    const int n = 2;
    double eps = std::sqrt(std::pow(10.0, rp / 10.0) - 1.0);
    double v = std::asinh(1.0 / eps) / n;
    double wc = 2.0 * fs * std::tan(M_PI * fc / fs);
    std::complex<double> p[2];
    for (int k = 1; k <= n; k++) {
        double theta = (2.0 * k - 1.0) * M_PI / (2.0 * n);
        p[k - 1] = wc * std::complex<double>(-std::sinh(v) * std::sin(theta), std::cosh(v) * std::cos(theta));
    }
    // H(s) = K / ((s - p1)(s - p2)); even order: DC gain 1 / sqrt(1 + eps^2).
    double k_analog = (p[0] * p[1]).real() / std::sqrt(1.0 + eps * eps);
    double c = 2.0 * fs;
    std::complex<double> z[2] = {(c + p[0]) / (c - p[0]), (c + p[1]) / (c - p[1])};
    Biquad q;
    q.a[0] = 1.0;
    q.a[1] = -(z[0] + z[1]).real();
    q.a[2] = (z[0] * z[1]).real();
    // Both zeros at z = -1: numerator g (1 + z^-1)^2.
    double g = k_analog / ((c - p[0]) * (c - p[1])).real();
    q.b[0] = g;
    q.b[1] = 2.0 * g;
    q.b[2] = g;
    return q;
}

TEST(FrequencyFilter, CoefficientsAreTheSecondOrderChebyshevLowPassAtTheNominalFrequency)
{
    struct Case {
        double fc;
        const double *a, *b;
    };
    const Case cases[] = {{50.0, frequ_a50, frequ_b50}, {60.0, frequ_a60, frequ_b60}};
    for (const auto &c : cases) {
        Biquad q = Chebyshev2(0.5, c.fc, 10240.0);
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(c.a[k], q.a[k], 1e-9) << c.fc << " a" << k;
            EXPECT_NEAR(c.b[k], q.b[k], 1e-9) << c.fc << " b" << k;
        }
    }
}

// ---- the zoom spectrum's peak ----

TEST(ZoomSpectrum, ThePeakBinGivesTheEstimateOrNone)
{
    zavi_status.frequency = 0;
    struct Case {
        int bin;
        double peak, window, fs;
        int result;
        double frequ; // NAN: left untouched
    };
    const double strong = 2e8;
    const Case cases[] = {
        {0, strong, CZT_SPAN_COARSE, 10240.0, -1, NAN},
        {127, strong, CZT_SPAN_FINE, 10240.0, -1, NAN},
        {63, 163839999.0, CZT_SPAN_COARSE, 10240.0, -1, 10240.0},
        {63, strong, CZT_SPAN_COARSE, 10240.0, 0, 50.0 - 10.5 + 21.0 * 63 / 127},
        {64, strong, CZT_SPAN_FINE, 10240.0, 0, 50.0 - 0.64 + 1.28 * 64 / 127},
        {64, strong, CZT_SPAN_COARSE, 10342.4, 0, 1.01 * (50.0 - 10.5 + 21.0 * 64 / 127)},
        {70, strong, CZT_SPAN_COARSE, 10240.0, 1, 50.0 - 10.5 + 21.0 * 70 / 127},
    };
    for (const auto &c : cases) {
        std::vector<double> power(CZT_POINTS, 1.0);
        power[c.bin] = c.peak;
        double f = -7.0;
        EXPECT_EQ(frequ_calc_czt(power.data(), c.window, c.fs, &f), c.result) << c.bin;
        if (std::isnan(c.frequ))
            EXPECT_EQ(f, -7.0) << c.bin;
        else
            EXPECT_NEAR(f, c.frequ, 1e-9) << c.bin;
    }
    // Equal maxima: the first one wins.
    std::vector<double> power(CZT_POINTS, 1.0);
    power[40] = power[80] = 3e8;
    double f = 0;
    EXPECT_EQ(frequ_calc_czt(power.data(), CZT_SPAN_COARSE, 10240.0, &f), 1);
    EXPECT_NEAR(f, 50.0 - 10.5 + 21.0 * 40 / 127, 1e-9);
}

// ---- records through the acquisition chain ----

class FrequencyChain : public RecordChain {};

// ---- 10-s frequency ----

TEST_F(FrequencyChain, TenSecondValuesOfSteadySinesAreWithinTwoMillihertz)
{
    struct Case {
        double hz;
        int selector;
    };
    const Case cases[] = {{50.0, 0}, {49.5, 0}, {50.7, 0}, {60.0, 1}};
    for (const auto &c : cases) {
        SetMode(2, c.selector);
        uint32_t f10 = MustRegister(Spec(CAP_FREQUENCY_10S, 0, 10));
        uint32_t f3 = MustRegister(Spec(CAP_FREQUENCY_3S, 0, 20));
        zavi_status.run = true; // the release of the previous case stopped the run
        Feed(10240 * 31, Sine(c.hz));
        auto v = Stored(Ring(f10));
        // The first value of a new ring buffer only starts it: 20 and 30 s.
        ASSERT_EQ(v.size(), 2u) << c.hz << " " << idx;
        for (size_t k = 0; k < v.size(); k++) {
            EXPECT_NEAR(v[k].value, c.hz, 0.002) << c.hz;
            EXPECT_EQ(v[k].status, 0u);
            EXPECT_EQ(v[k].time.sec % 10, 0) << c.hz;
            EXPECT_EQ(v[k].time.ns, 0u);
        }
        auto v3 = Stored(Ring(f3));
        ASSERT_GE(v3.size(), 8u) << c.hz;
        for (size_t k = 1; k < v3.size(); k++)
            EXPECT_NEAR(v3[k].value, c.hz, 0.01) << c.hz << " 3 s #" << k;
        ReleaseAll();
    }
}

TEST_F(FrequencyChain, TenMinuteValueIsTheHarmonicMeanOfTheTenSecondValues)
{
    first_ns = int64_t{kStart + 300 - 40} * 1000000000; // 40 s before a 10-minute boundary
    uint32_t f10 = MustRegister(Spec(CAP_FREQUENCY_10S, 0, 100));
    uint32_t f10min = MustRegister(Spec(CAP_FREQUENCY_10MIN, 0, 10));
    // Three 10-s windows at three frequencies, then 10 minutes of a ramp.
    double f0 = 49.0, f1 = 51.0, span = 620.0;
    double phase = 0.0;
    int64_t last = -1;
    auto ramp = [&](int64_t i) {
        // Integrate the instantaneous frequency sample by sample.
        while (last < i) {
            last++;
            double t = static_cast<double>(last) / 10240.0;
            phase += 2.0 * M_PI * (f0 + (f1 - f0) * std::min(t, span) / span) / 10240.0;
        }
        return 230.0 * std::sqrt(2.0) * std::sin(phase);
    };
    Feed(static_cast<int64_t>(10240 * 40 + 10240 * 605), ramp);
    auto tens = Stored(Ring(f10));
    auto mins = Stored(Ring(f10min));
    // The first 10-minute value closes the started interval and only starts
    // the ring; the next covers the 60 values up to its boundary.
    ASSERT_EQ(mins.size(), 1u);
    int32_t end = mins[0].time.sec;
    EXPECT_EQ(end % 600, 0);
    double inv = 0.0;
    int n = 0;
    for (const auto &v : tens)
        if (v.time.sec > end - 600 && v.time.sec <= end) {
            inv += 1.0 / v.value;
            n++;
        }
    ASSERT_EQ(n, 60);
    EXPECT_NEAR(mins[0].value, n / inv, 1e-9);
    EXPECT_NEAR(mins[0].value, 50.0, 0.1); // a ramp symmetric about 50 Hz
}

TEST_F(FrequencyChain, WindowsWithoutAValidPeriodStoreNoValueButStillCloseTheStatistics)
{
    uint32_t f10 = MustRegister(Spec(CAP_FREQUENCY_10S, 0, 10));
    uint32_t f3 = MustRegister(Spec(CAP_FREQUENCY_3S, 0, 20));
    capability_spec_t st{};
    st.ch = static_cast<int32_t>(f10);
    st.cap = CAP_MAX;
    st.free_interval = 20;
    st.bufsize = 6;
    uint32_t mx = MustRegister(st);
    Feed(10240 * 25, Sine(50.0));
    size_t started = Stored(Ring(f10)).size();
    ASSERT_EQ(started, 1u);
    // DC (no crossing at all) up to 40 s, then a sine whose samples are all
    // to be discarded: only the window with its 5 valid seconds has a value.
    Feed(10240 * 15, [](int64_t) { return 100.0; });
    Feed(10240 * 10, Sine(50.0), 0x4);
    auto during = Stored(Ring(f10));
    EXPECT_EQ(during.size(), started + 1) << "a 0 Hz value was stored";
    for (const auto &v : during)
        EXPECT_NEAR(v.value, 50.0, 0.002);
    for (const auto &v : Stored(Ring(f3)))
        EXPECT_NEAR(v.value, 50.0, 0.01);
    // Valid again: values resume at once (the period that began at the
    // stand-in crossing of the DC is not counted), and the 20-s maximum
    // closes on them.
    Feed(10240 * 30 + 1000, Sine(50.0));
    auto v = Stored(Ring(f10));
    ASSERT_EQ(v.size(), started + 4);
    for (const auto &x : v)
        EXPECT_NEAR(x.value, 50.0, 0.002);
    auto m = Stored(Ring(mx));
    ASSERT_FALSE(m.empty());
    EXPECT_NEAR(m.back().value, 50.0, 0.002);
    EXPECT_EQ(m.back().time.sec % 20, 0);
}

// ---- the lock ----

TEST_F(FrequencyChain, SoftwareLockWritesTheRateAfterEveryEstimate)
{
    SetMode(4);
    EXPECT_TRUE(zavi_status.fft_registered);
    long long writes = State("fs.writes", 0);
    FeedWindows(5, Sine(49.8));
    EXPECT_EQ(State("fs.writes", 0), writes + 5);
    // 49.8 Hz from the fine span (0.01 Hz steps): the rate for 10 cycles per window.
    double fs256 = static_cast<double>(State("fs"));
    EXPECT_NEAR(fs256 / 256.0, 49.8 * 10240.0 / 50.0, 0.006 * 10240.0 / 50.0);
    // 49.5 Hz is 0.5 Hz off: the coarse span's estimate (0.165 Hz steps) stands.
    FeedWindows(1, Sine(49.5));
    EXPECT_NEAR(static_cast<double>(State("fs")) / 256.0, 49.5 * 10240.0 / 50.0, 0.083 * 10240.0 / 50.0);
    EXPECT_FALSE(zavi_status.fft_locked); // 1 % off the rate in force
    EXPECT_FALSE(zavi_status.pll_locked);
    EXPECT_EQ(State("pll.switch_ons", 0), 0);

    // A clean 50 Hz lies midway between two fine bins: 49.99496 or 50.00504.
    FeedWindows(1, Sine(50.0));
    EXPECT_EQ(State("fs.writes", 0), writes + 7);
    EXPECT_TRUE(zavi_status.fft_locked);
    double written = static_cast<double>(State("fs"));
    bool matches = false;
    for (double f : {50.0 - 0.64 + 1.28 * 63 / 127, 50.0 - 0.64 + 1.28 * 64 / 127}) {
        double fs0 = f * 10240.0 / 50.0;
        // Within 0.1 % of the rate in force: halfway there.
        double expected = std::floor((fs0 + 10240.0) / 2.0 * 256.0 + 0.5);
        matches = matches || written == expected;
    }
    EXPECT_TRUE(matches) << written;
}

TEST_F(FrequencyChain, HardwarePllSwitchesOnHoldsOffAfterSeventyFailedChecksAndDropsOnLockLoss)
{
    SetMode(3);
    auto sine = Sine(50.0);
    FeedWindows(1, sine);
    EXPECT_EQ(State("pll.switch_ons", 0), 1);
    EXPECT_EQ(State("pll.mode"), PQ_CONTROL_PLL_50HZ);
    EXPECT_EQ(State("pll.input"), 0);
    EXPECT_FALSE(zavi_status.pll_off);

    // 70 checks that find the PLL without lock switch it off.
    FeedWindows(69, sine, ST_PLL_NOLOCK);
    EXPECT_EQ(State("pll.mode"), PQ_CONTROL_PLL_50HZ);
    FeedWindows(1, sine, ST_PLL_NOLOCK);
    EXPECT_EQ(State("pll.mode"), PQ_CONTROL_PLL_OFF);
    EXPECT_EQ(State("fs"), PQ_CONTROL_FS_CENTRE);
    // 200 tries of hold-off, then the next plausible estimate switches it on.
    FeedWindows(200, sine);
    EXPECT_EQ(State("pll.switch_ons", 0), 1);
    FeedWindows(1, sine);
    EXPECT_EQ(State("pll.switch_ons", 0), 2);
    EXPECT_EQ(State("pll.mode"), PQ_CONTROL_PLL_50HZ);

    // A check without the no-lock bit: locked, the reference is no longer
    // transformed and the lock step no longer runs.
    FeedWindows(1, sine);
    EXPECT_TRUE(zavi_status.pll_locked);
    EXPECT_FALSE(zavi_status.fft_registered);
    FeedWindows(3, sine);
    EXPECT_EQ(State("pll.switch_ons", 0), 2);

    // One sample flagged without lock switches it off; the next estimate
    // switches it on again at once.
    Feed(1, sine, ST_PLL_NOLOCK);
    EXPECT_FALSE(zavi_status.pll_locked);
    EXPECT_TRUE(zavi_status.pll_off);
    EXPECT_TRUE(zavi_status.fft_registered);
    EXPECT_EQ(State("pll.mode"), PQ_CONTROL_PLL_OFF);
    FeedWindows(2, sine);
    EXPECT_EQ(State("pll.switch_ons", 0), 3);
}

TEST_F(FrequencyChain, ModeFiveSteersTheRateAndSwitchesThePllOn)
{
    SetMode(5);
    long long writes = State("fs.writes", 0);
    FeedWindows(1, Sine(49.5));
    EXPECT_EQ(State("fs.writes", 0), writes + 1);
    EXPECT_EQ(State("pll.switch_ons", 0), 1);
    // An implausible frequency (30 % off): back to the centre rate, PLL untouched.
    FeedWindows(1, Sine(35.0), ST_PLL_NOLOCK);
    EXPECT_EQ(State("pll.switch_ons", 0), 1);
}

TEST_F(FrequencyChain, ModeTwoKeepsTheCentreRateAndTransformsNoReference)
{
    SetMode(4);
    FeedWindows(2, Sine(49.5));
    SetMode(2);
    EXPECT_FALSE(zavi_status.fft_registered);
    EXPECT_EQ(State("fs"), PQ_CONTROL_FS_CENTRE);
    long long writes = State("fs.writes", 0);
    uint32_t bin = MustRegister(Spec(CAP_FFT_200MS, 0, 10));
    FeedWindows(3, Sine(49.5));
    EXPECT_EQ(State("fs.writes", 0), writes);
    (void)bin;
}

// ---- zero crossings ----

TEST_F(FrequencyChain, ZeroCrossingPhasePlacesTheNextHalfCycleBoundary)
{
    uint32_t bin = MustRegister(Spec(CAP_FFT_200MS, 0, 10));
    EXPECT_EQ(channel[0].cnt_zerocrossing, 0xFFFFFFFFu);
    // The rising crossing 0.6 cycle after the window start: the falling one
    // 0.1 cycle after it comes first (d = 1.2, 1843 - 1536 units).
    FeedWindows(1, Sine(50.0, 230.0, -1.2 * M_PI));
    EXPECT_FALSE(channel[0].pos_zerocrossing);
    EXPECT_TRUE(channel[0].updated_zerocrossing);
    EXPECT_NEAR(channel[0].zerocrossing_d, 1.2, 1e-4);
    EXPECT_EQ(channel[0].cnt_zerocrossing, cdata.count + 307);
    // A quarter cycle: the rising crossing 0.25 cycle ahead.
    FeedWindows(1, Sine(50.0, 230.0, -0.5 * M_PI));
    EXPECT_TRUE(channel[0].pos_zerocrossing);
    EXPECT_EQ(channel[0].cnt_zerocrossing, cdata.count + 768);
    (void)bin;
}

TEST_F(FrequencyChain, CounterWrapMovesTheCountAndEverySetBoundary)
{
    uint32_t bin = MustRegister(Spec(CAP_FFT_200MS, 0, 10));
    auto sine = Sine(50.0, 230.0, -0.5 * M_PI);
    Feed(kWin - 1, sine);
    cdata.count = 0xFFF80001u - 15;
    channel[2].cnt_zerocrossing = 0xFFF80100u;
    Feed(1, sine);
    EXPECT_EQ(cdata.count, 0xFFF80001u + 0x100000u);
    EXPECT_EQ(channel[0].cnt_zerocrossing, cdata.count + 768);
    EXPECT_EQ(channel[2].cnt_zerocrossing, 0xFFF80100u + 0x100000u);
    EXPECT_EQ(channel[1].cnt_zerocrossing, 0xFFFFFFFFu);
    channel[2].cnt_zerocrossing = 0xFFFFFFFFu;
    (void)bin;
}

} // namespace
