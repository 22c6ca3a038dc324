/* Rate of the simulated recorder's raw-sample stream in max speed: ten
 * simulated minutes of the built-in scenario on all 8 inputs per iteration,
 * read in 4096-byte blocks as the daemon reads them. */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "pqdev.h"

namespace {

constexpr double kSimulatedSeconds = 600;

void select_all_inputs()
{
    int hw = pqdev_open("/dev/pq_hwinit", O_RDWR);
    char mask[] = "ff";
    pqdev_ioctl(hw, PQ_HWINIT_IOC_SET_MASK, mask);
    pqdev_close(hw);
    int ctl = pqdev_open("/dev/pq_control", O_RDWR);
    for (int b = 0; b < 8; ++b) {
        int word = b + PQ_CONTROL_SWITCH_ON;
        pqdev_ioctl(ctl, PQ_CONTROL_IOC_SWITCH_INPUT, &word);
    }
    pqdev_close(ctl);
}

void BM_MaxSpeedTenMinutesEightInputs(benchmark::State &state)
{
    char tmpl[] = "/tmp/pqdev_bench_XXXXXX";
    std::string root = mkdtemp(tmpl);
    setenv("PQ_ROOT", root.c_str(), 1);
    unsetenv("PQ_SIM");
    setenv("PQ_SIM_SPEED", "max", 1);
    pqdev_sim_reset();
    select_all_inputs();
    int raw = pqdev_open("/dev/pq_adcraw", O_RDONLY);
    const long records = (long)(kSimulatedSeconds * 10240);
    const size_t record_size = 2 * 8 + 6;
    uint8_t buf[4096];
    long total = 0;
    for (auto _ : state) {
        long done = 0;
        while (done < records) {
            int avail = 0;
            pqdev_ioctl(raw, PQ_ADCRAW_IOC_GET_AVAIL, &avail);
            if (avail <= 12288)
                pqdev_delay_ms(30); /* the pause between daemon passes */
            ssize_t n = pqdev_read(raw, buf, sizeof buf);
            if (n <= 0)
                break;
            done += (long)((size_t)(n - 8) / record_size);
        }
        total += done;
    }
    pqdev_close(raw);
    state.counters["records/s"] = benchmark::Counter((double)total, benchmark::Counter::kIsRate);
    state.counters["simulated s/s"] =
        benchmark::Counter((double)total / 10240.0, benchmark::Counter::kIsRate);
    pqdev_sim_reset();
    unsetenv("PQ_SIM_SPEED");
    unsetenv("PQ_ROOT");
    std::filesystem::remove_all(root);
}

BENCHMARK(BM_MaxSpeedTenMinutesEightInputs)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
