// Ring buffers and data reads: the first-value rule, lost counts, the four
// access methods, deferral and deadlines, delivery conversions, resizing
// of shared buffers and the send-buffer reserve.
#include <cmath>
#include <poll.h>
#include <unistd.h>

#include "pq_channel.h"
#include "pq_socket.h"
#include "pq_status.h"
#include "zavi_fixture.h"

using RingBuffer = ZaviCore;

static double channel_sliding(int ch) { return channel[ch].sliding_reference; }

// Every time stamp in these tests is an offset from this whole second, so the expected nanoseconds
// come from the added part alone.
static const int32_t T0 = 1700000000;

// The k-th 200 ms value after T0 carries the value k.
static void AddTicks(ZaviCore *, ringbuf_t *rb, int from, int to)
{
    // Both ends are included, and the time depends on k alone, so a later call that starts at the
    // next k continues the same time axis. For k = 7 the stamp is T0 + 1 s and 400000000 ns. k
    // must not be negative, as the remainder would then turn into a huge unsigned value.
    for (int k = from; k <= to; k++) {
        data_t v;
        v.value = k;
        v.time = {T0 + k / 5, static_cast<uint32_t>((k % 5) * 200000000)};
        v.status = 0;
        buf_adddata(rb, v, true);
    }
}

// Keeps the delivery order and drops times and status words. The tests may compare the doubles
// exactly where small integers pass through unconverted.
static std::vector<double> Values(const Block &b)
{
    std::vector<double> v;
    for (const auto &s : b.samples)
        v.push_back(s.value);
    return v;
}

TEST_F(RingBuffer, FirstValueOfANewRingBufferIsDropped)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS));
    AddTicks(this, Ring(id), 1, 3);
    Block b = Read(id, ACC_OLDEST, 2);
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.id, static_cast<int32_t>(id));
    // Value 1 only opens the ring, so the oldest readable one is 2, stamped 2 x 200 ms = 400 ms
    // after T0.
    EXPECT_EQ(Values(b), (std::vector<double>{2, 3}));
    EXPECT_EQ(b.first.sec, T0);
    EXPECT_EQ(b.first.ns, 400000000u);
}

TEST_F(RingBuffer, OverwrittenValuesAreReportedOnceAsLost)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS, 0, 5));
    // Of the eight values the first is dropped and seven are stored. Five fit, so 2 and 3 are
    // overwritten before the reader gets to them, which gives lost = 2.
    AddTicks(this, Ring(id), 1, 8);
    Block b = Read(id, ACC_CONTINUE, 5);
    EXPECT_EQ(b.lost, 2);
    EXPECT_EQ(Values(b), (std::vector<double>{4, 5, 6, 7, 8}));
    ASSERT_EQ(b.samples.size(), 5u);
    // The mark sits only on the first sample after the gap. Delivery also clears the count, so the
    // next read reports 0.
    EXPECT_EQ(b.samples[0].status, ST_LOST);
    EXPECT_EQ(b.samples[1].status, 0u);
    AddTicks(this, Ring(id), 9, 9);
    Block next = Read(id, ACC_CONTINUE, 1);
    EXPECT_EQ(next.lost, 0);
    EXPECT_EQ(Values(next), (std::vector<double>{9}));
}

// A harmonic group stores its orders as one run: the reader sees them and
// their losses as if each had been stored alone.
TEST_F(RingBuffer, ARunOfValuesIsDeliveredAndCountedAsSingleValues)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS, 0, 5));
    const double first[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The run is longer than the ring, so it overwrites its own beginning: 1 is dropped as the
    // first value, 2 and 3 are lost, and 4 to 8 remain.
    buf_store_run(Ring(id), first, 8, 0, {T0, 0});
    Block b = Read(id, ACC_CONTINUE, 5);
    EXPECT_EQ(b.lost, 2);
    EXPECT_EQ(Values(b), (std::vector<double>{4, 5, 6, 7, 8}));
    const double second[] = {9, 10};
    buf_store_run(Ring(id), second, 2, ST_INVALID, {T0 + 1, 0});
    buf_store_run(Ring(id), second, 2, 0, {T0 + 1, 0});
    Block next = Read(id, ACC_CONTINUE, 2);
    EXPECT_EQ(next.lost, 0);
    EXPECT_EQ(Values(next), (std::vector<double>{9, 10}));
}

TEST_F(RingBuffer, InvalidValuesAreNotStored)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS));
    ringbuf_t *rb = Ring(id);
    Add(rb, 1, T0);
    Add(rb, 2, T0 + 1, 0, ST_INVALID);
    // Only ST_INVALID keeps a value out of the ring; another status bit such as 0x400 does not.
    // With 1 dropped as the first value, 3 is the oldest one stored.
    Add(rb, 3, T0 + 2, 0, 0x400);
    EXPECT_EQ(Values(Read(id, ACC_OLDEST, 1)), (std::vector<double>{3}));
}

TEST_F(RingBuffer, NewestWaitsForTheNextValueWhenEverythingWasRead)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS));
    AddTicks(this, Ring(id), 1, 4);
    EXPECT_EQ(Read(id, ACC_OLDEST, 3).samples.size(), 3u);
    // Values 2 to 4 are already read, so this request is deferred although the ring still holds
    // enough values. When 5 arrives, the reply ends at it and reaches back to the already
    // delivered 4 to fill the count of two.
    EXPECT_EQ(StartRead(id, ACC_NEWEST, 2), 0);
    EXPECT_TRUE(ClientSilent());
    AddTicks(this, Ring(id), 5, 5);
    Block b;
    ASSERT_TRUE(Deliver(&b));
    EXPECT_EQ(Values(b), (std::vector<double>{4, 5}));
}

TEST_F(RingBuffer, NewestOnAReaderWithUnreadValuesStartsAtTheNewest)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS));
    AddTicks(this, Ring(id), 1, 6);
    // Values 2 to 6 are unread here, so the reply comes at once and skips 2 to 5.
    EXPECT_EQ(Values(Read(id, ACC_NEWEST, 1)), (std::vector<double>{6}));
}

TEST_F(RingBuffer, DeliveryConversionsFollowTheFlags)
{
    // Each input list begins with a 0 that the ring drops as its first value. The root keeps the
    // sign (-9 gives -3). Scaling comes before the root: 0.0004 becomes 4, then 2. The root comes
    // before the difference: 1, 9, 16 become 1, 3, 4 and yield 2 and 1.
    struct Case { uint32_t flags; std::vector<double> in; std::vector<double> out; int lost; };
    static const Case cases[] = {
        {0, {0, 4, -9}, {4, -9}, 0},
        {CAPF_SQRT, {0, 4, -9}, {2, -3}, 0},
        {CAPF_X10000, {0, 0.5}, {5000}, 0},
        {CAPF_X10000 | CAPF_SQRT, {0, 0.0004, 0.0009}, {2, 3}, 0},
        // The first value has no predecessor: it is skipped and counted.
        {CAPF_DIFF, {0, 1, 3, 6}, {2, 3}, 1},
        {CAPF_DIFF | CAPF_SQRT, {0, 1, 9, 16}, {2, 1}, 1},
    };
    for (const auto &c : cases) {
        capability_spec_t s = Spec(CAP_RMS_200MS);
        s.flags = c.flags;
        uint32_t id = MustRegister(s);
        for (size_t i = 0; i < c.in.size(); i++)
            Add(Ring(id), c.in[i], T0 + static_cast<int32_t>(i));
        Block b = Read(id, ACC_OLDEST, static_cast<int32_t>(c.out.size()));
        ASSERT_EQ(b.samples.size(), c.out.size()) << "flags " << c.flags;
        for (size_t i = 0; i < c.out.size(); i++)
            EXPECT_NEAR(b.samples[i].value, c.out[i], 1e-9) << "flags " << c.flags;
        EXPECT_EQ(b.lost, c.lost) << "flags " << c.flags;
        // The next case needs a new ring, or its leading 0 would be stored as an ordinary value
        // and shift the expected results.
        ReleaseAll();
    }
}

TEST_F(RingBuffer, FlaggedValuesAreMarkedOnDelivery)
{
    zavi_status.flagging_mask = 0x20000;
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS));
    Add(Ring(id), 0, T0);
    Add(Ring(id), 1, T0 + 1, 0, 0x20000);
    Add(Ring(id), 2, T0 + 2, 0, 0x40000);
    Block b = Read(id, ACC_OLDEST, 2);
    // Reset before the assertion below, which leaves the test on failure and would otherwise carry
    // the global mask into later tests.
    zavi_status.flagging_mask = 0;
    ASSERT_EQ(b.samples.size(), 2u);
    // ST_FLAGGED is added to the stored status only where it shares a bit with the mask; 0x40000
    // does not, so it is delivered unchanged.
    EXPECT_EQ(b.samples[0].status, 0x20000u | ST_FLAGGED);
    EXPECT_EQ(b.samples[1].status, 0x40000u);
}

TEST_F(RingBuffer, LongIntervalsDeliverWholeSeconds)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_10MIN));
    Add(Ring(id), 0, T0);
    Add(Ring(id), 1, T0 + 600, 123456);
    Block b = Read(id, ACC_OLDEST, 10);
    ASSERT_EQ(b.samples.size(), 1u);
    // The 123456 ns given on storing are gone on delivery, since values of this interval are
    // stamped with the second only.
    EXPECT_EQ(b.samples[0].ns, 0u);
}

TEST_F(RingBuffer, ReadsThatCannotBeServedAreRefused)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_3S));
    capability_t *c = cap_find(id);
    // The 3 s value is fed by another capability linked into its parent list. The list node is
    // embedded in that capability, so pqlist_entry steps back from the node to its owner. A client
    // may not read such an internal id: it gets the same answer as the unknown id 9999.
    uint32_t internal = pqlist_entry(c->pqlist_parent.next, capability_t, pqlist_child)->id;
    capability_spec_t nowait = Spec(CAP_RMS_200MS, 1);
    nowait.flags = CAPF_NOWAIT;
    uint32_t nw = MustRegister(nowait);
    struct Case { uint32_t id; int access; int32_t count; int32_t expected; };
    const Case cases[] = {
        {id, ACC_OLDEST, -1, PQ_ERR_ACCESS}, {id, 7, 1, PQ_ERR_ACCESS},  {id, -1, 1, PQ_ERR_ACCESS},
        {internal, ACC_OLDEST, 1, PQ_ERR_NOID}, {9999, ACC_OLDEST, 1, PQ_ERR_NOID},
        {nw, ACC_CONTINUE, 1, PQ_ERR_NODATA}, {id, ACC_TIME, 1, PQ_ERR_PAST},
    };
    for (const auto &k : cases)
        EXPECT_EQ(StartRead(k.id, k.access, k.count, {T0, 0}), k.expected) << k.id << " " << k.access;
    EXPECT_EQ(StartRead(id, ACC_CONTINUE, 1), 0);
    // A capability holds one deferred read at a time; the second is refused and the first stays
    // pending.
    EXPECT_EQ(StartRead(id, ACC_CONTINUE, 1), PQ_ERR_BUSY);
    // While the hardware is down nothing will arrive.
    zavi_status.acq_failed = true;
    EXPECT_EQ(StartRead(nw, ACC_OLDEST, 1), PQ_ERR_NODATA);
    zavi_status.acq_failed = false;
}

TEST_F(RingBuffer, CountZeroSendsAnEmptyBlockOnceAValueIsUnread)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS));
    EXPECT_EQ(StartRead(id, ACC_CONTINUE, 0), 0);
    EXPECT_TRUE(ClientSilent());
    // Value 1 is dropped, so it is 2 that releases the waiting read. The block then carries no
    // samples.
    AddTicks(this, Ring(id), 1, 2);
    Block b;
    ASSERT_TRUE(Deliver(&b));
    EXPECT_EQ(b.n, 0);
}

TEST_F(RingBuffer, AShortReadWaitsForOneSecondOfData)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS, 0, 100));
    AddTicks(this, Ring(id), 1, 4);
    EXPECT_EQ(Read(id, ACC_OLDEST, 3).samples.size(), 3u);
    EXPECT_EQ(StartRead(id, ACC_CONTINUE, 100), 0);
    AddTicks(this, Ring(id), 5, 8);
    EXPECT_TRUE(ClientSilent()); // 0.8 s of data
    // With 9 there are five unread values, 5 x 200 ms = 1 s, so the reply goes out with these five
    // instead of waiting for the 100 asked for.
    AddTicks(this, Ring(id), 9, 9);
    Block b;
    ASSERT_TRUE(Deliver(&b));
    EXPECT_EQ(Values(b), (std::vector<double>{5, 6, 7, 8, 9}));
}

TEST_F(RingBuffer, ReadByTimeStartsTwoValuesAfterTheRequestedTime)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS, 0, 100));
    AddTicks(this, Ring(id), 0, 49);
    // The request is for T0 + 5.1 s. The first value after it is tick 26 at 5.2 s, and the reply
    // starts one later, at tick 27 or 5.4 s.
    Block b = Read(id, ACC_TIME, 3, {T0 + 5, 100000000});
    EXPECT_EQ(b.status, 0);
    ASSERT_EQ(b.samples.size(), 3u);
    EXPECT_EQ(b.samples[0].sec, T0 + 5);
    EXPECT_EQ(b.samples[0].ns, 400000000u);
    EXPECT_EQ(b.first.ns, 400000000u);
    // Older than what is kept: refused at once.
    EXPECT_EQ(StartRead(id, ACC_TIME, 3, {T0 - 10, 0}), PQ_ERR_PAST);
}

TEST_F(RingBuffer, ReadInTheFutureIsAnsweredWhenTheDataArrive)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS, 0, 100));
    AddTicks(this, Ring(id), 0, 49);
    EXPECT_EQ(StartRead(id, ACC_TIME, 5, {T0 + 12, 100000000}), 0);
    EXPECT_TRUE(ClientSilent());
    Block b;
    bool delivered = false;
    int k = 50;
    for (; k < 120 && !delivered; k++) {
        AddTicks(this, Ring(id), k, k);
        delivered = Deliver(&b, 5);
    }
    ASSERT_TRUE(delivered);
    // The reply starts at tick 62 (12.4 s) and needs five values, so tick 66 completes it. The
    // loop still increments k after the delivery, which makes 67 the earliest result; the limit
    // leaves a margin of three ticks.
    EXPECT_LE(k, 70) << "the read was answered late";
    ASSERT_EQ(b.samples.size(), 5u);
    EXPECT_EQ(b.samples[0].sec, T0 + 12);
    EXPECT_EQ(b.samples[0].ns, 400000000u);
}

TEST_F(RingBuffer, ADeferredReadOvertakenByTheRingEndsWithAnEmptyBlock)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS, 0, 100));
    AddTicks(this, Ring(id), 0, 49);
    EXPECT_EQ(StartRead(id, ACC_TIME, 5, {T0 + 12, 0}), 0);
    // The ring now holds ticks 601 to 700, while the requested time lies near tick 60. The read is
    // closed with an empty block instead of newer data, and it leaves the pending list.
    AddTicks(this, Ring(id), 50, 700);
    Block b;
    ASSERT_TRUE(Deliver(&b));
    EXPECT_EQ(b.n, 0);
    EXPECT_EQ(b.lost, 0);
    EXPECT_TRUE(pqlist_empty(&pqlist_cap_read));
}

TEST_F(RingBuffer, JoiningReaderGrowsTheRingAndOthersKeepTheirPlace)
{
    uint32_t a = MustRegister(Spec(CAP_RMS_200MS, 0, 10));
    AddTicks(this, Ring(a), 0, 13);
    ringbuf_t *rb = Ring(a);
    ASSERT_TRUE(rb->full);
    // Ticks 1 to 13 were stored in ten places, so the write position wrapped to 3 and ticks 4 to
    // 13 remain.
    ASSERT_EQ(rb->wptr, 3);
    EXPECT_EQ(Values(Read(a, ACC_CONTINUE, 10)).size(), 10u);
    uint32_t b = MustRegister(Spec(CAP_RMS_200MS, 0, 100));
    EXPECT_EQ(rb->bufsize, 100);
    // Growing lays the ten kept values out from index 0, oldest first, and writing goes on behind
    // them. Each reader's position has to move along, or reader a would see old values as unread.
    EXPECT_EQ(rb->wptr, 10);
    EXPECT_FALSE(rb->full);
    EXPECT_EQ(StartRead(a, ACC_CONTINUE, 1), 0);
    EXPECT_TRUE(ClientSilent()); // a read everything and stays empty
    AddTicks(this, rb, 14, 14);
    Block next;
    ASSERT_TRUE(Deliver(&next));
    EXPECT_EQ(Values(next), (std::vector<double>{14}));
    EXPECT_EQ(Values(Read(a, ACC_OLDEST, 11)), (std::vector<double>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    // A reader that joins starts at the end of what is stored. The ring is not new, so 14 is not
    // dropped for it.
    EXPECT_EQ(Values(Read(b, ACC_CONTINUE, 1)), (std::vector<double>{14}));
}

// Readers that join, leave or turn dummy between values: each remaining one
// counts exactly the values stored while it read, and a released reader is
// never touched again (the ring keeps its live readers gathered).
TEST_F(RingBuffer, ReadersJoiningLeavingAndTurningDummyKeepTheirOwnCounts)
{
    uint32_t a = MustRegister(Spec(CAP_RMS_200MS, 0, 5));
    ringbuf_t *rb = Ring(a);
    AddTicks(this, rb, 0, 3);
    uint32_t b = MustRegister(Spec(CAP_RMS_200MS, 0, 5));
    uint32_t d = MustRegister(Spec(CAP_RMS_200MS, 0, 5));
    ASSERT_EQ(Ring(b), rb);
    AddTicks(this, rb, 4, 5);
    do_release_resource(a);
    cap_find(d)->isDummy = true;
    // Setting isDummy directly bypasses registration and release, so the ring has to be told to
    // gather its live readers again.
    buf_readers_changed();
    AddTicks(this, rb, 6, 10);
    uint32_t c = MustRegister(Spec(CAP_RMS_200MS, 0, 5));
    AddTicks(this, rb, 11, 11);
    Block fromB = Read(b, ACC_CONTINUE, 5);
    // Reader b joined after tick 3, so ticks 4 to 11 are its eight values. Five fit, and 4, 5 and
    // 6 are lost.
    EXPECT_EQ(fromB.lost, 3);
    EXPECT_EQ(Values(fromB), (std::vector<double>{7, 8, 9, 10, 11}));
    EXPECT_EQ(Values(Read(c, ACC_CONTINUE, 1)), (std::vector<double>{11}));
    const capability_t *dummy = cap_find(d);
    EXPECT_EQ(dummy->lost, 0);  // no bookkeeping once it turned dummy
    do_release_capability(cap_find(d));  // a dummy is not released by id
}

TEST_F(RingBuffer, ShrinkingKeepsTheNewestValuesOfEveryReader)
{
    uint32_t small = MustRegister(Spec(CAP_RMS_200MS, 0, 5));
    uint32_t large = MustRegister(Spec(CAP_RMS_200MS, 0, 50));
    AddTicks(this, Ring(small), 0, 20);
    // Until here the ring had 50 places and reader small had lost nothing. Shrinking to five
    // discards ticks 1 to 15, and they must appear in its lost count.
    do_release_resource(large);
    EXPECT_EQ(Ring(small)->bufsize, 5);
    Block b = Read(small, ACC_CONTINUE, 10);
    EXPECT_EQ(b.lost, 15);
    EXPECT_EQ(Values(b), (std::vector<double>{16, 17, 18, 19, 20}));
}

TEST_F(RingBuffer, HalfCycleThinningDeliversEverySecondValue)
{
    capability_spec_t s = Spec(CAP_RMS_HCYCLE2, 0, 20);
    s.flags = CAPF_HALF;
    uint32_t id = MustRegister(s);
    ringbuf_t *rb = Ring(id);
    Add(rb, 0, T0);
    for (int k = 1; k <= 3; k++)
        Add(rb, k, T0, k * 10000000);
    EXPECT_EQ(StartRead(id, ACC_CONTINUE, 2), 0);
    // Values 1 and 3 are already stored, but each delivered value uses up a pair, so two of them
    // need four stored values.
    EXPECT_TRUE(ClientSilent());
    Add(rb, 4, T0, 40000000);
    Block b;
    ASSERT_TRUE(Deliver(&b));
    EXPECT_EQ(Values(b), (std::vector<double>{1, 3}));
    // A reply never starts on a value marked as the wrong half cycle.
    for (int k = 5; k <= 8; k++)
        Add(rb, k, T0, k * 10000000, k == 5 ? ST_HALF_START : 0);
    Block c = Read(id, ACC_CONTINUE, 1);
    EXPECT_EQ(Values(c), (std::vector<double>{6}));
}

TEST_F(RingBuffer, AClientThatDoesNotReadGetsNoSamplesPastItsBuffer)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS, 0, 100));
    AddTicks(this, Ring(id), 0, 20);
    std::vector<unsigned char> junk(250000, 0x55);
    ASSERT_EQ(write_swbuf_unlocked(server_fd, junk.data(), junk.size()), 250000);
    // The 4-byte status of this read is queued behind the junk, while the block itself is
    // deferred. That is why 250004 bytes are drained below.
    ASSERT_EQ(buf_read(id, ACC_OLDEST, nullptr, 10, server_fd), 0);
    int before = 0, after = 0;
    write_avail_unlocked(server_fd, &before);
    buf_serve_deferred();
    write_avail_unlocked(server_fd, &after);
    EXPECT_EQ(before, after);
    EXPECT_FALSE(pqlist_empty(&pqlist_cap_read));
    // Once the client reads, the block follows.
    size_t drained = 0;
    std::vector<unsigned char> scrap(65536);
    while (drained < 250004) {
        write_flush();
        struct pollfd p = {client_fd, POLLIN, 0};
        ASSERT_GT(poll(&p, 1, 500), 0);
        // The length is capped at what is left of junk and status, so no byte of the block that
        // follows is swallowed.
        ssize_t n = read(client_fd, scrap.data(), std::min(scrap.size(), 250004 - drained));
        ASSERT_GT(n, 0);
        drained += static_cast<size_t>(n);
    }
    Block b;
    ASSERT_TRUE(Deliver(&b));
    EXPECT_EQ(b.n, 10);
}

TEST_F(RingBuffer, AClosedPeerDropsItsPendingRead)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS));
    EXPECT_EQ(StartRead(id, ACC_CONTINUE, 1), 0);
    // Returns how many pending reads were dropped. The capability itself stays registered, and a
    // new read may be started on it.
    EXPECT_EQ(buf_drop_deferred_of(server_fd), 1);
    EXPECT_TRUE(pqlist_empty(&pqlist_cap_read));
    EXPECT_NE(cap_find(id), nullptr);
    EXPECT_EQ(StartRead(id, ACC_CONTINUE, 1), 0); // no longer busy
}

TEST_F(RingBuffer, SlidingReferenceFollowsTheFirstOrderFilter)
{
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS, 2));
    ringbuf_t *rb = Ring(id);
    buf_sliding(rb, 100.0);
    // The first value is taken over whole. The next one is weighted in: 0.9967 x 100 + 0.0033 x
    // 200 = 100.33.
    EXPECT_DOUBLE_EQ(channel_sliding(2), 100.0);
    Add(rb, 0, T0);
    buf_sliding(rb, 200.0);
    EXPECT_DOUBLE_EQ(channel_sliding(2), 0.9967 * 100.0 + 0.0033 * 200.0);
    rb->flaggingMask = 0x20000;
    // With the ring's flagging mask set, the reference is held at 100.33; mixing in 1000 would
    // have moved it to about 103.30.
    buf_sliding(rb, 1000.0);
    EXPECT_DOUBLE_EQ(channel_sliding(2), 0.9967 * 100.0 + 0.0033 * 200.0);
}
