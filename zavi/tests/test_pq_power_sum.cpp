// Power sums: members found by group key at registration, the block-by-
// block sum of three 200 ms active powers, the one-cycle sum on the first
// member's grid, the interval sums, sharing of identical sums, and the
// refusals. Values are the closed-form powers of hand-written spectra.
#include <cmath>

#include "pq_lists.h"
#include "pq_power_sum.h"
#include "power_fixture.h"

namespace {

// Members and sum must carry the same key to find each other; tests add to it or use another
// number to get a group that does not match.
constexpr int32_t kKey = 7;

class PowerSum : public PowerCore {
protected:
    // Phase voltages of 230, 220 and 210 V on channels 0..2, each against
    // 10 A lagging 30 degrees on channel 3.
    void ThreePhases()
    {
        Sine(0, 1, 230.0, 0.0);
        Sine(1, 1, 220.0, 0.0);
        Sine(2, 1, 210.0, 0.0);
        Sine(3, 1, 10.0, -30.0);
    }
    // Gives about 1991.86, 1905.26 and 1818.65 for the three phases, 5715.77 together.
    static double PhasePower(double volts) { return volts * 10.0 * std::cos(M_PI / 6); }

    // All members share channel 3 as the current. The last argument of PowerSpec, the harmonic
    // order for other codes, carries the group key here.
    uint32_t Member(int code, int ch, int32_t key = kKey) { return MustRegister(PowerSpec(code, ch, 3, key)); }
    static capability_spec_t SumSpec(int code, int32_t key = kKey, int bufsize = 10)
    {
        capability_spec_t s = Spec(code, key, bufsize);
        if (code == CAP_P_SUM_FREE)
            s.free_interval = 60;
        return s;
    }
};

// The sum joins the status bits of its members, 0x400 from channel 0 and 0x800 from channel 2, to
// 0xC00, and takes the time of the block that was summed.
TEST_F(PowerSum, ThreeActivePowersAddUpPerBlock)
{
    ThreePhases();
    stat[0] = 0x400;
    stat[2] = 0x800;
    for (int ch = 0; ch < 3; ch++)
        Member(19, ch);
    uint32_t sum = MustRegister(SumSpec(CAP_P_SUM_200MS));
    Window(100, 200000000);
    EXPECT_EQ(Ring(sum)->wptr, 0); // the first block only starts the ring
    Window(100, 400000000);
    data_t v = NewestOf(sum);
    EXPECT_NEAR(v.value, PhasePower(230) + PhasePower(220) + PhasePower(210), 1e-9);
    EXPECT_EQ(v.time.sec, 100);
    EXPECT_EQ(v.time.ns, 400000000u);
    EXPECT_EQ(v.status, 0xC00u);
    Window(100, 600000000);
    EXPECT_EQ(Ring(sum)->wptr, 2);
}

TEST_F(PowerSum, RefusedWithoutOrWithTooManyMembers)
{
    Member(19, 0);
    Member(19, 1, kKey + 1);
    // Taken after the first two members, so the final counts show that refused sums leave nothing
    // behind: ten members, one accepted sum and an eleventh member make 12, and releasing the sum
    // leaves 11.
    uint32_t before = zavi_status.usage;
    int count = cap_hash_count();
    struct Case {
        capability_spec_t spec;
        int expected;
    };
    const Case cases[] = {
        {SumSpec(CAP_P_SUM_3S), PQ_ERR_POWERSUM_COUNT},    // only 200 ms members carry the key
        {SumSpec(CAP_P_SUM_200MS, 9), PQ_ERR_POWERSUM_COUNT}, // no member with this key
        {SumSpec(CAP_P_SUM_HCYCLE), PQ_ERR_POWERSUM_COUNT},
    };
    for (const Case &c : cases) {
        uint32_t id = 0;
        EXPECT_EQ(Register(c.spec, &id), c.expected) << c.spec.cap;
    }
    // Eleven members with one key are more than a sum takes.
    for (int k = 0; k < 10; k++)
        Member(19, 2, kKey + 2);
    uint32_t id = 0;
    EXPECT_EQ(Register(SumSpec(CAP_P_SUM_200MS, kKey + 2), &id), 0);
    Member(19, 2, kKey + 2);
    // Members are counted when a sum is registered, so the earlier sum over ten is not disturbed
    // by the eleventh. This refused call must leave id as it was, because the release below uses
    // it to name the accepted sum.
    EXPECT_EQ(Register(SumSpec(CAP_P_SUM_200MS, kKey + 2), &id), PQ_ERR_POWERSUM_COUNT);
    EXPECT_EQ(do_release_resource(id), 0);
    EXPECT_EQ(zavi_status.usage, before + 11);
    EXPECT_EQ(cap_hash_count(), count + 11);
}

// Each sum code takes exactly one member code: 107 to 113 go with 104, 105, 19, 20, 21, 22 and 23.
// A wrong kind, a different key or a code that is no sum, such as 101, gives -33.
TEST_F(PowerSum, CompatibilityByKindAndKey)
{
    struct Case {
        int sum, member;
        int32_t key;
        int expected;
    };
    const Case cases[] = {
        {107, 104, kKey, 0},  {108, 105, kKey, 0},  {109, 19, kKey, 0},       {110, 20, kKey, 0},
        {111, 21, kKey, 0},   {112, 22, kKey, 0},   {113, 23, kKey, 0},       {109, 20, kKey, -33},
        {108, 104, kKey, -33}, {109, 19, kKey + 1, -33}, {101, 19, kKey, -33},
    };
    for (const Case &c : cases) {
        capability_spec_t sum = SumSpec(c.sum), member = PowerSpec(c.member, 0, 1, c.key);
        EXPECT_EQ(p_sum_check_compat(&sum, &member), c.expected) << c.sum << " " << c.member;
    }
    EXPECT_EQ(p_sum_cap_check(107), 0);
    EXPECT_EQ(p_sum_cap_check(113), 0);
    EXPECT_EQ(p_sum_cap_check(114), -1);
}

TEST_F(PowerSum, IdenticalSumsShareOneRingAndMembersOutliveTheirClients)
{
    ThreePhases();
    uint32_t m0 = Member(19, 0);
    Member(19, 1);
    uint32_t a = MustRegister(SumSpec(CAP_P_SUM_200MS, kKey, 5));
    uint32_t b = MustRegister(SumSpec(CAP_P_SUM_200MS, kKey, 20));
    ringbuf_t *rb = Ring(a);
    EXPECT_EQ(Ring(b), rb);
    // The shared ring grows to the larger request, 20 instead of 5, and keeps that size when the
    // client with the smaller one leaves.
    EXPECT_EQ(rb->bufsize, 20);
    ASSERT_NE(rb->usrdata, nullptr);

    // The client lets go of a member: the sum still reads its ring.
    EXPECT_EQ(do_release_resource(m0), 0);
    ASSERT_NE(channel[0].p_true_200ms, nullptr);
    Window(100);
    Window(101);
    // Both members still count, 1991.86 + 1905.26 = 3897.11, so the released one is still being
    // computed for the sum.
    EXPECT_NEAR(NewestOf(a).value, PhasePower(230) + PhasePower(220), 1e-9);

    EXPECT_EQ(do_release_resource(a), 0);
    EXPECT_EQ(Ring(b), rb);
    EXPECT_NE(rb->usrdata, nullptr);
    EXPECT_EQ(rb->bufsize, 20);
    EXPECT_EQ(do_release_resource(b), 0);
    // The last client of the sum is gone, and with it the hold on channel 0's ring. A second
    // release of the same id finds nothing and reports it.
    EXPECT_EQ(channel[0].p_true_200ms, nullptr);
    EXPECT_TRUE(pqlist_empty(&pqlist_p_sum_200ms));
    EXPECT_EQ(p_sum_release(b), PQ_ERR_NOID);
}

TEST_F(PowerSum, OneCycleSumFollowsTheFirstMembersBoundaries)
{
    MustRegister(PowerSpec(CAP_P_TRUE_HCYCLE2, 0, 3, kKey));
    MustRegister(PowerSpec(CAP_P_TRUE_HCYCLE2, 1, 3, kKey));
    uint32_t sum = MustRegister(SumSpec(CAP_P_SUM_HCYCLE2));
    ringbuf_t *m0 = channel[0].p_true_hcycle2, *m1 = channel[1].p_true_hcycle2;
    auto put = [](ringbuf_t *rb, double v, uint32_t st) {
        data_t d{v, {100, 0}, st};
        buf_adddata(rb, d, true);
    };
    // These first values only start the member rings; the ones the sum reads are those put in
    // next.
    put(m0, 0, 0);
    put(m1, 0, 0);
    put(m0, 1000.0, 0x1000000u);
    put(m1, 500.0, 0x1000400u);
    proc_p_sum(&pqlist_p_sum_hcycle2, timestamp_t{100, 10}, 0); // starts the ring
    // The last argument is the channel whose boundary was reached. Only channel 0, that of the
    // first member, makes this sum write.
    proc_p_sum(&pqlist_p_sum_hcycle2, timestamp_t{100, 20}, 1); // not its grid
    EXPECT_EQ(Ring(sum)->wptr, 0);
    proc_p_sum(&pqlist_p_sum_hcycle2, timestamp_t{100, 30}, 0);
    data_t v = NewestOf(sum);
    EXPECT_EQ(v.value, 1500.0);
    EXPECT_EQ(v.status, 0x1000400u);
    EXPECT_EQ(v.time.ns, 30u);
    // Channel 1 keeps its older value, whose status still has bit 0x1000000. The sum must drop
    // that bit and keep 0x400, since the ordinary status bits are joined from all members.
    put(m0, 1000.0, 0);
    proc_p_sum(&pqlist_p_sum_hcycle2, timestamp_t{100, 40}, 0);
    EXPECT_EQ(NewestOf(sum).status, 0x400u); // the bit is the first member's only
    EXPECT_EQ(Ring(sum)->wptr, 2);
}

// Channel 0 yields 2 x 3 = 6 per sample, and its boundary alone has to trigger the sum. Channel 1
// contributes nothing while its ring is empty, and this must not hold the sum back.
TEST_F(PowerSum, OneCycleSumIsWrittenAtChannelZerosBoundary)
{
    MustRegister(PowerSpec(CAP_P_TRUE_HCYCLE2, 0, 2, kKey));
    MustRegister(PowerSpec(CAP_P_TRUE_HCYCLE2, 1, 3, kKey));
    uint32_t sum = MustRegister(SumSpec(CAP_P_SUM_HCYCLE2));
    cdata.data[0] = 2.0;
    cdata.data[2] = 3.0;
    cdata.data[1] = 1.0;
    cdata.data[3] = 1.0;
    // Far beyond the count reached here, as three half cycles of 102 samples add only 3 x 1530 =
    // 4590.
    channel[1].cnt_zerocrossing = 0xFFFFFFF0u; // channel 1 has no boundary
    auto half_cycle = [] {
        channel[0].cnt_zerocrossing = cdata.count + 15u * 102;
        for (int i = 0; i < 102; i++) {
            cdata.count += 15;
            proc_p_true_hcycle2();
        }
    };
    for (int k = 0; k < 2; k++)
        half_cycle();
    EXPECT_EQ(Ring(sum)->wptr, 0); // state, member ring and sum ring started
    half_cycle();
    ASSERT_EQ(Ring(sum)->wptr, 1);
    EXPECT_NEAR(NewestOf(sum).value, 6.0 * 204 / 204.8, 1e-12); // channel 1's ring is still empty
}

TEST_F(PowerSum, ThreeSecondSumStartsAtTheSecondBoundary)
{
    ThreePhases();
    for (int ch = 0; ch < 3; ch++)
        Member(20, ch);
    uint32_t sum = MustRegister(SumSpec(CAP_P_SUM_3S));
    // Registered in the middle of an interval: boundaries at w = 11, 26, 41.
    for (int w = 0; w < 26; w++) {
        // The offset of 3 puts the counter at 14 when w is 11, so registration falls inside a
        // running interval. The loop ends at w = 25, just before the second boundary, which is
        // then run on its own to check its time.
        counter_3s = (w + 3) % 15;
        Window(100 + w);
    }
    ASSERT_EQ(Ring(sum)->wptr, 0); // the first boundary started the ring
    counter_3s = 14;
    Window(126);
    ASSERT_EQ(Ring(sum)->wptr, 1);
    data_t v = NewestOf(sum);
    EXPECT_NEAR(v.value, PhasePower(230) + PhasePower(220) + PhasePower(210), 1e-9);
    EXPECT_EQ(v.time.sec, 126);
    // These windows take the counter from 0 up to 13 and so close no interval; no further value
    // may appear.
    for (int w = 27; w < 41; w++) {
        counter_3s = (w + 3) % 15;
        Window(100 + w);
    }
    EXPECT_EQ(Ring(sum)->wptr, 1);
}

TEST_F(PowerSum, TenMinuteSumStartsInTheBoundarySecond)
{
    ThreePhases();
    Member(21, 0);
    uint32_t sum = MustRegister(SumSpec(CAP_P_SUM_10MIN));
    // 720000 is a multiple of 600, so this second begins a ten-minute interval.
    const int32_t t0 = 1200 * 600;
    for (int w = 0; w < 5; w++)
        Window(t0 - 1, 200000000u * w);
    Window(t0, 0); // the boundary: members close, the sum starts its ring
    EXPECT_EQ(Ring(sum)->wptr, 0);
    // The ring was started by the window before, so this one, still in the boundary second, stores
    // the first sum and gives it its own time. The third window of that second must add nothing:
    // one boundary gives one value.
    Window(t0, 200000000u);
    ASSERT_EQ(Ring(sum)->wptr, 1);
    data_t v = NewestOf(sum);
    EXPECT_EQ(v.time.sec, t0);
    EXPECT_EQ(v.time.ns, 200000000u);
    Window(t0, 400000000u);
    EXPECT_EQ(Ring(sum)->wptr, 1);
}

TEST_F(PowerSum, ReleasingASumLeavesTheTransformedChannelsAlone)
{
    // Key 0 is also a channel number: the sum must not count as its user.
    Member(19, 0, 0);
    uint32_t sum = MustRegister(SumSpec(CAP_P_SUM_200MS, 0));
    EXPECT_EQ(do_release_resource(sum), 0);
    // Stays 0 if channel 0 is no longer in the list, so the final check also catches an entry that
    // was removed. The one use left is that of the member the client still holds.
    int refcount = 0;
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_fft_channel) {
        fft_chlist_t *e = pqlist_entry(pos, fft_chlist_t, list);
        if (e->channel == 0)
            refcount = e->refcount;
    }
    EXPECT_EQ(refcount, 1);
}

// One free interval is common to all users. With a member already running at 60, a sum asking for
// 30 is refused, while one asking for 60 is accepted.
TEST_F(PowerSum, FreeIntervalSumTakesTheCommonInterval)
{
    capability_spec_t m = PowerSpec(23, 0, 3, kKey);
    m.free_interval = 60;
    MustRegister(m);
    capability_spec_t other = SumSpec(CAP_P_SUM_FREE);
    other.free_interval = 30;
    uint32_t id = 0;
    EXPECT_EQ(Register(other, &id), PQ_ERR_FREEINT);
    int usage = zavi_status.free_usage;
    uint32_t sum = MustRegister(SumSpec(CAP_P_SUM_FREE));
    // The sum and its internal member each use the interval.
    EXPECT_EQ(zavi_status.free_usage, usage + 2);
    EXPECT_EQ(do_release_resource(sum), 0);
    EXPECT_EQ(zavi_status.free_usage, usage);
}

// Code 110 follows the 3 s counter and has no start or length of its own. Code 111 has a fixed
// grid of 600 s from 0, 112 takes the start from the spec with a fixed length of 7200 s, and 113
// takes both start and length from it. The spec always offers an interval of 60, so the 600 and
// 7200 show that it is ignored there.
TEST_F(PowerSum, SetUpHookOfTheIntervalSums)
{
    struct Case {
        int cap;
        bool use_3s;
        int32_t t0, dt;
    };
    const Case cases[] = {{110, true, 0, 0}, {111, false, 0, 600}, {112, false, 3600, 7200}, {113, false, 120, 60}};
    for (const Case &c : cases) {
        ringbuf_t rb{};
        capability_spec_t s = Spec(c.cap, kKey);
        s.free_start = c.cap == 112 ? 3600 : 120;
        s.free_interval = 60;
        // The hook keeps this very pointer and does not copy the structure. It also allocates its
        // own state in usrdata, so both blocks are freed at the end of each case.
        p_sum_t *ps = static_cast<p_sum_t *>(calloc(1, sizeof(p_sum_t)));
        ASSERT_EQ(p_sum_rbinit(&s, &rb, ps), 0);
        auto *f = static_cast<tmp_p_sum_free_t *>(rb.usrdata);
        EXPECT_EQ(f->ps, ps);
        EXPECT_EQ(f->use_3s, c.use_3s) << c.cap;
        EXPECT_EQ(f->t0, c.t0) << c.cap;
        EXPECT_EQ(f->dt, c.dt) << c.cap;
        EXPECT_FALSE(f->initialized);
        EXPECT_EQ(p_sum_rbinit(&s, &rb, ps), -1);
        free(f->ps);
        free(f);
    }
    ringbuf_t rb{};
    capability_spec_t s = Spec(19, 0);
    // A code that is no power sum is refused with -10, a different value from the -1 for a ring
    // already set up.
    EXPECT_EQ(p_sum_rbinit(&s, &rb, nullptr), -10);
}

} // namespace
