/* The simulated transient board as tests drive it: the register writes it
 * records with the recorder's clock, and impulses injected at a board time
 * (also by another process of the same recorder). Request numbers are
 * written out as the daemon spells them. */
#include <fcntl.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "sim_fixture.h"

namespace {

int64_t Now()
{
    struct timespec ts;
    pqdev_clock_gettime(CLOCK_REALTIME, &ts);
    return (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

int Write(int fd, unsigned long req, uint32_t v)
{
    return pqdev_ioctl(fd, req, &v);
}

uint32_t Status(int fd)
{
    uint32_t st = 0;
    EXPECT_EQ(pqdev_ioctl(fd, 0x8004ba04, &st), 0);
    return st;
}

std::vector<pqdev_board_op_t> Ops()
{
    std::vector<pqdev_board_op_t> ops(pqdev_sim_board_ops(nullptr, 0));
    ops.resize(pqdev_sim_board_ops(ops.data(), ops.size()));
    return ops;
}

class BoardInjection : public SimTest {
protected:
    /* Ten times real time: 10 ms waits pass in one real millisecond. */
    void SetUp() override
    {
        SimTest::SetUp();
        Load("[recorder]\nspeed = 10\nstart = 2026-01-04T00:00:00Z\n");
        fd = pqdev_open("/dev/pq_transient", O_RDWR);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override
    {
        pqdev_close(fd);
        SimTest::TearDown();
    }
    /* Arms at rate 9 (500 ns) with no pre-trigger part and level 400. */
    void Arm()
    {
        ASSERT_EQ(pqdev_ioctl(fd, 0xba00, nullptr), 0);
        ASSERT_EQ(Write(fd, 0x4004ba01, 0xffff), 0);
        ASSERT_EQ(Write(fd, 0x4004ba02, 9), 0);
        ASSERT_EQ(Write(fd, 0x4004ba03, 0xffff), 0);
        ASSERT_EQ(Write(fd, 0x4004ba01, 400), 0);
    }
    /* Waits for a complete record and returns its words. The board scans
     * its samples when asked, so a loaded machine stretches the wait in real
     * time: it is bounded by the host's clock, not by a count of polls. */
    std::vector<uint16_t> Record()
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (Status(fd) != 0x8u && std::chrono::steady_clock::now() < limit)
            pqdev_delay_ms(10);
        EXPECT_EQ(Status(fd), 0x8u);
        std::vector<uint16_t> words;
        uint8_t chunk[2048];
        ssize_t n;
        while ((n = pqdev_read(fd, chunk, sizeof chunk)) > 0)
            for (ssize_t i = 0; i + 1 < n; i += 2)
                words.push_back((uint16_t)(chunk[i] | (chunk[i + 1] << 8)));
        return words;
    }
    int fd = -1;
};

TEST_F(BoardInjection, RegisterWritesAreRecordedInOrderWithTheirTimes)
{
    int64_t before = Now();
    ASSERT_EQ(pqdev_ioctl(fd, 0xba00, nullptr), 0);
    ASSERT_EQ(Write(fd, 0x4004ba01, 0xffff), 0);
    ASSERT_EQ(Write(fd, 0x4004ba02, 199), 0);
    pqdev_delay_ms(5);
    ASSERT_EQ(Write(fd, 0x4004ba03, 0x8000), 0);
    Status(fd); /* reads are not recorded */
    std::vector<pqdev_board_op_t> ops = Ops();
    ASSERT_EQ(ops.size(), 4u);
    const uint32_t req[] = {0xba00, 0x4004ba01, 0x4004ba02, 0x4004ba03};
    const uint32_t val[] = {0, 0xffff, 199, 0x8000};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ops[i].request, req[i]) << i;
        EXPECT_EQ(ops[i].value, val[i]) << i;
        EXPECT_GE(ops[i].time_ns, before) << i;
    }
    EXPECT_GE(ops[3].time_ns - ops[2].time_ns, 5000000);
    pqdev_sim_board_ops_clear();
    EXPECT_EQ(pqdev_sim_board_ops(nullptr, 0), 0u);
}

TEST_F(BoardInjection, SquareImpulseAfterArmingTriggersAtItsBoardTime)
{
    Arm();
    EXPECT_EQ(Status(fd), 0x2u);
    EXPECT_EQ(State("transient.level"), "400");
    int64_t at = Now() + 1000000000; /* 1 s ahead on the recorder's clock */
    ASSERT_EQ(pqdev_sim_board_impulse(2, at, 1000, 50e-6, 1), 0);
    std::vector<uint16_t> w = Record();
    ASSERT_EQ(w.size(), 4u * 4 * 65537);
    time_info_t info{};
    ASSERT_EQ(pqdev_ioctl(fd, 0x8004ba06, &info), 0);
    int64_t trig = (int64_t)info.time.sec * 1000000000LL + info.time.ns;
    EXPECT_NEAR((double)(trig - at), 0.0, 500.0);
    /* Post 0xffff: the trigger instant is index 4 x 2 = 8; 100 instants of
     * 500 ns at the peak on channel 2, nothing on the others. */
    int beyond = 0, first = -1;
    for (size_t i = 0; i < w.size() / 4; ++i) {
        for (int ch = 0; ch < 4; ++ch)
            ASSERT_EQ(w[i * 4 + ch] >> 14, ch);
        EXPECT_EQ(w[i * 4 + 0] & 0xFFF, 2048u);
        EXPECT_EQ(w[i * 4 + 3] & 0xFFF, 2048u);
        if (w[i * 4 + 2] & 0x2000) {
            EXPECT_EQ(w[i * 4 + 2] & 0xFFF, 3048u) << i;
            if (first < 0)
                first = (int)i;
            ++beyond;
        }
    }
    EXPECT_EQ(first, 8);
    EXPECT_EQ(beyond, 100);
}

/* The board is only looked at when asked: an impulse after the arming that
 * it first sees once the impulse is over (a loaded machine) still triggers
 * it, at the impulse's own time. */
TEST_F(BoardInjection, AnImpulseSeenAfterItsTimeTriggersAtIt)
{
    Arm();
    int64_t at = Now() + 1000000; /* 1 ms after the arming */
    pqdev_delay_ms(200);
    ASSERT_EQ(pqdev_sim_board_impulse(3, at, 1000, 50e-6, 1), 0);
    ASSERT_FALSE(Record().empty());
    time_info_t info{};
    ASSERT_EQ(pqdev_ioctl(fd, 0x8004ba06, &info), 0);
    int64_t trig = (int64_t)info.time.sec * 1000000000LL + info.time.ns;
    EXPECT_NEAR((double)(trig - at), 0.0, 500.0);
}

TEST_F(BoardInjection, AnotherProcessOfTheRecorderInjects)
{
    Arm();
    /* Ten recorder seconds ahead (one real second): the impulse is meant to
     * reach the board before its time, as it would a real one. */
    int64_t at = Now() + 10000000000LL;
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        pqdev_sim_reset(); /* a fresh process of the same recorder */
        _exit(pqdev_sim_board_impulse(1, at, 900, 10e-6, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<uint16_t> w = Record();
    ASSERT_FALSE(w.empty());
    int peak = 0;
    for (size_t i = 0; i < w.size() / 4; ++i)
        peak = std::max(peak, (int)(w[i * 4 + 1] & 0xFFF) - 2048);
    EXPECT_GE(peak, 890); /* a half sine of 900 counts sampled every 500 ns */
    EXPECT_LE(peak, 900);
}

TEST_F(BoardInjection, BadImpulsesAreRefused)
{
    EXPECT_EQ(pqdev_sim_board_impulse(4, Now(), 100, 1e-6, 1), -1);
    EXPECT_EQ(pqdev_sim_board_impulse(-1, Now(), 100, 1e-6, 1), -1);
    EXPECT_EQ(pqdev_sim_board_impulse(0, Now(), 100, 0, 1), -1);
    EXPECT_EQ(pqdev_sim_board_impulse(0, Now(), NAN, 1e-6, 1), -1);
}

} // namespace

namespace {

class BoardScenario : public SimTest {};

TEST_F(BoardScenario, BoardThatNeverCompletesAndRecordThatEndsEarly)
{
    Load("[recorder]\nspeed = 10\n[transient]\ncomplete = no\n");
    int fd = pqdev_open("/dev/pq_transient", O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(Write(fd, 0x4004ba03, 1), 0);
    ASSERT_EQ(Write(fd, 0x4004ba02, 9 + 0x100), 0);
    pqdev_delay_ms(50);
    EXPECT_EQ(Status(fd), 0x4u); /* triggered, never ready */
    pqdev_close(fd);

    Load("[recorder]\nspeed = 10\n[transient]\ninstants = 300\n");
    fd = pqdev_open("/dev/pq_transient", O_RDWR);
    ASSERT_EQ(Write(fd, 0x4004ba03, 1), 0);
    ASSERT_EQ(Write(fd, 0x4004ba02, 9 + 0x100), 0);
    pqdev_delay_ms(5);
    ASSERT_EQ(Status(fd), 0x8u);
    uint8_t chunk[2048];
    size_t total = 0;
    ssize_t n;
    while ((n = pqdev_read(fd, chunk, sizeof chunk)) > 0)
        total += (size_t)n;
    EXPECT_EQ(n, 0);
    EXPECT_EQ(total, 300u * 8);
    pqdev_close(fd);
}

} // namespace
