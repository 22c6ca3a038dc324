/* The request sequences the daemon and the application issue, replayed
 * against the layer; what they set is read back from the simulator's files.
 * Request numbers and records are written out here as the callers spell them,
 * not taken from the layer's headers, except for the record layouts. */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "sim_fixture.h"

namespace {

/* Runs fn in a child process (another process of the same recorder) and
 * returns its exit status. */
int in_child(const std::function<int()> &fn)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
        _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

int ioctl_int(int fd, unsigned long req, int value)
{
    return pqdev_ioctl(fd, req, &value);
}

class Requests : public SimTest {
protected:
    void LoadFast(const std::string &more = "")
    {
        Load("[recorder]\nspeed = 20\nstart = 2026-01-04T00:00:00Z\n" + more);
    }
};

TEST_F(Requests, AcquisitionStartReadAndStopAsTheDaemonDoes)
{
    Load("[recorder]\nspeed = max\n[input 0]\nrms = 230\n");
    /* Input selection: count, mask length, mask text. */
    int hw = pqdev_open("/dev/pq_hwinit", O_RDWR);
    ASSERT_GE(hw, 0);
    int inputs = 0, len = 0;
    ASSERT_EQ(pqdev_ioctl(hw, 0x8004EA04, &inputs), 0);
    EXPECT_EQ(inputs, 8);
    ASSERT_EQ(pqdev_ioctl(hw, 0x8004EA05, &len), 0);
    EXPECT_EQ(len, 2);
    char mask[] = "77"; /* inputs 0-2 and 4-6 */
    ASSERT_EQ(pqdev_ioctl(hw, 0x4004EA00, mask), 0);
    ASSERT_EQ(pqdev_close(hw), 0);
    EXPECT_EQ(State("mask"), "77");

    /* Switching the selected inputs on. */
    int ctl = pqdev_open("/dev/pq_control", O_RDWR);
    for (int b : {0, 1, 2, 4, 5, 6})
        ASSERT_EQ(ioctl_int(ctl, 0x4004AA07, b + 0x10000), 0) << b;
    pqdev_close(ctl);
    for (int b : {0, 1, 2, 4, 5, 6})
        EXPECT_EQ(State("input." + std::to_string(b)), "on") << b;
    EXPECT_EQ(State("input.3"), "");

    /* Reading: bytes available, tick length, rate, then whole records. */
    int raw = pqdev_open("/dev/pq_adcraw", O_RDONLY);
    ctl = pqdev_open("/dev/pq_control", O_RDONLY);
    int avail = 0, fs = 0;
    uint32_t ns24 = 0;
    ASSERT_EQ(pqdev_ioctl(raw, 0x80049A01, &avail), 0);
    EXPECT_GT(avail, 12288);
    ASSERT_EQ(pqdev_ioctl(raw, 0x80049A03, &ns24), 0);
    EXPECT_EQ(ns24, 25u << 24);
    ASSERT_EQ(pqdev_ioctl(ctl, 0x8004AA0D, &fs), 0);
    EXPECT_EQ(fs, 0x280000);
    uint8_t buf[4096];
    ssize_t n = pqdev_read(raw, buf, sizeof buf);
    ASSERT_GT(n, 8 + 18);
    EXPECT_EQ((n - 8) % 18, 0); /* six inputs: 2 x 6 + 6 bytes */
    EXPECT_GT(n, 4096 - 18);
    /* A buffer that cannot hold a single record is refused. */
    errno = 0;
    EXPECT_EQ(pqdev_read(raw, buf, 20), -1);
    EXPECT_EQ(errno, EINVAL);
    pqdev_close(raw);
    pqdev_close(ctl);

    /* Stopping switches them off again. */
    ctl = pqdev_open("/dev/pq_control", O_RDWR);
    for (int b : {0, 1, 2, 4, 5, 6})
        ASSERT_EQ(ioctl_int(ctl, 0x4004AA07, b), 0);
    pqdev_close(ctl);
    EXPECT_EQ(State("input.5"), "off");
}

TEST_F(Requests, BadInputMasksAreRefused)
{
    Load("[recorder]\ninputs = 6\n");
    int hw = pqdev_open("/dev/pq_hwinit", O_RDWR);
    struct Case {
        const char *mask;
    };
    static const Case cases[] = {{"40"}, {"00"}, {"0g"}, {"7"}, {"007"}, {""}};
    for (const Case &c : cases) {
        std::string text = c.mask;
        errno = 0;
        EXPECT_EQ(pqdev_ioctl(hw, 0x4004EA00, text.data()), -1) << c.mask;
        EXPECT_EQ(errno, EINVAL) << c.mask;
    }
    char ok[] = "3f";
    EXPECT_EQ(pqdev_ioctl(hw, 0x4004EA00, ok), 0);
    pqdev_close(hw);
}

TEST_F(Requests, OffsetCalibrationMeasuresDcCoupledInputs)
{
    /* Four times real time: a measurement (half a second) is not over
     * before the next request, and a pause of 1 s lets it finish. */
    Load("[recorder]\nspeed = 4\nstart = 2026-01-04T00:00:00Z\n"
         "[input 1]\nscale = 50\ndc = 0.2\n[input 3]\nscale = 10\ndc = -1.5\n");
    /* Reset: every input AC-coupled. */
    int ctl = pqdev_open("/dev/pq_control", O_RDWR);
    for (int b = 0; b < 8; ++b)
        ASSERT_EQ(ioctl_int(ctl, 0x4004AA05, b), 0);
    EXPECT_EQ(State("coupling.7"), "ac");
    /* New interconnection with inputs 1 and 3 DC-coupled. */
    for (int b = 0; b < 8; ++b)
        ASSERT_EQ(ioctl_int(ctl, 0x4004AA05, b + (b == 1 || b == 3 ? 0x10000 : 0)), 0);
    pqdev_close(ctl);
    EXPECT_EQ(State("coupling.1"), "dc");
    EXPECT_EQ(State("coupling.3"), "dc");
    EXPECT_EQ(State("coupling.2"), "ac");

    int raw = pqdev_open("/dev/pq_adcraw", O_RDWR);
    offset_data_t rec{};
    rec.ch = 1;
    ASSERT_EQ(pqdev_ioctl(raw, 0xC0049A09, &rec), 0);
    EXPECT_EQ(rec.timestamp.sec, 0); /* nothing measured yet */
    EXPECT_EQ(rec.offset, 0);

    /* Start: note input 0's stamp, start with the DC mask text. */
    rec = offset_data_t{};
    ASSERT_EQ(pqdev_ioctl(raw, 0xC0049A09, &rec), 0);
    pq_drvtime_t last = rec.timestamp;
    char dcmask[] = "0a";
    ASSERT_EQ(pqdev_ioctl(raw, 0x40049A08, dcmask), 0);
    rec = offset_data_t{};
    ASSERT_EQ(pqdev_ioctl(raw, 0xC0049A09, &rec), 0);
    EXPECT_EQ(rec.timestamp.sec, last.sec); /* not finished at once */
    pqdev_sleep(1);
    rec = offset_data_t{};
    ASSERT_EQ(pqdev_ioctl(raw, 0xC0049A09, &rec), 0);
    EXPECT_NE(rec.timestamp.sec, last.sec);
    pq_drvtime_t first = rec.timestamp;
    /* Measured within a couple of seconds of the clock's start. */
    EXPECT_GE(first.sec, 1767484800);
    EXPECT_LT(first.sec, 1767484800 + 5);

    offset_data_t r1{}, r3{};
    r1.ch = 1;
    r3.ch = 3;
    ASSERT_EQ(pqdev_ioctl(raw, 0xC0049A09, &r1), 0);
    ASSERT_EQ(pqdev_ioctl(raw, 0xC0049A09, &r3), 0);
    EXPECT_EQ(r1.ch, 1);
    EXPECT_EQ(r1.offset, 10);  /* 0.2 V x 50 counts/V */
    EXPECT_EQ(r3.offset, -15); /* -1.5 V x 10 counts/V */
    EXPECT_EQ(r1.timestamp.sec, first.sec);
    EXPECT_EQ(r1.timestamp.ns, first.ns);

    /* The next measurement moves input 0's stamp again. */
    ASSERT_EQ(pqdev_ioctl(raw, 0x40049A08, dcmask), 0);
    pqdev_sleep(1);
    rec = offset_data_t{};
    ASSERT_EQ(pqdev_ioctl(raw, 0xC0049A09, &rec), 0);
    EXPECT_TRUE(rec.timestamp.sec > first.sec ||
                (rec.timestamp.sec == first.sec && rec.timestamp.ns > first.ns));

    char bad[] = "1g";
    errno = 0;
    EXPECT_EQ(pqdev_ioctl(raw, 0x40049A08, bad), -1);
    EXPECT_EQ(errno, EINVAL);
    rec.ch = 8;
    errno = 0;
    EXPECT_EQ(pqdev_ioctl(raw, 0xC0049A09, &rec), -1);
    EXPECT_EQ(errno, EINVAL);
    pqdev_close(raw);
}

TEST_F(Requests, PllAndRateRequestsAreCheckedAndRecorded)
{
    LoadFast();
    int ctl = pqdev_open("/dev/pq_control", O_RDONLY);
    ASSERT_EQ(ioctl_int(ctl, 0x4004AA04, 2), 0); /* off, reference input 2 */
    ASSERT_EQ(ioctl_int(ctl, 0x4004AA00, 0x280000), 0);
    ASSERT_EQ(ioctl_int(ctl, 0x4004AA04, 2 + 65536 * 2), 0); /* on for 60 Hz */
    EXPECT_EQ(State("pll.mode"), "2");
    EXPECT_EQ(State("pll.input"), "2");
    struct Case {
        unsigned long req;
        int value;
    };
    static const Case refused[] = {
        {0x4004AA04, 0 + 65536 * 3}, {0x4004AA04, 8 + 65536}, {0x4004AA00, 0},
        {0x4004AA00, 0x280000 * 3},   {0x4004AA07, 9 + 0x10000}, {0x4004AA07, 1 + 0x20000},
    };
    for (const Case &c : refused) {
        errno = 0;
        EXPECT_EQ(ioctl_int(ctl, c.req, c.value), -1) << std::hex << c.req << " " << c.value;
        EXPECT_EQ(errno, EINVAL);
    }
    pqdev_close(ctl);
}

TEST_F(Requests, LedPatternsFromDaemonAndApplicationLandInTheState)
{
    LoadFast();
    int ctl = pqdev_open("/dev/pq_control", O_RDWR);
    struct led_pair {
        int32_t led;
        uint32_t pattern;
    };
    /* The daemon lights OK green of channel 3 (hardware input 2). */
    led_pair on{18, 0xffffffffu};
    ASSERT_EQ(pqdev_ioctl(ctl, 0x4004AA01, &on), 0);
    EXPECT_EQ(State("led.18"), "0xffffffff");
    /* Releasing writes pattern 0 to the channel's five LEDs. */
    for (int led : {34, 26, 18, 10, 2}) {
        led_pair off{led, 0};
        ASSERT_EQ(pqdev_ioctl(ctl, 0x4004AA01, &off), 0);
    }
    EXPECT_EQ(State("led.18"), "0x00000000");
    EXPECT_EQ(State("led.34"), "0x00000000");
    /* The application's SetLed (LED 1, colour 1, blink 3): red first. */
    led_pair red{73, 0x0F0F}, green{65, 0};
    ASSERT_EQ(pqdev_ioctl(ctl, 0x4004AA01, &red), 0);
    ASSERT_EQ(pqdev_ioctl(ctl, 0x4004AA01, &green), 0);
    EXPECT_EQ(State("led.73"), "0x00000f0f");
    EXPECT_EQ(State("led.65"), "0x00000000");
    for (int bad : {80, -1}) {
        led_pair p{bad, 1};
        errno = 0;
        EXPECT_EQ(pqdev_ioctl(ctl, 0x4004AA01, &p), -1);
        EXPECT_EQ(errno, EINVAL);
    }
    pqdev_close(ctl);
    /* Another process sees the same LEDs. */
    EXPECT_EQ(in_child([] {
                  pqdev_sim_reset();
                  return 0;
              }),
              0);
    EXPECT_EQ(State("led.73"), "0x00000f0f");
}

TEST_F(Requests, AlarmOutputsCountTheirSetCommands)
{
    LoadFast();
    for (int i = 0; i < 2; ++i) {
        int par = pqdev_open("/dev/pq_parport", O_RDWR); /* opened per alarm */
        uint32_t word = 5 + 0x10000;
        ASSERT_EQ(pqdev_ioctl(par, 0x40048a01, &word), 0);
        pqdev_close(par);
    }
    EXPECT_EQ(State("alarm.5"), "2");
    int par = pqdev_open("/dev/pq_parport", O_RDWR);
    for (uint32_t bad : {5u, 8u + 0x10000u, 0x20005u}) {
        errno = 0;
        EXPECT_EQ(pqdev_ioctl(par, 0x40048a01, &bad), -1) << bad;
        EXPECT_EQ(errno, EINVAL);
    }
    pqdev_close(par);
    EXPECT_EQ(State("alarm.0"), "");
}

TEST_F(Requests, ProbeRangeCouplingAndGpsSlopeAsTheApplicationSendsThem)
{
    LoadFast();
    int ctl = pqdev_open("/dev/pq_control", O_RDWR);
    ASSERT_EQ(ioctl_int(ctl, 0x4004AA08, 0x00010003), 0);
    pqdev_close(ctl);
    ctl = pqdev_open("/dev/pq_control", O_RDWR);
    ASSERT_EQ(ioctl_int(ctl, 0x4004AA05, 0x00010002), 0);
    ASSERT_EQ(ioctl_int(ctl, 0x4004AA0B, 1), 0);
    int slope = -1;
    ASSERT_EQ(pqdev_ioctl(ctl, 0x8004AA0E, &slope), 0);
    EXPECT_EQ(slope, 1);
    EXPECT_EQ(State("probe_range.3"), "1");
    EXPECT_EQ(State("coupling.2"), "dc");
    EXPECT_EQ(State("gps_slope"), "1");
    ASSERT_EQ(ioctl_int(ctl, 0x4004AA08, 0x00000003), 0);
    EXPECT_EQ(State("probe_range.3"), "0");
    for (auto [req, value] : {std::pair{0x4004AA08ul, 0x00020003}, {0x4004AA0Bul, 2}, {0x4004AA05ul, 0x00010009}}) {
        errno = 0;
        EXPECT_EQ(ioctl_int(ctl, req, value), -1);
        EXPECT_EQ(errno, EINVAL);
    }
    pqdev_close(ctl);
}

TEST_F(Requests, GpsTimeoutAndTickCalibrationAreSharedBetweenProcesses)
{
    LoadFast();
    int raw = pqdev_open("/dev/pq_adcraw", O_RDWR);
    ASSERT_EQ(ioctl_int(raw, 0x40049A04, 0), 0);
    EXPECT_EQ(State("gps_timeout"), "0");
    ASSERT_EQ(ioctl_int(raw, 0x40049A04, 7), 0);
    int value = 0;
    ASSERT_EQ(pqdev_ioctl(raw, 0x80049A05, &value), 0);
    EXPECT_EQ(value, 7);
    int calibrated = 419430912; /* 25.00003 ns x 2^24 */
    ASSERT_EQ(ioctl_int(raw, 0x40049A07, calibrated), 0);
    errno = 0;
    EXPECT_EQ(ioctl_int(raw, 0x40049A07, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    pqdev_close(raw);
    EXPECT_EQ(State("ns24_per_tick"), std::to_string(calibrated));
    /* The daemon's process reads the calibration the application wrote. */
    int got = in_child([calibrated] {
        int fd = pqdev_open("/dev/pq_adcraw", O_RDONLY);
        int v = 0;
        if (fd < 0 || pqdev_ioctl(fd, 0x80049A03, &v) != 0)
            return 1;
        return v == calibrated ? 0 : 2;
    });
    EXPECT_EQ(got, 0);
}

TEST_F(Requests, ProbeEepromAreasAsTheApplicationReadsAndWritesThem)
{
    LoadFast("[eeprom]\nsize = 32\narea 0 = LEM PR30 30A 0.1V/V\nsize 1.1 = 16\nsize 3 = 0\n");
    auto read_area = [](int module, int channel, std::string &text, int &size) {
        int fd = pqdev_open("/dev/pq_eeprom", O_RDWR);
        int32_t sel = module * 65536 + channel;
        if (pqdev_ioctl(fd, 0x8004DA00, &sel) != 0 || pqdev_ioctl(fd, 0x8004DA04, &size) != 0) {
            pqdev_close(fd);
            return -1;
        }
        std::vector<char> buf((size_t)size + 1, 0);
        int rc = pqdev_ioctl(fd, 0x8004DA01, buf.data());
        pqdev_close(fd);
        text.assign(buf.data(), (size_t)size);
        return rc;
    };
    auto write_area = [](int module, int channel, const std::string &text) {
        int fd = pqdev_open("/dev/pq_eeprom", O_RDWR);
        int32_t sel = module * 65536 + channel;
        int size = 0;
        if (pqdev_ioctl(fd, 0x8004DA00, &sel) != 0 || pqdev_ioctl(fd, 0x8004DA04, &size) != 0) {
            pqdev_close(fd);
            return -1;
        }
        std::vector<char> buf((size_t)size + 1, 0);
        memcpy(buf.data(), text.data(), std::min(text.size(), (size_t)size));
        int rc = pqdev_ioctl(fd, 0x4004DA02, buf.data());
        pqdev_close(fd);
        return rc;
    };
    std::string text;
    int size = 0;
    ASSERT_EQ(read_area(0, 0, text, size), 0);
    EXPECT_EQ(size, 32);
    EXPECT_EQ(std::string(text.c_str()), "LEM PR30 30A 0.1V/V");
    EXPECT_EQ(text.size(), 32u);

    ASSERT_EQ(read_area(0, 2, text, size), 0);
    EXPECT_EQ(text, std::string(32, '\xFF')); /* blank */

    ASSERT_EQ(write_area(0, 2, "ABC"), 0);
    EXPECT_EQ(FileText("eeprom.0.2"), std::string("ABC") + std::string(29, '\0'));
    ASSERT_EQ(write_area(0, 2, std::string(40, 'x')), 0);
    EXPECT_EQ(FileText("eeprom.0.2"), std::string(32, 'x'));
    /* Another process reads what this one wrote. */
    EXPECT_EQ(in_child([&] {
                  std::string t;
                  int n = 0;
                  return read_area(0, 2, t, n) == 0 && t == std::string(32, 'x') ? 0 : 1;
              }),
              0);

    ASSERT_EQ(read_area(1, 1, text, size), 0);
    EXPECT_EQ(size, 16);
    ASSERT_EQ(read_area(0, 3, text, size), 0);
    EXPECT_EQ(size, 0);
    ASSERT_EQ(write_area(0, 3, "anything"), 0);

    int fd = pqdev_open("/dev/pq_eeprom", O_RDWR);
    int32_t sel = 65538; /* module 1, channel 2: no such EEPROM */
    errno = 0;
    EXPECT_EQ(pqdev_ioctl(fd, 0x8004DA00, &sel), -1);
    EXPECT_EQ(errno, ENXIO);
    errno = 0;
    EXPECT_EQ(pqdev_ioctl(fd, 0x8004DA04, &size), -1); /* nothing selected */
    EXPECT_EQ(errno, EINVAL);
    /* Each descriptor keeps its own selection. */
    int fd2 = pqdev_open("/dev/pq_eeprom", O_RDWR);
    int32_t a = 65537, b = 0;
    int sa = 0, sb = 0;
    ASSERT_EQ(pqdev_ioctl(fd, 0x8004DA00, &a), 0);
    ASSERT_EQ(pqdev_ioctl(fd2, 0x8004DA00, &b), 0);
    ASSERT_EQ(pqdev_ioctl(fd, 0x8004DA04, &sa), 0);
    ASSERT_EQ(pqdev_ioctl(fd2, 0x8004DA04, &sb), 0);
    EXPECT_EQ(sa, 16);
    EXPECT_EQ(sb, 32);
    pqdev_close(fd);
    pqdev_close(fd2);
}

TEST_F(Requests, InfoFileGivesThePhysicalChannelCount)
{
    LoadFast("[recorder]\ninputs = 6\n");
    int fd = pqdev_open("/proc/pq_cv2/info", O_RDONLY);
    ASSERT_GE(fd, 0);
    char buf[64];
    std::string text;
    ssize_t n;
    while ((n = pqdev_read(fd, buf, 5)) > 0)
        text.append(buf, (size_t)n);
    pqdev_close(fd);
    EXPECT_EQ(text, "channels 6\n");
}

TEST_F(Requests, RealFilesBelowPqRootAndOtherPathsPassThrough)
{
    LoadFast();
    std::filesystem::create_directories(root_ + "/proc/pq_cv2");
    std::ofstream(root_ + "/proc/pq_cv2/info") << "model CV2 channels 4\n";
    EXPECT_EQ(pqdev_is_simulated("/proc/pq_cv2/info"), 0);
    EXPECT_EQ(pqdev_is_simulated("/dev/pq_adcraw"), 1);
    EXPECT_EQ(pqdev_is_simulated("/etc/hostname"), 0);
    int fd = pqdev_open("/proc/pq_cv2/info", O_RDONLY);
    char buf[64] = "";
    ASSERT_GT(pqdev_read(fd, buf, sizeof buf - 1), 0);
    pqdev_close(fd);
    EXPECT_STREQ(buf, "model CV2 channels 4\n");

    std::string other = root_ + "/plain";
    fd = pqdev_open(other.c_str(), O_RDWR | O_CREAT);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pqdev_write(fd, "xy", 2), 2);
    pqdev_close(fd);
    EXPECT_EQ(std::filesystem::file_size(other), 2u);
}

TEST_F(Requests, ExistingDeviceNodesReachTheKernelAndTheClockIsTheSystems)
{
    Load("[recorder]\nspeed = max\nstart = 2026-01-04T00:00:00Z\n");
    std::filesystem::create_directories(root_ + "/dev");
    /* A node with the numbers of the kernel's null device stands for a
     * real driver. */
    if (mknod((root_ + "/dev/pq_adcraw").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot create device nodes here";
    EXPECT_EQ(pqdev_is_simulated("/dev/pq_adcraw"), 0);
    EXPECT_EQ(pqdev_is_simulated("/dev/pq_control"), 1);
    int fd = pqdev_open("/dev/pq_adcraw", O_RDONLY);
    ASSERT_GE(fd, 0);
    int avail = 0;
    errno = 0;
    EXPECT_EQ(pqdev_ioctl(fd, 0x80049A01, &avail), -1);
    EXPECT_EQ(errno, ENOTTY); /* the null device knows no such request */
    char buf[16];
    EXPECT_EQ(pqdev_read(fd, buf, sizeof buf), 0);
    EXPECT_EQ(pqdev_close(fd), 0);
    EXPECT_EQ(pqdev_clock_is_virtual(), 0);
    struct timespec sys, rec;
    clock_gettime(CLOCK_REALTIME, &sys);
    pqdev_clock_gettime(CLOCK_REALTIME, &rec);
    EXPECT_NEAR((double)rec.tv_sec, (double)sys.tv_sec, 2.0);
}

TEST_F(Requests, UnknownRequestsMissingArgumentsAndWritesAreRefused)
{
    LoadFast();
    struct Case {
        const char *path;
        unsigned long req;
        int err;
    };
    static const Case cases[] = {
        {"/dev/pq_adcraw", 0x80049A02, ENOTTY}, {"/dev/pq_control", 0x4004AA02, ENOTTY},
        {"/dev/pq_hwinit", 0x4004EA01, ENOTTY}, {"/dev/pq_parport", 0x40048a02, ENOTTY},
        {"/dev/pq_eeprom", 0x8004DA03, ENOTTY}, {"/dev/pq_transient", 0x8004ba05, ENOTTY},
        {"/dev/pq_adcraw", 0x80049A01, EFAULT}, {"/dev/pq_control", 0x8004AA0D, EFAULT},
        {"/dev/pq_hwinit", 0x4004EA00, EFAULT}, {"/dev/pq_transient", 0x8004ba04, EFAULT},
    };
    for (const Case &c : cases) {
        int fd = pqdev_open(c.path, O_RDWR);
        ASSERT_GE(fd, 0) << c.path;
        errno = 0;
        EXPECT_EQ(pqdev_ioctl(fd, c.req, nullptr), -1) << c.path << " " << std::hex << c.req;
        EXPECT_EQ(errno, c.err) << c.path << " " << std::hex << c.req;
        errno = 0;
        EXPECT_EQ(pqdev_write(fd, "x", 1), -1);
        EXPECT_EQ(errno, EINVAL);
        pqdev_close(fd);
    }
}

/* ---- transient board ---- */

/* A status read with the recorder's clock (ns) just before and after it. */
struct status_poll_t {
    int64_t before;
    int64_t after;
    uint32_t status;
};

int64_t recorder_ns()
{
    struct timespec now;
    pqdev_clock_gettime(CLOCK_REALTIME, &now);
    return (int64_t)now.tv_sec * 1000000000LL + now.tv_nsec;
}

class Board : public Requests {
protected:
    uint32_t Status(int fd)
    {
        uint32_t st = 0xDEAD;
        EXPECT_EQ(pqdev_ioctl(fd, 0x8004ba04, &st), 0);
        return st;
    }

    /* Reads the status until the record is ready, each read between two
     * clock readings; bounded by the host's clock only against a hang. */
    std::vector<status_poll_t> PollUntilReady(int fd)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::vector<status_poll_t> polls;
        for (;;) {
            status_poll_t poll;
            poll.before = recorder_ns();
            poll.status = Status(fd);
            poll.after = recorder_ns();
            polls.push_back(poll);
            if (poll.status == 0x8u || std::chrono::steady_clock::now() > limit)
                return polls;
            pqdev_delay_ms(10);
        }
    }
};

TEST_F(Board, AbsentBoardAnswersNoDevice)
{
    LoadFast("[transient]\nboard = no\n");
    errno = 0;
    EXPECT_EQ(pqdev_open("/dev/pq_transient", O_RDWR), -1);
    EXPECT_EQ(errno, ENODEV);
}

TEST_F(Board, SecondProcessIsBusyWhileTheFirstHoldsTheBoard)
{
    LoadFast();
    int fd = pqdev_open("/dev/pq_transient", O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FileText("transient.owner"), std::to_string(getpid()) + "\n");
    /* The owner itself may open it again (operations on descriptor -1). */
    int again = pqdev_open("/dev/pq_transient", O_RDWR);
    ASSERT_GE(again, 0);
    pqdev_close(again);
    auto child_open = [] {
        pqdev_sim_reset(); /* a fresh process of the same recorder */
        int f = pqdev_open("/dev/pq_transient", O_RDWR);
        if (f >= 0) {
            pqdev_close(f);
            return 0;
        }
        return errno == EBUSY ? 16 : 1;
    };
    EXPECT_EQ(in_child(child_open), 16);
    /* A forked child without a fresh start is another process too. */
    EXPECT_EQ(in_child([] {
                  int f = pqdev_open("/dev/pq_transient", O_RDWR);
                  return f < 0 && errno == EBUSY ? 16 : 1;
              }),
              16);
    pqdev_close(fd);
    EXPECT_EQ(FileText("transient.owner"), "");
    EXPECT_EQ(in_child(child_open), 0);
}

TEST_F(Board, OwnershipOfAProcessThatDiedIsTakenOver)
{
    LoadFast();
    pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    std::filesystem::create_directories(SimDir());
    std::ofstream(SimDir() + "/transient.owner") << dead << "\n";
    int fd = pqdev_open("/dev/pq_transient", O_RDWR);
    EXPECT_GE(fd, 0);
    pqdev_close(fd);
}

TEST_F(Board, ArmingTriggerAndRecordReadoutFollowTheImpulse)
{
    /* Only the impulse on channel 2: a 1000-count half sine of 50 us at 0.6 s
     * crosses a level code of 400 (800 counts) 14.76 us after it starts, so
     * the trigger is the instant 15 us into it. The scenario is held while
     * the board is armed and started once it is armed: the impulse comes
     * after the arming however long the arming took. */
    Load("[recorder]\nspeed = 2\n[transient]\nimpulse = 0.6s 1000 50us 2\ngps = yes\n");
    int fd = pqdev_open("/dev/pq_transient", O_RDWR);
    ASSERT_GE(fd, 0);
    const uint32_t post = 0x8000;
    const int64_t post_ns = 4LL * post * 1000; /* four periods of 1 us per group */
    /* The triggered state lasts the post-trigger recording (131 ms of the
     * recorder's time); a machine that holds every status read back past it
     * cannot see it, so the impulse is played again until one read fell
     * wholly between the trigger and the ready record. */
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool saw_triggered = false;
    time_info_t info{};
    uint8_t chunk[2048];
    int played = 0;
    while (!saw_triggered && !HasFailure() && std::chrono::steady_clock::now() < limit) {
        ++played;
        ASSERT_EQ(pqdev_sim_start_scenario(1), 0);
        EXPECT_EQ(ioctl_int(fd, 0xba00, 0), 0);
        EXPECT_EQ(Status(fd), 0x1u);
        uint32_t level = 0xffff, rate = 19, post_word = post;
        ASSERT_EQ(pqdev_ioctl(fd, 0x4004ba01, &level), 0);
        ASSERT_EQ(pqdev_ioctl(fd, 0x4004ba02, &rate), 0);
        pqdev_delay_ms(5);
        ASSERT_EQ(pqdev_ioctl(fd, 0x4004ba03, &post_word), 0);
        ASSERT_EQ(pqdev_ioctl(fd, 0x8004ba06, &info), 0);
        EXPECT_EQ(info.gps_sync, -1); /* no trigger yet */
        level = 400;
        ASSERT_EQ(pqdev_ioctl(fd, 0x4004ba01, &level), 0);
        EXPECT_EQ(Status(fd), 0x2u);
        errno = 0;
        EXPECT_EQ(pqdev_read(fd, chunk, sizeof chunk), -1);
        EXPECT_EQ(errno, EAGAIN);

        ASSERT_EQ(pqdev_sim_start_scenario(0), 0);
        const int64_t start_ns = std::stoll(State("scenario.start"));
        const std::vector<status_poll_t> polls = PollUntilReady(fd);
        ASSERT_EQ(polls.back().status, 0x8u);
        ASSERT_EQ(pqdev_ioctl(fd, 0x8004ba06, &info), 0);
        EXPECT_EQ(info.gps_sync, 1);
        const int64_t trig_ns = (int64_t)info.time.sec * 1000000000LL + info.time.ns;
        EXPECT_NEAR((double)(trig_ns - start_ns), 600015000.0, 1.0);
        EXPECT_LE(info.time.sec, recorder_ns() / 1000000000LL);
        EXPECT_GE(info.time.sec, recorder_ns() / 1000000000LL - 5);
        /* Each read against the clock around it; one that spans an edge
         * may give either side. */
        const int64_t margin = 1000;
        for (const status_poll_t &p : polls) {
            if (p.after + margin < trig_ns) {
                EXPECT_EQ(p.status, 0x2u) << p.after - trig_ns;
            } else if (p.before > trig_ns + margin && p.after + margin < trig_ns + post_ns) {
                EXPECT_EQ(p.status, 0x4u) << p.before - trig_ns;
                saw_triggered = true;
            } else if (p.before > trig_ns + post_ns + margin) {
                EXPECT_EQ(p.status, 0x8u) << p.before - trig_ns;
            } else if (p.after + margin < trig_ns + post_ns) {
                EXPECT_TRUE(p.status == 0x2u || p.status == 0x4u) << p.status;
            } else if (p.before > trig_ns + margin) {
                EXPECT_TRUE(p.status == 0x4u || p.status == 0x8u) << p.status;
            } else {
                EXPECT_TRUE(p.status == 0x2u || p.status == 0x4u || p.status == 0x8u) << p.status;
            }
        }
    }
    EXPECT_TRUE(saw_triggered) << "played " << played << " times";

    /* The record starts 65537 - post groups of four periods before the
     * trigger: the trigger instant is index 4 x 32769. */
    std::vector<uint16_t> words;
    ssize_t n;
    while ((n = pqdev_read(fd, chunk, sizeof chunk)) > 0)
        for (ssize_t i = 0; i + 1 < n; i += 2)
            words.push_back((uint16_t)(chunk[i] | (chunk[i + 1] << 8)));
    ASSERT_EQ(words.size(), 4u * 4 * 65537);
    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ(words[i] >> 14, i % 4);
    size_t trig = 4 * 32769;
    auto value = [&](size_t instant, int ch) { return (int)(words[instant * 4 + ch] & 0xFFF); };
    auto beyond = [&](size_t instant, int ch) { return (words[instant * 4 + ch] & 0x2000) != 0; };
    EXPECT_TRUE(beyond(trig, 2));
    EXPECT_GE(value(trig, 2), 2048 + 800);
    EXPECT_FALSE(beyond(trig - 1, 2));
    EXPECT_LT(value(trig - 1, 2), 2048 + 800);
    EXPECT_EQ(value(trig, 0), 2048);
    /* The impulse began 15 instants earlier and lasts 50 of them. */
    EXPECT_EQ(value(trig - 15, 2), 2048);
    EXPECT_GT(value(trig - 14, 2), 2048);
    EXPECT_EQ(value(trig + 36, 2), 2048);
    pqdev_close(fd);
}

TEST_F(Board, StartBitRecordsAtOnceAndBadRegistersAreRefused)
{
    LoadFast();
    int fd = pqdev_open("/dev/pq_transient", O_RDWR);
    uint32_t post = 1, rate = 19 + 0x100;
    ASSERT_EQ(pqdev_ioctl(fd, 0x4004ba03, &post), 0);
    ASSERT_EQ(pqdev_ioctl(fd, 0x4004ba02, &rate), 0);
    uint32_t st = Status(fd);
    EXPECT_TRUE(st == 0x4u || st == 0x8u) << st;
    time_info_t info{};
    ASSERT_EQ(pqdev_ioctl(fd, 0x8004ba06, &info), 0);
    EXPECT_EQ(info.gps_sync, 0);
    struct Case {
        unsigned long req;
        uint32_t value;
    };
    static const Case refused[] = {{0x4004ba02, 2},    {0x4004ba02, 0x219}, {0x4004ba01, 1024},
                                   {0x4004ba03, 0},    {0x4004ba03, 0x10000}};
    for (const Case &c : refused) {
        uint32_t v = c.value;
        errno = 0;
        EXPECT_EQ(pqdev_ioctl(fd, c.req, &v), -1) << std::hex << c.req << " " << c.value;
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(ioctl_int(fd, 0xba00, 0), 0);
    EXPECT_EQ(Status(fd), 0x1u);
    pqdev_close(fd);
}

} // namespace
