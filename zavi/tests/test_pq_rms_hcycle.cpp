// Half-cycle and one-cycle RMS on the grid of the zero-crossing estimate:
// a sine with a DC offset gives different known mean squares in its
// positive and negative half cycles, so the values show where the grid
// lies; a moved boundary gives a short (dropped) or a long half cycle.
#include <cmath>
#include <vector>

#include "chain_fixture.h"
#include "pq_rms_hcycle.h"

namespace {

constexpr double kPeak = 100.0, kDc = 10.0;

// Mean square of (A sin + c) over a half cycle: A^2/2 + c^2 +- 4Ac/pi.
constexpr double HalfMeanSquare(bool positive)
{
    return kPeak * kPeak / 2 + kDc * kDc + (positive ? 4 : -4) * kPeak * kDc / M_PI;
}

class HalfCycle : public RecordChain {
protected:
    void SetUp() override
    {
        RecordChain::SetUp();
        cycle = MustRegister(Spec(CAP_RMS_HCYCLE2, 0, 1000));
        half = MustRegister(Spec(CAP_RMS_HCYCLE, 0, 1000));
        fhalf = MustRegister(Spec(CAP_FREQUENCY_HCYCLE, 0, 1000));
        fcycle = MustRegister(Spec(CAP_FREQUENCY_HCYCLE2, 0, 1000));
        zavi_status.run = true;
    }

    // 50 Hz with a DC offset, as fed (quantised to counts).
    double Signal(int64_t i)
    {
        double v = kPeak * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 10240.0 + phase) + kDc;
        double q = std::lround(v / chain::kVoltsPerCount) * chain::kVoltsPerCount;
        if (static_cast<size_t>(i) >= fed.size())
            fed.resize(static_cast<size_t>(i) + 1);
        fed[static_cast<size_t>(i)] = q;
        return v;
    }
    void FeedSignal(int64_t n)
    {
        Feed(n, [this](int64_t i) { return Signal(i); });
    }
    // Feeds up to and including the record that reaches the next boundary.
    void FeedToBoundary()
    {
        int before = Ring(half)->wptr;
        for (int k = 0; k < 400 && Ring(half)->wptr == before; k++)
            FeedSignal(1);
        ASSERT_NE(Ring(half)->wptr, before);
    }

    uint32_t cycle = 0, half = 0, fhalf = 0, fcycle = 0;
    double phase = 0.0;
    double hz = 50.0;
    std::vector<double> fed;
};

TEST_F(HalfCycle, ValuesFollowTheHalfCyclesOfTheFundamental)
{
    FeedSignal(3 * chain::kWin);
    auto halves = Stored(Ring(half));
    auto cycles = Stored(Ring(cycle));
    ASSERT_GE(halves.size(), 35u);
    ASSERT_GE(cycles.size(), 35u);
    double positive = HalfMeanSquare(true), negative = HalfMeanSquare(false);
    for (size_t k = 0; k < halves.size(); k++) {
        bool pos = halves[k].status & ST_POS_HALF_CYCLE;
        EXPECT_NEAR(halves[k].value, pos ? positive : negative, 3e-3 * positive) << k;
        if (k > 0) {
            EXPECT_NE(pos, (halves[k - 1].status & ST_POS_HALF_CYCLE) != 0) << k;
            double dt = (halves[k].time.sec - halves[k - 1].time.sec) + (halves[k].time.ns * 1e-9 - halves[k - 1].time.ns * 1e-9);
            EXPECT_NEAR(dt, 0.01, 1.0 / 10240 + 1e-9) << k;
        }
    }
    // A whole cycle: A^2/2 + c^2.
    for (size_t k = 0; k < cycles.size(); k++)
        EXPECT_NEAR(cycles[k].value, kPeak * kPeak / 2 + kDc * kDc, 2e-3 * positive) << k;
    // The sampling clock runs at exactly 10240 Hz: the grid says 50 Hz.
    for (const auto &v : Stored(Ring(fhalf)))
        EXPECT_NEAR(v.value, 50.0, 1e-9);
    for (const auto &v : Stored(Ring(fcycle)))
        EXPECT_NEAR(v.value, 50.0, 1e-9);
    EXPECT_FALSE(Stored(Ring(fcycle)).empty());
}

TEST_F(HalfCycle, WithoutANewEstimateTheGridAdvancesByHalfANominalCycle)
{
    FeedSignal(chain::kWin + 10);
    FeedToBoundary();
    for (int k = 0; k < 5; k++) {
        uint32_t next = channel[0].cnt_zerocrossing;
        bool pos = (Stored(Ring(half)).back().status & ST_POS_HALF_CYCLE) != 0;
        FeedToBoundary();
        EXPECT_EQ(channel[0].cnt_zerocrossing, next + 1536u);
        EXPECT_NE((Stored(Ring(half)).back().status & ST_POS_HALF_CYCLE) != 0, pos);
        EXPECT_FALSE(channel[0].updated_zerocrossing);
    }
}

TEST_F(HalfCycle, AShortHalfCycleIsDroppedWithTheOneCycleValueAfterIt)
{
    FeedSignal(chain::kWin + 10);
    FeedToBoundary();
    size_t halves = Stored(Ring(half)).size(), cycles = Stored(Ring(cycle)).size();
    // The next boundary after 99 samples (99 - 102 = -3).
    uint32_t moved = cdata.count + 98 * 15 + 14;
    channel[0].cnt_zerocrossing = moved;
    FeedSignal(99);
    EXPECT_EQ(channel[0].cnt_zerocrossing, moved + 1536u); // the boundary was reached
    EXPECT_EQ(Stored(Ring(half)).size(), halves);
    FeedToBoundary();
    FeedToBoundary();
    // No half-cycle value for the dropped one; no one-cycle value at its
    // end nor at the next boundary.
    EXPECT_EQ(Stored(Ring(half)).size(), halves + 2);
    EXPECT_EQ(Stored(Ring(cycle)).size(), cycles + 1);
}

TEST_F(HalfCycle, ALongHalfCycleSumsOnlyItsFirstSamplesAndDividesByTheNominalCount)
{
    FeedSignal(chain::kWin + 10);
    FeedToBoundary();
    int64_t first = idx;
    channel[0].cnt_zerocrossing = cdata.count + 109 * 15 + 14; // 110 samples
    FeedToBoundary();
    ASSERT_EQ(idx - first, 110);
    double sum = 0.0;
    for (int64_t i = first; i < first + 105; i++)
        sum += fed[static_cast<size_t>(i)] * fed[static_cast<size_t>(i)];
    EXPECT_NEAR(Stored(Ring(half)).back().value, sum / 102.4, 1e-9 * sum);
}

// Crossings a hair before and after the window ends: each estimate finds
// the one at the window end as the next crossing or as the one after it,
// and the grid still takes every boundary once.
TEST_F(HalfCycle, ACrossingAtTheWindowEndIsNeitherSkippedNorTakenTwice)
{
    for (double p : {0.0005, -0.0005, 0.0}) {
        phase = p;
        size_t before = Stored(Ring(half)).size();
        FeedSignal(4 * chain::kWin);
        auto v = Stored(Ring(half));
        // Twenty half cycles per window once the grid runs (the first
        // window of the first round only places it).
        EXPECT_GE(v.size() - before, p == 0.0005 ? 58u : 80u) << p;
        EXPECT_LE(v.size() - before, 80u) << p;
        for (size_t k = before + 1; k < v.size(); k++) {
            double dt = (v[k].time.sec - v[k - 1].time.sec) + (v[k].time.ns * 1e-9 - v[k - 1].time.ns * 1e-9);
            EXPECT_NEAR(dt, 0.01, 1.0 / 10240 + 1e-9) << p << " #" << k;
        }
    }
}

TEST_F(HalfCycle, SixtyHertzSystemsHaveTheirOwnGrid)
{
    SetMode(2, 1);
    hz = 60.0;
    FeedSignal(3 * chain::kWin);
    auto halves = Stored(Ring(half));
    ASSERT_GE(halves.size(), 45u);
    double positive = HalfMeanSquare(true), negative = HalfMeanSquare(false);
    for (size_t k = 0; k < halves.size(); k++) {
        bool pos = halves[k].status & ST_POS_HALF_CYCLE;
        // 85 or 86 samples summed, divided by 85.333.
        EXPECT_NEAR(halves[k].value, pos ? positive : negative, 5e-3 * positive) << k;
        if (k > 0) {
            double dt = (halves[k].time.sec - halves[k - 1].time.sec) + (halves[k].time.ns * 1e-9 - halves[k - 1].time.ns * 1e-9);
            EXPECT_NEAR(dt, 1.0 / 120, 1.0 / 10240 + 1e-9) << k;
        }
    }
    for (const auto &v : Stored(Ring(fhalf)))
        EXPECT_NEAR(v.value, 60.0, 1e-6);
}

} // namespace
