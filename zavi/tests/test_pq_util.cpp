// Utilities of the daemon and its clients: masks, byte order, time and
// tick arithmetic, the timed read and the IIR cascade.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "pq_util.h"

// The mask is a string of lower-case hex digits and the result is its number of set bits: a5 gives
// 2 + 2 = 4, 8421 one per digit. A null or empty mask has no channels, while a single other
// character, the upper-case F included, turns the whole result into -1.
TEST(ChannelMask, CountsSetBitsAndRefusesOtherCharacters)
{
    struct Case { const char *mask; int expected; };
    static const Case cases[] = {
        {"ff", 8}, {"0", 0}, {"1F", -1}, {"7", 3}, {"a5", 4}, {"", 0}, {"0g", -1}, {"8421", 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(get_ch(c.mask), c.expected) << c.mask;
    EXPECT_EQ(get_ch(nullptr), 0);
}

// Software channels number the set bits from the lowest up. Mask a is binary 1010, so channels 0
// and 1 sit on hardware channels 1 and 3, and a third one does not exist: -1.
TEST(ChannelMask, FindsHardwareChannelOfSoftwareChannel)
{
    struct Case { const char *mask; int sw; int expected; };
    static const Case cases[] = {
        {"a", 0, 1}, {"a", 1, 3}, {"a", 2, -1}, {"10", 0, 4}, {"ff", 7, 7}, {"100", 0, 8},
    };
    for (const auto &c : cases)
        EXPECT_EQ(get_hw_ch(c.mask, c.sw), c.expected) << c.mask << " " << c.sw;
    EXPECT_EQ(get_hw_ch(nullptr, 0), -1);
}

TEST(ChannelMask, SetsAndTestsBitsCountedFromTheLastDigit)
{
    // Arrays and not literals, because ch_do_set rewrites the digit in place. The string never
    // grows: two digits hold bits 0 to 7, so bit 8 is refused with -1. Bit 4 is the lowest bit of
    // the second digit from the end, and a changed digit comes back in lower case.
    char mask[] = "0";
    EXPECT_EQ(ch_do_set(mask, 3), 0);
    EXPECT_STREQ(mask, "8");
    char wide[] = "00";
    EXPECT_EQ(ch_do_set(wide, 4), 0);
    EXPECT_STREQ(wide, "10");
    EXPECT_EQ(ch_do_set(wide, 8), -1);
    char upper[] = "A";
    EXPECT_EQ(ch_do_set(upper, 0), 0);
    EXPECT_STREQ(upper, "b");
    EXPECT_TRUE(ch_is_set("10", 4));
    EXPECT_FALSE(ch_is_set("10", 0));
    EXPECT_FALSE(ch_is_set("10", 8));
    EXPECT_FALSE(ch_is_set(nullptr, 0));
}

TEST(HexDigits, ConvertBothWays)
{
    EXPECT_EQ(char_to_hex('7'), 7);
    EXPECT_EQ(char_to_hex('b'), 11);
    EXPECT_EQ(char_to_hex('B'), 11);
    EXPECT_EQ(char_to_hex('x'), 255);
    EXPECT_EQ(hex_to_char(12), 'c');
    // The cast compares the byte value; a signed char with all bits set would read as -1.
    EXPECT_EQ(static_cast<unsigned char>(hex_to_char(16)), 255);
}

TEST(ByteOrder, SwapsEachElement)
{
    unsigned char words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    swap_end(words, 4, 8);
    const unsigned char expected[8] = {4, 3, 2, 1, 8, 7, 6, 5};
    EXPECT_EQ(0, memcmp(words, expected, 8));

    unsigned char unchanged[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Elements of 16 bytes in a buffer of 8 leave the bytes as they were.
    swap_end(unchanged, 16, 8);
    const unsigned char original[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(0, memcmp(unchanged, original, 8));
}

TEST(ByteOrder, DoubleOnTheWireIsBigEndianBinary64)
{
    unsigned char wire[8];
    pq_put_double(wire, 1.0);
    const unsigned char expected[8] = {0x3f, 0xf0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(wire, expected, 8));
    EXPECT_EQ(pq_get_double(wire), 1.0);

    // On a little-endian host, reversing the eight bytes gives the same wire form as
    // pq_put_double, so pq_get_double has to read it back.
    double host = -230.5;
    unsigned char raw[8];
    memcpy(raw, &host, 8);
    swap_end(raw, 8, 8);
    EXPECT_EQ(pq_get_double(raw), -230.5);
}

TEST(Time, SubtractsAndAddsWithBorrowAndCarry)
{
    // 100 - 200 ns borrows a second, leaving 1 s and 999999900 ns; below, 999999900 + 200 ns
    // carries one.
    timestamp_t d = sub_time({5, 100}, {3, 200});
    EXPECT_EQ(d.sec, 1);
    EXPECT_EQ(d.ns, 999999900u);
    timestamp_t s = add_time({1, 999999900}, {0, 200});
    EXPECT_EQ(s.sec, 2);
    EXPECT_EQ(s.ns, 100u);
}

TEST(Time, CalcTimeFollowsTicksAcrossTheWrap)
{
    // Nanoseconds per tick times 2^24, here 25 ns.
    const uint32_t ns24 = 25u << 24;
    timestamp_t t1 = {100, 999999500};
    timestamp_t t2;
    calc_time(0xFFFFFFF0u, &t1, 16, &t2, ns24);
    EXPECT_EQ(t2.sec, 101);
    EXPECT_EQ(t2.ns, 300u); // 32 ticks = 800 ns later

    calc_time(16, &t1, 0xFFFFFFF0u, &t2, ns24);
    EXPECT_EQ(t2.sec, 100);
    EXPECT_EQ(t2.ns, 999998700u); // 800 ns earlier

    // No tick distance gives the reference time itself.
    calc_time(1000, &t1, 1000, &t2, ns24);
    EXPECT_EQ(t2.sec, 100);
    EXPECT_EQ(t2.ns, 999999500u);

    // One second of 40 MHz ticks.
    timestamp_t base = {7, 0};
    calc_time(0, &base, 40000000u, &t2, ns24);
    EXPECT_EQ(t2.sec, 8);
    EXPECT_EQ(t2.ns, 0u);
}

// The shorter way round the 32-bit counter decides: 0xFFFFFFF0 lies 32 ticks before 16 and so
// counts as earlier, although it is the larger number.
TEST(Ticks, CompareAndDistanceKnowTheWrap)
{
    EXPECT_EQ(ticks_cmp(5, 5), 0);
    EXPECT_EQ(ticks_cmp(4, 5), -1);
    EXPECT_EQ(ticks_cmp(6, 5), 1);
    EXPECT_EQ(ticks_cmp(0xFFFFFFF0u, 16), -1);
    EXPECT_EQ(ticks_cmp(16, 0xFFFFFFF0u), 1);
    EXPECT_EQ(ticks_cmp(0x80000000u, 0), 1); // exactly 2^31 compares as numbers
    EXPECT_EQ(ticks_absdiff(16, 0xFFFFFFF0u), 32u);
    EXPECT_EQ(ticks_absdiff(0xFFFFFFF0u, 16), 32u);
    EXPECT_EQ(ticks_absdiff(100, 40), 60u);
}

TEST(Numbers, SquareAndAbsolute)
{
    EXPECT_EQ(sqr(-3.0), 9.0);
    EXPECT_EQ(abs_d(-2.5), 2.5);
    EXPECT_EQ(abs_d(2.5), 2.5);
}

class SocketPair : public ::testing::Test {
protected:
    // -1 marks an end that is not open. A test that closes an end itself must set it back to -1,
    // or TearDown closes the same number twice.
    int fds[2] = {-1, -1};
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    void TearDown() override
    {
        for (int fd : fds)
            if (fd >= 0)
                close(fd);
    }
};

TEST_F(SocketPair, ReadTimeoutGathersPiecesArrivingWithinTheLimit)
{
    // The second half comes 30 ms after the first, inside the limit of 100 ms, so a short first
    // read must not end the call.
    std::thread writer([this] {
        ASSERT_EQ(write(fds[1], "ab", 2), 2);
        usleep(30000);
        ASSERT_EQ(write(fds[1], "cd", 2), 2);
    });
    char buf[4];
    EXPECT_EQ(read_timeout(fds[0], buf, 4, 100), 4);
    EXPECT_EQ(0, memcmp(buf, "abcd", 4));
    // The thread uses fds, so it has to finish before TearDown closes them.
    writer.join();
}

TEST_F(SocketPair, ReadTimeoutLosesAPartialFieldAfterAPause)
{
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    char buf[4];
    EXPECT_EQ(read_timeout(fds[0], buf, 4, 50), 0);
    // The two bytes were consumed: nothing is waiting any more.
    EXPECT_EQ(read_timeout(fds[0], buf, 1, 0), 0);
}

TEST_F(SocketPair, ReadTimeoutReportsEndOfStream)
{
    close(fds[1]);
    fds[1] = -1;
    char buf[4];
    // A closed peer gives -1, apart from the 0 of a timeout.
    EXPECT_EQ(read_timeout(fds[0], buf, 4, 100), -1);
}

TEST_F(SocketPair, WriteLoopWritesEverything)
{
    std::string big(200000, 'x');
    // The reader needs a thread of its own: once the socket buffer is full, a blocking writer
    // waits until somebody reads.
    std::thread reader([this, &big] {
        std::string got;
        char buf[4096];
        while (got.size() < big.size()) {
            ssize_t n = read(fds[0], buf, sizeof buf);
            ASSERT_GT(n, 0);
            got.append(buf, static_cast<size_t>(n));
        }
        EXPECT_EQ(got, big);
    });
    EXPECT_EQ(write_loop(fds[1], big.data(), big.size()), static_cast<int>(big.size()));
    reader.join();
}

TEST(IirCascade, FirstOrderLowPassSettlesOnItsDcGain)
{
    // One section y = 0.5 x + 0.5 y[n-1] written as w = x + 0.5 w1, y = 0.5 w:
    // a DC input of 1 settles on 1.
    double coeff[] = {1.0, -0.5, 0.0, 0.5, 0.0, 0.0};
    // The gain comes first, then five numbers a section. The first of them is the feedback on w1
    // and is subtracted, hence -0.5 for + 0.5 w1; the third weights w in the output.
    filter_iir_t fi = {1, coeff};
    double history[2] = {0, 0};
    double y = 0;
    // The output after n steps is 1 - 0.5^n, so 60 steps leave an error far below the tolerance.
    for (int i = 0; i < 60; i++)
        y = iirCascade(1.0, history, &fi);
    EXPECT_NEAR(y, 1.0, 1e-12);
    double first_history[2] = {0, 0};
    EXPECT_DOUBLE_EQ(iirCascade(1.0, first_history, &fi), 0.5);
}

TEST(IirCascade, SectionsRunInOrderWithTheGainFirst)
{
    // Two pass-through sections scaled by the overall gain of 3.
    double coeff[] = {3.0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0};
    filter_iir_t fi = {2, coeff};
    double history[4] = {0, 0, 0, 0};
    // 1.5 * 3 = 4.5 enters the first section, which passes it on times 1; the second doubles it to
    // 9. Each section needs two history values, four here.
    EXPECT_DOUBLE_EQ(iirCascade(1.5, history, &fi), 9.0);
}
