// Cost of the flickermeter chain per channel-second: one second of a
// flicker-modulated 230 V / 50 Hz signal (10240 samples) through the
// front end, alone and for eight channels sharing the decimation steps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "pq_flicker.h"

static std::vector<double> one_second(double phase_offset)
{
    std::vector<double> x(10240);
    const double amp = 230.0 * std::sqrt(2.0) * 50.0;
    for (size_t n = 0; n < x.size(); n++) {
        double t = n / 10240.0;
        x[n] = amp * (1.0 + 0.00125 * std::sin(2 * M_PI * 8.8 * t)) * std::sin(2 * M_PI * 50.0 * t + phase_offset);
    }
    return x;
}

static void BM_FlickerChannelSecond(benchmark::State &state)
{
    flicker_filters_t f{};
    flicker_filters_init(&f, FLICKER_SEL_50HZ);
    flicker_front_t front{};
    flicker_inst_t fi;
    flicker_inst_reset(&fi);
    std::vector<double> x = one_second(0.0);
    double P;
    uint32_t st;
    for (auto _ : state) {
        for (double s : x)
            flicker_feed(&front, &fi, &f, s, 0, 10240.0, 1e6, &P, &st);
        benchmark::DoNotOptimize(fi.value);
    }
    state.counters["channel_s_per_s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
    flicker_filters_free(&f);
}
BENCHMARK(BM_FlickerChannelSecond)->Unit(benchmark::kMicrosecond);

// The acquisition stage's shape: every channel puts its sample, then all
// decimate together, then all run their 128-Hz step.
static void BM_FlickerEightChannels(benchmark::State &state)
{
    const int nch = 8;
    flicker_filters_t f{};
    flicker_filters_init(&f, FLICKER_SEL_50HZ);
    flicker_front_t front{};
    std::vector<flicker_inst_t> fi(nch);
    std::vector<std::vector<double>> x;
    for (int ch = 0; ch < nch; ch++) {
        flicker_inst_reset(&fi[ch]);
        x.push_back(one_second(2.0 * M_PI * ch / 3.0));
    }
    for (auto _ : state) {
        for (size_t n = 0; n < x[0].size(); n++) {
            for (int ch = 0; ch < nch; ch++)
                flicker_put_sample(&fi[ch], front.n_deci1, x[ch][n], 0);
            if (!flicker_front_deci1_due(&front))
                continue;
            for (int ch = 0; ch < nch; ch++)
                flicker_decimate(&fi[ch], front.n_deci2, f.selector);
            if (!flicker_front_step_due(&front))
                continue;
            flicker_filters_redesign(&f, f.selector, 10240.0, 0);
            for (int ch = 0; ch < nch; ch++) {
                double P;
                int r = flicker_calc(&fi[ch], &f, 1e6, &P);
                flicker_step_finish(&fi[ch], r, P);
            }
        }
        benchmark::DoNotOptimize(fi[0].value);
    }
    state.counters["channel_s_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * nch, benchmark::Counter::kIsRate);
    flicker_filters_free(&f);
}
BENCHMARK(BM_FlickerEightChannels)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
