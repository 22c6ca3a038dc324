// The 200 ms power stages of one window: three voltage channels against
// three current channels with active, reactive, apparent and distortion
// power, harmonic apparent power and cos phi of order 5, and harmonic
// active and reactive power of orders 0..50 as order ranges. Reports the
// cost of one window.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "bench_interconnection.h"
#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_fft.h"
#include "pq_power.h"
#include "pq_protocol.h"
#include "pq_socket.h"
#include "pq_status.h"

namespace {

constexpr int kChannels = 6;

void register_power()
{
    struct {
        int code;
        int32_t subidx1;
        int bufsize;
    } quantities[] = {{19, 0, 100}, {24, 0, 100}, {29, 0, 100}, {61, 0, 100},
                      {91, 5, 100}, {96, 5, 100}, {115, 0x00320000, 510}, {120, 0x00320000, 510}};
    for (int ch = 0; ch < 3; ch++)
        for (const auto &q : quantities) {
            capability_spec_t s{};
            s.ch = ch;
            s.cap = q.code;
            s.subidx0 = ch + 3;
            s.subidx1 = q.subidx1;
            s.bufsize = q.bufsize;
            uint32_t id;
            if (cap_register(&s, &id, nullptr) != 0)
                abort();
        }
}

void BM_PowerStagesThreePairs(benchmark::State &state)
{
    sem_init(&zavi_status.sem, 0, 1);
    sem_init(&poll_conn.sem, 0, 1);
    zavi_status.n_win = 10;
    buf_channel_init();
    bench_install_interconnection(kChannels);
    register_power();
    static fftw_complex spectra[kChannels][FFT_SIZE / 2 + 1];
    std::mt19937 gen(1);
    std::normal_distribution<double> noise(0.0, 1000.0);
    for (auto &s : spectra)
        for (auto &bin : s) {
            bin[0] = noise(gen);
            bin[1] = noise(gen);
        }
    fftw_complex *out[FFT_CHANNELS] = {};
    for (int c = 0; c < kChannels; c++)
        out[c] = spectra[c];
    uint32_t stat[FFT_CHANNELS] = {};
    timestamp_t t = {1000, 0};
    for (auto _ : state) {
        memset(cdata.pharm_p_usage, 0, sizeof cdata.pharm_p_usage);
        memset(cdata.pharm_q_usage, 0, sizeof cdata.pharm_q_usage);
        proc_power_200ms(out, t, stat);
        t.ns = (t.ns + 200000000u) % 1000000000u;
        t.sec += t.ns == 0;
    }
    for (uint32_t id = cap_hash_next_id(0); id != 0; id = cap_hash_next_id(0))
        do_release_resource(id);
}

BENCHMARK(BM_PowerStagesThreePairs)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
