// Scenario times are times on the recorder's clock counted from the
// scenario's start: a dip the scenario puts at T is reported at start + T,
// however long the daemon took to start reading the converter, at real
// pace (factor 1), at a factor and flat out. The scenario starts where the
// recorder's clock is set up, here by the test before the daemon starts:
// at its start time at a factor or flat out, at the host's time then at
// real pace. At a factor T lies beyond any start-up a loaded machine takes
// (a reader gets what the converter produces after it opens it, as from a
// driver): five real seconds. Flat out the clock waits for the stream,
// whose first reader takes it from the start.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pqdev.h"
#include "pqdev_clock.h"
#include "trigger_client.h"

namespace {

struct ScenarioTime {
    const char *speed;
    double at_s;
};

const ScenarioTime kSpeeds[] = {{"1", 5.0}, {"20", 100.0}, {"max", 5.0}};

std::string case_name(const ::testing::TestParamInfo<ScenarioTime> &info)
{
    return std::string("Speed_") + info.param.speed;
}

double host_now()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

} // namespace

class DaemonScenarioTime : public MeasuringTest, public ::testing::WithParamInterface<ScenarioTime> {
protected:
    // The recorder's root, its clock set up by this process (which keeps
    // using it, so the daemon finds it running): the scenario's start lies
    // between the two host readings around that.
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
        setup_before_ = host_now();
        timespec t{};
        pqdev_clock_gettime(CLOCK_REALTIME, &t);
        setup_after_ = host_now();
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
    double setup_before_ = 0, setup_after_ = 0;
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
    auto ids = pushed_ids(client.get(), 2, 60000);
    ASSERT_FALSE(HasFailure()) << daemon->log();
    TriggerEvent s = read_event(client.get(), ids[0], false);
    ASSERT_EQ(s.status, 0);
    EXPECT_EQ(s.trigid, static_cast<int32_t>(trig));
    // The dip begins on a zero crossing; its one-cycle windows refreshed
    // every half cycle place it within a cycle.
    const double reported = seconds_of(s.time);
    if (std::string(c.speed) == "1") {
        EXPECT_GE(reported - setup_before_, c.at_s - 0.020);
        EXPECT_LE(reported - setup_after_, c.at_s + 0.020);
    } else {
        EXPECT_NEAR(reported - kScenarioStart, c.at_s, 0.020) << "speed " << c.speed;
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, DaemonScenarioTime, ::testing::ValuesIn(kSpeeds), case_name);
