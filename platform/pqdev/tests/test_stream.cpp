/* The raw-sample stream read through the device calls and decoded by the
 * independent decoder; every expectation is the closed form of the
 * scenario's waveform. */
#include <algorithm>
#include <cmath>
#include <complex>

#include "raw_decoder.h"
#include "sim_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt2 = 1.41421356237309504880;

struct window_t {
    size_t begin, end; /* record indexes */
};

/* Records whose time from the first record lies in [from, to); the bounds
 * sit half a sample early so that a record on a bound counts however its
 * decoded time rounds. */
window_t span(const decoded_t &d, double from, double to)
{
    double half = (double)(d.t.back() - d.t.front()) / (double)(d.t.size() - 1) / 2;
    window_t w{0, 0};
    while (w.begin < d.t.size() && d.t[w.begin] - d.t[0] < from - half)
        ++w.begin;
    w.end = w.begin;
    while (w.end < d.t.size() && d.t[w.end] - d.t[0] < to - half)
        ++w.end;
    return w;
}

/* A record within a tick of a step instant may fall on either side of it. */
bool near_step(double t, std::initializer_list<double> steps)
{
    for (double s : steps)
        if (std::fabs(t - s) < 100e-9)
            return true;
    return false;
}

double rms(const decoded_t &d, int pos, window_t w, double scale)
{
    double sum = 0;
    for (size_t i = w.begin; i < w.end; ++i)
        sum += (double)d.s[pos][i] * d.s[pos][i];
    return std::sqrt(sum / (double)(w.end - w.begin)) / scale;
}

/* Fourier coefficient at f over the window (peak amplitude and phase of
 * sin(2 pi f t + phi)), using each record's own time. */
std::complex<double> phasor(const decoded_t &d, int pos, window_t w, double f, double scale)
{
    std::complex<double> acc = 0;
    for (size_t i = w.begin; i < w.end; ++i) {
        double t = (double)(d.t[i] - d.t[0]);
        acc += (double)d.s[pos][i] * std::polar(1.0, -2 * kPi * f * t);
    }
    acc *= 2.0 / (double)(w.end - w.begin) / scale;
    /* a sin(x + phi) = a/2j (e^j(x+phi) - e^-j(x+phi)): coefficient a e^j(phi - pi/2) */
    return acc * std::complex<double>(0, 1);
}

double rad(double deg)
{
    return deg * kPi / 180;
}

/* Frequency from rising zero crossings, linearly interpolated. */
double crossing_frequency(const decoded_t &d, int pos, window_t w)
{
    double first = -1, last = -1;
    int count = 0;
    for (size_t i = w.begin + 1; i < w.end; ++i) {
        int a = d.s[pos][i - 1], b = d.s[pos][i];
        if (a < 0 && b >= 0) {
            double ta = (double)(d.t[i - 1] - d.t[0]), tb = (double)(d.t[i] - d.t[0]);
            double t = ta + (tb - ta) * (double)-a / (double)(b - a);
            if (first < 0)
                first = t;
            last = t;
            ++count;
        }
    }
    return (count - 1) / (last - first);
}

class StreamTest : public SimTest {};

TEST_F(StreamTest, DecoderFindsRmsHarmonicDipPhaseJumpStatusAcrossTickWrap)
{
    Load("[recorder]\ninputs = 4\nspeed = max\nstart = 2026-01-04T00:00:00Z\n"
         "ticks = 4234967296   # wraps 1.5 s after the first sample\n"
         "[input 0]\nscale = 50\nrms = 230\nharmonic = 5 4% 0\ndip = 1s 100ms 40%\n"
         "status = 0x4 2s 200ms\n"
         "[input 2]\nscale = 100\nrms = 100\nphase = -120\nphasejump = 1.5s 30deg\n");
    decoded_t d = acquire(0x5, 2.6);
    ASSERT_EQ(d.n_ch, 2);
    EXPECT_TRUE(d.saw_wrap);

    auto u0 = [](double t) {
        double env = (t >= 1.0 && t < 1.1) ? 0.4 : 1.0;
        return env * kSqrt2 * 230 * (std::sin(2 * kPi * 50 * t) + 0.04 * std::sin(5 * 2 * kPi * 50 * t));
    };
    auto u2 = [](double t) {
        double jump = t >= 1.5 ? rad(30) : 0;
        return kSqrt2 * 100 * std::sin(2 * kPi * 50 * t + rad(-120) + jump);
    };
    /* Every sample agrees with the closed form at its decoded time to the
     * quantisation, which also pins the dip's and the jump's instants and
     * the record times across the wrap. */
    int worst0 = 0, worst2 = 0;
    for (size_t i = 0; i < d.t.size(); ++i) {
        double t = (double)(d.t[i] - d.t[0]);
        if (near_step(t, {1.0, 1.1, 1.5}))
            continue;
        worst0 = std::max(worst0, (int)std::fabs(d.s[0][i] - std::nearbyint(50 * u0(t))));
        worst2 = std::max(worst2, (int)std::fabs(d.s[1][i] - std::nearbyint(100 * u2(t))));
    }
    EXPECT_LE(worst0, 1);
    EXPECT_LE(worst2, 1);

    for (size_t i = 1; i < d.t.size(); ++i)
        ASSERT_NEAR((double)(d.t[i] - d.t[i - 1]), 1.0 / 10240, 30e-9) << "record " << i;

    EXPECT_NEAR(rms(d, 0, span(d, 0.2, 0.4), 50), 230 * std::sqrt(1 + 0.04 * 0.04), 0.02);
    std::complex<double> h1 = phasor(d, 0, span(d, 0.2, 0.4), 50, 50);
    std::complex<double> h5 = phasor(d, 0, span(d, 0.2, 0.4), 250, 50);
    EXPECT_NEAR(std::abs(h5) / std::abs(h1), 0.04, 2e-4);
    EXPECT_NEAR(crossing_frequency(d, 1, span(d, 0, 1.4)), 50.0, 1e-4);

    /* Dip: the first half cycle whose peak falls below 60 % starts at 1.0 s,
     * ten of them, and the residual RMS is 40 %. */
    int first = -1, count = 0;
    double full = 0;
    for (int k = 0; k < 200; ++k) {
        window_t w = span(d, k * 0.01, (k + 1) * 0.01);
        int peak = 0;
        for (size_t i = w.begin; i < w.end; ++i)
            peak = std::max(peak, std::abs((int)d.s[0][i]));
        if (k == 50)
            full = peak;
        if (k > 50 && peak < 0.6 * full) {
            if (first < 0)
                first = k;
            ++count;
        }
    }
    EXPECT_EQ(first, 100);
    EXPECT_EQ(count, 10);
    EXPECT_NEAR(rms(d, 0, span(d, 1.0, 1.1), 50), 0.4 * 230 * std::sqrt(1 + 0.04 * 0.04), 0.02);

    std::complex<double> before = phasor(d, 1, span(d, 1.2, 1.4), 50, 100);
    std::complex<double> after = phasor(d, 1, span(d, 1.6, 1.8), 50, 100);
    EXPECT_NEAR(std::arg(before), rad(-120), 1e-3);
    EXPECT_NEAR(std::arg(after / before), rad(30), 1e-3);
    EXPECT_NEAR(std::abs(after), 100 * kSqrt2, 0.02);

    double span_first = -1, span_last = -1;
    for (size_t i = 0; i < d.t.size(); ++i)
        if (d.status[i] & 0x4) {
            if (span_first < 0)
                span_first = (double)(d.t[i] - d.t[0]);
            span_last = (double)(d.t[i] - d.t[0]);
        }
    EXPECT_NEAR(span_first, 2.0, 1.5 / 10240);
    EXPECT_NEAR(span_last, 2.2, 1.5 / 10240);
    EXPECT_LT(span_last, 2.2);
}

TEST_F(StreamTest, FirstSampleTimeIsTheScenarioStartInMaxSpeed)
{
    Load("[recorder]\nspeed = max\nstart = 2026-01-04T00:00:00Z\n[input 0]\nrms = 1\n");
    decoded_t d = acquire(0x1, 0.01);
    ASSERT_FALSE(d.t.empty());
    /* 2026-01-04T00:00:00Z is 1767484800 s. The stream is first asked a
     * moment of real time after the clock was set up; at max speed its
     * first reader takes it from the scenario's start all the same. */
    EXPECT_NEAR((double)(d.t[0] - 1767484800.0L), 0.0, 1e-6);
}

TEST_F(StreamTest, HeaderTimeLessTheLatencyIsTheFirstSampleTime)
{
    /* Max speed without a start time: the scenario starts where the clock is
     * set up (at its first reading, a), at the host's time then, and the
     * first reader takes the stream from there, so the first record's time
     * lies between the host's clock just before and a. */
    Load("[recorder]\nspeed = max\n[input 0]\nrms = 1\n");
    struct timespec host, a;
    clock_gettime(CLOCK_REALTIME, &host);
    pqdev_clock_gettime(CLOCK_REALTIME, &a);
    int raw = pqdev_open("/dev/pq_adcraw", 0);
    int avail = 0;
    ASSERT_EQ(pqdev_ioctl(raw, PQ_ADCRAW_IOC_GET_AVAIL, &avail), 0);
    uint8_t buf[4096];
    ssize_t n = pqdev_read(raw, buf, sizeof buf);
    pqdev_close(raw);
    ASSERT_GT(n, 30);
    decoded_t d;
    d.n_ch = 8;
    d.s.resize(8);
    decode_read(d, buf, (size_t)n, 25u << 24, 0x280000);
    long double lo = host.tv_sec + host.tv_nsec * 1e-9L, hi = a.tv_sec + a.tv_nsec * 1e-9L;
    EXPECT_GE(d.t[0], lo - 1e-9L);
    EXPECT_LE(d.t[0], hi + 1e-9L);
    /* The header itself is 16 sample periods later. */
    long double header = (int32_t)le32(buf) + le32(buf + 4) * 1e-9L;
    EXPECT_NEAR((double)(header - d.t[0]), 16 / 10240.0, 1e-9);
}

TEST_F(StreamTest, SetFsChangesTheDeliveredRateAndThePhaseFollowsTime)
{
    Load("[recorder]\nspeed = max\n[input 0]\nscale = 100\nrms = 100\n");
    int ctl = pqdev_open("/dev/pq_control", 2);
    int rate = PQ_CONTROL_FS_CENTRE + 100 * 256; /* 10340 Hz */
    ASSERT_EQ(pqdev_ioctl(ctl, PQ_CONTROL_IOC_SET_FS, &rate), 0);
    int got = 0;
    ASSERT_EQ(pqdev_ioctl(ctl, PQ_CONTROL_IOC_GET_FS, &got), 0);
    EXPECT_EQ(got, rate);
    decoded_t d = acquire(0x1, 0.5);
    double measured = (double)(d.t.size() - 1) / (double)(d.t.back() - d.t.front());
    EXPECT_NEAR(measured, 10340.0, 0.01);
    int worst = 0;
    for (size_t i = 0; i < d.t.size(); ++i) {
        double t = (double)(d.t[i] - d.t[0]);
        worst = std::max(worst, (int)std::fabs(d.s[0][i] - std::nearbyint(100 * kSqrt2 * 100 *
                                                                            std::sin(2 * kPi * 50 * t))));
    }
    EXPECT_LE(worst, 1);
    pqdev_close(ctl);
    EXPECT_EQ(State("fs"), std::to_string(rate));
}

TEST_F(StreamTest, PllLocksTheRateToTheReferenceAfterMarkingUnlockedRecords)
{
    Load("[recorder]\nspeed = max\npll_lock = 300ms\n[input 1]\nfrequency = 50.5\nrms = 230\n");
    int ctl = pqdev_open("/dev/pq_control", 2);
    int word = 1 + 65536 * PQ_CONTROL_PLL_50HZ;
    ASSERT_EQ(pqdev_ioctl(ctl, PQ_CONTROL_IOC_SET_PLL, &word), 0);
    decoded_t d = acquire(0x3, 1.0);
    size_t unlocked = 0;
    while (unlocked < d.status.size() && (d.status[unlocked] & 0x4000))
        ++unlocked;
    EXPECT_NEAR((double)(d.t[unlocked] - d.t[0]), 0.3, 1e-3);
    for (size_t i = unlocked; i < d.status.size(); ++i)
        ASSERT_EQ(d.status[i] & 0x4000, 0) << i;
    /* Locked: 2048 samples span exactly 10 cycles of the reference. */
    size_t a = unlocked + 100;
    ASSERT_LT(a + 2048, d.t.size());
    EXPECT_NEAR((double)(d.t[a + 2048] - d.t[a]), 10 / 50.5, 100e-9);
    int fs = 0;
    pqdev_ioctl(ctl, PQ_CONTROL_IOC_GET_FS, &fs);
    EXPECT_EQ(fs, (int)std::lround(10240 * 50.5 / 50 * 256));
    pqdev_close(ctl);
    EXPECT_EQ(State("pll.mode"), "1");
    EXPECT_EQ(State("pll.input"), "1");
}

TEST_F(StreamTest, PllSixtyHertzOnFiftyHertzNeverLocks)
{
    Load("[recorder]\nspeed = max\npll_lock = 10ms\n[input 0]\nrms = 230\n");
    int ctl = pqdev_open("/dev/pq_control", 2);
    int word = 0 + 65536 * PQ_CONTROL_PLL_60HZ;
    ASSERT_EQ(pqdev_ioctl(ctl, PQ_CONTROL_IOC_SET_PLL, &word), 0);
    decoded_t d = acquire(0x1, 0.3);
    for (uint16_t st : d.status)
        ASSERT_TRUE(st & 0x4000);
    double measured = (double)(d.t.size() - 1) / (double)(d.t.back() - d.t.front());
    EXPECT_NEAR(measured, 10240.0, 0.01);
    pqdev_close(ctl);
}

TEST_F(StreamTest, TickCountsFollowTheCalibratedTickLength)
{
    Load("[recorder]\nspeed = max\n[input 0]\nscale = 100\nrms = 100\n");
    int raw = pqdev_open("/dev/pq_adcraw", 2);
    int ns24 = 24 << 24;
    ASSERT_EQ(pqdev_ioctl(raw, PQ_ADCRAW_IOC_SET_NS24_PER_TICK, &ns24), 0);
    decoded_t d = acquire(0x1, 0.3);
    pqdev_close(raw);
    /* One sample period of 97656.25 ns is 4069.01 ticks of 24 ns. */
    double per = (double)(uint32_t)(d.ticks.back() - d.ticks.front()) / (double)(d.ticks.size() - 1);
    EXPECT_NEAR(per, 97656.25 / 24, 0.01);
    for (size_t i = 1; i < d.t.size(); ++i)
        ASSERT_NEAR((double)(d.t[i] - d.t[i - 1]), 1.0 / 10240, 30e-9);
    EXPECT_EQ(State("ns24_per_tick"), std::to_string(24 << 24));
}

TEST_F(StreamTest, MaskChoosesRecordPositionsAndSwitchedOffInputsReadZero)
{
    Load("[recorder]\ninputs = 6\nspeed = max\n"
         "[input 1]\nscale = 10\nrms = 10\n[input 3]\nscale = 10\nrms = 20\ndc = 5\n"
         "[input 5]\nscale = 10\nrms = 30\n");
    decoded_t d = acquire(0x2A, 0.2); /* inputs 1, 3, 5 */
    ASSERT_EQ(d.n_ch, 3);
    window_t w = span(d, 0, 0.2);
    EXPECT_NEAR(rms(d, 0, w, 10), 10, 0.05);
    EXPECT_NEAR(rms(d, 2, w, 10), 30, 0.05);
    /* Input 3 carries its DC in the samples: mean 5 V. */
    double mean = 0;
    for (size_t i = w.begin; i < w.end; ++i)
        mean += d.s[1][i];
    EXPECT_NEAR(mean / (double)(w.end - w.begin) / 10, 5.0, 0.01);
    EXPECT_EQ(State("mask"), "2a");

    int ctl = pqdev_open("/dev/pq_control", 2);
    int off = 3;
    ASSERT_EQ(pqdev_ioctl(ctl, PQ_CONTROL_IOC_SWITCH_INPUT, &off), 0);
    pqdev_close(ctl);
    EXPECT_EQ(State("input.3"), "off");
    acquire(0x8, 0.05); /* switches it on again */
    EXPECT_EQ(State("input.3"), "on");
    ctl = pqdev_open("/dev/pq_control", 2);
    pqdev_ioctl(ctl, PQ_CONTROL_IOC_SWITCH_INPUT, &off);
    int raw = pqdev_open("/dev/pq_adcraw", 0);
    uint8_t buf[4096];
    ssize_t n = pqdev_read(raw, buf, sizeof buf);
    ASSERT_GT(n, 8 + 8);
    for (ssize_t off2 = 8; off2 + 8 <= n; off2 += 8)
        ASSERT_EQ(le16(buf + off2), 0);
    pqdev_close(raw);
    pqdev_close(ctl);
}

TEST_F(StreamTest, OnlyADcCoupledInputPassesTheDcOfWhatItMeasures)
{
    /* Both inputs: 1 V zero offset and a 4 V DC component; input 1 DC-coupled.
     * Input 0's offset steps to 2 V at 25 ms (sample 256). */
    Load("[recorder]\ninputs = 2\nspeed = max\n"
         "[input 0]\nscale = 100\ndc = 1\ndc_component = 4\ndc_step = 25ms 2\n"
         "[input 1]\nscale = 100\ndc = 1\ndc_component = 4\n");
    int ctl = pqdev_open("/dev/pq_control", 2);
    int ac = 0, dc = 1 + 0x10000;
    ASSERT_EQ(pqdev_ioctl(ctl, PQ_CONTROL_IOC_SET_COUPLING, &ac), 0);
    ASSERT_EQ(pqdev_ioctl(ctl, PQ_CONTROL_IOC_SET_COUPLING, &dc), 0);
    pqdev_close(ctl);
    decoded_t d = acquire(0x3, 0.05);
    ASSERT_EQ(d.n_ch, 2);
    ASSERT_GT(d.s[0].size(), 300u);
    for (size_t i = 0; i < d.s[0].size(); ++i) {
        if (i < 255 || i > 257) {
            ASSERT_EQ(d.s[0][i], i < 256 ? 100 : 200) << i;
        }
        ASSERT_EQ(d.s[1][i], 500) << i;
    }
}

TEST_F(StreamTest, SamplesBeyondTheConverterRangeClip)
{
    Load("[recorder]\nspeed = max\n[input 0]\nscale = 150\nrms = 230\n");
    decoded_t d = acquire(0x1, 0.05);
    int hi = 0, lo = 0;
    for (int16_t s : d.s[0]) {
        hi += s == 32767;
        lo += s == -32768;
    }
    EXPECT_GT(hi, 10);
    EXPECT_GT(lo, 10);
}

TEST_F(StreamTest, NoiseHasItsRmsAndRepeatsWithItsSeed)
{
    const char *text = "[recorder]\nspeed = max\nseed = 7\n[input 0]\nscale = 1000\nnoise = 1\n";
    Load(text);
    decoded_t a = acquire(0x1, 1.0);
    window_t w = span(a, 0, 1.0);
    EXPECT_NEAR(rms(a, 0, w, 1000), 1.0, 0.03);
    pqdev_sim_reset();
    Load(text);
    decoded_t b = acquire(0x1, 0.1);
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ(a.s[0][i], b.s[0][i]);
}

TEST_F(StreamTest, InterharmonicIsContinuousAndRippleOnlyInItsBurst)
{
    Load("[recorder]\nspeed = max\n[input 0]\nscale = 50\nrms = 230\n"
         "interharmonic = 75 2.0\nripple = 175 2.3 0.4s 0.4s\n");
    decoded_t d = acquire(0x1, 1.0);
    auto amp = [&](double f, double a, double b) {
        return std::abs(phasor(d, 0, span(d, a, b), f, 50)) / kSqrt2;
    };
    EXPECT_NEAR(amp(75, 0.0, 0.2), 2.0, 0.01);
    EXPECT_NEAR(amp(75, 0.6, 0.8), 2.0, 0.01);
    EXPECT_NEAR(amp(175, 0.0, 0.2), 0.0, 0.01);
    EXPECT_NEAR(amp(175, 0.4, 0.8), 2.3, 0.01);
    EXPECT_NEAR(amp(175, 0.8, 1.0), 0.0, 0.01);
}

TEST_F(StreamTest, SquareFlickerStartsWithAChangeAtItsStart)
{
    /* 10 Hz square, 20 % peak to peak from 0.3 s: low level (0.9) before,
     * 1.1 for 50 ms from 0.3 s, then 0.9 for 50 ms, and so on. */
    Load("[recorder]\nspeed = max\n[input 0]\nscale = 100\nrms = 100\n"
         "flicker = square 10 20% at 0.3s\n");
    decoded_t d = acquire(0x1, 0.6);
    /* Windows of two cycles hold 409.6 samples: a part-sample of slack. */
    EXPECT_NEAR(rms(d, 0, span(d, 0.1, 0.3), 100), 90, 0.05);
    EXPECT_NEAR(rms(d, 0, span(d, 0.3, 0.34), 100), 110, 0.2);
    EXPECT_NEAR(rms(d, 0, span(d, 0.35, 0.39), 100), 90, 0.2);
    EXPECT_NEAR(rms(d, 0, span(d, 0.4, 0.44), 100), 110, 0.2);
}

TEST_F(StreamTest, FrequencyRampPassesThroughItsMiddle)
{
    Load("[recorder]\nspeed = max\n[input 0]\nscale = 100\nrms = 100\n"
         "frequency = 49..51 over 1s at 0.5s\n");
    decoded_t d = acquire(0x1, 2.0);
    EXPECT_NEAR(crossing_frequency(d, 0, span(d, 0, 0.5)), 49.0, 1e-3);
    EXPECT_NEAR(crossing_frequency(d, 0, span(d, 0.9, 1.1)), 50.0, 0.02);
    EXPECT_NEAR(crossing_frequency(d, 0, span(d, 1.5, 2.0)), 51.0, 1e-3);
}

/* Each sample before, on and after a ramp is the sine of the ramp's phase
 * integral: the turning by a fixed step off the ramp takes the frequency of
 * its own side. */
TEST_F(StreamTest, SamplesFollowTheRampsPhaseOnBothSidesOfIt)
{
    Load("[recorder]\nspeed = max\n[input 0]\nscale = 100\nrms = 100\nphase = 30\n"
         "frequency = 49..51 over 0.2s at 0.3s\n");
    decoded_t d = acquire(0x1, 1.5);
    const double f0 = 49, f1 = 51, at = 0.3, over = 0.2;
    ASSERT_GE(d.s[0].size(), 15000u);
    int worst = 0;
    for (size_t i = 0; i < d.s[0].size(); ++i) {
        double t = (double)i / 10240.0;
        double cycles = t <= at          ? f0 * t
                        : t <= at + over ? f0 * t + (f1 - f0) * (t - at) * (t - at) / (2 * over)
                                         : f0 * at + (f0 + f1) / 2 * over + f1 * (t - at - over);
        int expected = (int)std::lround(100 * kSqrt2 * 100 * std::sin(2 * kPi * cycles + rad(30)));
        worst = std::max(worst, std::abs(expected - d.s[0][i]));
    }
    EXPECT_LE(worst, 1);
}

} // namespace
