// libFuzzer target over "iecmon.conf": comments removed and the tokens
// planned into steps, as iecmon does before it sends anything. Every
// command step must carry exactly its record, every address fit the
// address field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "iecmon.h"
#include "libiecd.h"

static void Check(bool condition)
{
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    int length = static_cast<int>(text.size());
    if (remove_comments(text.data(), &length) < 0)
        return 0;
    Check(length >= 0 && static_cast<size_t>(length) <= size);
    text.resize(static_cast<size_t>(length));
    std::vector<conf_step_t> steps;
    if (plan_configuration(text.data(), &steps) < 0)
        return 0;
    for (const conf_step_t &step : steps) {
        if (step.st == STAT_UNADDR || step.st == STAT_INADDR) {
            Check(!step.addr.empty() && step.addr.size() <= IECMON_ADDR_MAX && step.bytes.empty());
        } else {
            int len = static_cast<int>(step.bytes.size());
            Check(conf_record_size(step.st, step.bytes.data(), len) == len);
        }
    }
    return 0;
}
