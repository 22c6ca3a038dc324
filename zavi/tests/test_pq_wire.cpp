// The record codecs every side of the socket uses, against byte layouts
// written out by hand: big-endian fields in declaration order.
#include <gtest/gtest.h>

#include <vector>

#include "pq_wire.h"

using Bytes = std::vector<unsigned char>;

// Builds the expected bytes without the codecs under test. Shifting from the top byte down gives
// 00 00 00 42 for 0x42 on a host of either byte order. Negative fields are passed as their two's
// complement, -1 as 0xFFFFFFFF.
static Bytes be32(std::initializer_list<uint32_t> words)
{
    Bytes b;
    for (uint32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back(static_cast<unsigned char>(w >> shift));
    return b;
}

TEST(WireRecords, CapabilitySpecIsNineWordsInOrder)
{
    // The nine values all differ, so two exchanged fields would show.
    const capability_spec_t spec = {3, CAP_HARM_10MIN, 0x42u, -1, 7, 100, 600, 4096, 30};
    Bytes want = be32({3, 58, 0x42, 0xFFFFFFFFu, 7, 100, 600, 4096, 30});
    // Fatal on purpose: with another size the codecs below would run on buffers that do not fit
    // the record.
    ASSERT_EQ(want.size(), static_cast<size_t>(WIRE_CAPABILITY_SPEC));
    Bytes got(WIRE_CAPABILITY_SPEC);
    pq_put_capability_spec(got.data(), &spec);
    EXPECT_EQ(got, want);

    capability_spec_t back;
    pq_get_capability_spec(want.data(), &back);
    EXPECT_EQ(back.ch, 3);
    EXPECT_EQ(back.cap, 58);
    EXPECT_EQ(back.flags, 0x42u);
    EXPECT_EQ(back.subidx0, -1);
    EXPECT_EQ(back.subidx1, 7);
    EXPECT_EQ(back.free_start, 100);
    EXPECT_EQ(back.free_interval, 600);
    EXPECT_EQ(back.bufsize, 4096);
    EXPECT_EQ(back.buftime, 30);
}

TEST(WireRecords, TriggerAndEventSpecsCarryTheirTimesAsSecondsAndNanoseconds)
{
    const trigger_spec_t t = {5, 2, 17, 1, 0x8u, 4, 9, {1000, 500}, {2000, 999999999u}, 40};
    // Ten fields make twelve words, because each of the two times takes two.
    Bytes want = be32({5, 2, 17, 1, 8, 4, 9, 1000, 500, 2000, 999999999u, 40});
    ASSERT_EQ(want.size(), static_cast<size_t>(WIRE_TRIGGER_SPEC));
    Bytes got(WIRE_TRIGGER_SPEC);
    pq_put_trigger_spec(got.data(), &t);
    EXPECT_EQ(got, want);
    trigger_spec_t tb;
    pq_get_trigger_spec(want.data(), &tb);
    EXPECT_EQ(tb.bufid, 17);
    EXPECT_EQ(tb.tend.sec, 2000);
    EXPECT_EQ(tb.tend.ns, 999999999u);
    EXPECT_EQ(tb.data_size, 40);

    // The seconds are signed: -5 goes out as 0xFFFFFFFB and must come back negative.
    const event_spec_t e = {1, 12, 13, 0x20000u, {-5, 7}, 24};
    Bytes ewant = be32({1, 12, 13, 0x20000u, 0xFFFFFFFBu, 7, 24});
    ASSERT_EQ(ewant.size(), static_cast<size_t>(WIRE_EVENT_SPEC));
    Bytes eg(WIRE_EVENT_SPEC);
    pq_put_event_spec(eg.data(), &e);
    EXPECT_EQ(eg, ewant);
    event_spec_t eb;
    pq_get_event_spec(ewant.data(), &eb);
    EXPECT_EQ(eb.time.sec, -5);
    EXPECT_EQ(eb.eventid, 13);
}

TEST(WireRecords, DataRecordIsDoubleTimeStatus)
{
    // 230.0 is 0x406CC000 00000000 in IEEE 754 double precision.
    const data_t d = {230.0, {1767484800, 200000000u}, 0x4u};
    // The double takes two words, the high one first, so a record is 8 + 8 + 4 = 20 bytes.
    Bytes want = be32({0x406CC000u, 0, 1767484800u, 200000000u, 4});
    ASSERT_EQ(want.size(), static_cast<size_t>(WIRE_DATA));
    Bytes got(WIRE_DATA);
    pq_put_data(got.data(), &d);
    EXPECT_EQ(got, want);
    data_t back;
    pq_get_data(want.data(), &back);
    EXPECT_EQ(back.value, 230.0);
    EXPECT_EQ(back.time.ns, 200000000u);

    const data_spec_t ds = {9, 2, -1};
    Bytes dwant = be32({9, 2, 0xFFFFFFFFu});
    Bytes dg(WIRE_DATA_SPEC);
    pq_put_data_spec(dg.data(), &ds);
    // Comparing the vectors checks the length too: WIRE_DATA_SPEC has to be 12.
    EXPECT_EQ(dg, dwant);
}

TEST(WireRecords, FloatBitsAreTheIeeeSinglePrecisionPattern)
{
    EXPECT_EQ(pq_bits_of_float(175.0f), 0x432F0000);
    // The pattern is held in a signed integer, so the sign bit of a negative float makes it
    // negative.
    EXPECT_EQ(pq_bits_of_float(-1.5f), static_cast<int32_t>(0xBFC00000u));
    EXPECT_EQ(pq_float_of_bits(0x432F0000), 175.0f);
}
