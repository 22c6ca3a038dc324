/* Rate of the simulated recorder's raw-sample stream in max speed: ten
 * simulated minutes of the built-in scenario, and of the EN 50160 week's
 * inputs with the software lock's rate writes, on all 8 inputs per
 * iteration, read in 4096-byte blocks as the daemon reads them. */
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

/* Ten simulated minutes on all 8 inputs. With a scenario, it is loaded in
 * place of the built-in one; with rate writes, the sampling rate is written
 * once per 2048 records, as the daemon's software lock does per window. */
void stream_ten_minutes(benchmark::State &state, const char *scenario, bool rate_writes)
{
    char tmpl[] = "/tmp/pqdev_bench_XXXXXX";
    std::string root = mkdtemp(tmpl);
    setenv("PQ_ROOT", root.c_str(), 1);
    unsetenv("PQ_SIM");
    setenv("PQ_SIM_SPEED", "max", 1);
    pqdev_sim_reset();
    if (scenario != nullptr) {
        char err[256];
        if (pqdev_sim_load_text("bench", scenario, err, sizeof err) != 0) {
            state.SkipWithError(err);
            return;
        }
    }
    select_all_inputs();
    int raw = pqdev_open("/dev/pq_adcraw", O_RDONLY);
    int ctl = pqdev_open("/dev/pq_control", O_RDWR);
    const long records = (long)(kSimulatedSeconds * 10240);
    const size_t record_size = 2 * 8 + 6;
    uint8_t buf[4096];
    long total = 0;
    for (auto _ : state) {
        long done = 0, next_write = 2048;
        while (done < records) {
            int avail = 0;
            pqdev_ioctl(raw, PQ_ADCRAW_IOC_GET_AVAIL, &avail);
            if (avail <= 12288)
                pqdev_delay_ms(30); /* the pause between daemon passes */
            ssize_t n = pqdev_read(raw, buf, sizeof buf);
            if (n <= 0)
                break;
            done += (long)((size_t)(n - 8) / record_size);
            if (rate_writes && done >= next_write) {
                int fs256 = 10240 * 256 + (int)(done / 2048 % 3) - 1;
                pqdev_ioctl(ctl, PQ_CONTROL_IOC_SET_FS, &fs256);
                next_write += 2048;
            }
        }
        total += done;
    }
    pqdev_close(ctl);
    pqdev_close(raw);
    state.counters["records/s"] = benchmark::Counter((double)total, benchmark::Counter::kIsRate);
    state.counters["simulated s/s"] =
        benchmark::Counter((double)total / 10240.0, benchmark::Counter::kIsRate);
    pqdev_sim_reset();
    unsetenv("PQ_SIM_SPEED");
    unsetenv("PQ_ROOT");
    std::filesystem::remove_all(root);
}

void BM_MaxSpeedTenMinutesEightInputs(benchmark::State &state)
{
    stream_ten_minutes(state, nullptr, false);
}

/* The EN 50160 week's inputs: every one with a frequency ramp far ahead
 * (off the ramp the angle still turns by a fixed step), a harmonic on the
 * voltages, and the software lock's rate writes. */
void BM_MaxSpeedTenMinutesRampScenarioWithRateWrites(benchmark::State &state)
{
    std::string text = "[recorder]\ninputs = 8\nspeed = max\n";
    for (int b = 0; b < 8; ++b) {
        text += "[input " + std::to_string(b) + "]\nscale = 50\nrms = " + (b < 4 ? "230" : "10") +
                "\nfrequency = 50..49.3 over 60s at 601140s\nphase = " + std::to_string(-120 * b) + "\n";
        if (b < 4)
            text += "harmonic = 5 3% 0\n";
    }
    stream_ten_minutes(state, text.c_str(), true);
}

BENCHMARK(BM_MaxSpeedTenMinutesEightInputs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MaxSpeedTenMinutesRampScenarioWithRateWrites)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
