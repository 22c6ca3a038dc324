// The daemon's acquisition chain on the simulated recorder at full speed:
// eight measurement channels, each with the combined samples, the 200 ms
// RMS and frequency and the 3-s, 10-min, 2-h and free-interval RMS
// registered; the second run adds on every channel the harmonic subgroups
// 0..50 and interharmonic subgroups 0..49 as order ranges, and THD.
// Reports measured channel-seconds per CPU second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <time.h>

#include "bench_interconnection.h"
#include "pq_buffer.h"
#include "pq_calc.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_protocol.h"
#include "pq_socket.h"
#include "pq_fft.h"
#include "pq_status.h"
#include "pqdev.h"

namespace {

constexpr int kChannels = 8;
constexpr double kSimulatedSeconds = 120.0;

// CPU time of the whole process, all threads included, so waiting costs nothing; 2 s and 500000000
// ns give 2.5.
double cpu_seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

void register_spectra()
{
    struct {
        int code;
        uint32_t range;
        int bufsize;
    } spectral[] = {{CAP_HARM_200MS, 0x00320000u, 1020}, {CAP_INTH_200MS, 0x00310000u, 1000}, {39, 0, 1000}};
    for (int ch = 0; ch < kChannels; ch++)
        for (const auto &q : spectral) {
            capability_spec_t s{};
            s.ch = ch;
            s.cap = q.code;
            s.subidx0 = static_cast<int32_t>(q.range);
            s.bufsize = q.bufsize;
            uint32_t id;
            if (cap_register(&s, &id, nullptr) != 0)
                abort();
        }
}

void register_all()
{
    const int codes[] = {CAP_SCALED_DATA, CAP_RMS_200MS, CAP_RMS_3S, CAP_RMS_10MIN,
                         CAP_RMS_2H, CAP_RMS_FREE, CAP_FREQUENCY_200MS};
    // Eight channels times seven codes make 56 registrations; register_spectra adds 24 more.
    for (int ch = 0; ch < kChannels; ch++)
        for (int code : codes) {
            capability_spec_t s{};
            s.ch = ch;
            s.cap = code;
            s.bufsize = code == CAP_SCALED_DATA ? 10240 : 1000;
            s.free_interval = 60;
            uint32_t id;
            if (cap_register(&s, &id, nullptr) != 0)
                abort();
        }
}

void BM_AcquisitionChainEightChannels(benchmark::State &state)
{
    // mkdtemp writes the final name into this array, so it must be writable and not a string
    // literal.
    char tmpl[] = "/tmp/bench_zavi_XXXXXX";
    std::string root = mkdtemp(tmpl);
    setenv("PQ_ROOT", root.c_str(), 1);
    char err[256];
    if (pqdev_sim_load_text("bench", "[recorder]\ninputs = 8\nspeed = max\n", err, sizeof err) != 0) {
        state.SkipWithError(err);
        return;
    }
    sem_init(&zavi_status.sem, 0, 1);
    sem_init(&poll_conn.sem, 0, 1);
    buf_channel_init();
    bench_install_interconnection(kChannels);
    register_all();
    if (state.range(0)) {
        zavi_status.n_win = 10;
        fft_init(FFT_INIT);
        register_spectra();
    }
    zavi_status.run = true;
    wtdata_t wt;
    memset(&wt, 0, sizeof wt);
    // The memset leaves both descriptors at 0, which is a valid descriptor (standard input); -1
    // marks them as not open.
    wt.fd_raw = wt.fd_ctrl = -1;
    if (working_thread_init(&wt) != 0) {
        state.SkipWithError("acquisition did not start");
        return;
    }
    double simulated = 0, cpu = 0;
    for (auto _ : state) {
        uint32_t records = 0, target = static_cast<uint32_t>(kSimulatedSeconds * 10240);
        // The count is not reset between iterations, so progress is taken relative to its value
        // here; the unsigned difference stays right even if the counter wraps.
        uint32_t start = cdata.count;
        double c0 = cpu_seconds();
        while (records < target) {
            if (working_thread_action(&wt) < 0) {
                state.SkipWithError("read failed");
                break;
            }
            // The count advances by 15 per record: 120 s at 10240 records per second is a target
            // of 1228800 records, or 18432000 counts.
            records = (cdata.count - start) / 15;
        }
        cpu += cpu_seconds() - c0;
        // The last action may run past the target, so the records really read are credited, not
        // the nominal 120 s.
        simulated += records / 10240.0;
    }
    // If the 120 simulated seconds took 2 CPU seconds, this would report 480 and the next counter
    // 60.
    state.counters["channel_s_per_cpu_s"] = kChannels * simulated / cpu;
    state.counters["simulated_s_per_cpu_s"] = simulated / cpu;
    working_thread_close(&wt);
    // Asks for the first id again after each release, so the walk never continues from an id that
    // was just removed. Both runs share the process, and registrations left behind would add to
    // the second one's load.
    for (uint32_t id = cap_hash_next_id(0); id != 0; id = cap_hash_next_id(0))
        do_release_resource(id);
    pqdev_sim_reset();
    std::filesystem::remove_all(root);
}

BENCHMARK(BM_AcquisitionChainEightChannels)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
