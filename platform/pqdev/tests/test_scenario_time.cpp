/* Scenario times are times on the recorder's clock from the scenario's
 * start: the converter runs from there, so a reader that comes later (a
 * daemon starting up, another process) reads on the sample grid that began
 * at the start and finds every event at the start plus its scenario time. */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "raw_decoder.h"
#include "sim_fixture.h"

namespace {

constexpr double kScenarioPi = 3.14159265358979323846;
constexpr long double kStart = 1767484800.0L; /* 2026-01-04T00:00:00Z */
constexpr double kDipAt = 10.0;

long double recorder_now_precise()
{
    struct timespec ts;
    pqdev_clock_gettime(CLOCK_REALTIME, &ts);
    return (long double)ts.tv_sec + ts.tv_nsec * 1e-9L;
}

long double host_now()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (long double)ts.tv_sec + ts.tv_nsec * 1e-9L;
}

void host_sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string dip_scenario(const std::string &speed, double dip_at)
{
    return "[recorder]\nspeed = " + speed + "\nstart = 2026-01-04T00:00:00Z\n"
           "[input 0]\nscale = 50\nrms = 100\ndip = " + std::to_string(dip_at) + "s 100ms 20%\n";
}

/* Input 0 of dip_scenario in counts at scenario time t. */
double dip_counts(double t, double dip_at)
{
    double env = (t >= dip_at && t < dip_at + 0.1) ? 0.2 : 1.0;
    return 50 * env * std::sqrt(2.0) * 100 * std::sin(2 * kScenarioPi * 50 * t);
}

/* Largest difference between a record and the closed form at its time from
 * the origin, records within a microsecond of the dip's edges left out. */
int worst_against_scenario(const decoded_t &d, long double origin, double dip_at)
{
    int worst = 0;
    for (size_t i = 0; i < d.t.size(); ++i) {
        double t = (double)(d.t[i] - origin);
        if (std::fabs(t - dip_at) < 1e-6 || std::fabs(t - dip_at - 0.1) < 1e-6)
            continue;
        worst = std::max(worst, (int)std::fabs(d.s[0][i] - std::nearbyint(dip_counts(t, dip_at))));
    }
    return worst;
}

/* Samples from the scenario's grid point k / 10240 s after the origin: the
 * records' own distance from it in sample periods. */
double off_grid(const decoded_t &d, long double origin)
{
    long double periods = (d.t[0] - origin) * 10240.0L;
    return (double)std::fabs(periods - std::nearbyint(periods));
}

struct reader_case_t {
    const char *speed;
    bool from_start; /* the first reader takes the stream from the start */
};

class ScenarioTime : public SimTest, public ::testing::WithParamInterface<reader_case_t> {};

} // namespace

/* The reader comes a while after the start (at 20 times real time over a
 * recorder's second). At a factor its first record is the one converted
 * then; at max speed the clock waited for the stream, which starts at the
 * start. */
TEST_P(ScenarioTime, EventsLieAtTheStartPlusTheirTimeWhenTheReaderCameLater)
{
    Load(dip_scenario(GetParam().speed, kDipAt));
    recorder_now_precise(); /* the clock, and with it the scenario, starts */
    host_sleep_ms(60);
    const long double first_read = recorder_now_precise();
    decoded_t d = acquire(0x1, kDipAt + 0.2);
    ASSERT_FALSE(d.t.empty());
    if (GetParam().from_start)
        EXPECT_NEAR((double)(d.t[0] - kStart), 0.0, 1e-6);
    else
        EXPECT_GE(d.t[0], first_read - 1e-3L);
    EXPECT_LT(off_grid(d, kStart), 1e-3);
    EXPECT_GE(d.t.back() - kStart, kDipAt + 0.2L);
    EXPECT_LE(worst_against_scenario(d, kStart, kDipAt), 1);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ScenarioTime, ::testing::Values(reader_case_t{"20", false}, reader_case_t{"max", true}),
                         [](const ::testing::TestParamInfo<reader_case_t> &info) {
                             return std::string(info.param.from_start ? "Max" : "Factor20");
                         });

TEST_F(SimTest, AnotherProcessReadsTheSamplesAtTheirScenarioTimes)
{
    Load(dip_scenario("20", kDipAt));
    recorder_now_precise(); /* this process starts the clock */
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t pid = fork();
    if (pid == 0) {
        /* A process of the same recorder, started later (as a daemon is). */
        pqdev_sim_reset();
        char err[256];
        double result[2] = {-1, -1};
        if (pqdev_sim_load_text("child", dip_scenario("20", kDipAt).c_str(), err, sizeof err) == 0) {
            host_sleep_ms(60);
            decoded_t d = acquire(0x1, kDipAt + 0.2);
            if (!d.t.empty()) {
                result[0] = off_grid(d, kStart);
                result[1] = worst_against_scenario(d, kStart, kDipAt);
            }
        }
        ssize_t w = write(pipefd[1], result, sizeof result);
        _exit(w == sizeof result ? 0 : 1);
    }
    double result[2] = {-1, -1};
    ASSERT_EQ(read(pipefd[0], result, sizeof result), (ssize_t)sizeof result);
    waitpid(pid, nullptr, 0);
    close(pipefd[0]);
    close(pipefd[1]);
    EXPECT_GE(result[0], 0);
    EXPECT_LT(result[0], 1e-3);
    EXPECT_GE(result[1], 0);
    EXPECT_LE(result[1], 1);
}

/* Realtime runs on the host's clock: the scenario starts where its
 * recorder first uses the clock, and again once no process uses it. A
 * reader sees only what is converted after it first asks, so a round shows
 * the dip only where the reader came before it: a round whose reader came
 * later (a loaded machine held this process past the dip) is played anew. */
TEST_F(SimTest, RealtimeScenarioStartsWhereTheRecorderFirstUsesItsClock)
{
    const double dip_at = 0.2;
    const long double margin = 10e-3L; /* the quarter cycle before the edge */
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        decoded_t d;
        long double before = 0, after = 0;
        int plays = 0;
        do {
            pqdev_sim_reset(); /* the round before leaves the clock unused */
            Load("[recorder]\n[input 0]\nscale = 50\nrms = 100\ndip = 0.2s 100ms 20%\n");
            before = host_now();
            recorder_now_precise(); /* the clock is set up here */
            after = host_now();
            host_sleep_ms(50);
            d = acquire(0x1, dip_at + 0.15);
            ASSERT_FALSE(d.t.empty());
        } while (d.t[0] - after > (long double)dip_at - margin && ++plays < 20);
        ASSERT_LE(d.t[0] - after, (long double)dip_at - margin) << "the reader came after the dip in every play";
        /* The dip's start: the first record from which a quarter cycle
         * peaks below half the full amplitude (within 2 ms of the edge). */
        const size_t quarter = 10240 / 200;
        size_t first = 0;
        for (; first + quarter < d.t.size(); ++first) {
            int peak = 0;
            for (size_t i = first; i < first + quarter; ++i)
                peak = std::max(peak, std::abs((int)d.s[0][i]));
            if (d.t[first] - before > 0.1L && peak < 0.5 * 7071)
                break;
        }
        ASSERT_LT(first + quarter, d.t.size());
        EXPECT_GE(d.t[first] - before, (long double)dip_at - 2e-3L);
        EXPECT_LE(d.t[first] - after, (long double)dip_at + 2e-3L);
    }
}

/* A script that starts the recorder holds the scenario back and starts it
 * once the recorder is ready: the dip comes at that start (a whole second
 * from the clock's) plus its time, in this process and in one that comes
 * later, and not at its time from the clock's start; the waveform runs on
 * undisturbed. */
struct started_case_t {
    const char *speed;
    double dip_at; /* two real seconds: the first read comes well before it */
};

class StartedLater : public SimTest, public ::testing::WithParamInterface<started_case_t> {};

TEST_P(StartedLater, AScenarioStartedLaterPlaysItsEventsFromThereInEveryProcess)
{
    const double dip_at = GetParam().dip_at;
    const std::string scenario = dip_scenario(GetParam().speed, dip_at);
    Load(scenario);
    const long double first = recorder_now_precise(); /* the recorder's clock starts */
    ASSERT_EQ(pqdev_sim_start_scenario(1), 0);
    EXPECT_EQ(State("scenario.start"), "held");
    decoded_t held = acquire(0x1, dip_at + 0.3);
    ASSERT_FALSE(held.t.empty());

    const long double asked = recorder_now_precise();
    ASSERT_EQ(pqdev_sim_start_scenario(0), 0);
    const long double at = (long double)std::stoll(State("scenario.start")) * 1e-9L;
    /* The next whole second from the clock's start: at a factor the
     * scenario's start time, in realtime the host's time when this process
     * set the clock up. */
    const long double origin =
        std::string(GetParam().speed) == "realtime" ? at - std::nearbyint((double)(at - first)) : kStart;
    const double start = (double)(at - origin);
    EXPECT_GE(at, asked);
    EXPECT_LE(at, recorder_now_precise() + 1.0L);
    EXPECT_NEAR(start, std::round(start), 1e-6);

    EXPECT_LE(held.t.front() - origin, dip_at);
    EXPECT_GE(held.t.back() - origin, dip_at + 0.2L);
    EXPECT_LE(worst_against_scenario(held, origin, 1e9), 1) << "a held dip played";

    const double span = start + dip_at + 0.3 - (double)(recorder_now_precise() - origin);
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t pid = fork();
    if (pid == 0) {
        /* A process of the same recorder started after the move. */
        pqdev_sim_reset();
        char err[256];
        int result = -1;
        if (pqdev_sim_load_text("child", scenario.c_str(), err, sizeof err) == 0) {
            decoded_t d = acquire(0x1, span);
            if (!d.t.empty() && d.t.back() - origin >= start + dip_at + 0.2L)
                result = worst_against_scenario(d, origin, start + dip_at);
        }
        ssize_t w = write(pipefd[1], &result, sizeof result);
        _exit(w == sizeof result ? 0 : 1);
    }
    decoded_t moved = acquire(0x1, span);
    ASSERT_FALSE(moved.t.empty());
    EXPECT_GE(moved.t.back() - origin, start + dip_at + 0.2);
    EXPECT_LT(off_grid(moved, origin), 1e-3);
    EXPECT_LE(worst_against_scenario(moved, origin, start + dip_at), 1);
    int result = -1;
    ASSERT_EQ(read(pipefd[0], &result, sizeof result), (ssize_t)sizeof result);
    waitpid(pid, nullptr, 0);
    close(pipefd[0]);
    close(pipefd[1]);
    EXPECT_GE(result, 0) << "the later process did not read the moved dip";
    EXPECT_LE(result, 1);
}

INSTANTIATE_TEST_SUITE_P(Speeds, StartedLater,
                         ::testing::Values(started_case_t{"20", 40.0}, started_case_t{"realtime", 2.0}),
                         [](const ::testing::TestParamInfo<started_case_t> &info) {
                             return std::string(info.param.dip_at > 10 ? "Factor20" : "Realtime");
                         });

/* The board armed while the scenario is held back (a recorder starting up)
 * looks across the held impulse, far beyond any run, without hanging there,
 * and triggers on it at the start plus its time once the scenario starts. */
TEST_F(SimTest, ABoardArmedWhileTheScenarioIsHeldTriggersAtTheStartPlusTheImpulsesTime)
{
    /* A half sine of 1000 counts over 1 ms reaches 800 counts 295 us in. */
    Load("[recorder]\nspeed = 20\nstart = 2026-01-04T00:00:00Z\n[transient]\nimpulse = 2s 1000 1ms 1\n");
    int fd = pqdev_open("/dev/pq_transient", O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pqdev_sim_start_scenario(1), 0);
    uint32_t level = 0xffff, rate = 9, post = 0xffff, status = 0;
    ASSERT_EQ(pqdev_ioctl(fd, 0x4004ba01, &level), 0);
    ASSERT_EQ(pqdev_ioctl(fd, 0x4004ba02, &rate), 0);
    ASSERT_EQ(pqdev_ioctl(fd, 0x4004ba03, &post), 0);
    level = 400;
    ASSERT_EQ(pqdev_ioctl(fd, 0x4004ba01, &level), 0);
    ASSERT_EQ(pqdev_ioctl(fd, 0x8004ba04, &status), 0);
    EXPECT_EQ(status, 0x2u);

    ASSERT_EQ(pqdev_sim_start_scenario(0), 0);
    const int64_t start_ns = std::stoll(State("scenario.start"));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (pqdev_ioctl(fd, 0x8004ba04, &status) == 0 && status != 0x8u &&
           std::chrono::steady_clock::now() < limit)
        pqdev_delay_ms(10);
    ASSERT_EQ(status, 0x8u);
    time_info_t info{};
    ASSERT_EQ(pqdev_ioctl(fd, 0x8004ba06, &info), 0);
    const int64_t trig_ns = (int64_t)info.time.sec * 1000000000LL + info.time.ns;
    EXPECT_NEAR((double)(trig_ns - start_ns - 2000000000LL), 295000.0, 1000.0);
    pqdev_close(fd);
}
