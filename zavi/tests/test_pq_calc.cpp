// The record loop without hardware: synthetic sample records go through
// the interconnection, the 2048-record windows with their 10-minute
// resynchronisation, the 200 ms RMS and frequency, the interval
// aggregation and the scaled samples. Expected values are computed here
// from the same samples.
#include <cmath>
#include <cstring>
#include <vector>

#include "pq_calc.h"
#include "pq_channel.h"
#include "pq_free.h"
#include "pq_lists.h"
#include "pq_protocol.h"
#include "pq_status.h"
#include "pq_util.h"
#include "record_fixture.h"
#include "zavi_fixture.h"

namespace {

constexpr uint32_t kTicksPerRecord = 4000;
constexpr int32_t kBoundary = 1700000400; // a multiple of 600

class Chain : public RecordCore {
protected:
    void SetUp() override
    {
        RecordCore::SetUp();
        StartRecordState();
        proc_loop_reset();
        zavi_status.run = true;
    }

    void TearDown() override
    {
        zavi_status.run = false;
        zavi_status.ns24_per_tick = 25u << 24;
        RecordCore::TearDown();
    }

    // The records start `lead` records and `extra_ns` before a 10-minute
    // boundary.
    void StartBefore(int lead, int64_t extra_ns)
    {
        first_record_ns = int64_t{kBoundary} * 1000000000 - RecordNs(lead) - extra_ns;
    }

    static int64_t RecordNs(int64_t idx) { return idx * 390625 / 4; } // idx x 97656.25 ns

    // One record with the sample s on inputs 0..2 and s3 on input 3.
    void Feed(int16_t s, uint16_t status = 0) { Feed(s, status, s); }
    void Feed(int16_t s, uint16_t status, int16_t s3)
    {
        // A new read: its header time belongs to this record.
        if (idx % 256 == 0)
            BeginRead(first_record_ns + RecordNs(idx), Ticks(idx));
        const int16_t counts[4] = {s, s, s, s3};
        FeedRecord(counts, Ticks(idx), status);
        samples.push_back(s);
        idx++;
    }

    // The tick counter truncates: at the recorder's 25 ns a record is 3906.25 ticks.
    uint32_t Ticks(int64_t i) const
    {
        return 0xFFF00000u + static_cast<uint32_t>(i * ticks_per_records / records_per_ticks);
    }
    void RecorderTicks()
    {
        ticks_per_records = 15625;
        records_per_ticks = 4;
        cdata.ns24_per_tick = zavi_status.ns24_per_tick = 25u << 24;
    }

    // Mean square of the records [from, to] as fed.
    double MeanSquare(int64_t from, int64_t to) const
    {
        double sum = 0;
        for (int64_t i = from; i <= to; i++)
            sum += static_cast<double>(samples[i]) * samples[i];
        return sum / static_cast<double>(to - from + 1);
    }

    timestamp_t TimeOf(int64_t i) const
    {
        int64_t t = first_record_ns + RecordNs(i);
        return {static_cast<int32_t>(t / 1000000000), static_cast<uint32_t>(t % 1000000000)};
    }

    std::vector<data_t> Stored(uint32_t id) { return RecordCore::Stored(Ring(id)); }

    int64_t first_record_ns = int64_t{kBoundary - 300} * 1000000000;
    int64_t ticks_per_records = kTicksPerRecord, records_per_ticks = 1;
    int64_t idx = 0;
    std::vector<int16_t> samples;
};

int16_t Ramp(int64_t i) { return static_cast<int16_t>((i * 7) % 20000 - 10000); }

TEST_F(Chain, TwoHundredMillisecondRmsIsTheMeanSquareOfItsWindow)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS, 0, 10));
    uint32_t fid = MustRegister(Spec(CAP_FREQUENCY_200MS, 0, 10));
    for (int i = 0; i < 4 * 2048; i++)
        Feed(Ramp(i));
    std::vector<data_t> v = Stored(id);
    ASSERT_EQ(v.size(), 3u); // the first window only starts the ring
    for (int w = 1; w <= 3; w++) {
        EXPECT_DOUBLE_EQ(v[w - 1].value, MeanSquare(2048 * w, 2048 * w + 2047));
        timestamp_t t = TimeOf(2048 * w + 2047);
        EXPECT_EQ(v[w - 1].time.sec, t.sec);
        EXPECT_NEAR(v[w - 1].time.ns, t.ns, 1.0);
    }
    // Samples exactly 1/10240 s apart: the nominal 50 Hz.
    std::vector<data_t> f = Stored(fid);
    ASSERT_EQ(f.size(), 3u);
    for (const auto &x : f)
        EXPECT_NEAR(x.value, 50.0, 1e-9);
}

TEST_F(Chain, OverrangeMarksEveryChannelTheInputFeedsAndDiscardedWindowsAreNotStored)
{
    // Channel 3 is input 3 alone, which stays in range; -32700 is in range.
    uint32_t ch0 = MustRegister(Spec(CAP_RMS_200MS, 0, 10));
    uint32_t ch3 = MustRegister(Spec(CAP_RMS_200MS, 3, 10));
    for (int i = 0; i < 2 * 2048; i++)
        Feed(i == 3000 ? 32701 : (i == 3001 ? -32700 : 100), 0, 100);
    for (int i = 0; i < 2 * 2048; i++)
        Feed(i == 3000 ? -32700 : 100, 0, 100);
    for (int i = 0; i < 2048; i++)
        Feed(100, i == 10 ? 0x4 : 0x400);
    std::vector<data_t> v0 = Stored(ch0), v3 = Stored(ch3);
    ASSERT_EQ(v0.size(), 3u); // the window with the discard mark is not kept
    EXPECT_EQ(v0[0].status, 0x400000u);
    EXPECT_EQ(v0[1].status, 0u);
    EXPECT_EQ(v0[2].status, 0u);
    EXPECT_EQ(v3[0].status, 0u);
}

TEST_F(Chain, TheReferenceChannelIsTheRawInputOfTheLockChannel)
{
    zavi_status.ch_lock = 2;
    interconnection.offset[2] = 5.0;
    interconnection.matrix[2 * 4 + 2] = 2.0;
    Feed(32701);
    EXPECT_EQ(cdata.data[CH_REFERENCE], 32701.0);
    EXPECT_EQ(cdata.status[CH_REFERENCE], 0x400000u);
    EXPECT_EQ(cdata.data[2], 2.0 * (32701.0 + 5.0));
    zavi_status.ch_lock = 0;
    interconnection.offset[2] = 0.0;
    interconnection.matrix[2 * 4 + 2] = 1.0;
}

TEST_F(Chain, PllModeFourReplacesTheHardwareLockBit)
{
    zavi_status.config_lock = 4;
    zavi_status.fft_locked = false;
    Feed(1, 0x4000 | 0x8000 | 0x800);
    EXPECT_EQ(cdata.status[0], 0x100000u | 0x800u);
    zavi_status.config_lock = 2;
    Feed(1, 0x4000);
    EXPECT_EQ(cdata.status[0], 0x4000u);
}

TEST_F(Chain, WindowsResynchroniseJustAfterATenMinuteBoundary)
{
    // Record 9728 half a sample before the boundary: windows would end
    // 0.15 s before and 0.05 s after it.
    StartBefore(9728, 48828);
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS, 0, 20));
    uint32_t tenmin = MustRegister(Spec(CAP_RMS_10MIN, 0, 5));
    uint32_t freq = MustRegister(Spec(CAP_FREQUENCY_200MS, 0, 20));
    for (int i = 0; i < 13800; i++)
        Feed(Ramp(i));
    // The window after the boundary takes its sample period from its own
    // records: still the nominal 50 Hz.
    std::vector<data_t> f = Stored(freq);
    ASSERT_EQ(f.size(), 5u);
    for (const auto &x : f)
        EXPECT_NEAR(x.value, 50.0, 1e-4);
    std::vector<data_t> v = Stored(id);
    // Windows end at records 4095, 6143, 8191, 10239, then 2048 records
    // after the first record one sample past the boundary (9730): 11777.
    ASSERT_EQ(v.size(), 5u);
    EXPECT_DOUBLE_EQ(v[2].value, MeanSquare(6144, 8191));
    EXPECT_DOUBLE_EQ(v[3].value, MeanSquare(8192, 10239));
    EXPECT_DOUBLE_EQ(v[4].value, MeanSquare(9730, 11777));
    EXPECT_EQ(v[4].time.sec, kBoundary);
    EXPECT_NEAR(v[4].time.ns, TimeOf(11777).ns, 1.0);
    // The 10-minute interval closes at the first window in the boundary's
    // second: the one that ends at record 10239.
    std::vector<data_t> t = Stored(tenmin);
    EXPECT_TRUE(t.empty()); // its first value only starts the ring
    EXPECT_EQ(Ring(tenmin)->initialised, true);
    EXPECT_EQ(Ring(tenmin)->data[0].time.sec, kBoundary);
    EXPECT_NEAR(Ring(tenmin)->data[0].time.ns, TimeOf(10239).ns, 1.0);
}

// The first window after a resynchronisation holds 2048 records as every
// other: its 200 ms frequency is the nominal one wherever the windows and
// the sample grid lay against the boundary, on the recorder's 25 ns ticks
// (a sample on the boundary itself, as the recorder's grid has one, too).
TEST_F(Chain, TheWindowAfterAResynchronisationMeasuresItsOwnSamples)
{
    const struct {
        int lead;         // records before the boundary
        int64_t extra_ns; // and this much more (a part of a sample)
    } placements[] = {
        {8195, 1000}, {8300, 70000}, {8500, 12345}, {8734, 0},     {8734, 50000}, {8734, 97000}, {8819, 0},
        {9000, 0},    {9000, 30000}, {9536, 0},     {9728, 0},     {9728, 48828}, {9728, 97000}, {10100, 60000},
        {10239, 90000},
    };
    for (const auto &p : placements) {
        SCOPED_TRACE(::testing::Message() << p.lead << " records and " << p.extra_ns << " ns before");
        Chain::TearDown();
        Chain::SetUp();
        RecorderTicks();
        idx = 0;
        samples.clear();
        StartBefore(p.lead, p.extra_ns);
        uint32_t id = MustRegister(Spec(CAP_RMS_200MS, 0, 40));
        uint32_t freq = MustRegister(Spec(CAP_FREQUENCY_200MS, 0, 40));
        for (int i = 0; i < p.lead + 3 * 2048; i++)
            Feed(Ramp(i));
        // The window that began at the boundary closes less than a window
        // after the one before it, never at the same time.
        std::vector<data_t> v = Stored(id);
        int shorter = 0;
        for (size_t k = 1; k < v.size(); k++) {
            double step = ts_seconds(v[k].time) - ts_seconds(v[k - 1].time);
            EXPECT_GT(step, 0.0);
            EXPECT_LE(step, 0.2 + 1e-6);
            shorter += step < 0.2 - 1e-6;
        }
        EXPECT_EQ(shorter, 1);
        std::vector<data_t> f = Stored(freq);
        ASSERT_EQ(f.size(), v.size());
        for (const auto &x : f)
            EXPECT_NEAR(x.value, 50.0, 1e-4) << "at " << ts_seconds(x.time) - kBoundary << " s after the boundary";
    }
}

TEST_F(Chain, ThreeSecondValuesAverageFifteenWindows)
{
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 0, 100));
    uint32_t id = MustRegister(Spec(CAP_RMS_3S, 0, 10));
    for (int i = 0; i < 47 * 2048; i++)
        Feed(Ramp(i / 3));
    std::vector<data_t> w = Stored(src); // windows 1..46
    std::vector<data_t> v = Stored(id);
    // 3-s values close at windows 14, 29, 44; the first only starts the ring.
    ASSERT_EQ(v.size(), 2u);
    for (int k = 0; k < 2; k++) {
        double sum = 0;
        for (int j = 15 + 15 * k; j < 30 + 15 * k; j++)
            sum += w[j - 1].value;
        EXPECT_NEAR(v[k].value, sum / 15, 1e-6 * v[k].value);
        EXPECT_EQ(v[k].time.sec, w[29 + 15 * k - 1].time.sec);
    }
}

TEST_F(Chain, ScaledSamplesKeepEveryRecordWithItsTicks)
{
    capability_spec_t s = Spec(CAP_SCALED_DATA, 0, 100);
    uint32_t id = MustRegister(s);
    for (int i = 0; i < 10; i++)
        Feed(static_cast<int16_t>(i * 11), i == 4 ? 0x4 : 0);
    ringbuf_t *rb = Ring(id);
    ASSERT_EQ(rb->wptr, 10); // every record, including the discarded one
    EXPECT_EQ(rb->data[4].status, 0x4u);
    EXPECT_EQ(rb->data[7].value, 77.0);
    EXPECT_EQ(rb->data[7].time.ns, Ticks(7));
    timestamp_t t = calc_time_this(rb, 7);
    EXPECT_EQ(t.sec, TimeOf(7).sec);
    EXPECT_NEAR(t.ns, TimeOf(7).ns, 1.0);
    // Readers get converted times unless they ask for ticks.
    Block b = Read(id, ACC_OLDEST, 10);
    ASSERT_EQ(b.samples.size(), 10u);
    EXPECT_NEAR(b.samples[7].ns, TimeOf(7).ns, 1.0);
}

TEST_F(Chain, NothingIsComputedWhileTheRunFlagIsClear)
{
    zavi_status.run = false;
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS, 0, 10));
    for (int i = 0; i < 3 * 2048; i++)
        Feed(Ramp(i));
    EXPECT_FALSE(Ring(id)->initialised);
}

// The closing rule on its own, with hand-made 200 ms values.
class Aggregation : public ZaviCore {
protected:
    void Close(ringbuf_t *src, ringbuf_t *agg, double v, int32_t sec)
    {
        data_t d{v, {sec, 0}, 0};
        buf_adddata(src, d, true);
        ASSERT_EQ(pqlist_rms_free.next, &agg->pqlist_calc); // the only aggregation
        proc_free(&pqlist_rms_free, {sec, 0});
    }
};

TEST_F(Aggregation, SignedSquaresOfDcAverageAsAmplitudes)
{
    struct Case { std::vector<double> in; double out; };
    static const Case cases[] = {{{4, -4}, 0.0}, {{4, 16}, 9.0}, {{-4, -16}, -9.0}};
    for (const auto &c : cases) {
        uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 0, 10));
        uint32_t id = MustRegister(Spec(CAP_RMS_10MIN, 0, 10));
        tmp_free_t *f = static_cast<tmp_free_t *>(Ring(id)->usrdata);
        f->isDC = true;
        Ring(id)->initialised = true; // keep the first interval
        Close(Ring(src), Ring(id), 0, kBoundary - 2); // starts the source ring
        f->val = 0;
        f->cnt = 0;
        Close(Ring(src), Ring(id), c.in[0], kBoundary - 1);
        Close(Ring(src), Ring(id), c.in[1], kBoundary);
        ASSERT_EQ(Ring(id)->wptr, 1);
        EXPECT_NEAR(Ring(id)->data[0].value, c.out, 1e-12);
        ReleaseAll();
    }
}

TEST_F(Aggregation, OneValuePerClosingSecondAndNoneWithoutASource)
{
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 0, 10));
    uint32_t id = MustRegister(Spec(CAP_RMS_10MIN, 0, 10));
    Ring(id)->initialised = true;
    // The source holds nothing yet: not even the due instant counts.
    proc_free(&pqlist_rms_free, {kBoundary, 0});
    EXPECT_EQ(Ring(id)->wptr, 0);
    Close(Ring(src), Ring(id), 1, kBoundary); // first source value is dropped
    Close(Ring(src), Ring(id), 2, kBoundary);
    Close(Ring(src), Ring(id), 3, kBoundary);
    EXPECT_EQ(Ring(id)->wptr, 1);
    Close(Ring(src), Ring(id), 5, kBoundary + 1);
    Close(Ring(src), Ring(id), 7, kBoundary + 600);
    ASSERT_EQ(Ring(id)->wptr, 2);
    EXPECT_DOUBLE_EQ(Ring(id)->data[1].value, (3.0 + 5.0 + 7.0) / 3);
}

} // namespace

// Reads of a 10240 Hz converter: each read's header gives its first
// sample's instant (k * 97656.25 ns after the start, rounded to the ns)
// while the tick count is latched, truncated, from the same instant.
// Whichever read set the origin, a tick must convert to one and the same
// time, or the same sample gets different stamps in rings whose first slot
// was written during different reads. Ticks of 25 ns, and of 24.414 ns
// (4000 a sample, a fraction of a ns each).
TEST(ReadAnchor, EveryReadStampsATickAlike)
{
    const long double period = 1e9L / 10240;
    const timestamp_t start = {1767484800, 13};
    auto instant = [&](long k) {
        long double ns = start.ns + k * period;
        timestamp_t t = {start.sec + static_cast<int32_t>(ns / 1e9L), static_cast<uint32_t>(llroundl(fmodl(ns, 1e9L)))};
        return t;
    };
    for (uint32_t ns24 : {25u << 24, records::kNs24}) {
        SCOPED_TRACE(ns24);
        auto ticks = [&](long k) {
            return 1000u + static_cast<uint32_t>(static_cast<uint64_t>(k * period * 16777216.0L / ns24));
        };
        calc_anchor_reset();
        calc_anchor(instant(0), ticks(0), ns24);
        const long stamped = 3001; // a sample whose time every origin gives
        timestamp_t first;
        calc_time(cdata.ticks0, &cdata.time0, ticks(stamped), &first, ns24);
        // Reads starting at samples whose truncation differs.
        for (long k : {1L, 2L, 3L, 1000L, 1537L, 2048L, 2999L}) {
            SCOPED_TRACE(k);
            calc_anchor(instant(k), ticks(k), ns24);
            timestamp_t t;
            calc_time(cdata.ticks0, &cdata.time0, ticks(stamped), &t, ns24);
            EXPECT_EQ(t.sec, first.sec);
            EXPECT_EQ(t.ns, first.ns);
        }
        // The stamp is the sample's instant within a tick.
        timestamp_t exact = instant(stamped);
        EXPECT_EQ(first.sec, exact.sec);
        EXPECT_LE(static_cast<int64_t>(exact.ns) - static_cast<int64_t>(first.ns), 26);
        EXPECT_GE(static_cast<int64_t>(exact.ns) - static_cast<int64_t>(first.ns), -26);
        // Minutes on (past the counter's half range), the stamps still
        // follow the samples' instants.
        for (long k = 0; k <= 10240L * 300; k += 200000) {
            calc_anchor(instant(k), ticks(k), ns24);
            timestamp_t t, want = instant(k + 1);
            calc_time(cdata.ticks0, &cdata.time0, ticks(k + 1), &t, ns24);
            const int64_t off = (int64_t{t.sec} - want.sec) * 1000000000 + t.ns - want.ns;
            EXPECT_LE(off, 26) << k;
            EXPECT_GE(off, -26) << k;
        }
    }
}
// A header that truly moved (the recorder's clock set by a millisecond, or
// by a second) is taken as it stands; so is the first one after a restart.
TEST(ReadAnchor, AMovedClockIsTaken)
{
    const uint32_t ns24 = 25u << 24;
    calc_anchor_reset();
    calc_anchor({1767484800, 500000000}, 5000, ns24);
    // 4000 ticks later (100 us), the clock set 1 ms ahead.
    calc_anchor({1767484800, 501100000}, 9000, ns24);
    EXPECT_EQ(cdata.time0.sec, 1767484800);
    EXPECT_EQ(cdata.time0.ns, 501100000u);
    calc_anchor({1767484801, 501200000}, 13000, ns24);
    EXPECT_EQ(cdata.time0.sec, 1767484801);
    EXPECT_EQ(cdata.time0.ns, 501200000u);
    // Within a tick, but a restart: the header stands.
    calc_anchor_reset();
    calc_anchor({1767484801, 501300010}, 17000, ns24);
    EXPECT_EQ(cdata.time0.ns, 501300010u);
    EXPECT_EQ(cdata.ticks0, 17000u);
}
