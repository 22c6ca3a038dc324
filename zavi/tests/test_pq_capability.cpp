// The capability registry: registration by dependency, the per-quantity
// checks, sizes, sharing of ring buffers, release and the catalogue.
#include <algorithm>
#include <cstring>

#include "pq_channel.h"
#include "pq_lists.h"
#include "pq_status.h"
#include "zavi_fixture.h"

using CapabilityRegistry = ZaviCore;


// Walks cap_dep_list up to the row whose cap is -1, then compares chosen rows field by field.
// Looking up each row's own code must return that same row: with a code listed twice, the lookup
// can return just one of the two addresses, so the other row fails.
TEST(Catalogue, HoldsEveryRowOnceWithItsDependencies)
{
    int rows = 0;
    for (const cap_dep_t *r = cap_dep_list; r->cap != -1; r++) {
        rows++;
        EXPECT_EQ(cap_dep_find(r->cap), r) << "code " << r->cap << " appears twice";
    }
    // The row count is pinned, so adding or removing a catalogue row means changing this number
    // too.
    EXPECT_EQ(rows, 176);
    struct Case { int code; std::vector<int> needs; bool fft; bool free; };
    static const Case cases[] = {
        {CAP_RMS_200MS, {}, false, false},      {CAP_RMS_10MIN, {3}, false, false},
        {CAP_RMS_FREE, {3}, false, true},       {CAP_THDS_200MS, {165}, true, false},
        {CAP_THDS_200MS + 2, {140}, true, false}, {CAP_P_DIST_200MS, {19, 24, 29}, true, false},
        {CAP_UNBAL_POS_200MS + 1, {34}, false, false}, {CAP_UNDERDEV_200MS, {3}, false, false},
        {CAP_OVERDEV_200MS + 4, {3}, false, true}, {CAP_P_REACT_HCYCLE, {138, 104}, true, false},
        {CAP_FLICKER_LT, {15}, false, false},   {CAP_FREQUENCY_200MS, {3}, false, false},
        {CAP_PLL, {}, true, false},             {CAP_P_SUM_FREE, {}, true, true},
    };
    for (const auto &c : cases) {
        const cap_dep_t *r = cap_dep_find(c.code);
        ASSERT_NE(r, nullptr) << c.code;
        std::vector<int> needs;
        // capNeeded ends at -1, like the table itself. The vectors are compared element by
        // element, so the order of the dependencies counts as well as their codes.
        for (int i = 0; r->capNeeded[i] != -1; i++)
            needs.push_back(r->capNeeded[i]);
        EXPECT_EQ(needs, c.needs) << c.code;
        EXPECT_EQ(r->needsFft, c.fft) << c.code;
        EXPECT_EQ(r->needsFree, c.free) << c.code;
    }
    // Gaps in the numbering and a negative code must give a null row, which registration reports
    // as PQ_ERR_UNSUPPORTED_CAP (see 18 and 181 in the channel and code test).
    for (int code : {18, 51, 55, 181, -3})
        EXPECT_EQ(cap_dep_find(code), nullptr) << code;
}

TEST_F(CapabilityRegistry, LongIntervalRegistersItsTwoHundredMillisecondSourceInternally)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_10MIN, 0, 6));
    // One registration makes two entries, the 10-minute value and its 200 ms source, yet the
    // listing below shows just the first: it starts from id 0 and returns 0 at its end.
    EXPECT_EQ(cap_hash_count(), 2);
    EXPECT_EQ(cap_hash_next_id(0), id);
    EXPECT_EQ(cap_hash_next_id(id), 0u);
    capability_t *c = cap_find(id);
    // The source hangs in the pqlist_parent list of the capability that needs it, linked through
    // its own pqlist_child member, so the entry has to be recovered from that member and no other.
    capability_t *dep = pqlist_entry(c->pqlist_parent.next, capability_t, pqlist_child);
    EXPECT_TRUE(dep->isDummy);
    EXPECT_EQ(dep->cs.cap, CAP_RMS_200MS);
    // The source keeps a single value although six were asked for: the requested size applies to
    // the 10-minute ring alone.
    EXPECT_EQ(dep->cs.bufsize, 1);
    EXPECT_EQ(channel[0].rms_200ms, dep->rb);
    EXPECT_EQ(channel[0].rms_10min, c->rb);
    EXPECT_EQ(zavi_status.usage, 2u);
    // The internal one cannot be released on its own.
    EXPECT_EQ(do_release_resource(dep->id), PQ_ERR_NOID);
    // Releasing the 10-minute capability takes its source along, and both channel pointers return
    // to null so that nothing still refers to the rings.
    EXPECT_EQ(do_release_resource(id), 0);
    EXPECT_EQ(cap_hash_count(), 0);
    EXPECT_EQ(channel[0].rms_200ms, nullptr);
    EXPECT_EQ(channel[0].rms_10min, nullptr);
}

TEST_F(CapabilityRegistry, SizesAreCheckedAndTimesConvertedToValues)
{
    struct Case { int code; int32_t bufsize; int32_t buftime; uint32_t flags; int expected; int32_t size; };
    // Exactly one of bufsize and buftime must be set; both or neither gives PQ_ERR_ACCESS. A time
    // becomes a count of values: 60 s of 3-s values is 20, 1 s of 200 ms values is 5, and 1 s of
    // 3-s values still gives 1, not 0. Scaled samples have a lower ceiling, 524288, and CAPF_DIFF
    // needs room for at least two values.
    static const Case cases[] = {
        {CAP_RMS_3S, 0, 60, 0, 0, 20},
        {CAP_RMS_3S, 0, 1, 0, 0, 1},
        {CAP_RMS_200MS, 0, 1, 0, 0, 5},
        {CAP_RMS_3S, 0, 0, 0, PQ_ERR_ACCESS, 0},
        {CAP_RMS_3S, 5, 60, 0, PQ_ERR_ACCESS, 0},
        {CAP_RMS_3S, -5, 0, 0, PQ_ERR_BUFSIZE, 0},
        {CAP_RMS_3S, 0, -60, 0, PQ_ERR_BUFSIZE, 0},
        {CAP_RMS_3S, 10240001, 0, 0, PQ_ERR_BUFSIZE, 0},
        {CAP_SCALED_DATA, 524289, 0, 0, PQ_ERR_BUFSIZE, 0},
        {CAP_SCALED_DATA, 524288, 0, 0, 0, 524288},
        {CAP_RMS_3S, 1, 0, CAPF_DIFF, PQ_ERR_BUFSIZE, 0},
        {CAP_RMS_3S, 2, 0, CAPF_DIFF, 0, 2},
    };
    for (const auto &c : cases) {
        capability_spec_t s = Spec(c.code, 0, c.bufsize);
        s.buftime = c.buftime;
        s.flags = c.flags;
        uint32_t id = 0;
        // Taken before the call, because id_cnt must stand still when a registration is refused.
        uint32_t next_id = zavi_status.id_cnt;
        ASSERT_EQ(Register(s, &id), c.expected) << c.code << " " << c.bufsize << " " << c.buftime;
        if (c.expected != 0) {
            EXPECT_EQ(zavi_status.id_cnt, next_id) << "a refused registration took an id";
            continue;
        }
        // After the conversion the stored spec holds a count and a zero buftime, so later code
        // reads the size from one field, whichever way it was requested.
        EXPECT_EQ(cap_find(id)->cs.bufsize, c.size);
        EXPECT_EQ(cap_find(id)->cs.buftime, 0);
        EXPECT_EQ(Ring(id)->bufsize, c.size);
        ReleaseAll();
    }
}

TEST_F(CapabilityRegistry, ChannelsAndCodesOutsideTheCatalogueAreRefused)
{
    struct Case { capability_spec_t spec; int expected; };
    capability_spec_t power = Spec(CAP_P_TRUE_200MS, 0);
    power.subidx0 = 4;
    capability_spec_t unbal = Spec(CAP_UNBAL_NEG_200MS, 0);
    unbal.subidx0 = 1;
    unbal.subidx1 = 9;
    capability_spec_t harm3s = Spec(CAP_HARM_200MS + 1, 0);
    harm3s.subidx0 = 5000;
    // The error tells which part of the spec was refused. A transient on channel 5 has a code of
    // its own, apart from PQ_ERR_CHANNEL. CAP_PLL has a catalogue row but still cannot be
    // registered by a client.
    const Case cases[] = {
        {Spec(CAP_RMS_200MS, 4), PQ_ERR_CHANNEL},   {Spec(CAP_RMS_200MS, -1), PQ_ERR_CHANNEL},
        {Spec(18), PQ_ERR_UNSUPPORTED_CAP},          {Spec(181), PQ_ERR_UNSUPPORTED_CAP},
        {Spec(CAP_PLL), PQ_ERR_UNSUPPORTED_CAP},     {Spec(CAP_TRANSIENT, 5), PQ_ERR_TNCHANNEL},
        {power, PQ_ERR_POWERCH},                     {unbal, PQ_ERR_UNBALCH},
        {harm3s, PQ_ERR_ORDER},
    };
    uint32_t next_id = zavi_status.id_cnt;
    for (const auto &c : cases) {
        uint32_t id;
        EXPECT_EQ(Register(c.spec, &id), c.expected) << "code " << c.spec.cap;
    }
    EXPECT_EQ(zavi_status.id_cnt, next_id);
    EXPECT_EQ(cap_hash_count(), 0);
}

TEST_F(CapabilityRegistry, FreeIntervalIsSharedByAllItsUsers)
{
    capability_spec_t s = Spec(CAP_RMS_FREE);
    s.free_interval = 9;
    uint32_t id;
    EXPECT_EQ(Register(s, &id), PQ_ERR_FREEINT);
    // The first accepted user sets the common interval and start. Later ones must match both: 900
    // with start 30 and 600 with start 60 are refused, while 600 with start 30 on another channel
    // is accepted.
    s.free_interval = 600;
    s.free_start = 30;
    uint32_t first = MustRegister(s);
    EXPECT_EQ(zavi_status.free_interval, 600);
    EXPECT_EQ(zavi_status.free_start, 30);
    capability_spec_t other = s;
    other.free_interval = 900;
    EXPECT_EQ(Register(other, &id), PQ_ERR_FREEINT);
    other = s;
    other.free_start = 60;
    EXPECT_EQ(Register(other, &id), PQ_ERR_FREEINT);
    other.ch = 1;
    other.free_start = 30;
    MustRegister(other);
    // Two, because the refused attempts and the internal 200 ms sources do not count as users.
    EXPECT_EQ(zavi_status.free_usage, 2);
    do_release_resource(first);
    EXPECT_EQ(zavi_status.free_usage, 1);
    // The common interval stays as it was while a user is left.
    EXPECT_EQ(Register(Spec(CAP_RMS_FREE, 2), &id), PQ_ERR_FREEINT);
}

TEST_F(CapabilityRegistry, TwoHourIntervalsStartOnLocalTime)
{
    capability_spec_t s = Spec(CAP_RMS_2H);
    // A start given by the client is overwritten for this quantity: 12345 goes in and the local
    // time offset comes out.
    s.free_start = 12345;
    uint32_t id = MustRegister(s);
    int offset = 0;
    local_get_offset(&offset, 0);
    EXPECT_EQ(cap_find(id)->cs.free_start, offset);
    EXPECT_TRUE(cap_find(id)->no_ns);
    capability_spec_t daily = Spec(CAP_RMS_FREE);
    // A free interval of a whole day is treated like the two-hour one, so the requested 999 gives
    // way to the local offset as well.
    daily.free_interval = 86400;
    daily.free_start = 999;
    uint32_t d = MustRegister(daily);
    EXPECT_EQ(cap_find(d)->cs.free_start, offset);
}

TEST_F(CapabilityRegistry, HarmonicOrdersFollowTheWindowLength)
{
    // The limits agree with a spectrum whose last bin is 1023, a harmonic of order n lying at bin
    // n times n_win. With 10 periods 102 x 10 = 1020 fits and 103 x 10 = 1030 does not; with 12
    // periods 85 x 12 = 1020 fits and 86 x 12 = 1032 does not. Interharmonics end one order
    // earlier.
    struct Case { int frequency; int code; int32_t order; int expected; };
    static const Case cases[] = {
        {0, CAP_HARM_200MS, 102, 0},         {0, CAP_HARM_200MS, 103, PQ_ERR_ORDER},
        {1, CAP_HARM_200MS, 85, 0},          {1, CAP_HARM_200MS, 86, PQ_ERR_ORDER},
        {0, CAP_INTH_200MS, 101, 0},         {0, CAP_INTH_200MS, 102, PQ_ERR_ORDER},
        {0, CAP_HARM_REL_200MS, -1, PQ_ERR_ORDER}, {0, CAP_FFT_200MS, 1023, 0},
        {0, CAP_FFT_200MS, 1024, PQ_ERR_ORDER},
    };
    for (const auto &c : cases) {
        zavi_status.frequency = c.frequency;
        // The window length is set by hand together with the frequency, since the test writes the
        // status directly; the two must agree for the limits to hold.
        zavi_status.n_win = c.frequency ? 12 : 10;
        capability_spec_t s = Spec(c.code);
        s.subidx0 = c.order;
        uint32_t id;
        EXPECT_EQ(Register(s, &id), c.expected) << c.code << " order " << c.order << " at " << c.frequency;
        ReleaseAll();
    }
    // The status is global, so the 50 Hz values are put back for whatever runs next.
    zavi_status.frequency = 0;
    zavi_status.n_win = 10;
}

TEST_F(CapabilityRegistry, HarmonicApparentPowerAndPowerFactorNameOneOrderOnly)
{
    // Their order addresses a slot of the channel: a range value is an
    // order beyond the limit, never a group.
    for (int code : {91, 96}) {
        capability_spec_t s = Spec(code, 0, 6);
        // The same packing that names orders 2 to 5 elsewhere. Here it is read as one plain
        // number, 327682, far above any order limit. These two codes take their order from
        // subidx1, while the harmonic codes take it from subidx0.
        s.subidx1 = 0x00050002;
        uint32_t id;
        EXPECT_EQ(Register(s, &id), PQ_ERR_ORDER) << code;
        s.subidx1 = 5;
        EXPECT_EQ(Register(s, &id), 0) << code;
        ReleaseAll();
    }
}

TEST_F(CapabilityRegistry, HarmonicGroupsKeepWholeGroupsInABufferOfTheirOwn)
{
    capability_spec_t s = Spec(CAP_HARM_200MS, 0, 6);
    // The low half is the first order and the high half the last, so this names orders 2 to 5, a
    // group of 5 - 2 + 1 = 4. The buffer must hold whole groups: 6 is refused, 8 holds two.
    s.subidx0 = 0x00050002;
    uint32_t id;
    EXPECT_EQ(Register(s, &id), PQ_ERR_GROUP);
    s.bufsize = 8;
    s.flags = CAPF_DIFF;
    EXPECT_EQ(Register(s, &id), PQ_ERR_UNSUPPORTED_CAP);
    s.flags = 0;
    id = MustRegister(s);
    EXPECT_EQ(Ring(id)->n_group, 4);
    // The channel's slots are for single orders. A group must stay out of them, or a later request
    // for one order could pick up a ring with interleaved orders.
    for (const auto slot : channel[0].harm_200ms)
        EXPECT_EQ(slot, nullptr);
    // The 10-minute group keeps whole groups of its 200 ms source as well.
    capability_spec_t g = Spec(CAP_HARM_200MS + 2, 0, 8);
    g.subidx0 = 0x00050002;
    uint32_t gid = MustRegister(g);
    capability_t *dep = pqlist_entry(cap_find(gid)->pqlist_parent.next, capability_t, pqlist_child);
    // A source of single values would have size 1; this one needs room for whole groups, here two
    // of four.
    EXPECT_EQ(dep->cs.bufsize, 8);
    EXPECT_NE(dep->rb, Ring(id)); // groups never share
}

TEST_F(CapabilityRegistry, SignallingFrequenciesShareAnEntryWithinOnePercent)
{
    capability_spec_t s = Spec(CAP_SIGNAL_200MS);
    // The frequency travels as the bit pattern of a float inside an integer field. 5120 Hz, half
    // the 10240 Hz sample rate, is already out of range, as is zero.
    s.subidx0 = pq_bits_of_float(5120.0f);
    uint32_t id;
    EXPECT_EQ(Register(s, &id), PQ_ERR_SIGNALLING);
    s.subidx0 = pq_bits_of_float(0.0f);
    EXPECT_EQ(Register(s, &id), PQ_ERR_SIGNALLING);
    s.subidx0 = pq_bits_of_float(317.5f);
    uint32_t a = MustRegister(s);
    ASSERT_FALSE(pqlist_empty(&pqlist_signal_200ms));
    fft_signallist_t *e = pqlist_entry(pqlist_signal_200ms.next, fft_signallist_t, list);
    // 2048 samples at 10240 Hz give bins 5 Hz apart. 317.5 Hz falls at 63.5, between two bins, so
    // the two nearest on either side are used: 62 to 65.
    EXPECT_EQ(e->nbins, 4);
    EXPECT_EQ(e->bins[0], 62);
    EXPECT_EQ(e->bins[3], 65);
    // 318 Hz is about 0.16 % away from 317.5 Hz, so it joins the existing entry and, on the same
    // channel, the same ring.
    s.subidx0 = pq_bits_of_float(318.0f);
    uint32_t b = MustRegister(s);
    EXPECT_EQ(e->refcount, 2);
    EXPECT_EQ(Ring(a), Ring(b));
    EXPECT_EQ(channel[0].signal_200ms[0], Ring(a));
    s.subidx0 = pq_bits_of_float(500.0f); // on a bin: one bin only
    uint32_t c = MustRegister(s);
    EXPECT_EQ(channel[0].signal_200ms[1], Ring(c));
    // New entries go to the tail of the list, and the entry's position matches the channel slot:
    // the second frequency uses slot 1. 500 / 5 = 100 exactly, hence the single bin.
    fft_signallist_t *e2 = pqlist_entry(pqlist_signal_200ms.prev, fft_signallist_t, list);
    EXPECT_EQ(e2->nbins, 1);
    EXPECT_EQ(e2->bins[0], 100);
    // Released, the ring buffers leave their slots.
    ReleaseAll();
    for (const auto slot : channel[0].signal_200ms)
        EXPECT_EQ(slot, nullptr);
}

TEST_F(CapabilityRegistry, DaemonWideSettingsMustAgreeWhileInUse)
{
    // The flicker of settings below is shared by all channels: the first user fixes alpha and the
    // highest order, and another channel asking for 1.6 or for 50 orders is refused while it is in
    // use.
    capability_spec_t d = Spec(CAP_DIND_200MS);
    d.subidx0 = pq_bits_of_float(1.5f);
    MustRegister(d);
    EXPECT_DOUBLE_EQ(zavi_status.dind_alpha, 1.5);
    EXPECT_EQ(zavi_status.totharm_nmax, 40);
    capability_spec_t other = d;
    other.ch = 1;
    other.subidx0 = pq_bits_of_float(1.6f);
    uint32_t id;
    EXPECT_EQ(Register(other, &id), PQ_ERR_DINDALPHA);
    other.subidx0 = pq_bits_of_float(0.5f);
    EXPECT_EQ(Register(other, &id), PQ_ERR_DINDALPHA);
    other.subidx0 = pq_bits_of_float(1.5f);
    other.subidx1 = 50;
    EXPECT_EQ(Register(other, &id), PQ_ERR_TOTHARM);
    capability_spec_t thd = Spec(CAP_THD_200MS, 2);
    thd.subidx1 = 103;
    EXPECT_EQ(Register(thd, &id), PQ_ERR_TOTHARM);
    thd.subidx1 = 1; // means 40
    MustRegister(thd);
    // The distortion index and the THD each count as a user of the common highest order; the
    // refused attempts left no count behind.
    EXPECT_EQ(zavi_status.totharm_usage, 2);

    capability_spec_t p = Spec(CAP_P_TRUE_200MS, 0);
    p.subidx0 = 1;
    MustRegister(p);
    // This setting belongs to one channel: its first power quantity fixes power_idx, and further
    // power quantities on that channel must name the same subidx0.
    EXPECT_EQ(channel[0].power_idx, 1);
    p.cap = CAP_P_APP_200MS;
    p.subidx0 = 2;
    EXPECT_EQ(Register(p, &id), PQ_ERR_POWERCH);
    p.subidx0 = 1;
    MustRegister(p);
}

TEST_F(CapabilityRegistry, AFailedDependencyLeavesNoTrace)
{
    // The 3-s THDS is fine itself; its 200 ms source refuses the limit.
    capability_spec_t s = Spec(CAP_THDS_200MS + 1);
    s.subidx1 = 200;
    uint32_t next_id = zavi_status.id_cnt;
    uint32_t id;
    EXPECT_EQ(Register(s, &id), PQ_ERR_TOTHARM);
    // The refusal comes from the dependency, so everything the outer registration may have done
    // has to be undone: the id, the registry entry, the channel pointer and the place in the
    // aggregation list.
    EXPECT_EQ(zavi_status.id_cnt, next_id);
    EXPECT_EQ(cap_hash_count(), 0);
    EXPECT_EQ(channel[0].thds_3s, nullptr);
    EXPECT_TRUE(pqlist_empty(&pqlist_thds_free));
}

TEST_F(CapabilityRegistry, FirstNextListingSkipsInternalCapabilities)
{
    std::vector<uint32_t> mine = {MustRegister(Spec(CAP_RMS_3S, 0)), MustRegister(Spec(CAP_RMS_200MS, 1)),
                                  MustRegister(Spec(CAP_FREQUENCY_200MS, 2))};
    // Three requests plus two internal sources: the 3-s RMS and the frequency each bring a 200 ms
    // RMS on their own channel, while the 200 ms RMS needs none.
    EXPECT_EQ(cap_hash_count(), 5);
    std::vector<uint32_t> listed;
    for (uint32_t id = cap_hash_next_id(0); id != 0; id = cap_hash_next_id(id))
        listed.push_back(id);
    // The listing order is not relied on. The other side is left in registration order, so the
    // comparison expects ids to grow with each registration.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, mine);
}

TEST_F(CapabilityRegistry, SharedRingBufferKeepsTheLargestNeed)
{
    uint32_t small = MustRegister(Spec(CAP_RMS_200MS, 0, 5));
    uint32_t large = MustRegister(Spec(CAP_RMS_200MS, 0, 50));
    EXPECT_EQ(Ring(small), Ring(large));
    EXPECT_EQ(Ring(small)->bufsize, 50);
    // An internal dependency of size 1 does not shrink it.
    uint32_t longer = MustRegister(Spec(CAP_RMS_3S, 0, 2));
    EXPECT_EQ(Ring(small)->bufsize, 50);
    do_release_resource(large);
    // The size is worked out again from the remaining users: 5 from the small one and 1 from the
    // internal source, so 5.
    EXPECT_EQ(Ring(small)->bufsize, 5);
    do_release_resource(small);
    // Read through the channel, because the client ids that led to this ring are gone; the
    // internal source alone keeps it alive, at size 1.
    EXPECT_EQ(channel[0].rms_200ms->bufsize, 1);
    do_release_resource(longer);
    EXPECT_EQ(channel[0].rms_200ms, nullptr);
}

TEST_F(CapabilityRegistry, ReleasingTheLastCapabilityStopsTheRun)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS));
    // Set by hand, as no acquisition runs here; releasing the last capability has to clear it.
    zavi_status.run = true;
    EXPECT_EQ(do_release_resource(id), 0);
    EXPECT_FALSE(zavi_status.run);
    EXPECT_EQ(do_release_resource(id), PQ_ERR_NOID);
}

TEST_F(CapabilityRegistry, FailedHardwareRefusesRegistrationsUntilEverythingIsReleased)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS));
    zavi_status.acq_failed = true;
    uint32_t other;
    // The refusal applies to other channels too, but releasing still works, and the release that
    // empties the registry clears the failure so that a new registration can succeed.
    EXPECT_EQ(Register(Spec(CAP_RMS_200MS, 1), &other), PQ_ERR_HARDWARE);
    do_release_resource(id);
    EXPECT_FALSE(zavi_status.acq_failed);
    MustRegister(Spec(CAP_RMS_200MS, 1));
}
