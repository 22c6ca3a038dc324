// The half-cycle grid across a gap in the supply: 230 V / 50 Hz interrupted
// for 300 ms, returning at 80 % for 200 ms, twenty times at twenty places
// within a cycle. A dip trigger (90 %) on the one-cycle RMS refreshed every
// half cycle sees each interruption and the dip after it as one dip of
// 500 ms, an interruption trigger (10 %) the 300 ms without voltage; both
// durations hold within a cycle, wherever the gap fell on the grid.
//
// On a grid of the supply's zero crossings the dip starts once a fifth of
// a window lies in the gap (4 to 14 ms in) and ends once half a window lies
// past the dip (10 to 20 ms after): 500 to 510 ms. The interruption starts
// once a whole window lies in the gap (20 to 30 ms in) and ends with the
// first window that holds returning voltage, the one that closes at the
// first zero crossing after the return (0 to 10 ms after): 280 ms, a cycle
// short. A grid that finds the returning voltage late, or that the spectra
// of windows in the gap moved, ends both later or earlier.
#include <cmath>
#include <map>
#include <vector>

#include "trigger_client.h"

namespace {

// A cycle, and the sample a window's edge may lie off the crossing.
constexpr double kTolerance = 0.020 + 1.0 / 10240;

struct DsiTrigger {
    const char *name;
    double level;      // of the rated 230 V
    double duration_s; // the scenario's span below the level
    uint32_t id = 0;
    std::vector<double> durations;
};

} // namespace

class DaemonTriggerGap : public MainsTest {};

TEST_F(DaemonTriggerGap, DipAndInterruptionDurationsHoldWhereverTheGapFallsInACycle)
{
    ASSERT_NO_FATAL_FAILURE(StartMains("mains_interruptions_then_dips"));
    const auto expected = corpus_expected("mains_interruptions_then_dips");
    const int events = static_cast<int>(expected.at("events"));
    const double interruption = expected.at("interruption.duration_s");
    DaemonClient &client = *this->client;

    DsiTrigger triggers[] = {
        {"dip", 0.9, interruption + expected.at("dip_after.duration_s"), 0, {}},
        {"interruption", 0.1, interruption, 0, {}},
    };
    for (DsiTrigger &t : triggers) {
        // On the one-cycle values, 2 V hysteresis; both event ids pushed.
        TriggerHead h;
        h.type = 0;
        h.bufid = 1;
        h.action = 0x07;
        ASSERT_EQ(register_trigger(&client, h, Request().f64(t.level).f64(2).f64(230).f64(0).f64(0), &t.id), 0)
            << t.name;
    }
    ASSERT_NO_FATAL_FAILURE(Run());

    // A start and an end of each trigger per gap.
    const std::vector<uint32_t> ids = pushed_ids(&client, 2 * 2 * events, 60000);
    ASSERT_FALSE(HasFailure());
    for (uint32_t id : ids) {
        const TriggerEvent e = read_event(&client, id, true);
        ASSERT_EQ(e.status, 0) << id;
        if ((e.flags & 0x0cu) != 0x08u)
            continue;
        for (DsiTrigger &t : triggers)
            if (e.trigid == static_cast<int32_t>(t.id))
                t.durations.push_back(seconds_of(e.duration));
    }
    for (DsiTrigger &t : triggers) {
        ASSERT_EQ(static_cast<int>(t.durations.size()), events) << t.name;
        for (int k = 0; k < events; ++k)
            EXPECT_NEAR(t.durations[k], t.duration_s, kTolerance) << t.name << " at the " << k << " ms place";
    }
}
