// libFuzzer target over the simulated recorder's scenario files. A refused
// text names itself and its line; an accepted one keeps what the loader
// promises: a valid input count, and the timed disturbances of each input
// in order and not overlapping.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim_scenario.h"

using namespace pqsim;

static void Check(bool condition)
{
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    std::string text(reinterpret_cast<const char *>(data), size), err;
    scenario_t sc;
    if (scenario_parse("fuzz.scn", text, sc, err) != 0) {
        Check(err.compare(0, 9, "fuzz.scn:") == 0);
        return 0;
    }
    Check(sc.inputs >= 1 && sc.inputs <= kMaxInputs);
    for (const input_t &in : sc.input) {
        for (size_t i = 1; i < in.envelopes.size(); i++)
            Check(in.envelopes[i - 1].start + in.envelopes[i - 1].duration <= in.envelopes[i].start);
        for (const envelope_t &e : in.envelopes)
            Check(in.repeat <= 0 || e.start + e.duration <= in.repeat + 1e-9);
        for (size_t i = 1; i < in.ripples.size(); i++)
            Check(in.ripples[i - 1].start + in.ripples[i - 1].duration <= in.ripples[i].start);
        for (size_t i = 1; i < in.jumps.size(); i++)
            Check(in.jumps[i - 1].at <= in.jumps[i].at);
        for (size_t i = 1; i < in.dc_steps.size(); i++)
            Check(in.dc_steps[i - 1].at <= in.dc_steps[i].at);
    }
    // The same text reads the same way again.
    scenario_t again;
    std::string err_again;
    Check(scenario_parse("fuzz.scn", text, again, err_again) == 0);
    Check(again.inputs == sc.inputs && again.speed == sc.speed && again.impulses.size() == sc.impulses.size());
    return 0;
}
