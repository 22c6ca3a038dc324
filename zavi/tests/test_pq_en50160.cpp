// EN 50160 statistics: registration checks, class limits, interval closing
// with catch-up and the boundary-second correction, flagged values, the
// linked maximum, statistics over harmonic groups, and the dump files read
// back by an independent reader of their layout.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "pq_clock.h"
#include "pq_en50160.h"
#include "pq_status.h"
#include "pqdev.h"
#include "sim_root.h"
#include "zavi_fixture.h"

using Statistics = ZaviCore;

// Since B divides by 600 it also divides by 10, so B + 10 and B + 20 end 10 s intervals and B +
// 600 ends a 10 min one. The expected times in the tests are built on that.
static const int32_t B = 1700000400; // a multiple of 600 s

// Builds the request for a statistic. Here ch holds the id of the capability being counted, not a
// channel number, and free_interval is the interval length in seconds. bufsize is the number of
// ring entries, or the number of classes for CAP_CLASSIFY.
static capability_spec_t StatSpec(int code, uint32_t source, int interval, int bufsize = 6, uint32_t flags = 0)
{
    capability_spec_t s{};
    s.ch = static_cast<int32_t>(source);
    s.cap = code;
    s.flags = flags;
    s.free_start = 0;
    s.free_interval = interval;
    s.bufsize = bufsize;
    return s;
}

// Runs the closing step over the list of statistics at an instant the test picks, so no test waits
// for a real clock. A value has to be added before the Close that should count it. Close(B + 10)
// ends a 10 s interval but falls inside a 600 s one.
static void Close(int32_t sec, uint32_t ns = 0) { proc_stat(&pqlist_stat_all, timestamp_t{sec, ns}, -1); }

TEST_F(Statistics, RegistrationChecks)
{
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 0, 1));
    // A classifier takes its lower and upper limit as float bit patterns in subidx0 and subidx1.
    // The rows below copy this valid request and spoil one field each, so the expected error can
    // only come from that field.
    capability_spec_t classify = StatSpec(CAP_CLASSIFY, src, 600, 10);
    classify.subidx0 = FloatBits(0.0f);
    classify.subidx1 = FloatBits(100.0f);
    struct Case {
        const char *what;
        capability_spec_t spec;
        int expect;
    } cases[] = {
        {"3-s interval", StatSpec(CAP_MAX, src, 3), 0},
        {"interval 15", StatSpec(CAP_MAX, src, 15), PQ_ERR_FREEINT},
        {"origin 5", [&] { auto s = StatSpec(CAP_MAX, src, 600); s.free_start = 5; return s; }(), PQ_ERR_FREEINT},
        {"no source", StatSpec(CAP_MAX, 9999, 600), PQ_ERR_NOID},
        {"negative size", StatSpec(CAP_MIN, src, 600, -6), PQ_ERR_BUFSIZE},
        {"negative class count", [&] { auto s = classify; s.bufsize = -10; return s; }(), PQ_ERR_CLASSIFIER},
        {"129 classes", [&] { auto s = classify; s.bufsize = 129; return s; }(), PQ_ERR_CLASSIFIER},
        {"limits reversed", [&] { auto s = classify; std::swap(s.subidx0, s.subidx1); return s; }(), PQ_ERR_CLASSIFIER},
        {"NaN limit", [&] { auto s = classify; s.subidx1 = FloatBits(NAN); return s; }(), PQ_ERR_CLASSIFIER},
        {"linked missing", [&] { auto s = StatSpec(CAP_MAX_LINK, src, 600); s.subidx0 = 9999; return s; }(), PQ_ERR_NOID},
    };
    // Source ids are looked up at registration: 9999 belongs to no capability, and both a missing
    // source and a missing linked capability answer PQ_ERR_NOID. A negative bufsize answers
    // PQ_ERR_BUFSIZE for an extreme but PQ_ERR_CLASSIFIER for a classifier, where it is the class
    // count. NaN needs its own row because every order comparison with it is false.
    for (auto &c : cases) {
        uint32_t id = 0;
        EXPECT_EQ(Register(c.spec, &id), c.expect) << c.what;
    }
    // The id is valid this time, yet a statistic is no permitted source for another one; the
    // answer is the same as for an unknown id.
    uint32_t stat = MustRegister(StatSpec(CAP_MAX, src, 600));
    uint32_t id = 0;
    EXPECT_EQ(Register(StatSpec(CAP_MAX, stat, 600), &id), PQ_ERR_NOID) << "statistic over a statistic";
}

// Ten classes over 0 to 100 are 10 wide. A value on a limit belongs to the class above it (10
// gives class 1), values below the range go to class 0, and values at or above the top go to class
// 9. With STATF_SQUARES the limits are squared, so 2500 meets the limit 50 * 50 and lands in class
// 5.
TEST_F(Statistics, ClassLimitsAndClasses)
{
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 0, 1));
    struct Case {
        uint32_t flags;
        double value;
        int klass;
    } cases[] = {
        {0, -5, 0}, {0, 0, 0}, {0, 9.99, 0}, {0, 10, 1}, {0, 55, 5}, {0, 99.9, 9}, {0, 100, 9}, {0, 250, 9},
        {STATF_SQUARES, 2500, 5}, {STATF_SQUARES, 99, 0}, {STATF_SQUARES, 100, 1}, {STATF_SQUARES, 10000, 9},
        {STATF_X10000, 0.0055, 5}, {STATF_X10000 | STATF_SQUARES, 0.0055 * 0.0055, 5},
    };
    for (auto &c : cases) {
        capability_spec_t s = StatSpec(CAP_CLASSIFY, src, 600, 10, c.flags);
        s.subidx0 = FloatBits(0.0f);
        s.subidx1 = FloatBits(100.0f);
        uint32_t id = MustRegister(s);
        stat_t *st = stat_of(id);
        ASSERT_NE(st, nullptr);
        // Ten classes have eleven limits, hence the <=. STATF_X10000 divides the limit before
        // STATF_SQUARES squares it: limit 5 becomes 0.005 and then 0.000025, which is why 0.0055
        // squared still falls in class 5.
        for (int i = 0; i <= 10; i++) {
            double lim = 10.0 * i / ((c.flags & STATF_X10000) ? 10000.0 : 1.0);
            EXPECT_DOUBLE_EQ(st->cldef[i], (c.flags & STATF_SQUARES) ? lim * lim : lim) << c.flags << " " << i;
        }
        EXPECT_EQ(stat_search(st->cldef, c.value, st->clsize), c.klass) << c.flags << " " << c.value;
        ASSERT_EQ(do_release_resource(id), 0);
    }
}

TEST_F(Statistics, HistogramIsEmittedClassByClass)
{
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 0, 1));
    // Four classes of width 1 over 0 to 4. The ring has one entry per class, so it holds exactly
    // one histogram.
    capability_spec_t s = StatSpec(CAP_CLASSIFY, src, 10, 4);
    s.subidx0 = FloatBits(0.0f);
    s.subidx1 = FloatBits(4.0f);
    uint32_t id = MustRegister(s);
    ringbuf_t *rb = Ring(src);
    Add(rb, 0, B + 1); // consumed by the source's first-value rule
    Close(B + 10);      // the histogram's ring buffer is initialised
    // 0.5 goes to class 0, 2.5 and 2.7 to class 2, 3.9 to class 3, and 9.0, above the top limit,
    // also to class 3. That gives the counts 1, 0, 2, 2; the empty class is emitted as well, so
    // position in the ring tells the class.
    for (double v : {0.5, 2.5, 2.7, 3.9, 9.0})
        Add(rb, v, B + 12);
    Close(B + 20);
    auto out = Stored(Ring(id));
    ASSERT_EQ(out.size(), 4u);
    double expect[] = {1, 0, 2, 2};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(out[i].value, expect[i]);
        EXPECT_EQ(out[i].time.sec, B + 20);
    }
}

// A 10-minute maximum whose source falls silent for a whole interval emits
// nothing at that boundary; the first closing after values return emits
// with the missed boundary's time.
TEST_F(Statistics, SilentIntervalIsCaughtUpWithTheMissedBoundary)
{
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 0, 1));
    uint32_t id = MustRegister(StatSpec(CAP_MAX, src, 600));
    ringbuf_t *rb = Ring(src);
    // Adds the values 0 to 119, one every 10 s, each followed by a closing step. The step at B +
    // 600 only initialises the ring; the one at B + 1200 emits the maximum of 60 to 119.
    for (int32_t t = B; t < B + 1200; t += 10) {
        Add(rb, (t - B) / 10.0, t + 1);
        Close(t + 10);
    }
    auto out = Stored(Ring(id));
    ASSERT_EQ(out.size(), 1u); // the first, partial interval initialised the ring
    EXPECT_EQ(out[0].value, 119.0);
    EXPECT_EQ(out[0].time.sec, B + 1200);
    // Closing steps without any new value, up to and including the boundary at B + 1800. The ring
    // must still hold one entry afterwards.
    for (int32_t t = B + 1210; t <= B + 1800; t += 10)
        Close(t);
    EXPECT_EQ(Stored(Ring(id)).size(), 1u);
    // The value is stamped after the missed boundary but is still what the late closing reports:
    // 7.0 with the time B + 1800, not B + 1805 or B + 1810.
    Add(rb, 7.0, B + 1805);
    Close(B + 1810);
    out = Stored(Ring(id));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].value, 7.0);
    EXPECT_EQ(out[1].time.sec, B + 1800);
    EXPECT_EQ(out[1].time.ns, 0u);
}

// With STATF_EXT_TIME the output carries the time of the extreme itself instead of the interval's
// end. An extreme between the full second and the closing instant would then appear to lie in the
// next interval, so one second is taken off and the status says so: 20.1 s becomes 19.1 s, with
// the nanoseconds unchanged.
TEST_F(Statistics, ExtremeAfterTheFullSecondIsMovedBackIntoItsInterval)
{
    struct Case {
        uint32_t max_ns;
        int32_t sec;
        uint32_t status;
    } cases[] = {
        {100000000, B + 19, ST_STAT_MOVED_BACK}, // 20.1 s closed at 20.2 s
        {0, B + 20, 0},                          // exactly on the second
        {300000000, B + 20, 0},                  // after the closing instant
    };
    for (auto &c : cases) {
        uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 0, 1));
        uint32_t id = MustRegister(StatSpec(CAP_MAX, src, 10, 6, STATF_EXT_TIME));
        ringbuf_t *rb = Ring(src);
        // These two values and the first Close only get the source and the ring past their initial
        // state, so that the closing at 20.2 s is the first one to emit.
        Add(rb, 0, B + 1);
        Add(rb, 1, B + 5);
        Close(B + 10);
        Add(rb, 1, B + 15);
        // The maximum of 9 is the same in all three cases; only its nanoseconds differ, placing it
        // before, on or after the edges of the window from 20.0 s to 20.2 s.
        Add(rb, 9, B + 20, c.max_ns);
        Close(B + 20, 200000000);
        auto out = Stored(Ring(id));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].value, 9);
        EXPECT_EQ(out[0].time.sec, c.sec) << c.max_ns;
        EXPECT_EQ(out[0].time.ns, c.max_ns);
        EXPECT_EQ(out[0].status & ST_STAT_MOVED_BACK, c.status);
        // Each case starts from fresh capabilities, otherwise the ring would already be
        // initialised and the size check above would count older entries.
        ReleaseAll();
    }
}

TEST_F(Statistics, FlaggedValuesAreSkippedOrMarked)
{
    // A value counts as flagged when its status shares a bit with this mask. The value 50 below
    // carries that bit: the plain maximum passes over it and reports 2, while the STATF_FLAGGED
    // one reports 50 and marks its output.
    zavi_status.flagging_mask = 0x20000;
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 0, 1));
    uint32_t skip = MustRegister(StatSpec(CAP_MAX, src, 10));
    uint32_t take = MustRegister(StatSpec(CAP_MAX, src, 10, 6, STATF_FLAGGED));
    ringbuf_t *rb = Ring(src);
    Add(rb, 0, B + 1);
    Add(rb, 1, B + 5);
    Close(B + 10);
    Add(rb, 2, B + 12);
    Add(rb, 50, B + 13, 0, 0x20000);
    Close(B + 20);
    auto a = Stored(Ring(skip)), b = Stored(Ring(take));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].value, 2);
    EXPECT_EQ(a[0].status & ST_STAT_FLAGGED, 0u);
    EXPECT_EQ(b[0].value, 50);
    EXPECT_NE(b[0].status & ST_STAT_FLAGGED, 0u);
    // zavi_status is global and outlives this test, so the mask is put back.
    zavi_status.flagging_mask = 0;
}

// The average of the second interval is (4 + 16 + 25) / 3 = 15. The other statistic takes the
// largest step between successive values, and STATF_SQUARES makes it work on their roots. The 4
// added at B + 7 is the predecessor of the interval's first value, so differences reach back
// across the boundary.
TEST_F(Statistics, AverageAndDifferences)
{
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 0, 1));
    uint32_t avg = MustRegister(StatSpec(CAP_AVERAGE, src, 10));
    uint32_t dmax = MustRegister(StatSpec(CAP_MAX, src, 10, 6, STATF_DIFF | STATF_SQUARES));
    ringbuf_t *rb = Ring(src);
    Add(rb, 0, B + 1);
    Add(rb, 1, B + 5);
    Add(rb, 4, B + 7);
    Close(B + 10);
    for (double v : {4.0, 16.0, 25.0})
        Add(rb, v, B + 12);
    Close(B + 20);
    auto a = Stored(Ring(avg)), d = Stored(Ring(dmax));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_DOUBLE_EQ(a[0].value, 15.0);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_DOUBLE_EQ(d[0].value, 2.0); // roots 2, 2, 4, 5: largest step 4 - 2
}

TEST_F(Statistics, LinkedValueHasTheMaximumsTime)
{
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 0, 1));
    uint32_t other = MustRegister(Spec(CAP_RMS_200MS, 1, 1));
    capability_spec_t s = StatSpec(CAP_MAX_LINK, src, 10);
    // For CAP_MAX_LINK, subidx0 is the id of the capability whose value is reported at the moment
    // the source has its maximum.
    s.subidx0 = static_cast<int32_t>(other);
    uint32_t id = MustRegister(s);
    ringbuf_t *a = Ring(src), *b = Ring(other);
    Add(a, 0, B + 1);
    Add(b, 0, B + 1);
    Add(a, 1, B + 5);
    Add(b, 100, B + 5);
    Close(B + 10);
    // The linked values differ at every step, so a wrong pick shows: 300 would be the value
    // already stored when the 9 arrives, 200 the last one of the interval. Only 900 belongs to the
    // same time as the maximum.
    Add(a, 3, B + 12);
    Add(b, 300, B + 12);
    Add(a, 9, B + 13); // the linked value of this step is stored after it
    Add(b, 900, B + 13);
    Add(a, 2, B + 14);
    Add(b, 200, B + 14);
    Close(B + 20);
    auto out = Stored(Ring(id));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].value, 900);
    EXPECT_EQ(out[0].time.sec, B + 20);
}

// A group of three orders fills three ring entries per step, so bufsize has to be a multiple of 3:
// 10 is refused, 9 holds three steps. Classifiers and STATF_DIFF are refused over a group even
// with a fitting size.
TEST_F(Statistics, GroupStatisticsNeedAWholeNumberOfStepsAndHideTheirMembers)
{
    capability_spec_t g = Spec(CAP_HARM_200MS, 0, 3);
    g.subidx0 = 0x00030001; // orders 1..3
    uint32_t src = MustRegister(g);
    uint32_t id = 0;
    EXPECT_EQ(Register(StatSpec(CAP_MAX, src, 600, 10), &id), PQ_ERR_GROUP);
    capability_spec_t cl = StatSpec(CAP_CLASSIFY, src, 600, 9);
    cl.subidx0 = FloatBits(0.0f);
    cl.subidx1 = FloatBits(1.0f);
    EXPECT_EQ(Register(cl, &id), PQ_ERR_GROUP);
    EXPECT_EQ(Register(StatSpec(CAP_MAX, src, 600, 9, STATF_DIFF), &id), PQ_ERR_UNSUPPORTED_CAP);
    uint32_t stat = MustRegister(StatSpec(CAP_MAX, src, 600, 9));
    stat_t *s = stat_of(stat);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->n_stat_harm_group, 3);
    EXPECT_EQ(stat_group_cap_check(cap_find(stat)), 0);
    // Walking the ids shows only the source and the group statistic. The three member statistics
    // exist but are left out of the walk, and the loop below checks that they cannot be released
    // by their own id either.
    std::vector<uint32_t> listed;
    for (uint32_t i = cap_hash_next_id(0); i != 0; i = cap_hash_next_id(i))
        listed.push_back(i);
    EXPECT_EQ(listed, (std::vector<uint32_t>{src, stat}));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(do_release_resource(s->stat_harm_group[i]->id), PQ_ERR_NOID);
    // Releasing the group statistic has to take its hidden members along. s and its member
    // pointers must not be used from here on. The count of 0 at the end shows that no member
    // stayed behind.
    ASSERT_EQ(do_release_resource(stat), 0);
    ASSERT_EQ(do_release_resource(src), 0);
    EXPECT_EQ(cap_hash_count(), 0);
}

// ---- the dump files, read by their layout ----

static uint32_t U32(const std::vector<unsigned char> &b, size_t at)
{
    // Little-endian, whatever the host's byte order. The top byte is cast first because shifting a
    // promoted int of 128 or more by 24 would run into the sign bit. There is no range check:
    // callers assert the file size before reading.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

static double F64(const std::vector<unsigned char> &b, size_t at)
{
    // The low word comes first. The high word is widened before the shift, since shifting 32 bits
    // by 32 is undefined; memcpy then reinterprets the bits as a double.
    uint64_t u = U32(b, at) | static_cast<uint64_t>(U32(b, at + 4)) << 32;
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

static std::vector<unsigned char> Slurp(const std::string &path)
{
    // A file that cannot be opened gives an empty vector, just as an empty file does, so the size
    // checks fail cleanly for a missing dump.
    std::vector<unsigned char> out;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return out;
    // An int, not a char, so that the byte 0xFF stays distinct from EOF.
    int c;
    while ((c = fgetc(f)) != EOF)
        out.push_back(static_cast<unsigned char>(c));
    fclose(f);
    return out;
}

class StatisticsDump : public ZaviCore {
protected:
    void SetUp() override
    {
        ZaviCore::SetUp();
        root = MakeSimRoot("pq_dump_");
        ASSERT_FALSE(root.empty());
        // Only the path is formed here; creating the directory is left to stat_dump().
        dir = root + "/data/cv2zavi_dump";
    }
    void TearDown() override
    {
        ZaviCore::TearDown();
        stat_sig_clear();
        RemoveSimRoot(root);
    }
    std::string root, dir;
};

TEST_F(StatisticsDump, OneMaximumGivesOneRecordOf288Bytes)
{
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 2, 1));
    // Of the three statistics, only this one may reach the dump: the second lacks STATF_PERSIST
    // and the third has a 3 s interval.
    uint32_t id = MustRegister(StatSpec(CAP_MAX, src, 600, 6, STATF_PERSIST));
    MustRegister(StatSpec(CAP_MAX, src, 600, 6));                 // not persistent
    MustRegister(StatSpec(CAP_MAX, src, 3, 6, STATF_PERSIST));    // 3-s
    stat_t *s = stat_of(id);
    s->minmax = 42.5;
    s->initialised = true;
    s->tlast = B;
    ASSERT_EQ(stat_dump(), 0); // the directory did not exist
    auto lst = Slurp(dir + "/dump.lst");
    auto dat = Slurp(dir + "/dump.dat");
    ASSERT_EQ(lst.size(), 12u);
    EXPECT_EQ(U32(lst, 8), 0u);
    // 288 = 4 for the child count + 36 for the source's specification + 36 for the statistic's own
    // + 92 for its state + 6 ring values of 20 bytes.
    ASSERT_EQ(dat.size(), 288u);
    EXPECT_EQ(U32(dat, 0), 1u);                                 // one child
    EXPECT_EQ(U32(dat, 4 + 4), static_cast<uint32_t>(CAP_RMS_200MS)); // the source's cap
    EXPECT_EQ(U32(dat, 4), 2u);                                 // on channel 2
    EXPECT_EQ(U32(dat, 40 + 4), static_cast<uint32_t>(CAP_MAX));
    EXPECT_EQ(U32(dat, 40 + 8), STATF_PERSIST);
    EXPECT_EQ(U32(dat, 40 + 28), 6u);
    // The state block starts after the count and two specifications: 4 + 36 + 36 = 76.
    size_t m = 76;
    EXPECT_EQ(U32(dat, m + 16), 6u); // bufsize
    EXPECT_EQ(F64(dat, m + 24), 42.5);
    EXPECT_EQ(U32(dat, m + 44), 1u);
    EXPECT_EQ(static_cast<int32_t>(U32(dat, m + 48)), B);
    EXPECT_EQ(U32(dat, m + 56), 600u);
    EXPECT_FALSE(access((dir + "/dump.lst.tmp").c_str(), F_OK) == 0);
}

TEST_F(StatisticsDump, LinkedMaximumDumpsTheLinkedSpecificationFirst)
{
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 0, 1));
    uint32_t other = MustRegister(Spec(CAP_RMS_200MS, 3, 1));
    capability_spec_t s = StatSpec(CAP_MAX_LINK, src, 600, 2, STATF_PERSIST);
    s.subidx0 = static_cast<int32_t>(other);
    MustRegister(s);
    capability_spec_t c = StatSpec(CAP_CLASSIFY, src, 600, 5, STATF_PERSIST);
    c.subidx0 = FloatBits(0.0f);
    c.subidx1 = FloatBits(5.0f);
    uint32_t cid = MustRegister(c);
    stat_of(cid)->hist[3] = 17;
    ASSERT_EQ(stat_dump(), 0);
    auto lst = Slurp(dir + "/dump.lst");
    auto dat = Slurp(dir + "/dump.dat");
    ASSERT_EQ(lst.size(), 24u);
    // The linked maximum stores two source specifications and two ring values: 4 + 72 + 36 + 92 +
    // 40 = 244 bytes. The classifier has one source, five ring values and, after those, five
    // 4-byte counters: 288 bytes.
    size_t link_rec = 4 + 2 * 36 + 36 + 92 + 2 * 20;
    size_t class_rec = 4 + 36 + 36 + 92 + 5 * 20 + 5 * 4;
    ASSERT_EQ(dat.size(), link_rec + class_rec);
    // Each 12-byte index entry holds its record's offset in its last four bytes. The order of the
    // two records is not fixed by the test, so they are told apart by the child count, 2 for the
    // linked maximum.
    size_t a = U32(lst, 8), b = U32(lst, 20);
    size_t lr = U32(dat, a) == 2 ? a : b, cr = lr == a ? b : a;
    EXPECT_EQ(U32(dat, lr), 2u);
    EXPECT_EQ(U32(dat, lr + 4), 3u); // the linked capability's channel first
    EXPECT_EQ(U32(dat, lr + 40), 0u);
    // The counters begin at 4 + 36 + 36 + 92 + 100 = 268, and hist[3] lies 12 bytes further on.
    EXPECT_EQ(U32(dat, cr + 4 + 36 + 36 + 92 + 100 + 12), 17u);
}

// The recorder's clock at the restart: on a 10-min boundary (the interval
// ending then closes in the same step) and within an interval.
struct RestartTime {
    const char *start;
    const char *what;
};

class StatisticsRestore : public StatisticsDump, public ::testing::WithParamInterface<RestartTime> {};

TEST_P(StatisticsRestore, HandsTheStatisticBackOnceAndCatchesUp)
{
    std::string scenario = std::string("[recorder]\nspeed = max\nstart = ") + GetParam().start + "\n";
    char err[256];
    ASSERT_EQ(pqdev_sim_load_text("restart", scenario.c_str(), err, sizeof err), 0) << err;
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 0, 1));
    capability_spec_t spec = StatSpec(CAP_MAX, src, 600, 6, STATF_PERSIST);
    uint32_t id = MustRegister(spec);
    stat_t *s = stat_of(id);
    int32_t now = zavi_now().sec;
    // Integer division rounds down to a 10 min boundary: for a clock at 00:04:10, four hours back
    // is 20:04:10, which gives 20:00:00. The caught-up value is then expected at 20:10:00.
    int32_t tlast = (now - 4 * 3600) / 600 * 600; // four hours of downtime
    s->minmax = 12.0;
    s->initialised = true;
    s->tlast = tlast;
    // Without this the first closing would only initialise the ring and emit nothing, as in the
    // tests above.
    Ring(id)->initialised = true;
    ASSERT_EQ(stat_dump(), 0);
    ReleaseAll(); // the daemon went down

    // Restoring registers the statistic and its source again, closes the interval that was open at
    // the dump and uses up both files. The downtime spans 24 intervals, but only that one is
    // emitted.
    stat_restore();
    EXPECT_NE(access((dir + "/dump.lst").c_str(), F_OK), 0);
    EXPECT_NE(access((dir + "/dump.dat").c_str(), F_OK), 0);
    uint32_t restored = 0;
    for (uint32_t c = cap_hash_next_id(0); c != 0; c = cap_hash_next_id(c))
        if (stat_of(c) != nullptr)
            restored = c;
    ASSERT_NE(restored, 0u);
    auto out = Stored(Ring(restored));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].value, 12.0);
    // The interval after the last one closed before the downtime.
    EXPECT_EQ(out[0].time.sec, tlast + 600);
    EXPECT_NE(out[0].status & ST_STAT_RESTORED, 0u);

    // The source is registered anew and the request pointed at its id. The first matching request
    // takes over the restored statistic; an identical second one has to get a statistic of its
    // own, or two clients would share one.
    uint32_t src2 = MustRegister(Spec(CAP_RMS_200MS, 0, 1));
    spec.ch = static_cast<int32_t>(src2);
    EXPECT_EQ(MustRegister(spec), restored);
    uint32_t again = MustRegister(spec);
    EXPECT_NE(again, restored);
}

INSTANTIATE_TEST_SUITE_P(RestartTimes, StatisticsRestore,
                         ::testing::Values(RestartTime{"2026-01-05T00:00:00Z", "OnABoundary"},
                                           RestartTime{"2026-01-05T00:04:10Z", "WithinAnInterval"}),
                         [](const ::testing::TestParamInfo<RestartTime> &info) { return std::string(info.param.what); });

TEST_F(StatisticsDump, IndexCutShortEndsTheRestoreAfterTheCompleteEntries)
{
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 0, 1));
    MustRegister(StatSpec(CAP_MAX, src, 600, 6, STATF_PERSIST));
    ASSERT_EQ(stat_dump(), 0);
    ReleaseAll();
    // Appends 5 bytes of a second 12-byte entry. The complete first entry must still be restored,
    // and the index removed as usual.
    FILE *f = fopen((dir + "/dump.lst").c_str(), "ab");
    fwrite("\1\2\3\4\5", 1, 5, f);
    fclose(f);
    stat_restore();
    EXPECT_EQ(cap_hash_count(), 2 + 1); // source, statistic and its hidden source child
    EXPECT_NE(access((dir + "/dump.lst").c_str(), F_OK), 0);
}

TEST_F(StatisticsDump, BadRecordIsRolledBack)
{
    // This call also creates the directory, which the two fopen calls below rely on.
    ASSERT_EQ(stat_dump(), 0); // nothing to dump: two empty files
    EXPECT_EQ(Slurp(dir + "/dump.lst").size(), 0u);
    FILE *l = fopen((dir + "/dump.lst").c_str(), "wb");
    // One complete index entry whose offset is 0, so the restore reads the record at the start of
    // dump.dat. Its child count of 3 fits neither a plain statistic (1) nor a linked one (2), and
    // nothing may stay registered.
    unsigned char entry[12] = {};
    fwrite(entry, 1, 12, l);
    fclose(l);
    FILE *d = fopen((dir + "/dump.dat").c_str(), "wb");
    unsigned char rec[4] = {3, 0, 0, 0}; // three children: no record of this daemon
    fwrite(rec, 1, 4, d);
    fclose(d);
    stat_restore();
    EXPECT_EQ(cap_hash_count(), 0);
    EXPECT_NE(access((dir + "/dump.dat").c_str(), F_OK), 0);
}

// A system reset releases the statistics and the values they count alike.
TEST_F(Statistics, SystemResetReleasesStatisticsAndTheirSources)
{
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 0, 1));
    uint32_t max = MustRegister(StatSpec(CAP_MAX, src, 600));
    uint32_t min = MustRegister(StatSpec(CAP_MIN, src, 600));
    // One call has to release the source although two statistics still count it, and the usage
    // they took must return to 0.
    ASSERT_EQ(ClearAll(), 0);
    for (uint32_t id : {src, max, min})
        EXPECT_EQ(cap_find(id), nullptr) << id;
    EXPECT_EQ(zavi_status.usage, 0);
}
