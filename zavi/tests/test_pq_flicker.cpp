// The flickermeter: filter designs against closed forms, the chain against
// the flickermeter test figures (modulated 230 V / 50 Hz signals of 50
// counts per volt, generated here sample by sample), the classifier, Pst,
// Plt and the start-up, drift and dead-phase behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "pq_flicker.h"
#include "pq_flicker_stage.h"
#include "pq_protocol.h"
#include "pq_status.h"

namespace {

const double fs = 10240.0;
// The peak is about 16263 counts; the mean square, (230 times 50)² = 1.3225e8, is the level that
// the start-up test compares with.
const double amplitude_230v = 230.0 * std::sqrt(2.0) * 50.0; // counts

// Response of a filter_iir_t cascade at f, from its coefficients as the
// cascade routine applies them.
std::complex<double> cascade_response(const filter_iir_t &fi, double f, double rate)
{
    std::complex<double> zi = std::polar(1.0, -2.0 * M_PI * f / rate); // z^-1
    std::complex<double> h = fi.coeff[0];
    for (int i = 0; i < fi.n; i++) {
        // coeff[0] is an overall gain; each section then takes five numbers, the two feedback
        // terms first and the three feedforward terms after them. s[0] and s[1] form the
        // denominator, whose leading 1 is not stored.
        const double *s = fi.coeff + 1 + 5 * i;
        h *= (s[2] + s[3] * zi + s[4] * zi * zi) / (1.0 + s[0] * zi + s[1] * zi * zi);
    }
    return h;
}

// Amplitude of the steady response to a unit sine, run through iirCascade.
double cascade_gain_by_simulation(const filter_iir_t &fi, double f, double rate, double settle_s)
{
    // Each section keeps two history values. The result correlates one period after settling with
    // sine and cosine: a gain g sums to g period / 2, hence the factor 2 / period. rate / f must
    // be whole, as 1280 / 40 = 32.
    std::vector<double> hist(2 * fi.n, 0.0);
    long settle = std::lround(settle_s * rate);
    long period = std::lround(rate / f);
    double c = 0.0, s = 0.0;
    for (long n = 0; n < settle + period; n++) {
        double ph = 2.0 * M_PI * f * n / rate;
        double y = iirCascade(std::sin(ph), hist.data(), &fi);
        if (n >= settle) {
            c += y * std::cos(ph);
            s += y * std::sin(ph);
        }
    }
    return 2.0 * std::hypot(c, s) / period;
}

// The lamp-eye weighting as the flickermeter standard defines it, from its
// parameters in Hz.
struct Lamp {
    double k, lambda_hz, f1, f2, f3, f4;
};
const Lamp lamp_230v = {1.74802, 4.05981, 9.15494, 2.27979, 1.22535, 21.9};
const Lamp lamp_120v = {1.6357, 4.167375, 9.077169, 2.939902, 1.394468, 17.31512};

// Takes w in rad/s, while the lamp's corner values are in Hz and get the factor 2 pi here. The
// result is complex, so callers can compare phase as well as magnitude.
std::complex<double> analog_weighting(const Lamp &l, double w)
{
    std::complex<double> s(0.0, w);
    double w1 = 2 * M_PI * l.f1, w2 = 2 * M_PI * l.f2, w3 = 2 * M_PI * l.f3, w4 = 2 * M_PI * l.f4;
    double lambda = 2 * M_PI * l.lambda_hz;
    return l.k * w1 * s / (s * s + 2.0 * lambda * s + w1 * w1) * (1.0 + s / w2) /
           ((1.0 + s / w3) * (1.0 + s / w4));
}

// f is a ratio to the cut-off, so f = 1 gives 0.7071 for any order. Callers get a high-pass by
// passing the reciprocal ratio.
double butterworth_magnitude(int order, double f)
{
    return 1.0 / std::sqrt(1.0 + std::pow(f, 2.0 * order));
}

// The designs are released with the object. The constructor uses EXPECT because a fatal GoogleTest
// assertion returns from its function and is not allowed in a constructor.
struct Filters {
    flicker_filters_t f{};
    explicit Filters(int selector) { EXPECT_EQ(flicker_filters_init(&f, selector), 0); }
    ~Filters() { flicker_filters_free(&f); }
};

enum Shape { SINE, RECTANGULAR, STEADY };

// A sine of the system frequency whose amplitude is modulated by dvv
// (relative change, peak to peak) at fm: sinusoidally or as a square wave
// that starts with a change.
struct Signal {
    double mains_hz = 50.0;
    double amp = amplitude_230v;
    Shape shape = STEADY;
    double fm = 8.8;
    double dvv = 0.0;
    double start_s = 0.0; // time of the first sample

    double at(long n) const
    {
        double t = n / fs;
        double mod = 0.0;
        // Both shapes span dvv peak to peak. The rectangular one changes level 2 fm times a second
        // and begins at the upper level: dvv 0.01 swings the amplitude between 1.005 and 0.995.
        if (shape == SINE)
            mod = 0.5 * dvv * std::sin(2 * M_PI * fm * t);
        else if (shape == RECTANGULAR)
            mod = (static_cast<long>(std::floor(2.0 * fm * t)) % 2 == 0 ? 0.5 : -0.5) * dvv;
        return amp * (1.0 + mod) * std::sin(2 * M_PI * mains_hz * n / fs);
    }
};

struct Step {
    double P;
    uint32_t status;
    long sample; // the sample that completed the step
};

// Runs one channel through the whole front end.
struct Meter {
    Filters filters;
    flicker_front_t front{};
    flicker_inst_t fi;
    double rms2_min = 1e6; // 1000 counts with an identity matrix
    std::vector<Step> steps;

    explicit Meter(int selector) : filters(selector) { flicker_inst_reset(&fi); }

    // A caller that runs in parts passes the next sample number as first, so the signal phase and
    // the state in front and fi continue without a jump.
    void run(const Signal &sig, long first, long count, uint32_t sample_status = 0, double rate = fs)
    {
        for (long n = first; n < first + count; n++) {
            double P;
            uint32_t st;
            // P and st are read just when the call reports a finished step. A step takes 80
            // samples, which makes 128 a second at 10240 Hz.
            if (flicker_feed(&front, &fi, &filters.f, sig.at(n), sample_status, rate, rms2_min, &P, &st))
                steps.push_back({P, st, n});
        }
    }

    // Compares sample numbers, not step numbers, so callers convert seconds with fs; with no step
    // that late the result is 0.
    double max_after(long sample) const
    {
        double m = 0.0;
        for (const Step &s : steps)
            if (s.sample >= sample)
                m = std::max(m, s.P);
        return m;
    }

    // Needs at least one step at or after sample; with none, 0.0 / 0 yields NaN.
    double mean_after(long sample) const
    {
        double sum = 0.0;
        long cnt = 0;
        for (const Step &s : steps)
            if (s.sample >= sample) {
                sum += s.P;
                cnt++;
            }
        return sum / cnt;
    }
};

} // namespace

TEST(FlickerDesign, ButterworthMatchesThePrewarpedAnalogMagnitude)
{
    struct Case { int order; double fc, rate; int highpass; };
    static const Case cases[] = {
        {6, 35.0, 1280.0, 0}, {6, 42.0, 1280.0, 0}, {6, 35.0, 1300.0, 0}, {1, 0.05, 1280.0, 1},
        {1, 0.5305, 256.0, 0}, {1, 0.005828, 128.0, 0}, {3, 100.0, 1000.0, 0}, {5, 20.0, 500.0, 1},
        {4, 10.0, 400.0, 1},
    };
    for (const auto &c : cases) {
        filter_iir_t fi{};
        ASSERT_EQ(butterworth(c.order, c.fc, c.rate, &fi, c.highpass), 0);
        EXPECT_EQ(fi.n, (c.order + 1) / 2);
        EXPECT_NEAR(std::abs(cascade_response(fi, c.fc, c.rate)), M_SQRT1_2, 1e-9) << c.order << " " << c.fc;
        for (double ratio : {0.1, 0.5, 0.9, 1.3, 2.0, 5.0}) {
            double f = c.fc * ratio;
            // The tangent used for warping runs to infinity at half the rate; for fc 100 and rate
            // 1000 the ratio 5 gives 500 Hz and is skipped.
            if (f >= c.rate / 2)
                continue;
            // The bilinear map with pre-warping at fc turns the analog
            // frequency ratio into a ratio of tangents.
            double warped = std::tan(M_PI * f / c.rate) / std::tan(M_PI * c.fc / c.rate);
            double expected = butterworth_magnitude(c.order, c.highpass ? 1.0 / warped : warped);
            EXPECT_NEAR(std::abs(cascade_response(fi, f, c.rate)), expected, 1e-9)
                << c.order << " " << c.fc << " at " << f;
        }
        // The design allocates its coefficients and the caller releases them with free, as the
        // other design tests do too.
        free(fi.coeff);
    }
}

TEST(FlickerDesign, CascadeRunsTheDesignWithHalfPowerAtTheCutOff)
{
    // settle_s must outlast the start transient: a first-order filter at 0.005 Hz has a time
    // constant of 1 / (2 pi 0.005) = 32 s, and 300 s leave about e^-9.4, far below the tolerance
    // of 2e-3.
    struct Case { int order; double fc, rate; int highpass; double settle_s; };
    // Whole periods at the cut-off, so that the correlation is exact.
    static const Case cases[] = {
        {6, 40.0, 1280.0, 0, 1.0},
        {1, 0.05, 1280.0, 1, 40.0},
        {1, 0.005, 128.0, 0, 300.0},
        {1, 0.5, 256.0, 0, 5.0},
    };
    for (const auto &c : cases) {
        filter_iir_t fi{};
        ASSERT_EQ(butterworth(c.order, c.fc, c.rate, &fi, c.highpass), 0);
        EXPECT_NEAR(cascade_gain_by_simulation(fi, c.fc, c.rate, c.settle_s), M_SQRT1_2, 2e-3) << c.fc;
        free(fi.coeff);
    }
}

TEST(FlickerDesign, WeightingParametersAreTheLampModelsInRadiansPerSecond)
{
    const Lamp *lamps[2] = {&lamp_230v, &lamp_120v};
    for (int sel = 0; sel < 2; sel++) {
        const Lamp &l = *lamps[sel];
        const flicker_weighting_t &w = flicker_weighting[sel];
        EXPECT_EQ(w.k, l.k);
        // The standard gives the frequencies to six or seven digits.
        const double pairs[][2] = {{w.lambda, l.lambda_hz}, {w.w1, l.f1}, {w.w2, l.f2}, {w.w3, l.f3}, {w.w4, l.f4}};
        for (const auto &p : pairs)
            EXPECT_NEAR(p[0] / (2 * M_PI * p[1]), 1.0, 2e-6) << sel << " " << p[1];
    }
}

TEST(FlickerDesign, WeightingFilterFollowsTheAnalogLampModel)
{
    const Lamp *lamps[2] = {&lamp_230v, &lamp_120v};
    const double rate = 1280.0;
    for (int sel = 0; sel < 2; sel++) {
        filter_iir_t fi{};
        ASSERT_EQ(response(sel, rate, &fi), 0);
        ASSERT_EQ(fi.n, 2);
        // kw is the bilinear constant that makes 8.8 Hz map onto itself: at f = 8.8 the loop gets
        // w = 2 pi 8.8. The other frequencies are compared at their warped w.
        double kw = 2 * M_PI * 8.8 / std::tan(M_PI * 8.8 / rate);
        for (double f : {0.5, 1.0, 4.0, 8.8, 13.0, 25.0, 60.0}) {
            double w = kw * std::tan(M_PI * f / rate);
            std::complex<double> expected = analog_weighting(*lamps[sel], w);
            std::complex<double> got = cascade_response(fi, f, rate);
            EXPECT_NEAR(std::abs(got / expected), 1.0, 1e-9) << sel << " at " << f;
            // The angle is taken from the quotient, so responses on either side of plus or minus
            // pi do not differ by a full turn.
            EXPECT_NEAR(std::arg(got / expected), 0.0, 1e-9) << sel << " at " << f;
        }
        free(fi.coeff);
    }
}

TEST(FlickerDesign, DecimatorsHaveUnitDcGainAndMatchTheirDirectConvolution)
{
    for (int sel = 0; sel < 2; sel++) {
        double sum = 0.0;
        // The table stores 8 of 16 symmetric taps, so its sum is 0.5 for a total gain of 1.
        for (double w : flicker_deci1_table[sel])
            sum += w;
        EXPECT_NEAR(sum, 0.5, 1e-14) << sel;

        // Symmetric 16 taps, decimating by 8.
        std::vector<double> h(16);
        for (int k = 0; k < 8; k++)
            h[k] = h[15 - k] = flicker_deci1_table[sel][k];
        std::vector<double> x(8 * 40);
        for (size_t n = 0; n < x.size(); n++)
            x[n] = std::sin(0.37 * n) + 0.01 * n;
        // carry brings the part of the next output that the samples seen so far contribute, so one
        // number replaces the older eight samples. Starting at 0 equals silence before the first
        // sample.
        double carry = 0.0;
        for (size_t b = 0; b < x.size() / 8; b++) {
            double got = decimate1(&x[8 * b], &carry, sel);
            size_t newest = 8 * b + 7;
            double expected = 0.0;
            // The second condition matches that silence and keeps newest - j from wrapping: block
            // 0 has newest = 7 and uses 8 taps.
            for (size_t j = 0; j < 16 && j <= newest; j++)
                expected += h[j] * x[newest - j];
            EXPECT_NEAR(got, expected, 1e-12) << sel << " block " << b;
        }
    }

    // 32-tap triangle decimating by 16.
    std::vector<double> x(16 * 20);
    for (size_t n = 0; n < x.size(); n++)
        x[n] = std::cos(0.11 * n) - 2.0;
    double carry = 0.0;
    for (size_t b = 0; b < x.size() / 16; b++) {
        double got = decimate2(&x[16 * b], &carry);
        size_t newest = 16 * b + 15;
        double expected = 0.0;
        for (size_t j = 0; j < 32 && j <= newest; j++) {
            // Taps rise as 1, 3, up to 31 over 512 and fall again the same way; each half adds up
            // to 256 / 512, so the gain is 1.
            double tap = j < 16 ? (2.0 * j + 1) / 512.0 : (2.0 * (31 - j) + 1) / 512.0;
            expected += tap * x[newest - j];
        }
        EXPECT_NEAR(got, expected, 1e-12) << "block " << b;
    }
    std::vector<double> ones(16, 1.0);
    carry = 0.0;
    // The first call fills just half the taps and yields 0.5, so its result is dropped; the second
    // covers all 32.
    decimate2(ones.data(), &carry);
    EXPECT_NEAR(decimate2(ones.data(), &carry), 1.0, 1e-15);
}

// The standard's test figures for Pinst = 1 (230 V lamp, 50 Hz).
TEST(FlickerChain, PerceptibilityThresholdGivesInstantaneousFlickerOne)
{
    struct Case { Shape shape; double dvv; };
    static const Case cases[] = {{SINE, 0.00250}, {RECTANGULAR, 0.00196}};
    for (const auto &c : cases) {
        Meter m(FLICKER_SEL_50HZ);
        Signal sig;
        sig.shape = c.shape;
        sig.dvv = c.dvv;
        m.run(sig, 0, static_cast<long>(25 * fs));
        double maximum = m.max_after(static_cast<long>(15 * fs));
        EXPECT_NEAR(maximum, 1.0, 0.05) << (c.shape == SINE ? "sine" : "rectangular");
        EXPECT_EQ(m.steps.back().status, 0u);
    }
}

// The mean of Pinst under sinusoidal modulation follows from the analog
// chain: (relative amplitude x |weighting x low-pass x high-pass|)^2 / 2,
// scaled so that the 8.8 Hz threshold peaks at 1.
TEST(FlickerChain, MeanFollowsTheAnalogChainForBothLamps)
{
    struct Case { int selector; double mains_hz; double fm; double dvv; };
    static const Case cases[] = {
        {FLICKER_SEL_50HZ, 50.0, 1.0, 0.01},  {FLICKER_SEL_50HZ, 50.0, 8.8, 0.0025},
        {FLICKER_SEL_50HZ, 50.0, 20.0, 0.01}, {FLICKER_SEL_60HZ, 60.0, 2.0, 0.01},
        {FLICKER_SEL_60HZ, 60.0, 8.8, 0.0032}, {FLICKER_SEL_60HZ, 60.0, 15.0, 0.005},
    };
    for (const auto &c : cases) {
        Meter m(c.selector);
        Signal sig;
        sig.mains_hz = c.mains_hz;
        sig.amp = (c.selector == FLICKER_SEL_60HZ ? 120.0 : 230.0) * std::sqrt(2.0) * 50.0;
        sig.shape = SINE;
        sig.fm = c.fm;
        sig.dvv = c.dvv;
        m.run(sig, 0, static_cast<long>(30 * fs));

        const Lamp &lamp = c.selector == FLICKER_SEL_60HZ ? lamp_120v : lamp_230v;
        double w = 2 * M_PI * c.fm;
        double cutoff = c.selector == FLICKER_SEL_60HZ ? 42.0 : 35.0;
        // The high-pass enters with the inverted ratio 0.05 / fm, which at 1 Hz costs about 0.1 %.
        // The selector also decides the low-pass cut-off, 35 or 42 Hz.
        double gain = std::abs(analog_weighting(lamp, w)) * butterworth_magnitude(6, c.fm / cutoff) *
                      butterworth_magnitude(1, 0.05 / c.fm);
        // The demodulated square carries twice the relative amplitude,
        // normalised to half the level.
        double a = 0.5 * c.dvv * gain;
        // A sine of amplitude a has the mean square a² / 2. The remaining factors are the fixed
        // scale of the chain, the same for both lamps.
        double expected = a * a / 2.0 * 1280000.0 / 1.03;
        EXPECT_NEAR(m.mean_after(static_cast<long>(15 * fs)) / expected, 1.0, 0.02)
            << c.selector << " at " << c.fm;
    }
}

TEST(FlickerChain, SixtyHertzLampThresholdAtEightPointEightHertz)
{
    // The 120 V lamp is less sensitive at 8.8 Hz: 0.321 % for Pinst = 1.
    Meter m(FLICKER_SEL_60HZ);
    Signal sig;
    sig.mains_hz = 60.0;
    sig.amp = 120.0 * std::sqrt(2.0) * 50.0;
    sig.shape = SINE;
    sig.dvv = 0.00321;
    m.run(sig, 0, static_cast<long>(25 * fs));
    EXPECT_NEAR(m.max_after(static_cast<long>(15 * fs)), 1.0, 0.05);
}

TEST(FlickerChain, FirstTwelveStepsGiveZeroWithTheSampleStatus)
{
    Meter m(FLICKER_SEL_50HZ);
    Signal sig;
    sig.shape = SINE;
    sig.dvv = 0.05;
    // 10240 / 128 = 80 samples make one step, so 12 steps take 960 samples, or 93.75 ms.
    const long per_step = 80;
    m.run(sig, 0, 12 * per_step, 0x400);
    ASSERT_EQ(m.steps.size(), 12u);
    for (const Step &s : m.steps) {
        EXPECT_EQ(s.P, 0.0);
        EXPECT_EQ(s.status, 0x400u);
    }
    EXPECT_FALSE(m.fi.steady_state);
    // This run starts at sample 960 and adds one step, the thirteenth, which enters steady state.
    // cnt counts the start-up steps too.
    m.run(sig, 12 * per_step, per_step, 0x400);
    ASSERT_EQ(m.steps.size(), 13u);
    EXPECT_TRUE(m.fi.steady_state);
    EXPECT_EQ(m.fi.cnt, 13);
    // The level is the mean square of the sine: half the squared amplitude.
    EXPECT_NEAR(0.5 / m.fi.scale / (0.5 * amplitude_230v * amplitude_230v), 1.0, 0.06);
}

TEST(FlickerChain, RateDriftOfOnePercentRedesignsTheFilters)
{
    // Drift is measured against the rate of the last design, not against 10240: after a redesign
    // at 10400, 10300 is 0.96 % away and changes nothing. 10138 is 0.996 % below 10240, 10137 is
    // 1.006 %.
    struct Case { double first, second; bool first_redesigns, second_redesigns; };
    static const Case cases[] = {
        {10300.0, 10300.0, false, false}, // 0.59 %
        {10400.0, 10300.0, true, false},  // 1.56 %, then 0.96 % of the new design
        {10138.0, 10240.0, false, false}, // 1.0 % below is still within
        {10137.0, 10200.0, true, false},
    };
    for (const auto &c : cases) {
        Filters f(FLICKER_SEL_50HZ);
        EXPECT_EQ(flicker_filters_redesign(&f.f, 0, c.first, 0), c.first_redesigns ? 1 : 0) << c.first;
        double design_fs = c.first_redesigns ? c.first : fs;
        EXPECT_EQ(f.f.fs0_last, design_fs);
        // After a redesign the cut-off stays at 35 Hz, with coefficients for the new decimated
        // rate, as 10400 / 8 = 1300 Hz.
        EXPECT_NEAR(std::abs(cascade_response(f.f.lp, 35.0, design_fs / 8)), M_SQRT1_2, 1e-9);
        EXPECT_EQ(flicker_filters_redesign(&f.f, 0, c.second, 0), c.second_redesigns ? 1 : 0) << c.second;
    }

    // A rate the driver could not give changes nothing.
    Filters kept(FLICKER_SEL_50HZ);
    // Even a forced redesign is refused for a rate of 0, and the old design stays in use. The
    // result 1 means redesigned, 0 unchanged, -1 failed.
    EXPECT_EQ(flicker_filters_redesign(&kept.f, 0, 0.0, 1), -1);
    EXPECT_EQ(kept.f.fs0_last, fs);
    EXPECT_EQ(flicker_filters_redesign(&kept.f, 0, 10300.0, 0), 0);

    // Through the front end: the check runs at every 128-Hz step.
    Meter m(FLICKER_SEL_50HZ);
    Signal sig;
    m.run(sig, 0, 800, 0, 10300.0);
    EXPECT_EQ(m.filters.f.fs0_last, fs);
    m.run(sig, 800, 800, 0, 10400.0);
    EXPECT_EQ(m.filters.f.fs0_last, 10400.0);
}

TEST(FlickerChain, ForcedRedesignSwitchesTheLamp)
{
    Filters f(FLICKER_SEL_50HZ);
    // The last argument forces the design even though the rate is unchanged; the lamp, the
    // low-pass cut-off and the weighting all follow the new selector.
    EXPECT_EQ(flicker_filters_redesign(&f.f, FLICKER_SEL_60HZ, fs, 1), 1);
    EXPECT_EQ(f.f.selector, FLICKER_SEL_60HZ);
    EXPECT_NEAR(std::abs(cascade_response(f.f.lp, 42.0, 1280.0)), M_SQRT1_2, 1e-9);
    double kw = 2 * M_PI * 8.8 / std::tan(M_PI * 8.8 / 1280.0);
    double w = kw * std::tan(M_PI * 5.0 / 1280.0);
    EXPECT_NEAR(std::abs(cascade_response(f.f.bp, 5.0, 1280.0)), std::abs(analog_weighting(lamp_120v, w)), 1e-9);
}

// A dead phase must neither enter steady state with a zero level nor
// turn later values into NaN; once the voltage is back the meter measures.
TEST(FlickerChain, DeadPhaseDoesNotPoisonLaterValues)
{
    // With a minimum of 0 the limit alone would pass a zero level, so the second pass shows that a
    // level of 0 is refused by itself.
    for (double rms2_min : {1e6, 0.0}) {
        Meter m(FLICKER_SEL_50HZ);
        m.rms2_min = rms2_min;
        Signal dead;
        dead.amp = 0.0;
        m.run(dead, 0, static_cast<long>(3 * fs));
        EXPECT_FALSE(m.fi.steady_state);
        bool flagged = false;
        for (const Step &s : m.steps) {
            EXPECT_EQ(s.P, 0.0);
            flagged = flagged || (s.status & FLICKER_OUT_OF_RANGE) != 0;
        }
        EXPECT_TRUE(flagged) << rms2_min;

        Signal live;
        live.shape = SINE;
        live.dvv = 0.0025;
        // The first level may include dead samples; the level tracking
        // (time constant 27 s) takes it to the true level.
        long from = static_cast<long>(3 * fs);
        // 160 s are almost six time constants of 27 s, so after 150 s an error in the first level
        // has shrunk to about 0.4 %.
        m.run(live, from, static_cast<long>(160 * fs));
        EXPECT_TRUE(m.fi.steady_state);
        for (const Step &s : m.steps)
            ASSERT_TRUE(std::isfinite(s.P)) << rms2_min << " at " << s.sample;
        EXPECT_NEAR(m.max_after(from + static_cast<long>(150 * fs)), 1.0, 0.05) << rms2_min;

        // The phase fails again: values are out of range, the level is kept
        // and the values are right again once the high-pass has settled.
        long again = from + static_cast<long>(160 * fs);
        size_t before = m.steps.size();
        m.run(dead, again, static_cast<long>(2 * fs));
        // The first two steps after the failure are left out, since the filters may still hold
        // live samples there.
        for (size_t i = before + 2; i < m.steps.size(); i++) {
            EXPECT_EQ(m.steps[i].P, 0.0);
            EXPECT_TRUE(m.steps[i].status & FLICKER_OUT_OF_RANGE);
        }
        // scale is 0.5 divided by the level, so a level that had run down to 0 would show here as
        // infinity.
        EXPECT_TRUE(std::isfinite(m.fi.scale));
        m.run(live, again + static_cast<long>(2 * fs), static_cast<long>(20 * fs));
        for (const Step &s : m.steps)
            ASSERT_TRUE(std::isfinite(s.P)) << rms2_min << " at " << s.sample;
        EXPECT_NEAR(m.max_after(again + static_cast<long>(15 * fs)), 1.0, 0.05) << rms2_min;
    }
}

TEST(FlickerChain, WeakChannelBelowTheMinimumIsOutOfRange)
{
    Meter m(FLICKER_SEL_50HZ);
    Signal weak;
    // RMS 900 has a mean square of 8.1e5, under the default minimum of 1e6. 2 s at 128 steps per
    // second give 256 steps.
    weak.amp = 900.0 * std::sqrt(2.0); // RMS 900 counts
    m.run(weak, 0, static_cast<long>(2 * fs));
    ASSERT_EQ(m.steps.size(), 256u);
    EXPECT_FALSE(m.fi.steady_state);
    EXPECT_TRUE(std::all_of(m.steps.begin(), m.steps.end(), [](const Step &s) { return s.P == 0.0; }));
    // The start-up steps carry the sample status only; from the first
    // level found too low on, every step is out of range.
    for (size_t i = 0; i < m.steps.size(); i++)
        EXPECT_EQ(m.steps[i].status, i < 12 ? 0u : FLICKER_OUT_OF_RANGE) << i;
}

TEST(FlickerChain, MaximaRunPerKindAndRestartWhenTaken)
{
    flicker_inst_t fi;
    flicker_inst_reset(&fi);
    fi.steady_state = true;
    const double values[] = {0.3, 2.5, 1.0};
    for (double v : values) {
        // The status belongs to the step of 2.5 alone, yet it must stay in the running maxima
        // after the step of 1.0.
        fi.status = v > 2 ? 0x400 : 0;
        flicker_step_finish(&fi, 0, v);
    }
    double v;
    uint32_t st;
    flicker_take_max(&fi, FLICKER_MAX_HCYCLE, &v, &st);
    EXPECT_EQ(v, 2.5);
    EXPECT_EQ(st, 0x400u);
    // -1 marks the step out of range while its value still counts towards the maxima. The
    // half-cycle maximum was taken before, so it restarts from here and gives 0.7.
    flicker_step_finish(&fi, -1, 0.7);
    flicker_take_max(&fi, FLICKER_MAX_HCYCLE, &v, &st);
    EXPECT_EQ(v, 0.7);
    EXPECT_EQ(st, FLICKER_OUT_OF_RANGE);
    // The 3-s maximum has not been taken yet and therefore covers all four steps: the value 2.5
    // and both status bits.
    flicker_take_max(&fi, FLICKER_MAX_3S, &v, &st);
    EXPECT_EQ(v, 2.5);
    EXPECT_EQ(st, 0x400u | FLICKER_OUT_OF_RANGE);
    EXPECT_EQ(fi.cnt, 4);
}

TEST(FlickerClassifier, ValuesLandInTheirLogarithmicClass)
{
    struct Case { double P; int cls; bool out_of_range; };
    // 1130 classes spread logarithmically over 0.001 to 32000, a ratio of 3.2e7. For P = 1 that is
    // ln(1000) times 65.39 = 451.7, cut to class 451.
    const double factor = 1130.0 / std::log(3.2e7);
    const Case cases[] = {
        {0.0, 0, false},
        {0.0005, 0, false},
        {0.001, 0, false},
        {1.0, static_cast<int>(std::log(1000.0) * factor), false},
        {31999.0, 1129, false},
        {32000.0, 1129, true},
        {1e9, 1129, true},
    };
    for (const auto &c : cases) {
        flicker_st_t st{};
        // Below 0.001 the logarithm would be negative, and class 0 takes the value. At 32000 and
        // above the last class takes it and the status is marked, while total still counts it.
        class_add(c.P, &st);
        EXPECT_EQ(st.classes[c.cls], 1u) << c.P;
        EXPECT_EQ(st.total, 1u);
        EXPECT_EQ((st.status & FLICKER_OUT_OF_RANGE) != 0, c.out_of_range) << c.P;
    }
    EXPECT_EQ(static_cast<int>(std::log(1000.0) * factor), 451);
}

TEST(FlickerClassifier, OneClassGivesInterpolatedPercentiles)
{
    flicker_st_t st{};
    for (int i = 0; i < 1000; i++)
        class_add(2.0, &st);
    int a = static_cast<int>(std::log(2000.0) * 1130.0 / std::log(3.2e7));
    // With all values in class 497 a percentile is interpolated between its edges, 1.9996 and
    // 2.0304. p is the share of values above it, so a small p lies near the upper edge.
    double lo = 0.001 * std::exp(std::log(3.2e7) * a / 1130.0);
    double hi = 0.001 * std::exp(std::log(3.2e7) * (a + 1) / 1130.0);
    for (double p : {0.1, 1.0, 3.0, 10.0, 50.0, 80.0})
        EXPECT_NEAR(class_percentile(&st, p), lo + (hi - lo) * (1.0 - p / 100.0), 1e-12) << p;
    // All percentiles near 2: Pst = sqrt(sum of the weights x 2).
    EXPECT_NEAR(class_calc(&st), std::sqrt(0.5096 * 2.0), 0.02);
    class_init(&st);
    EXPECT_EQ(st.total, 0u);
    EXPECT_EQ(class_calc(&st), 0.0);
}

TEST(FlickerClassifier, KnownDistributionGivesItsPst)
{
    // 0.11 % of the values at 8, 2.89 % at 4, the rest at 1 (in one class
    // each): each percentile falls into one of those classes.
    flicker_st_t st{};
    for (int i = 0; i < 10000; i++)
        class_add(i < 11 ? 8.0 : i < 300 ? 4.0 : 1.0, &st);
    double p01 = 8.0, p1s = 4.0, p3s = (4.0 + 1.0 + 1.0) / 3.0, p10s = 1.0, p50s = 1.0;
    double expected = std::sqrt(0.0314 * p01 + 0.0525 * p1s + 0.0657 * p3s + 0.28 * p10s + 0.08 * p50s);
    EXPECT_NEAR(class_calc(&st) / expected, 1.0, 0.02);
}

// Short-term flicker runs over the 10-minute windows of the clock; the
// test drives the classifier as the stage does.
static double pst_of_second_window(const Signal &sig, int selector)
{
    Meter m(selector);
    flicker_st_t st{};
    int32_t tlast = -1;
    std::vector<double> pst;
    // From a start at 540 s the run passes 600 and 1200. The first window holds 60 s with the
    // start-up and is not used; the 100 extra samples exceed one step of 80, so a step falls past
    // 1200 s.
    long total = static_cast<long>((1200.0 - sig.start_s) * fs) + 100;
    double P;
    uint32_t status;
    for (long n = 0; n < total; n++) {
        if (!flicker_feed(&m.front, &m.fi, &m.filters.f, sig.at(n), 0, fs, m.rms2_min, &P, &status))
            continue;
        if (m.fi.steady_state)
            class_add(P, &st);
        int32_t sec = static_cast<int32_t>(std::floor(sig.start_s + n / fs));
        // The steady-state test comes first, so start-up steps neither reach the classifier nor
        // touch tlast. The boundary step itself is counted in the window that it closes.
        if (m.fi.steady_state && flicker_boundary(sec, 600, &tlast)) {
            pst.push_back(class_calc(&st));
            class_init(&st);
        }
    }
    EXPECT_EQ(pst.size(), 2u);
    return pst.empty() ? -1.0 : pst.back();
}

// The standard's rectangular test figures for Pst = 1 (230 V lamp).
TEST(FlickerPst, RectangularChangesAtTheTestFiguresGivePstOne)
{
    struct Case { double changes_per_minute; double dvv_percent; };
    static const Case cases[] = {{1, 2.724}, {2, 2.211}, {7, 1.459}, {39, 0.906}, {110, 0.725}, {1620, 0.402}};
    for (const auto &c : cases) {
        Signal sig;
        sig.shape = RECTANGULAR;
        // Two changes make one period of the square wave: 1620 changes per minute are 13.5 Hz, and
        // 1 per minute is a level change each 60 s.
        sig.fm = c.changes_per_minute / 120.0;
        sig.dvv = c.dvv_percent / 100.0;
        sig.start_s = 540.0;
        EXPECT_NEAR(pst_of_second_window(sig, FLICKER_SEL_50HZ), 1.0, 0.05) << c.changes_per_minute;
    }
}

TEST(FlickerPst, SteadySineStaysBelowTheLowestClasses)
{
    Meter m(FLICKER_SEL_50HZ);
    Signal sig;
    m.run(sig, 0, static_cast<long>(40 * fs));
    flicker_st_t st{};
    for (const Step &s : m.steps)
        if (s.sample > 5 * fs)
            class_add(s.P, &st);
    EXPECT_GT(st.total, 4000u);
    // Class 0 reaches up to about 0.001015, so Pst is at most about sqrt(0.5096 times 0.001015) =
    // 0.023; interpolation inside the class keeps it above 0.
    EXPECT_EQ(st.classes[0], st.total);
    double pst = class_calc(&st);
    EXPECT_LT(pst, 0.05);
    EXPECT_GT(pst, 0.0);
}

TEST(FlickerPlt, TwelveEqualPstGiveTheSamePlt)
{
    flicker_lt_t lt{};
    lt.tlast = -1;
    bool suppress = false;
    int due = 0;
    double plt = 0.0;
    uint32_t st = 0;
    for (int k = 1; k <= 12; k++) {
        int32_t sec = 600 * k;
        // Seconds 600 to 7200 meet one 2-hour boundary, at the twelfth value, and that value is
        // added before the close. One flagged Pst marks the whole Plt.
        if (flicker_lt_add(&lt, 0.73, k == 5 ? 0x400 : 0, sec, &suppress)) {
            due++;
            plt = flicker_lt_close(&lt, &st);
        }
    }
    EXPECT_EQ(due, 1);
    EXPECT_NEAR(plt, 0.73, 1e-12);
    EXPECT_EQ(st, 0x400u);
    EXPECT_EQ(lt.cnt, 0);
}

TEST(FlickerPlt, CubeMeanAndSuppressedBoundary)
{
    flicker_lt_t lt{};
    lt.t0 = -3600; // local time one hour ahead of UTC
    lt.tlast = -1;
    bool suppress = true;
    std::vector<double> plts;
    std::vector<double> pst;
    double cubes = 0.0;
    for (int k = 1; k <= 36; k++) {
        int32_t sec = 600 * k;
        // Each Pst differs, from 0.25 to 2.0, so a value counted in the wrong interval would
        // change the cube mean.
        double p = 0.2 + 0.05 * k;
        pst.push_back(p);
        uint32_t st;
        // The suppressed boundary closes nothing and keeps its values, so the first Plt covers 18
        // Pst instead of 12. That boundary also clears the flag, and the later ones close
        // normally.
        if (flicker_lt_add(&lt, p, 0, sec, &suppress))
            plts.push_back(flicker_lt_close(&lt, &st));
    }
    // Boundaries at local even hours: UTC 3600 (suppressed), 10800, 18000.
    EXPECT_FALSE(suppress);
    ASSERT_EQ(plts.size(), 2u);
    for (int k = 0; k < 18; k++) // sec 600 .. 10800: 18 values
        cubes += pst[k] * pst[k] * pst[k];
    EXPECT_NEAR(plts[0], std::cbrt(cubes / 18), 1e-12);
    cubes = 0.0;
    for (int k = 18; k < 30; k++)
        cubes += pst[k] * pst[k] * pst[k];
    EXPECT_NEAR(plts[1], std::cbrt(cubes / 12), 1e-12);
}

TEST(FlickerInteg, MinuteMeanDividesByTheStepsOfTheMinute)
{
    flicker_clock_t clock;
    flicker_clock_init(&clock);
    flicker_integ_t in{};
    std::vector<double> means;
    // 128 steps per second from second 59 to 121.
    double expected_sum = 0.0;
    int expected_cnt = 0;
    std::vector<std::pair<double, int>> expected;
    for (int32_t sec = 59; sec <= 121; sec++)
        for (int k = 0; k < 128; k++) {
            double P = 0.001 * (sec % 7) + 0.0001 * k;
            // The value is added before the boundary check, so the first step of second 60 closes
            // the old minute: 128 + 1 = 129.
            flicker_integ_add(&in, P, 0);
            expected_sum += P;
            expected_cnt++;
            int boundary = flicker_boundary(sec, 60, &clock.tlast_min);
            if (boundary) {
                uint32_t st;
                means.push_back(flicker_integ_close(&in, clock.cnt, &st));
                expected.push_back({expected_sum / expected_cnt, expected_cnt});
                expected_sum = 0.0;
                expected_cnt = 0;
            }
            flicker_clock_count_step(&clock, boundary);
        }
    ASSERT_EQ(means.size(), 2u);
    EXPECT_EQ(expected[0].second, 129); // second 59 and the first step of 60
    // The second minute has 127 steps of second 60, 59 full seconds and the first step of 120,
    // together 7680.
    EXPECT_EQ(expected[1].second, 60 * 128);
    for (size_t i = 0; i < means.size(); i++)
        EXPECT_NEAR(means[i], expected[i].first, 1e-12);
}

TEST(FlickerStage, MinimumLevelIsThousandInputUnitsThroughTheMatrix)
{
    // interconnection is global and will point at arrays local to this test, so the saved copy
    // must go back before they end. The checks in between are non-fatal and cannot skip that.
    interconnection_t saved = interconnection;
    interconnection = interconnection_t{};
    EXPECT_EQ(flicker_rms2_min(), -1);

    char mask[] = "3";
    // Input p's weight in channel j at p * n + j.
    double matrix[] = {1.0, 0.5, -2.0, 0.0};
    interconnection.mask = mask;
    interconnection.mask_size = 1;
    interconnection.n = 2;
    interconnection.matrix = matrix;
    EXPECT_EQ(flicker_rms2_min(), 0);
    // Weights add by magnitude: channel 0 has |1.0| + |-2.0| = 3, so (1000 times 3)² = 9e6;
    // channel 1 has 0.5, so 500² = 2.5e5.
    EXPECT_DOUBLE_EQ(flicker_channel_rms2_min(0), 9e6);
    EXPECT_DOUBLE_EQ(flicker_channel_rms2_min(1), 2.5e5);
    interconnection = saved;
}

TEST(FlickerStage, InitAndReinitShareOneDesign)
{
    ASSERT_EQ(flicker_init(FLICKER_SEL_50HZ), 0);
    const flicker_filters_t *f = flicker_designs();
    EXPECT_EQ(f->fs0_last, fs);
    flicker_reinit(FLICKER_SEL_50HZ, 10300.0, 0);
    EXPECT_EQ(f->fs0_last, fs);
    flicker_reinit(FLICKER_SEL_50HZ, 10400.0, 0);
    EXPECT_EQ(f->fs0_last, 10400.0);
    flicker_reinit(FLICKER_SEL_60HZ, fs, 1);
    EXPECT_EQ(f->fs0_last, fs);
    EXPECT_EQ(f->selector, FLICKER_SEL_60HZ);
    EXPECT_NEAR(std::abs(cascade_response(f->lp, 42.0, fs / 8)), M_SQRT1_2, 1e-9);
    EXPECT_NEAR(std::abs(cascade_response(f->lp1, 0.5305, 256.0)), M_SQRT1_2, 1e-9);
    EXPECT_NEAR(std::abs(cascade_response(f->lp2, 0.005828, 128.0)), M_SQRT1_2, 1e-9);

    // The daemon's stage runs on these designs; without the ring-buffer
    // layer its values go nowhere.
    flicker_stage_t *stage = flicker_daemon_stage();
    EXPECT_EQ(stage->filters, f);
    flicker_inst_t fi;
    flicker_inst_reset(&fi);
    // The stage outlives this test while fi is local, so the pointer is taken out again at the
    // end.
    stage->ch[0].inst = &fi;
    double data[PQ_MAX_CHANNELS] = {};
    uint32_t status[PQ_MAX_CHANNELS] = {};
    for (int n = 0; n < 160; n++) {
        data[0] = 1000.0 * std::sin(n * 0.1);
        flicker_stage_sample(stage, data, status, fs, timestamp_t{60, 0});
    }
    EXPECT_EQ(fi.cnt, 2);
    stage->ch[0].inst = nullptr;
}

namespace {

struct Collected {
    std::vector<std::vector<Step>> by_channel = std::vector<std::vector<Step>>(PQ_MAX_CHANNELS);
    long sample = 0;
};

// Callback for flicker_front_sample: ctx is the Collected object, whose sample number the loop
// sets before each call so that a step can be dated.
void collect(void *ctx, int ch, double P, uint32_t status)
{
    auto *c = static_cast<Collected *>(ctx);
    c->by_channel[ch].push_back({P, status, c->sample});
}

} // namespace

// Channels share the decimation positions but nothing else: each channel
// of a multi-channel run measures what it measures alone, and a channel
// that joins in the middle of a step starts with a partial step.
TEST(FlickerFront, ChannelsShareTheStepsButNotTheirState)
{
    Filters f(FLICKER_SEL_50HZ);
    flicker_front_t front{};
    flicker_inst_t a, b;
    flicker_inst_reset(&a);
    flicker_inst_reset(&b);
    // A null entry means the channel takes no part. Pointing it at b in the middle of a step lets
    // channel 1 join without resetting the shared position in front.
    flicker_inst_t *inst[2] = {&a, nullptr};
    const double rms2_min[2] = {1e6, 1e6};
    Signal sa, sb;
    sa.shape = SINE;
    sa.dvv = 0.0025;
    sb.shape = RECTANGULAR;
    sb.dvv = 0.01;
    sb.fm = 3.0;
    sb.amp = 0.5 * amplitude_230v;

    Collected got;
    const long total = static_cast<long>(20 * fs);
    const long join = 40; // half-way through the first step
    for (long n = 0; n < total; n++) {
        if (n == join)
            inst[1] = &b;
        double data[2] = {sa.at(n), sb.at(n - join)};
        uint32_t status[2] = {0, n == join ? 0x800u : 0u};
        got.sample = n;
        flicker_front_sample(&front, inst, 2, data, status, &f.f, fs, rms2_min, collect, &got);
    }

    Meter alone(FLICKER_SEL_50HZ);
    alone.run(sa, 0, total);
    ASSERT_EQ(got.by_channel[0].size(), alone.steps.size());
    // Compared for exact equality: the second channel must not disturb the first one even in
    // rounding.
    for (size_t i = 0; i < alone.steps.size(); i++)
        ASSERT_EQ(got.by_channel[0][i].P, alone.steps[i].P) << i;

    const auto &late = got.by_channel[1];
    ASSERT_EQ(late.size(), alone.steps.size());
    // Channel 1 joins at sample 40 and its first step still ends at 79, after half the samples.
    // That partial step carries the 0x800 of its first sample and counts among the twelve start-up
    // steps.
    EXPECT_EQ(late[0].sample, 79);
    EXPECT_EQ(late[0].status, 0x800u);
    EXPECT_EQ(late[1].status, 0u);
    EXPECT_TRUE(std::all_of(late.begin(), late.begin() + 12, [](const Step &s) { return s.P == 0.0; }));
    EXPECT_TRUE(b.steady_state);
    EXPECT_GT(late.back().P, 1.0); // 1 % at 3 Hz is well above the threshold
}

TEST(FlickerStage, MaximaEmitOnTheirOwnBoundaries)
{
    // rb_cap and rb_ch name the ring, cap and ch the boundary that occurred, with -1 for none.
    // do_block and block tell of a finished 200 ms block; 3 s are full at block 14, the fifteenth
    // counted from 0.
    struct Case { int rb_cap, rb_ch; int do_block, block, cap, ch; bool due; };
    static const Case cases[] = {
        {177, 2, 0, 0, 177, 2, true},   // half-cycle boundary of its channel
        {177, 2, 0, 0, 177, 1, false},  // another channel's boundary
        {177, 2, 0, 0, 178, 2, false},  // the cycle boundary is 178's
        {178, 2, 0, 0, 178, 2, true},
        {179, 2, 1, 3, -1, -1, true},   // every 200 ms block
        {179, 2, 0, 0, 177, 2, false},
        {180, 2, 1, 13, -1, -1, false}, // 3 s only after block 14
        {180, 2, 1, 14, -1, -1, true},
        {177, 2, 1, 14, -1, -1, false},
    };
    for (const auto &c : cases) {
        flicker_inst_max_t mx{};
        timestamp_t t{100, 5000};
        // mx keeps state between this call and the next, so a maximum that was due here is refused
        // when asked for again at the same time.
        EXPECT_EQ(flicker_inst_max_due(&mx, c.rb_cap, c.rb_ch, t, c.do_block, c.block, c.cap, c.ch), c.due ? 1 : 0)
            << c.rb_cap << " " << c.cap << " " << c.ch << " " << c.block;
        // Never twice at one time.
        EXPECT_EQ(flicker_inst_max_due(&mx, c.rb_cap, c.rb_ch, t, c.do_block, c.block, c.cap, c.ch), 0);
    }
    EXPECT_EQ(flicker_max_kind(177), FLICKER_MAX_HCYCLE);
    EXPECT_EQ(flicker_max_kind(180), FLICKER_MAX_3S);
    EXPECT_EQ(flicker_max_kind(14), -1);
}

TEST(FlickerStage, IntervalValuesWaitForSteadyState)
{
    flicker_inst_t fi;
    flicker_inst_reset(&fi);
    flicker_st_t st{};
    flicker_integ_t in{};
    double v;
    uint32_t s;
    fi.value = 0.0;
    fi.value_status = 0x400;
    // Before steady state a boundary produces no result, and the status 0x400 does not leak into
    // the next interval.
    EXPECT_EQ(flicker_st_step(&st, &fi, 1, &v, &s), 0);
    EXPECT_EQ(flicker_integ_step(&in, &fi, 1, 10, &v, &s), 0);
    EXPECT_EQ(st.status, 0u);

    fi.steady_state = true;
    fi.value = 2.0;
    // The test puts each value into the classes with class_add, while flicker_integ_step sums
    // fi.value itself: (2 + 4) / 2 = 3 at the boundary.
    class_add(fi.value, &st);
    EXPECT_EQ(flicker_integ_step(&in, &fi, 0, 0, &v, &s), 0);
    EXPECT_EQ(flicker_st_step(&st, &fi, 0, &v, &s), 0);
    fi.value = 4.0;
    fi.value_status = 0;
    class_add(fi.value, &st);
    EXPECT_EQ(flicker_integ_step(&in, &fi, 1, 2, &v, &s), 1);
    EXPECT_EQ(v, 3.0);
    EXPECT_EQ(s, 0x400u);
    EXPECT_EQ(flicker_st_step(&st, &fi, 1, &v, &s), 1);
    EXPECT_GT(v, 0.0);
    EXPECT_EQ(s, 0x400u);
    EXPECT_EQ(st.total, 0u);
    EXPECT_EQ(st.status, 0u);
}

namespace {

struct Stored {
    int cap, ch;
    double value;
    uint32_t status;
    timestamp_t time;
};

struct StageRun {
    Filters filters{FLICKER_SEL_50HZ};
    double rms2_min[PQ_MAX_CHANNELS] = {};
    flicker_stage_t stage;
    flicker_inst_t inst;
    flicker_integ_t integ{};
    flicker_st_t st{};
    flicker_lt_t lt{};
    bool suppress_next = false;
    flicker_inst_max_t max[FLICKER_MAX_KINDS] = {};
    std::vector<Stored> stored;
    std::vector<int32_t> origin_calls;
    int channel = 3;

    static void store(void *ctx, int cap, int ch, double value, uint32_t status, timestamp_t time)
    {
        static_cast<StageRun *>(ctx)->stored.push_back({cap, ch, value, status, time});
    }
    static void origin(void *ctx, int32_t now, int32_t *, bool *)
    {
        static_cast<StageRun *>(ctx)->origin_calls.push_back(now);
    }

    StageRun()
    {
        for (double &m : rms2_min)
            m = 1e6;
        // The stage gets this as the callback context and pointers into the object, so a StageRun
        // must stay where it was constructed.
        flicker_stage_init(&stage, &filters.f, rms2_min, store, origin, this);
        flicker_inst_reset(&inst);
        lt.tlast = -1;
        flicker_channel_t &fc = stage.ch[channel];
        fc.inst = &inst;
        fc.integ = &integ;
        fc.st = &st;
        fc.lt = &lt;
        fc.lt_suppress_next = &suppress_next;
        for (int k = 0; k < FLICKER_MAX_KINDS; k++)
            fc.max[k] = &max[k];
    }

    // Samples from second start_sec on; the channel carries sig.
    void run(const Signal &sig, int32_t start_sec, long count)
    {
        double data[PQ_MAX_CHANNELS] = {};
        uint32_t status[PQ_MAX_CHANNELS] = {};
        for (long n = 0; n < count; n++) {
            data[channel] = sig.at(n);
            // The time is computed from the sample number and rounded once, so the 97656.25 ns per
            // sample build up no error. Split into seconds and ns, sample 10240 is exactly one
            // second after the start.
            long ns_total = static_cast<long>(std::llround(n * 1e9 / fs));
            timestamp_t t{static_cast<int32_t>(start_sec + ns_total / 1000000000L),
                          static_cast<uint32_t>(ns_total % 1000000000L)};
            flicker_stage_sample(&stage, data, status, fs, t);
        }
    }

    std::vector<Stored> of(int cap) const
    {
        std::vector<Stored> out;
        for (const Stored &s : stored)
            if (s.cap == cap)
                out.push_back(s);
        return out;
    }
};

} // namespace

// Three seconds around a local 2-hour boundary: every 128-Hz value is
// stored, and at the boundary the minute mean, Pst and Plt close.
TEST(FlickerStage, IntervalValuesCloseOnTheClockOfTheStep)
{
    for (bool suppress : {false, true}) {
        StageRun r;
        r.suppress_next = suppress;
        Signal sig;
        sig.shape = SINE;
        sig.fm = 5.0;
        sig.dvv = 0.01;
        // Second 7200 ends a minute, a 10-minute window and a 2-hour interval at once, so all
        // three close at the same step.
        r.run(sig, 7198, static_cast<long>(3 * fs));

        std::vector<Stored> inst = r.of(14);
        ASSERT_EQ(inst.size(), 384u);
        EXPECT_TRUE(std::all_of(inst.begin(), inst.end(), [&](const Stored &s) { return s.ch == r.channel; }));

        // The minute mean divides the values up to the boundary step by
        // all steps of the minute, start-up steps included.
        std::vector<Stored> integ = r.of(16);
        ASSERT_EQ(integ.size(), 1u);
        EXPECT_EQ(integ[0].time.sec, 7200);
        double sum = 0.0;
        int steps = 0;
        for (const Stored &s : inst) {
            // The closing step's own value belongs to the mean, so the loop stops after its time
            // stamp, not at it.
            if (s.time.sec > 7200 || (s.time.sec == 7200 && s.time.ns > integ[0].time.ns))
                break;
            sum += s.value;
            steps++;
        }
        EXPECT_EQ(inst[steps - 1].time.ns, integ[0].time.ns);
        EXPECT_NEAR(integ[0].value, sum / steps, 1e-12);

        std::vector<Stored> pst = r.of(15);
        ASSERT_EQ(pst.size(), 1u);
        EXPECT_EQ(pst[0].time.sec, 7200);
        EXPECT_GT(pst[0].value, 0.0);

        std::vector<Stored> plt = r.of(17);
        // A suppressed boundary stores no Plt and asks for no new origin, but it clears the flag
        // and keeps the Pst for the next interval, hence cnt 1.
        if (suppress) {
            EXPECT_TRUE(plt.empty());
            EXPECT_TRUE(r.origin_calls.empty());
            EXPECT_FALSE(r.suppress_next);
            EXPECT_EQ(r.lt.cnt, 1);
        } else {
            ASSERT_EQ(plt.size(), 1u);
            // One Pst makes up the interval, and the cube root of its cube is the value itself.
            EXPECT_NEAR(plt[0].value, pst[0].value, 1e-12);
            EXPECT_EQ(r.origin_calls, std::vector<int32_t>{7200});
        }
    }
}

TEST(FlickerStage, MaximaLeaveThroughTheirCapabilities)
{
    StageRun r;
    Signal sig;
    sig.shape = SINE;
    sig.fm = 5.0;
    sig.dvv = 0.01;
    r.run(sig, 100, static_cast<long>(1 * fs));
    double highest = 0.0;
    for (const Stored &s : r.of(14))
        highest = std::max(highest, s.value);
    ASSERT_GT(highest, 0.0);

    timestamp_t t{101, 0};
    flicker_stage_max(&r.stage, t, 0, 0, 177, r.channel);
    flicker_stage_max(&r.stage, t, 0, 0, 177, r.channel + 1); // another channel's boundary
    // Each kind keeps its own maximum, so taking the half-cycle one leaves those of 179 and 180
    // untouched; block 14 then releases both.
    flicker_stage_max(&r.stage, t, 1, 14, -1, -1);
    std::vector<Stored> hc = r.of(177), blk = r.of(179), s3 = r.of(180);
    ASSERT_EQ(hc.size(), 1u);
    ASSERT_EQ(blk.size(), 1u);
    ASSERT_EQ(s3.size(), 1u);
    EXPECT_TRUE(r.of(178).empty());
    EXPECT_EQ(hc[0].value, highest);
    EXPECT_EQ(blk[0].value, highest);
    EXPECT_EQ(s3[0].value, highest);

    // Taken maxima restart.
    timestamp_t t2{101, 10000000};
    flicker_stage_max(&r.stage, t2, 0, 0, 177, r.channel);
    ASSERT_EQ(r.of(177).size(), 2u);
    EXPECT_EQ(r.of(177)[1].value, 0.0);
}

TEST(FlickerStage, RingBufferSetUpMakesAndAttachesTheChannelState)
{
    void *inst = nullptr, *lt = nullptr, *mx = nullptr, *other = nullptr;
    ASSERT_EQ(flicker_usrdata_init(14, &inst, 0), 0);
    EXPECT_EQ(static_cast<flicker_inst_t *>(inst)->ini_cnt, -2);
    EXPECT_FALSE(static_cast<flicker_inst_t *>(inst)->steady_state);
    // A set-up on a pointer already in use is refused, which keeps the existing state from being
    // replaced and lost.
    EXPECT_EQ(flicker_usrdata_init(14, &inst, 0), -1); // already set up
    ASSERT_EQ(flicker_usrdata_init(17, &lt, -3600), 0);
    EXPECT_EQ(static_cast<flicker_lt_t *>(lt)->t0, -3600);
    ASSERT_EQ(flicker_usrdata_init(180, &mx, 0), 0);
    EXPECT_EQ(flicker_usrdata_init(3, &other, 0), -1);
    EXPECT_EQ(other, nullptr);

    flicker_stage_t s;
    flicker_stage_init(&s, nullptr, nullptr, nullptr, nullptr, nullptr);
    bool suppress = false;
    EXPECT_EQ(flicker_stage_attach(&s, 14, 5, inst, nullptr), 0);
    EXPECT_EQ(flicker_stage_attach(&s, 17, 5, lt, &suppress), 0);
    EXPECT_EQ(flicker_stage_attach(&s, 180, 5, mx, nullptr), 0);
    EXPECT_EQ(flicker_stage_attach(&s, 14, PQ_MAX_CHANNELS, inst, nullptr), -1);
    EXPECT_EQ(flicker_stage_attach(&s, 13, 5, inst, nullptr), -1);
    EXPECT_EQ(s.ch[5].inst, inst);
    EXPECT_EQ(s.ch[5].lt, lt);
    EXPECT_EQ(s.ch[5].lt_suppress_next, &suppress);
    EXPECT_EQ(s.ch[5].max[FLICKER_MAX_3S], mx);
    // Attaching null detaches the channel, and the suppress pointer goes with it although one was
    // passed.
    EXPECT_EQ(flicker_stage_attach(&s, 17, 5, nullptr, &suppress), 0);
    EXPECT_EQ(s.ch[5].lt, nullptr);
    EXPECT_EQ(s.ch[5].lt_suppress_next, nullptr);
    // The set-up hands ownership to the caller and the stage just holds pointers, so the states
    // are freed here.
    free(inst);
    free(lt);
    free(mx);
}
