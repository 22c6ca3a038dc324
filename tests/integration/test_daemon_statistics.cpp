// EN 50160 statistics on the real daemon over the simulated recorder: 3-s
// statistics of the 200 ms RMS, and a persistent statistic dumped, the
// daemon restarted, restored at the first interconnection table and handed
// back to the same registration once.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "daemon_fixture.h"

namespace {

capability_spec_t StatisticsSpec(int32_t code, int32_t ch, int32_t bufsize, uint32_t flags = 0x2)
{
    return capability_spec(code, ch, bufsize, flags);
}

class Statistics : public MeasuringTest {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/pq_stat_root.XXXXXX";
        root = mkdtemp(tmpl);
        setenv("PQ_ROOT", root.c_str(), 1);
    }
    void TearDown() override
    {
        MeasuringTest::TearDown();
        unsetenv("PQ_ROOT");
        std::string cmd = "rm -rf '" + root + "'";
        if (system(cmd.c_str()) != 0) {
            // A leftover temporary folder is harmless.
        }
    }
    void Start()
    {
        MeasuringTest::TearDown(); // one daemon at a time
        Measurement m;
        m.scenario = corpus_scenario("mains_230v");
        StartMeasuring(m);
    }
    DataBlock Read(uint32_t id, int32_t count) { return MeasuringTest::Read(id, ACC_OLDEST, count, {0, 0}, 30000); }
    std::string root;
};

TEST_F(Statistics, ThreeSecondExtremesAndAverageOfTheRms)
{
    Start();
    uint32_t rms = Register(StatisticsSpec(CAP_RMS_200MS, 0, 100));
    capability_spec_t st = StatisticsSpec(CAP_MAX, static_cast<int32_t>(rms), 10);
    st.free_interval = 3;
    uint32_t mx = Register(st);
    st.cap = CAP_MIN;
    uint32_t mn = Register(st);
    st.cap = CAP_AVERAGE;
    uint32_t av = Register(st);
    for (uint32_t id : {mx, mn, av}) {
        DataBlock b = Read(id, 2);
        ASSERT_GE(b.samples.size(), 1u);
        for (const auto &s : b.samples)
            EXPECT_NEAR(s.value, 230.0, 0.5) << "id " << id << " t " << s.time.sec << "." << s.time.ns;
        if (b.samples.size() == 2) {
            double dt = (b.samples[1].time.sec - b.samples[0].time.sec) +
                        (static_cast<double>(b.samples[1].time.ns) - b.samples[0].time.ns) * 1e-9;
            // 3 s apart, or 2.8 s across the start of a zero-offset period
            // (one window fewer), which the statistics meet when the
            // recorder started before they were registered.
            EXPECT_TRUE(std::fabs(dt - 3.0) < 0.01 || std::fabs(dt - 2.8) < 0.01)
                << dt << " from " << b.samples[0].time.sec << "." << b.samples[0].time.ns;
        }
    }
}

TEST_F(Statistics, DumpRestartAndRestoreHandBackThePersistentStatistic)
{
    Start();
    uint32_t rms = Register(StatisticsSpec(CAP_RMS_200MS, 0, 100));
    capability_spec_t st = StatisticsSpec(CAP_MAX, static_cast<int32_t>(rms), 6, 0x2 | 0x100);
    st.free_interval = 600;
    Register(st);
    Read(rms, 5); // measuring
    client->send(Request().i32(CMD_DUMP_EN50160).raw(PQ_DUMP_CONFIRM_BYTES, PQ_DUMP_CONFIRM_SIZE));
    ASSERT_EQ(client->receive_i32(), 0);
    std::string dir = root + "/data/cv2zavi_dump";
    // Done is answered only once both files are there.
    EXPECT_EQ(access((dir + "/dump.lst").c_str(), F_OK), 0);
    EXPECT_EQ(access((dir + "/dump.dat").c_str(), F_OK), 0);

    Start(); // the battery ran out; the daemon starts afresh
    EXPECT_TRUE(daemon->log_contains("1 capabilities restored"));
    EXPECT_NE(access((dir + "/dump.lst").c_str(), F_OK), 0);
    uint32_t rms2 = Register(StatisticsSpec(CAP_RMS_200MS, 0, 100));
    st.ch = static_cast<int32_t>(rms2);
    uint32_t first = Register(st);
    uint32_t second = Register(st);
    EXPECT_NE(first, second);
    // The restored statistic was created before the new source.
    EXPECT_LT(first, rms2);
    EXPECT_GT(second, rms2);
}

} // namespace
