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
    // The peak of 230 V RMS is about 325.3; times 50 this gives an amplitude of about 16263.
    const double amp = 230.0 * std::sqrt(2.0) * 50.0;
    for (size_t n = 0; n < x.size(); n++) {
        double t = n / 10240.0;
        // The envelope swings by 0.125 % either way. One second holds 50 whole carrier cycles but
        // 8.8 modulation cycles, so replaying the buffer keeps the carrier continuous while the
        // envelope jumps at the seam.
        x[n] = amp * (1.0 + 0.00125 * std::sin(2 * M_PI * 8.8 * t)) * std::sin(2 * M_PI * 50.0 * t + phase_offset);
    }
    return x;
}

static void BM_FlickerChannelSecond(benchmark::State &state)
{
    flicker_filters_t f{};
    flicker_filters_init(&f, FLICKER_SEL_50HZ);
    // The front end and the channel state live outside the timed loop, so each iteration continues
    // from the filter state the previous one left.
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
    // One iteration processes one second of one channel, so the iteration rate is also the
    // channel-seconds per second.
    state.counters["channel_s_per_s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
    flicker_filters_free(&f);
}
BENCHMARK(BM_FlickerChannelSecond)->Unit(benchmark::kMicrosecond);

// The acquisition stage's shape: eight channels share the decimation
// steps, one sample record at a time.
static void BM_FlickerEightChannels(benchmark::State &state)
{
    const int nch = 8;
    flicker_filters_t f{};
    flicker_filters_init(&f, FLICKER_SEL_50HZ);
    flicker_front_t front{};
    std::vector<flicker_inst_t> fi(nch);
    // These pointers stay valid because fi has its full size from the start and is never resized.
    std::vector<flicker_inst_t *> inst(nch);
    std::vector<std::vector<double>> x;
    for (int ch = 0; ch < nch; ch++) {
        flicker_inst_reset(&fi[ch]);
        inst[ch] = &fi[ch];
        // Phases step by 120 degrees, so channel 3 is back at a full turn and repeats the waveform
        // of channel 0.
        x.push_back(one_second(2.0 * M_PI * ch / 3.0));
    }
    std::vector<double> rms2_min(nch, 1e6);
    std::vector<uint32_t> status(nch, 0);
    std::vector<double> record(nch);
    for (auto _ : state) {
        // Samples form the outer loop because each call takes one record holding the same instant
        // of all eight channels.
        for (size_t n = 0; n < x[0].size(); n++) {
            for (int ch = 0; ch < nch; ch++)
                record[ch] = x[ch][n];
            flicker_front_sample(&front, inst.data(), nch, record.data(), status.data(), &f, 10240.0,
                                 rms2_min.data(), nullptr, nullptr);
        }
        benchmark::DoNotOptimize(fi[0].value);
    }
    // Each iteration covers eight channel-seconds: 100 iterations count as 800, which makes the
    // rate comparable with the single-channel case.
    state.counters["channel_s_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * nch, benchmark::Counter::kIsRate);
    flicker_filters_free(&f);
}
BENCHMARK(BM_FlickerEightChannels)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
