// libFuzzer target over the daemon's request stream: the input is what one
// local client sends on its connection before it closes. The real command
// reader and handlers run in-process; afterwards every registration must
// be releasable without a trace (no leak, no list left behind).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_daemon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The socket pair holds the whole request; larger ones add nothing.
    if (size > 200000)
        return 0;
    // The simulated recorder's clock runs a thousand times faster, so that
    // the pauses of a reset (a second each) do not stall the fuzzer.
    setenv("PQ_SIM_SPEED", "1000", 0);
    fuzz_daemon_init();
    fuzz_daemon_session(data, size);
    fuzz_daemon_reset();
    return 0;
}
