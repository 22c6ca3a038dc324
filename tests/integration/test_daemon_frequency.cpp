// The daemon's frequency measurement on the simulated recorder in virtual
// time: 10-s values of steady and ramping mains, the 10-minute harmonic
// mean, the software lock steering the sampling rate, and the hardware PLL
// switched on, given up and dropped. The simulator's control device counts
// the rate writes and PLL switch-ons in its shared state file.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <tuple>
#include <vector>

#include "daemon_fixture.h"

using namespace std::chrono_literals;

namespace {

constexpr int32_t kLong = 100000;
constexpr int32_t kSqrt = 0x2;
constexpr int32_t kStartEpoch = 1767484800; // 2026-01-04T00:00:00Z
// Quantity codes.
constexpr int32_t kRms200ms = 3, kFrequency10s = 13, kFrequency200ms = 127, kFrequency3s = 128, kFrequency10min = 129;
constexpr int32_t kRmsCycle = 1, kRmsHalfCycle = 2, kFrequencyHalfCycle = 125;
constexpr int32_t kFlickerMaxHalfCycle = 177, kFlickerMaxCycle = 178;

capability_spec_t Spec(int32_t code, int32_t ch, int32_t bufsize, uint32_t flags = 0)
{
    return capability_spec(code, ch, bufsize, flags);
}

double Seconds(timestamp_t t) { return t.sec + t.ns * 1e-9; }

class Frequency : public MeasuringTest {
protected:
    void Start(const std::string &scenario, int mode = 2, bool debug = false)
    {
        Measurement m;
        m.scenario = scenario;
        if (debug)
            m.args.push_back("-d");
        m.configure = mode != 2;
        m.config = {0, mode, 0, 0, 230, 0};
        StartMeasuring(m);
    }

    DataBlock ReadAll(uint32_t id, int32_t count, int timeout_ms = 60000)
    {
        return MeasuringTest::ReadAll(id, ACC_OLDEST, count, timeout_ms);
    }

    // A setting of the simulated recorder's control device.
    long long State(const std::string &key, long long fallback = -1)
    {
        std::ifstream in(daemon->dir() + "/tmp/pq_sim/state");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string k, v;
            words >> k >> v;
            if (k == key)
                return std::strtoll(v.c_str(), nullptr, 0);
        }
        return fallback;
    }

    size_t LogCount(const std::string &text)
    {
        std::string log = daemon->log();
        size_t n = 0;
        for (size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + 1))
            n++;
        return n;
    }
};

TEST_F(Frequency, TenSecondValuesOfSteadyMainsAreWithinTwoMillihertz)
{
    for (double hz : {50.0, 49.5}) {
        Start(corpus_scenario("mains_230v_at_hz", {{"hz", std::to_string(hz)}}));
        uint32_t f10 = Register(Spec(kFrequency10s, 0, kLong));
        DataBlock b = ReadAll(f10, 3);
        ASSERT_EQ(b.samples.size(), 3u) << daemon->log();
        for (const auto &v : b.samples) {
            EXPECT_NEAR(v.value, hz, 0.002) << hz;
            EXPECT_EQ(v.time.sec % 10, 0);
            EXPECT_EQ(v.status & 0x4u, 0u);
        }
        TearDown();
    }
}

TEST_F(Frequency, ARampIsFollowedWindowByWindowAndTenMinutesAreTheHarmonicMean)
{
    // From 49 Hz to 51 Hz over 600 s, starting 40 s before a 10-minute boundary.
    Start(corpus_scenario("mains_frequency_ramp"));
    uint32_t f10 = Register(Spec(kFrequency10s, 0, kLong));
    uint32_t f10min = Register(Spec(kFrequency10min, 0, 10));
    DataBlock mins = ReadAll(f10min, 1, 120000);
    ASSERT_EQ(mins.samples.size(), 1u) << daemon->log();
    int32_t end = mins.samples[0].time.sec;
    EXPECT_EQ(end % 600, 0);
    DataBlock tens = ReadAll(f10, 64, 60000);
    ASSERT_NO_FATAL_FAILURE(ReadOnUntil(f10, &tens, mins.samples[0].time, 60000));
    // The ramp lies at its scenario times from the start; its origin is
    // fitted all the same (one offset, within the values' rounding), then
    // every 10-s value is the mean of the ramp over its window.
    const double start = kStartEpoch + 9 * 60 + 20;
    auto ramp_mean = [](double mid) { return 49.0 + 2.0 * std::clamp((mid - 40.0) / 600.0, 0.0, 1.0); };
    double residual = 0.0;
    int inside = 0;
    for (const auto &v : tens.samples) {
        double mid = Seconds(v.time) - 5.0 - start;
        if (mid > 60.0 && mid < 620.0) {
            residual += v.value - ramp_mean(mid);
            inside++;
        }
    }
    ASSERT_GT(inside, 40);
    double lag = -(residual / inside) / (2.0 / 600.0);
    EXPECT_LT(std::fabs(lag), 3.0);
    double inv = 0.0;
    int n = 0;
    for (const auto &v : tens.samples) {
        double mid = Seconds(v.time) - 5.0 - start - lag;
        EXPECT_NEAR(v.value, ramp_mean(mid), 0.002) << "at " << mid;
        if (v.time.sec > end - 600 && v.time.sec <= end) {
            inv += 1.0 / v.value;
            n++;
        }
    }
    ASSERT_EQ(n, 60);
    EXPECT_NEAR(mins.samples[0].value, n / inv, 1e-9);
}

TEST_F(Frequency, SoftwareLockWritesTheRateAfterEveryEstimateAndTheGridFollowsTheMains)
{
    Start(corpus_scenario("mains_49_8hz"), 4, true);
    uint32_t f200 = Register(Spec(kFrequency200ms, 0, kLong));
    // Once locked, the sampling rate makes ten cycles of the mains per window.
    DataBlock b = ReadAll(f200, 40);
    ASSERT_EQ(b.samples.size(), 40u);
    EXPECT_NEAR(b.samples.back().value, 49.8, 0.01);
    EXPECT_NEAR(State("fs") / 256.0, 49.8 * 10240 / 50, 0.02 * 10240 / 50);
    // Every estimate is followed by a rate write: stop measuring, then the
    // writes are those of the estimates and of the centre rate set at start-up.
    ASSERT_EQ(client->release(f200), 0);
    std::this_thread::sleep_for(300ms);
    long long writes = State("fs.writes", 0);
    size_t estimates = LogCount("frequ_pll_try(): f=");
    size_t centre = LogCount("frequ_pll_init(): mode= 2");
    EXPECT_GE(estimates, 40u);
    EXPECT_EQ(static_cast<size_t>(writes), estimates + centre) << daemon->log();
    EXPECT_EQ(State("pll.switch_ons", 0), 0);
}

TEST_F(Frequency, HardwarePllLocksAndIsDroppedByASampleWithoutLock)
{
    // The converter reports one short loss of lock 8 s in.
    Start(corpus_scenario("mains_50_2hz_pll_drop"), 3, true);
    uint32_t f200 = Register(Spec(kFrequency200ms, 0, kLong));
    ASSERT_TRUE(daemon->log_contains("pll has lock...", 30000)) << daemon->log();
    ASSERT_TRUE(daemon->log_contains("frequ_pll_off()", 30000));
    // At full speed the loss of lock may follow at once, so the order of the
    // log lines shows that the lock came first.
    std::string log = daemon->log();
    EXPECT_LT(log.find("pll has lock..."), log.find("frequ_pll_off()"));
    // Switched on again at the next estimate.
    for (int i = 0; i < 1500 && State("pll.switch_ons", 0) < 2; i++)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(State("pll.switch_ons", 0), 2);
    DataBlock b = ReadAll(f200, 80);
    ASSERT_EQ(b.samples.size(), 80u);
    EXPECT_NEAR(b.samples.back().value, 50.2, 0.001); // locked: ten cycles per window
}

TEST_F(Frequency, HardwarePllWithoutLockIsGivenUpAfterSeventyChecksAndRetriedAfterTheHoldOff)
{
    Start(corpus_scenario("mains_230v_pll_never_locks"), 3, true);
    Register(Spec(kRms200ms, 0, kLong, kSqrt));
    ASSERT_TRUE(daemon->log_contains("pll cannot lock. waiting...", 60000)) << daemon->log();
    for (int i = 0; i < 1500 && State("pll.switch_ons", 0) < 2; i++)
        std::this_thread::sleep_for(20ms);
    // At full speed the next give-up and retry may follow before the state
    // is looked at again; the log shows the first two.
    ASSERT_GE(State("pll.switch_ons", 0), 2);
    // The state is published before the line reaches the log.
    std::string log;
    size_t on1 = 0, off = 0, on2 = std::string::npos;
    for (int i = 0; i < 500 && on2 == std::string::npos; i++) {
        if (i > 0)
            std::this_thread::sleep_for(20ms);
        log = daemon->log();
        on1 = log.find("fft lock: pll switched on");
        off = log.find("pll cannot lock. waiting...");
        on2 = on1 == std::string::npos ? std::string::npos : log.find("fft lock: pll switched on", on1 + 1);
    }
    ASSERT_NE(on2, std::string::npos);
    auto count = [&](const std::string &text, size_t from, size_t to) {
        size_t n = 0;
        for (size_t p = log.find(text, from); p != std::string::npos && p < to; p = log.find(text, p + 1))
            n++;
        return n;
    };
    EXPECT_EQ(count("waiting for pll lock...", on1, off), 70u);
    EXPECT_EQ(count("waiting for pll lock timed out...", off, on2), 200u);
}

// The half cycles of 230 V, 50 Hz with a dip to 50 % for 100 ms that starts
// at a crest (2.005 s): on a grid at the zero crossings the half cycle
// around the start and the one around the end hold half of each level.
TEST_F(Frequency, HalfCycleRmsOfASineWithADipLiesOnTheZeroCrossingGrid)
{
    Start(corpus_scenario("mains_dip_100ms_at_2s"));
    uint32_t half = Register(Spec(kRmsHalfCycle, 0, kLong, kSqrt));
    uint32_t cycle = Register(Spec(kRmsCycle, 0, kLong, kSqrt));
    uint32_t fhalf = Register(Spec(kFrequencyHalfCycle, 0, kLong));
    DataBlock h = ReadAll(half, 400);
    DataBlock c = ReadAll(cycle, 400);
    ASSERT_EQ(h.samples.size(), 400u);
    ASSERT_EQ(c.samples.size(), 400u);
    const double mixed = std::sqrt((230.0 * 230.0 + 115.0 * 115.0) / 2.0);
    size_t first = 0, run = 0;
    for (size_t k = 0; k < h.samples.size(); k++)
        if (std::fabs(h.samples[k].value - 115.0) < 1.15) {
            if (run == 0)
                first = k;
            run++;
        }
    ASSERT_EQ(run, 9u) << "full half cycles in the dip";
    ASSERT_GT(first, 1u);
    for (size_t k = 0; k < h.samples.size(); k++) {
        double expected = 230.0;
        if (k >= first && k < first + 9)
            expected = 115.0;
        else if (k == first - 1 || k == first + 9)
            expected = mixed;
        EXPECT_NEAR(h.samples[k].value, expected, expected * 0.01) << k;
        if (k > 0) {
            EXPECT_NEAR(Seconds(h.samples[k].time) - Seconds(h.samples[k - 1].time), 0.01, 1.0 / 10240 + 1e-6) << k;
            EXPECT_NE(h.samples[k].status & 0x1000000u, h.samples[k - 1].status & 0x1000000u) << k;
        }
    }
    // One cycle ending at each half-cycle boundary: the two last half cycles.
    // The recorder may start between the two registrations, so the half
    // cycles are read on until they cover the cycles read.
    DataBlock more_halves = h;
    ASSERT_NO_FATAL_FAILURE(ReadOnUntil(half, &more_halves, c.samples.back().time));
    const std::vector<data_t> &halves = more_halves.samples;
    std::map<int64_t, size_t> half_ending_at;
    for (size_t j = 0; j < halves.size(); j++)
        half_ending_at[int64_t{halves[j].time.sec} * 1000000000 + halves[j].time.ns] = j;
    size_t matched = 0;
    for (size_t k = 0; k < c.samples.size(); k++) {
        auto it = half_ending_at.find(int64_t{c.samples[k].time.sec} * 1000000000 + c.samples[k].time.ns);
        if (it == half_ending_at.end() || it->second == 0)
            continue;
        const double a = halves[it->second - 1].value, b = halves[it->second].value;
        double expected = std::sqrt((a * a + b * b) / 2.0);
        EXPECT_NEAR(c.samples[k].value, expected, expected * 0.005) << k;
        matched++;
    }
    EXPECT_GT(matched, 390u);
    DataBlock f = ReadAll(fhalf, 50);
    // Samples 1/10240 s apart, within the whole ticks of their time stamps.
    for (const auto &v : f.samples)
        EXPECT_NEAR(v.value, 50.0, 2e-4);
}

// The maxima of the instantaneous flicker per half cycle and per cycle,
// each registered on its own: they close at the half-cycle grid, and the
// maximum of a cycle is the larger of its two half cycles' maxima.
TEST_F(Frequency, FlickerMaximaCloseOnTheHalfCycleGrid)
{
    // The running maxima are kept from the moment the flicker settles and
    // reset only when a registered stream takes them: the recorder runs
    // only once both streams are registered, so that neither stream's first
    // value holds maxima from before the other was there.
    Measurement m;
    m.scenario = corpus_scenario("mains_flicker_8_8hz");
    m.run = false;
    StartMeasuring(m);
    uint32_t half = Register(Spec(kFlickerMaxHalfCycle, 0, kLong));
    uint32_t cycle = Register(Spec(kFlickerMaxCycle, 0, kLong));
    Run();
    DataBlock h = ReadAll(half, 600);
    DataBlock c = ReadAll(cycle, 300);
    ASSERT_EQ(h.samples.size(), 600u);
    ASSERT_EQ(c.samples.size(), 300u);
    for (size_t k = 1; k < h.samples.size(); k++)
        EXPECT_NEAR(Seconds(h.samples[k].time) - Seconds(h.samples[k - 1].time), 0.01, 1.0 / 10240 + 1e-6) << k;
    for (size_t k = 1; k < c.samples.size(); k++)
        EXPECT_NEAR(Seconds(c.samples[k].time) - Seconds(c.samples[k - 1].time), 0.02, 1.0 / 10240 + 1e-6) << k;
    size_t matched = 0, positive = 0;
    for (const auto &v : c.samples) {
        for (size_t j = 1; j < h.samples.size(); j++) {
            if (h.samples[j].time.sec != v.time.sec || h.samples[j].time.ns != v.time.ns)
                continue;
            EXPECT_DOUBLE_EQ(v.value, std::max(h.samples[j].value, h.samples[j - 1].value));
            matched++;
            positive += v.value > 0.0;
        }
    }
    EXPECT_GT(matched, 290u);
    EXPECT_GT(positive, 100u);
}

} // namespace

// Eight threads that spin until they are stopped or their bound has passed:
// a loaded machine beside the daemon, ended with the test whatever happens.
class BusyLoops {
public:
    explicit BusyLoops(int count, std::chrono::seconds bound)
    {
        const auto until = std::chrono::steady_clock::now() + bound;
        for (int k = 0; k < count; ++k)
            threads_.emplace_back([this, until] {
                volatile double sink = 1.0;
                while (!stop_.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until)
                    for (int i = 0; i < 100000; ++i)
                        sink = sink * 1.0000001 + 1e-9;
            });
    }
    ~BusyLoops()
    {
        stop_ = true;
        for (std::thread &t : threads_)
            t.join();
    }
    BusyLoops(const BusyLoops &) = delete;
    BusyLoops &operator=(const BusyLoops &) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

class SteadyFrequency : public Frequency, public ::testing::WithParamInterface<std::tuple<const char *, bool>> {};

// Steady 50.000 Hz: every 3-s and 10-s value within 10 mHz, whether the
// recorder runs flat out or at a factor of real time, on an idle machine or
// beside eight busy loops.
TEST_P(SteadyFrequency, ThreeAndTenSecondValuesStayWithinTenMillihertz)
{
    const char *speed = std::get<0>(GetParam());
    std::unique_ptr<BusyLoops> load;
    if (std::get<1>(GetParam()))
        load = std::make_unique<BusyLoops>(8, std::chrono::seconds(240));
    Measurement m;
    m.scenario = corpus_scenario("mains_230v_at_hz", {{"hz", "50.000"}});
    m.speed = speed;
    StartMeasuring(m);
    const uint32_t f3 = Register(Spec(kFrequency3s, 0, kLong));
    const uint32_t f10 = Register(Spec(kFrequency10s, 0, kLong));
    // A minute of the recorder's time.
    const DataBlock three = ReadAll(f3, 20, 180000);
    const DataBlock ten = ReadAll(f10, 6, 180000);
    ASSERT_EQ(three.samples.size(), 20u) << daemon->log();
    ASSERT_EQ(ten.samples.size(), 6u) << daemon->log();
    // One 3-s value per 3-s block (a block the window loop re-synchronises
    // may be 2.8 s), each closed at a crossing.
    for (size_t k = 1; k < three.samples.size(); ++k) {
        const double spacing = Seconds(three.samples[k].time) - Seconds(three.samples[k - 1].time);
        EXPECT_TRUE(spacing > 2.8 - 0.021 && spacing < 3.0 + 0.021) << spacing << " s before " << k;
    }
    for (const auto *block : {&three, &ten})
        for (const auto &v : block->samples) {
            if (v.status & 0x4u)
                continue; // the first, incomplete interval
            EXPECT_NEAR(v.value, 50.0, 0.010) << (block == &three ? "3 s" : "10 s") << " at " << Seconds(v.time);
        }
}

INSTANTIATE_TEST_SUITE_P(SpeedsAndLoads, SteadyFrequency,
                         ::testing::Combine(::testing::Values("max", "20"), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<const char *, bool>> &info) {
                             return std::string(std::get<0>(info.param)) == "max"
                                        ? std::string(std::get<1>(info.param) ? "FlatOutLoaded" : "FlatOut")
                                        : std::string(std::get<1>(info.param) ? "Factor20Loaded" : "Factor20");
                         });
