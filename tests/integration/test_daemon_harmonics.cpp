// The spectra of the running daemon on the simulated recorder, read with
// the square-root flag: FFT bins, harmonic and interharmonic subgroups,
// relative harmonics, distortion ratios, signalling voltage, symmetrical
// components, deviation, the 10-minute harmonic aggregation, input coupling
// with the zero-offset measurement, and a statistic over a harmonic group.
// Expected values are closed forms of the scenarios' waveforms within the
// int16 quantisation at 50 counts per volt, or a DFT computed here of the
// daemon's own samples of the window.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "daemon_fixture.h"

namespace {

constexpr uint32_t kSqrt = 0x2;
constexpr int32_t kLong = 100000;
constexpr double kScale = 50.0; // counts per volt of every scenario input

capability_spec_t Spec(int32_t code, int32_t ch, int32_t bufsize, int32_t subidx0 = 0, int32_t subidx1 = 0)
{
    capability_spec_t s = capability_spec(code, ch, bufsize, kSqrt);
    s.subidx0 = subidx0;
    s.subidx1 = subidx1;
    return s;
}

double Seconds(timestamp_t t) { return t.sec + t.ns * 1e-9; }

// A component of RMS a measured from int16 samples: the rounding error of
// the samples (uniform over one count) spreads over the spectrum, and a
// subgroup of `bins` bins picks up its share.
double QuantisedTolerance(double a, int bins)
{
    const double step = 1.0 / kScale;
    double noise_per_bin = 2.0 * (step * step / 12.0) / 2048.0 * 2.0; // periodic error: even bins only
    return std::max(1e-5 * a, 4.0 * std::sqrt(bins * noise_per_bin));
}

class Spectra : public MeasuringTest {
protected:
    // A daemon on an interconnection of the first n inputs onto channels
    // 0..n-1 (in volts), the inputs of dcmask DC-coupled, measuring from the
    // first sample on.
    void Start(const std::string &scenario, int n = 1, const std::string &dcmask = "0")
    {
        static const char hex[] = "0123456789abcdef";
        Measurement m;
        m.scenario = scenario;
        m.mask = std::string(1, hex[(1 << n) - 1]);
        m.channels = n;
        m.weights.assign(static_cast<size_t>(n * n), 0.0);
        for (int i = 0; i < n; i++)
            m.weights[static_cast<size_t>(i * n + i)] = 1.0 / kScale;
        m.dcmask = dcmask;
        check_block_ids = true;
        StartMeasuring(m);
    }

    DataBlock Read(uint32_t id, int32_t access, int32_t count, int timeout_ms = 30000)
    {
        return MeasuringTest::Read(id, access, count, {0, 0}, timeout_ms);
    }

    // count values from the oldest on, in as many reads as it takes.
    std::vector<data_t> Values(uint32_t id, int32_t count, int timeout_ms = 30000)
    {
        DataBlock all = ReadAll(id, ACC_OLDEST, count, timeout_ms);
        EXPECT_EQ(static_cast<int32_t>(all.samples.size()), count) << "id " << id;
        return all.samples;
    }

    // Every one of count values near expected.
    void ExpectAll(uint32_t id, int32_t count, double expected, double tolerance, const char *what)
    {
        for (const data_t &v : Values(id, count))
            EXPECT_NEAR(v.value, expected, tolerance) << what;
    }
};

TEST_F(Spectra, ASineOnABinAndAConstantGiveTheirFftBins)
{
    // 100 Hz lies on bin 20 of the 2048-point window at 10240 Hz; 35 Hz on
    // bin 7, off every harmonic. A constant of -3 V on input 1, which is
    // DC-coupled so that it passes it.
    Start(corpus_scenario("sine_100hz_interharmonic_and_dc"), 2, "2");
    uint32_t bin20 = Register(Spec(CAP_FFT_200MS, 0, kLong, 20));
    uint32_t bin7 = Register(Spec(CAP_FFT_200MS, 0, kLong, 7));
    uint32_t bin21 = Register(Spec(CAP_FFT_200MS, 0, kLong, 21));
    uint32_t dc = Register(Spec(CAP_FFT_200MS, 1, kLong, 0));
    uint32_t dc0 = Register(Spec(CAP_FFT_200MS, 0, kLong, 0));
    // A = 100 sqrt 2: A^2 / 2 = 100^2, read as its root.
    ExpectAll(bin20, 10, 100.0, QuantisedTolerance(100.0, 1), "bin 20");
    ExpectAll(bin7, 10, 7.0, QuantisedTolerance(7.0, 1), "bin 7");
    ExpectAll(bin21, 10, 0.0, 1e-3, "bin 21");
    ExpectAll(dc0, 10, 0.0, 1e-3, "bin 0 of a sine");
    // Bin 0 of a constant c is c^2, negative for c < 0; the root keeps the sign.
    for (const data_t &v : Values(dc, 10))
        EXPECT_NEAR(v.value, -3.0, 1e-5 * 3.0) << "bin 0";
}

TEST_F(Spectra, BinsAndSubgroupsAreThoseOfAnIndependentDftOfTheWindowsSamples)
{
    // Samples that are not periodic in the window: 50.3 Hz with a 7th
    // harmonic and noise. The daemon's own samples (scaled data) of each
    // value's window, transformed here term by term.
    // Twenty times real time: the 51 s of samples kept cover the windows
    // read, however slowly a loaded machine runs the test.
    Start(corpus_scenario("mains_50_3hz_harmonic_noise"));
    capability_spec_t raw = Spec(CAP_SCALED_DATA, 0, 524288); // 51 s of samples
    raw.flags = 0;                                            // values as stored: no root
    uint32_t samples = Register(raw);
    raw = Spec(CAP_FFT_200MS, 0, kLong, 35);
    raw.flags = 0;
    uint32_t bin35 = Register(raw);
    raw.cap = CAP_HARM_200MS;
    raw.subidx0 = 7;
    uint32_t h7 = Register(raw);
    raw.cap = CAP_INTH_200MS;
    raw.subidx0 = 3;
    uint32_t i3 = Register(raw);
    raw.cap = CAP_THD_200MS;
    raw.subidx0 = 0;
    uint32_t thd = Register(raw);
    // The 2048 samples of the window that closed at `end`, read from a
    // little more than one window before it.
    auto window = [&](timestamp_t end) {
        timestamp_t from = end;
        if (from.ns >= 250000000u) {
            from.ns -= 250000000u;
        } else {
            from.sec -= 1;
            from.ns += 750000000u;
        }
        client->send(read_data_request(samples, ACC_TIME, 3000, from));
        EXPECT_EQ(client->receive_i32(), 0);
        DataBlock s;
        EXPECT_TRUE(client->receive_block(&s, 30000));
        std::vector<double> x;
        auto it = std::find_if(s.samples.begin(), s.samples.end(),
                               [&](const data_t &v) { return std::fabs(Seconds(v.time) - Seconds(end)) < 1e-6; });
        if (it == s.samples.end() || it - s.samples.begin() < 2047)
            return x;
        for (auto j = it - 2047; j <= it; ++j)
            x.push_back(j->value);
        return x;
    };
    // K |X_k|^2 of a window, term by term.
    auto power = [](const std::vector<double> &x, int k) {
        long double re = 0, im = 0;
        for (int j = 0; j < 2048; j++) {
            long double a = -2.0L * M_PI * static_cast<long double>((static_cast<long>(j) * k) % 2048) / 2048.0L;
            re += x[static_cast<size_t>(j)] * std::cos(a);
            im += x[static_cast<size_t>(j)] * std::sin(a);
        }
        return static_cast<double>((re * re + im * im) * 2.0L / (2048.0L * 2048.0L));
    };
    // The newest value of a quantity whose whole window the samples hold:
    // the first windows began before the samples were kept.
    auto newest_with_window = [&](uint32_t id, DataBlock *b, std::vector<double> *x) {
        for (int attempt = 0; attempt < 50; attempt++) {
            *b = Read(id, ACC_NEWEST, 1);
            if (b->samples.size() != 1u)
                return;
            *x = window(b->samples[0].time);
            if (x->size() == 2048u)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    // Each quantity against the sum of its bins' powers; THD as a ratio of
    // squares: the bins of orders 2..40 over the fundamental's.
    auto bins = [&](const std::vector<double> &x, int first, int last, int step = 1) {
        double sum = 0;
        for (int k = first; k <= last; k += step)
            sum += power(x, k);
        return sum;
    };
    struct Case {
        uint32_t id;
        const char *what;
        std::function<double(const std::vector<double> &)> expected;
    };
    const Case cases[] = {
        {bin35, "bin 35", [&](const std::vector<double> &x) { return power(x, 35); }},
        {h7, "harmonic 7: bins 69, 70 and 71", [&](const std::vector<double> &x) { return bins(x, 69, 71); }},
        {i3, "interharmonic subgroup 3: bins 32 to 38", [&](const std::vector<double> &x) { return bins(x, 32, 38); }},
        {thd, "THD", [&](const std::vector<double> &x) { return bins(x, 20, 400, 10) / power(x, 10); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DataBlock b;
        std::vector<double> x;
        newest_with_window(c.id, &b, &x);
        ASSERT_EQ(b.samples.size(), 1u);
        ASSERT_EQ(x.size(), 2048u);
        double e = c.expected(x);
        EXPECT_NEAR(b.samples[0].value, e, 1e-9 * e);
    }
}

TEST_F(Spectra, AFifthHarmonicOfFivePercent)
{
    Start(corpus_scenario("mains_fifth_harmonic_5pct"));
    uint32_t h5 = Register(Spec(CAP_HARM_200MS, 0, kLong, 5));
    uint32_t h1 = Register(Spec(CAP_HARM_200MS, 0, kLong, 1));
    uint32_t h3 = Register(Spec(CAP_HARM_200MS, 0, kLong, 3));
    uint32_t r5 = Register(Spec(CAP_HARM_REL_200MS, 0, kLong, 5));
    uint32_t r1 = Register(Spec(CAP_HARM_REL_200MS, 0, kLong, 1));
    uint32_t thd = Register(Spec(CAP_THD_200MS, 0, kLong));
    uint32_t thds = Register(Spec(CAP_THDS_200MS, 0, kLong));
    // Interharmonic subgroups 0..9, one ring holding all ten per window.
    uint32_t inth = Register(Spec(CAP_INTH_200MS, 0, kLong, 0x00090000));
    ExpectAll(h5, 10, 11.5, QuantisedTolerance(11.5, 3), "harmonic 5");
    ExpectAll(h1, 10, 230.0, QuantisedTolerance(230.0, 3), "harmonic 1");
    ExpectAll(h3, 10, 0.0, 1e-3, "harmonic 3");
    // Ratios: the quantisation of 11.5 V relative to the fundamental.
    double ratio_tol = QuantisedTolerance(11.5, 3) / 230.0 + 1e-5 * 0.05;
    ExpectAll(r5, 10, 0.05, ratio_tol, "relative harmonic 5");
    ExpectAll(r1, 10, 1.0, 1e-5, "relative harmonic 1");
    ExpectAll(thd, 10, 0.05, ratio_tol, "THD");
    ExpectAll(thds, 10, 0.05, ratio_tol, "THDS");
    std::vector<data_t> groups = Values(inth, 10 * 10);
    for (size_t i = 0; i < groups.size(); i++)
        EXPECT_LT(std::fabs(groups[i].value), 1e-3) << "interharmonic subgroup " << i % 10;
    // One time step per window, all orders of it carrying the window's time.
    for (size_t i = 1; i < groups.size(); i++) {
        double dt = Seconds(groups[i].time) - Seconds(groups[i - 1].time);
        EXPECT_NEAR(dt, i % 10 == 0 ? 0.2 : 0.0, 1e-6) << i;
    }
}

TEST_F(Spectra, AnInterharmonicAt75HzAndASignallingVoltageAt175Hz)
{
    Start(corpus_scenario("mains_interharmonic_and_ripple"));
    uint32_t i1 = Register(Spec(CAP_INTH_200MS, 0, kLong, 1));
    uint32_t i2 = Register(Spec(CAP_INTH_200MS, 0, kLong, 2));
    uint32_t tid = Register(Spec(CAP_TID_200MS, 0, kLong));
    uint32_t sig = Register(Spec(CAP_SIGNAL_200MS, 0, kLong, pq_bits_of_float(175.0f)));
    uint32_t sig3 = Register(Spec(CAP_SIGNAL_3S, 0, kLong, pq_bits_of_float(175.0f)));
    ExpectAll(i1, 10, 2.0, QuantisedTolerance(2.0, 7), "interharmonic subgroup 1");
    ExpectAll(i2, 10, 0.0, 1e-3, "interharmonic subgroup 2");
    // TID: every bin off the harmonics against the fundamental's bin; the
    // 175-Hz signal lies between harmonics 3 and 4 and counts as well.
    double tid_expected = std::sqrt(2.0 * 2.0 + 2.3 * 2.3) / 230.0;
    ExpectAll(tid, 10, tid_expected, QuantisedTolerance(2.0, 360) / 230.0 + 1e-5 * tid_expected, "TID");
    ExpectAll(sig, 10, 2.3, QuantisedTolerance(2.3, 1), "signalling voltage");
    std::vector<data_t> threes = Values(sig3, 3);
    for (size_t k = 0; k < threes.size(); k++) {
        EXPECT_NEAR(threes[k].value, 2.3, QuantisedTolerance(2.3, 1)) << "3-s signalling voltage";
        if (k > 0) {
            EXPECT_NEAR(Seconds(threes[k].time) - Seconds(threes[k - 1].time), 3.0, 1e-6);
        }
    }
}

TEST_F(Spectra, TheInterharmonicAt75HzAloneGivesTidOfTwoOver230)
{
    Start(corpus_scenario("mains_interharmonic_75hz"));
    uint32_t tid = Register(Spec(CAP_TID_200MS, 0, kLong));
    ExpectAll(tid, 10, 2.0 / 230.0, QuantisedTolerance(2.0, 360) / 230.0 + 1e-5 * 2.0 / 230.0, "TID");
}

// Positive, negative and zero sequence of three phases on channels 0, 1
// and 2; phase a is 230 V at 0 degrees, and every phase carries a 5th
// harmonic that must not count.
struct SequenceCase {
    const char *name;
    const char *phase_b, *phase_c; // scenario lines
    double positive, negative, zero;
};

class Sequences : public Spectra, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(Sequences, SymmetricalComponentsOfThreePhases)
{
    const SequenceCase &c = GetParam();
    Start(corpus_scenario("three_phases_fifth_harmonic", {{"phase_b", c.phase_b}, {"phase_c", c.phase_c}}), 3);
    struct {
        int32_t code;
        double expected;
        const char *what;
    } components[] = {{CAP_UNBAL_POS_200MS, c.positive, "positive"},
                      {CAP_UNBAL_NEG_200MS, c.negative, "negative"},
                      {CAP_UNBAL_ZERO_200MS, c.zero, "zero"}};
    for (const auto &q : components) {
        uint32_t id = Register(Spec(q.code, 0, kLong, 1, 2));
        ExpectAll(id, 5, q.expected, std::max(1e-5 * q.expected, 1e-3), q.what);
    }
}

// |Va + a Vb + a^2 Vc| / 3 and so on, a = 1 at 120 degrees: with Vc = 0,
// Va + a Vb = 2 Va and Va + a^2 Vb = Va + Vb = 230 at -60 degrees.
INSTANTIATE_TEST_SUITE_P(
    Daemon, Sequences,
    ::testing::Values(SequenceCase{"Balanced", "rms = 230\nphase = -120\n", "rms = 230\nphase = 120\n", 230, 0, 0},
                      SequenceCase{"Swapped", "rms = 230\nphase = 120\n", "rms = 230\nphase = -120\n", 0, 230, 0},
                      SequenceCase{"ThirdPhaseMissing", "rms = 230\nphase = -120\n", "rms = 0\n", 460.0 / 3,
                                   230.0 / 3, 230.0 / 3}),
    [](const ::testing::TestParamInfo<SequenceCase> &i) { return std::string(i.param.name); });

TEST_F(Spectra, DeviationFromTheNominalVoltage)
{
    Start(corpus_scenario("mains_253v"));
    uint32_t over = Register(Spec(CAP_OVERDEV_200MS, 0, kLong, pq_bits_of_float(230.0f)));
    uint32_t under = Register(Spec(CAP_UNDERDEV_200MS, 0, kLong, pq_bits_of_float(230.0f)));
    // 253 / 230 - 1 = 0.1, within the RMS's quantisation.
    ExpectAll(over, 10, 0.1, 1.1 * 1e-5 * 2, "over-deviation");
    ExpectAll(under, 10, 0.0, 1e-9, "under-deviation");
    // Another nominal voltage on the same channel: its square must stay
    // within 0.1 of the registered one.
    uint32_t id = 0;
    EXPECT_EQ(client->register_capability(Spec(CAP_OVERDEV_200MS, 0, 10, pq_bits_of_float(230.01f)), &id), -38);
    EXPECT_EQ(client->register_capability(Spec(CAP_UNDERDEV_200MS, 0, 10, pq_bits_of_float(230.0002f)), &id), 0);
}

TEST_F(Spectra, TenMinuteHarmonicIsTheMeanOfTheWindowsSquares)
{
    // 11.5 V at order 5, halved by a dip to 50 % for 60 s inside the
    // interval from the 10-minute boundary 30 s after the start.
    Start(corpus_scenario("mains_fifth_harmonic_dip_60s"));
    uint32_t w = Register(Spec(CAP_HARM_200MS, 0, kLong, 5));
    uint32_t m10 = Register(Spec(CAP_HARM_10MIN, 0, 10, 5));
    std::vector<data_t> tens = Values(m10, 1, 120000);
    ASSERT_EQ(tens.size(), 1u);
    const int32_t close = tens[0].time.sec;
    EXPECT_EQ(close % 600, 0);
    // The windows since the one that closed the previous interval.
    std::vector<data_t> windows = Values(w, 3300, 120000);
    ASSERT_FALSE(windows.empty());
    auto first_of = [&](int32_t sec) {
        return std::find_if(windows.begin(), windows.end(), [&](const data_t &v) { return v.time.sec == sec; });
    };
    auto begin = first_of(close - 600), end = first_of(close);
    ASSERT_NE(begin, windows.end());
    ASSERT_NE(end, windows.end());
    double squares = 0;
    int n = 0, dipped = 0;
    for (auto it = begin + 1; it <= end; ++it) {
        squares += it->value * it->value;
        dipped += std::fabs(it->value - 5.75) < 1e-3;
        n++;
    }
    EXPECT_NEAR(n, 3000, 1);
    EXPECT_NEAR(dipped, 300, 1); // 60 s of whole windows in the dip, one more may straddle an edge
    double mean = std::sqrt(squares / n);
    EXPECT_NEAR(tens[0].value, mean, mean * 1e-9);
    // And the closed form: 300 windows at 5.75 V, the others at 11.5 V,
    // give or take the two windows on the dip's edges.
    double closed = std::sqrt(((n - 300) * 11.5 * 11.5 + 300 * 5.75 * 5.75) / n);
    double edges = 2 * (11.5 * 11.5 - 5.75 * 5.75) / n / (2.0 * closed);
    EXPECT_NEAR(tens[0].value, closed, edges + QuantisedTolerance(closed, 3));
}

TEST_F(Spectra, ADcCoupledInputLosesItsZeroOffsetOncePerPeriod)
{
    // Inputs 0 and 1 alike: a zero offset of the input itself, 2 V and from
    // 60 s on 2.5 V, and 3 V DC in what they measure. Input 0 is
    // DC-coupled: it passes the 3 V, and the offset measured once per
    // 120-s period is taken off. Input 1 is AC-coupled: it blocks the 3 V,
    // and its offset stays as configured.
    Start(corpus_scenario("mains_dc_offset_two_inputs"), 2, "1");
    uint32_t dc0 = Register(Spec(CAP_FFT_200MS, 0, kLong, 0));
    uint32_t dc1 = Register(Spec(CAP_FFT_200MS, 1, kLong, 0));
    uint32_t threes = Register(Spec(CAP_RMS_3S, 0, kLong));
    const int32_t start = 1767484800; // 2026-01-04T00:00:00Z, a multiple of 120 s
    auto since = [&](const data_t &v) { return Seconds(v.time) - start; };

    // A measurement starts at the tenth window of the first 3-s interval of
    // each 120-s period (periods begin at seconds 21 + 120 k); that interval
    // closes one window early.
    std::vector<data_t> t = Values(threes, 50, 60000);
    ASSERT_EQ(t.size(), 50u);
    ASSERT_GT(since(t.back()), 141.0 + 4.0);
    std::vector<double> short_ends;
    for (size_t i = 1; i < t.size(); i++) {
        double gap = Seconds(t[i].time) - Seconds(t[i - 1].time);
        if (std::fabs(gap - 2.8) < 1e-6)
            short_ends.push_back(since(t[i]));
        else
            EXPECT_NEAR(gap, 3.0, 1e-6) << "interval ending at " << since(t[i]);
    }
    double measured_141 = -1;
    for (double e : short_ends) {
        bool period_21 = e >= 21.0 && e < 25.0, period_141 = e >= 141.0 && e < 145.0;
        EXPECT_TRUE(e < 21.0 || period_21 || period_141) << e;
        if (period_141)
            measured_141 = e;
    }
    EXPECT_EQ(std::count_if(short_ends.begin(), short_ends.end(), [](double e) { return e >= 21.0 && e < 25.0; }), 1);
    ASSERT_EQ(std::count_if(short_ends.begin(), short_ends.end(), [](double e) { return e >= 141.0 && e < 145.0; }),
              1);

    // Bin 0 read with the root is the mean. Input 1 shows its offset alone,
    // and so where the step lies in the windows' times (the scenario counts
    // from its start, where the recorder first used its clock). Input 0: 3 V once the first offset (measured
    // with the interconnection) is off; 3.5 V from the step on until the
    // measurement of the period from 141 s is applied; then 3 V again.
    const double tol = QuantisedTolerance(2.0, 1);
    std::vector<data_t> v0 = Values(dc0, 740), v1 = Values(dc1, 740);
    ASSERT_EQ(v0.size(), 740u);
    ASSERT_GT(since(v0.back()), 146.0);
    double step = -1;
    for (const data_t &v : v1) {
        if (step < 0 && std::fabs(v.value - 2.5) < tol)
            step = since(v);
        if (step < 0 && since(v) < 59.0) {
            EXPECT_NEAR(v.value, 2.0, tol) << since(v);
        }
        if (step >= 0) {
            EXPECT_NEAR(v.value, 2.5, tol) << since(v);
        }
    }
    ASSERT_GT(step, 60.0);
    ASSERT_LT(step, 70.0);
    bool first_applied = false;
    double applied = -1;
    for (const data_t &v : v0) {
        double at = since(v);
        if (!first_applied && std::fabs(v.value - 5.0) < tol && at < 21.0)
            continue; // before the first measurement is applied
        first_applied = true;
        if (at > step - 0.3 && at < step)
            continue; // the window of the step
        if (at < step) {
            EXPECT_NEAR(v.value, 3.0, tol) << at;
        } else if (applied < 0 && std::fabs(v.value - 3.5) < tol) {
            continue;
        } else {
            if (applied < 0)
                applied = at;
            EXPECT_NEAR(v.value, 3.0, tol) << at;
        }
    }
    EXPECT_GT(applied, 141.0);
    EXPECT_NEAR(applied, measured_141, 1.0) << "applied at " << applied << ", measured at " << measured_141;
}

TEST_F(Spectra, AStatisticOverAHarmonicGroupHoldsEachOrdersResult)
{
    // Orders 4..6 of a 230 V supply with 11.5 V at order 5: the 3-s maximum
    // and average of each order, one time step of three values per interval.
    Start(corpus_scenario("mains_fifth_harmonic_5pct"));
    uint32_t group = Register(Spec(CAP_HARM_200MS, 0, 300, 0x00060004));
    capability_spec_t st = Spec(CAP_MAX, static_cast<int32_t>(group), 10); // not a multiple of three orders
    st.free_interval = 3;
    uint32_t id = 0;
    EXPECT_EQ(client->register_capability(st, &id), -37);
    st.bufsize = 9;
    Register(st);
    // Long rings for the reads, so that the simulator running flat out
    // does not turn them over between two reads.
    st.bufsize = 300;
    uint32_t mx = Register(st);
    st.cap = CAP_AVERAGE;
    uint32_t av = Register(st);
    const double expected[] = {0.0, 11.5, 0.0};
    for (uint32_t s : {mx, av}) {
        std::vector<data_t> v = Values(s, 9);
        ASSERT_EQ(v.size(), 9u);
        for (size_t i = 0; i < v.size(); i++) {
            double e = expected[i % 3];
            EXPECT_NEAR(v[i].value, e, e == 0 ? 1e-3 : QuantisedTolerance(e, 3))
                << "statistic " << s << " order " << 4 + i % 3;
            // The orders of one step share its time; steps are 3 s apart, or
            // 2.8 s across the start of a zero-offset period.
            double dt = Seconds(v[i].time) - Seconds(v[i - i % 3].time);
            EXPECT_NEAR(dt, 0.0, 1e-9);
            if (i >= 3 && i % 3 == 0) {
                double step = Seconds(v[i].time) - Seconds(v[i - 3].time);
                EXPECT_TRUE(std::fabs(step - 3.0) < 0.01 || std::fabs(step - 2.8) < 0.01) << step;
            }
        }
    }
}

} // namespace
