/* The recorder's clock in each speed: where it starts, how fast it runs,
 * how pauses end, that processes share it, and how the raw stream is paced
 * by it. Real durations are kept to tens of milliseconds. */
#include <fcntl.h>
#include <sys/wait.h>

#include <atomic>
#include <functional>
#include <thread>

#include "raw_decoder.h"
#include "sim_clock.h"
#include "sim_fixture.h"

namespace {

constexpr int64_t kStart2026 = 1767484800; /* 2026-01-04T00:00:00Z */

double real_now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
}

double recorder_now(clockid_t clock = CLOCK_REALTIME)
{
    struct timespec ts;
    pqdev_clock_gettime(clock, &ts);
    return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
}

void real_sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int available(int raw)
{
    int avail = -1;
    EXPECT_EQ(pqdev_ioctl(raw, PQ_ADCRAW_IOC_GET_AVAIL, &avail), 0);
    return avail;
}

class Clock : public SimTest {};

/* The recorder's time as a process started now with its own scenario
 * reads it (0 if that process could not load the scenario). */
bool recorder_now_in_another_process(const char *scenario, double *theirs)
{
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return false;
    pid_t pid = fork();
    if (pid == 0) {
        pqdev_sim_reset(); /* maps the clock page afresh, as a new process does */
        char err[256];
        double now = pqdev_sim_load_text("child", scenario, err, sizeof err) == 0 ? recorder_now() : 0;
        ssize_t w = write(pipefd[1], &now, sizeof now);
        _exit(w == sizeof now ? 0 : 1);
    }
    close(pipefd[1]); /* a child that dies unheard ends the read */
    bool read_whole = pid > 0 && read(pipefd[0], theirs, sizeof *theirs) == (ssize_t)sizeof *theirs;
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    close(pipefd[0]);
    return read_whole;
}

/* A reader held inside its reading of the clock's page: the hook stops the
 * one thread that asked for it at its first reading until the test lets it
 * go. Every wait is bounded, so a fault fails the test instead of hanging. */
std::atomic<bool> g_held{false};
std::atomic<bool> g_let_go{false};
thread_local bool t_hold_me = false;

bool poll_until(const std::atomic<bool> &flag)
{
    for (int waited = 0; waited < 20000 && !flag; ++waited)
        real_sleep_ms(1);
    return flag;
}

void hold_inside_reading()
{
    if (!t_hold_me)
        return;
    t_hold_me = false;
    g_held = true;
    poll_until(g_let_go);
}

/* Runs the reading on a thread of its own, releases the clock while that
 * thread is held inside it, then lets it go. */
void hold_across_release(const std::function<void()> &reading)
{
    g_held = g_let_go = false;
    pqsim::clock_set_read_hook(&hold_inside_reading);
    std::thread reader([&] {
        t_hold_me = true;
        reading();
    });
    const bool held = poll_until(g_held);
    if (held)
        pqdev_sim_reset();
    g_let_go = true;
    reader.join();
    pqsim::clock_set_read_hook(nullptr);
    EXPECT_TRUE(held) << "the reader never reached the page";
}

TEST_F(Clock, AReadingHeldAcrossAReleaseFinishesOnTheClockItTook)
{
    constexpr int64_t k2030 = 1893456000; /* 2030-01-01T00:00:00Z */
    const struct {
        const char *scenario;
        double most_ahead; /* s beyond the set time: 20 s of hold at 20x */
    } cases[] = {
        {"[recorder]\nspeed = 20\nstart = 2026-01-04T00:00:00Z\n", 400.0},
        {"[recorder]\nspeed = realtime\n", 20.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scenario);
        Load(c.scenario);
        const struct timespec set = {k2030, 0};
        ASSERT_EQ(pqdev_clock_settime(CLOCK_REALTIME, &set), 0);
        struct timespec read = {0, 0};
        int rc = -1;
        hold_across_release([&] { rc = pqdev_clock_gettime(CLOCK_REALTIME, &read); });
        EXPECT_EQ(rc, 0);
        /* The set time of the clock it took, not the host's nor a reused
         * page's. */
        EXPECT_GE(read.tv_sec, k2030);
        EXPECT_LT((double)read.tv_sec, k2030 + c.most_ahead);
    }
}

TEST_F(Clock, APauseHeldAcrossAReleaseEndsOnTheRealClock)
{
    Load("[recorder]\nspeed = 20\nstart = 2026-01-04T00:00:00Z\n");
    int rc = -1;
    double real_taken = 0;
    hold_across_release([&] {
        const double r0 = real_now();
        const struct timespec pause = {20, 0}; /* 1 real second at 20x */
        rc = pqdev_nanosleep(&pause, nullptr);
        real_taken = real_now() - r0;
    });
    EXPECT_EQ(rc, 0);
    /* The part after the release is still paused, at the rate the clock
     * ran: the pause never ends at once, nor waits for a clock that has
     * gone. */
    EXPECT_GE(real_taken, 0.9);
}

TEST_F(Clock, FactorSpeedStartsAtTheScenarioStartAndRunsFactorTimesFaster)
{
    Load("[recorder]\nspeed = 50\nstart = 2026-01-04T00:00:00Z\n");
    EXPECT_EQ(pqdev_clock_is_virtual(), 1);
    double t0 = recorder_now();
    EXPECT_GE(t0, (double)kStart2026);
    EXPECT_LT(t0, (double)kStart2026 + 5);
    double m0 = recorder_now(CLOCK_MONOTONIC);
    real_sleep_ms(40);
    double t1 = recorder_now();
    EXPECT_GT(t1 - t0, 1.9); /* 40 ms x 50 */
    EXPECT_LT(t1 - t0, 20.0);
    EXPECT_NEAR(recorder_now(CLOCK_MONOTONIC) - m0, t1 - t0, 0.5);

    double r0 = real_now();
    double v0 = recorder_now();
    pqdev_sleep(1);
    double took = real_now() - r0;
    EXPECT_GE(recorder_now() - v0, 1.0);
    EXPECT_GT(took, 0.015);
    EXPECT_LT(took, 0.5);

    struct timeval tv;
    ASSERT_EQ(pqdev_gettimeofday(&tv), 0);
    EXPECT_NEAR((double)tv.tv_sec, recorder_now(), 2.0);
    EXPECT_NEAR((double)pqdev_time(nullptr), recorder_now(), 2.0);
}

TEST_F(Clock, ProcessesOfOneRecorderShareTheVirtualClock)
{
    Load("[recorder]\nspeed = 20\nstart = 2026-01-04T00:00:00Z\n");
    double mine = recorder_now();
    double theirs = 0;
    ASSERT_TRUE(recorder_now_in_another_process("[recorder]\nspeed = 20\nstart = 2026-01-04T00:00:00Z\n", &theirs));
    EXPECT_GE(theirs, mine);
    EXPECT_LT(theirs - mine, 120.0); // six real seconds: a loaded machine is slow to fork
}

// A process of another setting (cv2app started without the daemon's
// scenario) joins the clock that runs instead of renewing the page under
// it: renewed, the running process's clock would jump to the host's time
// and a pause it had begun would wait for months of recorder time.
TEST_F(Clock, AProcessOfAnotherSettingJoinsTheClockInUse)
{
    Load("[recorder]\nspeed = 20\nstart = 2026-01-04T00:00:00Z\n");
    ASSERT_LT(recorder_now(), (double)kStart2026 + 600);
    double theirs = 0;
    ASSERT_TRUE(recorder_now_in_another_process("[recorder]\nspeed = realtime\n", &theirs));
    // Both on the scenario's clock (hours of it at most), not the host's.
    EXPECT_GE(theirs, (double)kStart2026);
    EXPECT_LT(theirs, (double)kStart2026 + 3600);
    EXPECT_LT(recorder_now(), (double)kStart2026 + 3600);
    EXPECT_EQ(pqdev_clock_is_virtual(), 1);
}

TEST_F(Clock, MaxSpeedClockFollowsTheStream)
{
    Load("[recorder]\nspeed = max\nstart = 2026-01-04T00:00:00Z\n[input 0]\nrms = 1\n");
    double v0 = recorder_now(), r0 = real_now();
    decoded_t d = acquire(0x1, 30.0);
    double advanced = recorder_now() - v0;
    EXPECT_GE(advanced, 30.0);
    EXPECT_LT(advanced, 30.0 + (real_now() - r0) + 0.5);
    /* The clock never runs behind the data it has delivered. */
    EXPECT_GE(recorder_now() + 1e-3, (double)d.t.back());
}

TEST_F(Clock, MaxSpeedHandsOutBurstsThatReopenWhenTheReaderPauses)
{
    Load("[recorder]\nspeed = max\n[input 0]\nrms = 1\n");
    int raw = pqdev_open("/dev/pq_adcraw", O_RDONLY);
    uint8_t buf[4096];
    int passes = 0;
    while (available(raw) > 12288 && passes < 100) {
        ASSERT_GT(pqdev_read(raw, buf, sizeof buf), 0);
        ++passes;
    }
    /* A daemon pass ends well before its limit of 51 reads. */
    EXPECT_GT(passes, 3);
    EXPECT_LT(passes, 51);
    double r0 = real_now();
    pqdev_delay_ms(30); /* the reader's pause between passes */
    EXPECT_LT(real_now() - r0, 0.025);
    EXPECT_GT(available(raw), 12288);
    /* A reader that pauses some other way gets the next burst 1 ms later. */
    while (available(raw) > 12288)
        ASSERT_GT(pqdev_read(raw, buf, sizeof buf), 0);
    real_sleep_ms(2);
    EXPECT_GT(available(raw), 12288);
    pqdev_close(raw);
    /* Once the raw device is closed (acquisition off), the same thread's
     * pauses are real pauses again. */
    r0 = real_now();
    pqdev_delay_ms(40);
    EXPECT_GT(real_now() - r0, 0.035);
}

TEST_F(Clock, OtherThreadsPausesEndAsTheStreamMovesTheClock)
{
    Load("[recorder]\nspeed = max\n[input 0]\nrms = 1\n");
    std::atomic<bool> done{false};
    std::atomic<double> real_taken{0};
    std::thread sleeper([&] {
        double r0 = real_now();
        pqdev_sleep(20); /* 20 s of recorder time */
        real_taken = real_now() - r0;
        done = true;
    });
    real_sleep_ms(5);
    acquire(0x1, 40.0);
    sleeper.join();
    EXPECT_TRUE(done);
    EXPECT_LT(real_taken.load(), 10.0);
    /* Without a stream the clock runs at real pace: a pause of a thread
     * that does not read samples is real. */
    std::thread idle([&] {
        double r0 = real_now();
        pqdev_delay_ms(40);
        real_taken = real_now() - r0;
    });
    idle.join();
    EXPECT_GT(real_taken.load(), 0.035);
}

TEST_F(Clock, RealtimeSpeedIsTheSystemClockAndPacesTheStream)
{
    Load("[recorder]\n[input 0]\nrms = 1\n");
    EXPECT_EQ(pqdev_clock_is_virtual(), 0);
    struct timespec sys;
    clock_gettime(CLOCK_REALTIME, &sys);
    EXPECT_NEAR(recorder_now(), (double)sys.tv_sec + sys.tv_nsec * 1e-9, 0.05);
    int hw = pqdev_open("/dev/pq_hwinit", O_RDWR);
    char mask[] = "01";
    ASSERT_EQ(pqdev_ioctl(hw, PQ_HWINIT_IOC_SET_MASK, mask), 0);
    pqdev_close(hw);
    int raw = pqdev_open("/dev/pq_adcraw", O_RDONLY);
    uint8_t buf[4096];
    double r0 = real_now();
    available(raw); /* the stream starts */
    real_sleep_ms(100);
    size_t records = 0;
    ssize_t n;
    while (available(raw) > 0 && (n = pqdev_read(raw, buf, sizeof buf)) > 0)
        records += (size_t)(n - 8) / 8;
    double elapsed = real_now() - r0;
    /* At 10240 Hz, less the converter latency of 16 samples. */
    EXPECT_GE(records, (size_t)(0.1 * 10240) - 16);
    EXPECT_LE(records, (size_t)(elapsed * 10240) + 1);
    pqdev_close(raw);
}

TEST_F(Clock, SettingTheTimeMovesTheRecorderClockAndLaterHeadersButNotTheHost)
{
    Load("[recorder]\nspeed = max\n[input 0]\nrms = 1\n");
    struct timespec want = {1893456000, 0}; /* 2030-01-01 */
    ASSERT_EQ(pqdev_clock_settime(CLOCK_REALTIME, &want), 0);
    EXPECT_NEAR(recorder_now(), 1893456000.0, 1.0);
    struct timespec sys;
    clock_gettime(CLOCK_REALTIME, &sys);
    EXPECT_LT((double)sys.tv_sec, 1893456000.0 - 1e6);
    decoded_t d = acquire(0x1, 0.01);
    ASSERT_FALSE(d.t.empty());
    EXPECT_NEAR((double)d.t.front(), 1893456000.0, 2.0);
    struct timespec bad = {0, 1000000000};
    errno = 0;
    EXPECT_EQ(pqdev_clock_settime(CLOCK_REALTIME, &bad), -1);
    EXPECT_EQ(errno, EINVAL);
}

} // namespace
