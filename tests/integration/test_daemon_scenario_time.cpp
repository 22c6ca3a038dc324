// Scenario times are times on the recorder's clock counted from the
// scenario's start: a dip the scenario puts at T is reported at start + T
// at real pace (factor 1), at a factor and flat out, on the sample grid the
// daemon shares with every process of the recorder. The test holds the
// scenario back while the daemon starts up (on a loaded machine that takes
// seconds) and starts it once its trigger is registered, as scripts/run
// does: the start is then the recorder's time it names in the shared state,
// and the dip lies after the start-up whatever that took.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pqdev.h"
#include "pqdev_clock.h"
#include "trigger_client.h"

namespace {

struct ScenarioTime {
    const char *speed;
    double at_s;
};

const ScenarioTime kSpeeds[] = {{"1", 5.0}, {"20", 20.0}, {"max", 5.0}};

std::string case_name(const ::testing::TestParamInfo<ScenarioTime> &info)
{
    return std::string("Speed_") + info.param.speed;
}

// Where the scenario was started, seconds on the recorder's clock (no time
// was set): the shared state's "scenario.start", in nanoseconds.
double scenario_started()
{
    char dir[512];
    if (pqdev_sim_dir(dir, sizeof dir) != 0)
        return 0;
    std::ifstream in(std::string(dir) + "/state");
    std::string key, value;
    while (in >> key >> value)
        if (key == "scenario.start")
            return static_cast<double>(std::stoll(value)) * 1e-9;
    return 0;
}

} // namespace

class DaemonScenarioTime : public MeasuringTest, public ::testing::WithParamInterface<ScenarioTime> {
protected:
    // The recorder's root, its clock set up by this process (which keeps
    // using it, so the daemon finds it running), the scenario held back.
    void SetUpClock(const std::string &scenario, const char *speed)
    {
        char dir[] = "/tmp/pq_scenario_time_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root_ = dir;
        setenv("PQ_ROOT", root_.c_str(), 1);
        setenv("PQ_SIM_SPEED", speed, 1);
        unsetenv("PQ_SIM");
        pqdev_sim_reset();
        char err[256] = "";
        ASSERT_EQ(pqdev_sim_load_text("scenario", scenario.c_str(), err, sizeof err), 0) << err;
        ASSERT_EQ(pqdev_sim_start_scenario(1), 0);
    }
    void TearDown() override
    {
        MeasuringTest::TearDown();
        pqdev_sim_reset();
        unsetenv("PQ_ROOT");
        unsetenv("PQ_SIM_SPEED");
        if (!root_.empty())
            std::filesystem::remove_all(root_);
    }
    std::string root_;
};

TEST_P(DaemonScenarioTime, ADipIsReportedAtItsScenarioTimeFromTheScenarioStart)
{
    const ScenarioTime &c = GetParam();
    Measurement m;
    m.scenario = corpus_scenario("mains_dip_at", {{"speed", c.speed}, {"at", std::to_string(c.at_s) + "s"}});
    m.speed = c.speed;
    m.run = true;
    ASSERT_NO_FATAL_FAILURE(SetUpClock(m.scenario, c.speed));
    ASSERT_NO_FATAL_FAILURE(StartMeasuring(m));

    // A dip below 90 % of 230 V on the one-cycle RMS refreshed every half
    // cycle, its events stored and both ids pushed.
    TriggerHead h;
    h.type = 0;
    h.bufid = 1;
    h.action = 0x06;
    uint32_t trig = 0;
    ASSERT_EQ(register_trigger(client.get(), h, Request().f64(0.9).f64(2).f64(230).f64(0).f64(0), &trig), 0);
    ASSERT_EQ(pqdev_sim_start_scenario(0), 0);
    const double start = scenario_started();
    ASSERT_GT(start, 0);
    auto ids = pushed_ids(client.get(), 2, 60000);
    ASSERT_FALSE(HasFailure()) << daemon->log();
    TriggerEvent s = read_event(client.get(), ids[0], false);
    ASSERT_EQ(s.status, 0);
    EXPECT_EQ(s.trigid, static_cast<int32_t>(trig));
    // The dip begins on a zero crossing; its one-cycle windows refreshed
    // every half cycle place it within a cycle.
    EXPECT_NEAR(seconds_of(s.time) - start, c.at_s, 0.020) << "speed " << c.speed;
}

INSTANTIATE_TEST_SUITE_P(Speeds, DaemonScenarioTime, ::testing::ValuesIn(kSpeeds), case_name);
