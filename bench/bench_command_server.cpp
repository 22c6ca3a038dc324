// cv2app's TCP command server under 32 concurrent clients on loopback, each
// sending command sets one after another, each on a connection of its own
// as the protocol has it (connect, send, half-close, read until the server
// closes). "anonymous" sends one get_device_info (accept, thread, parse,
// command, reply); "administrator" sends the configured administrator's
// secret and one get_status, adding the salted-secret check; cv2app runs on
// a daemon of its own (on the simulated recorder, on private paths), so
// get_status asks a daemon that answers, as on an installed recorder. Counters:
// round trips per second, the 50th and 99th percentile latencies, the
// verified-credential cache's hit rate (from cv2app's closing log line) and
// cv2app's page faults and CPU time per round trip (a count and a cost that
// depend little on how loaded the machine is: a request whose memory the
// allocator gives back to the system and takes again shows in the first,
// the work of a round trip in the second); a
// round trip counts only when its reply is a whole command_set_result with
// a successful command and no command_set_error. Beside them, the secret
// check alone: hash checks per second on as many threads.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cv2app_fixture.h"
#include "daemon_fixture.h"
#include "database/optimized_sqlite/TSecretHash.h"

namespace {

// PQ_BENCH_CLIENTS overrides the count (one client shows the bare latency).
const int kClients = std::getenv("PQ_BENCH_CLIENTS") ? std::max(1, std::atoi(std::getenv("PQ_BENCH_CLIENTS"))) : 32;
constexpr double kSeconds = 5.0;

struct TRun {
    std::vector<double> Latencies;  // ms, of the successful round trips
    long Failures = 0;
    double Seconds = 0;
};

bool Successful(const Cv2appReply &reply)
{
    return reply.complete && reply.text.find("</command_set_result>") != std::string::npos &&
           reply.text.find("<success/>") != std::string::npos &&
           reply.text.find("command_set_error") == std::string::npos;
}

TRun Drive(const Cv2appProcess &app, const std::string &document)
{
    std::vector<std::vector<double>> latencies(kClients);
    std::vector<long> failures(kClients, 0);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(kSeconds);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            // One address per client: an address holds only its share of
            // the connections.
            const std::string source = "127.0.0." + std::to_string(10 + c);
            while (std::chrono::steady_clock::now() < end) {
                const auto sent = std::chrono::steady_clock::now();
                const Cv2appReply reply = app.send(document, 0, source.c_str(), 10000);
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
                if (Successful(reply))
                    latencies[c].push_back(ms);
                else
                    ++failures[c];
            }
        });
    for (std::thread &client : clients)
        client.join();
    TRun run;
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int c = 0; c < kClients; ++c) {
        run.Latencies.insert(run.Latencies.end(), latencies[c].begin(), latencies[c].end());
        run.Failures += failures[c];
    }
    std::sort(run.Latencies.begin(), run.Latencies.end());
    return run;
}

double Percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
}

// Minor and major page faults of a process so far (fields 10 and 12 of
// /proc/<pid>/stat, counted after the command name in parentheses).
double PageFaults(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string::size_type end = stat.rfind(')');
    if (end == std::string::npos)
        return 0;
    unsigned long long minor = 0, major = 0;
    if (std::sscanf(stat.c_str() + end + 1, " %*c %*d %*d %*d %*d %*d %*u %llu %*u %llu", &minor, &major) != 2)
        return 0;
    return static_cast<double>(minor + major);
}

// The CPU time a process used so far, user and system (fields 14 and 15 of
// /proc/<pid>/stat, in clock ticks).
double CpuSeconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string::size_type end = stat.rfind(')');
    if (end == std::string::npos)
        return 0;
    unsigned long long user = 0, system = 0;
    if (std::sscanf(stat.c_str() + end + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                    &system) != 2)
        return 0;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void Report(benchmark::State &state, const TRun &run)
{
    state.SetIterationTime(run.Seconds);
    state.counters["round_trips_per_second"] = static_cast<double>(run.Latencies.size()) / run.Seconds;
    state.counters["p50_ms"] = Percentile(run.Latencies, 0.50);
    state.counters["p99_ms"] = Percentile(run.Latencies, 0.99);
    state.counters["failed"] = static_cast<double>(run.Failures);
    state.counters["clients"] = kClients;
}

void RunServer(benchmark::State &state, const std::string &document)
{
    for (auto _ : state) {
        DaemonProcess daemon;
        if (!daemon.wait_until_connectable()) {
            state.SkipWithError("the daemon did not start");
            return;
        }
        Cv2appOptions options;
        // Logged as an installed recorder logs; PQ_BENCH_DEBUG_LOG keeps the
        // tests' debug log of every logger, written line by line.
        if (std::getenv("PQ_BENCH_DEBUG_LOG") == nullptr)
            options.log_level = "INFO";
        Cv2appProcess app(&daemon, options);
        if (!app.start_and_wait_ready()) {
            state.SkipWithError("cv2app did not start");
            return;
        }
        const double faultsBefore = PageFaults(app.pid());
        const double cpuBefore = CpuSeconds(app.pid());
        const TRun run = Drive(app, document);
        const double faults = PageFaults(app.pid()) - faultsBefore;
        const double cpu = CpuSeconds(app.pid()) - cpuBefore;
        Report(state, run);
        const double roundTrips = static_cast<double>(run.Latencies.size() + run.Failures);
        if (roundTrips != 0) {
            state.counters["cv2app_page_faults_per_round_trip"] = faults / roundTrips;
            state.counters["cv2app_cpu_us_per_round_trip"] = 1e6 * cpu / roundTrips;
        }
        app.signal(SIGTERM);
        app.wait_exit();
        // The security database logs its verified-credential cache's counts
        // as it closes: "... cache: H of N secret checks answered from it".
        const std::string log = app.log();
        const std::string::size_type at = log.rfind("Verified-credential cache: ");
        if (at != std::string::npos) {
            unsigned long long hits = 0, checks = 0;
            if (std::sscanf(log.c_str() + at, "Verified-credential cache: %llu of %llu", &hits, &checks) == 2 &&
                checks != 0)
                state.counters["cache_hit_rate"] = static_cast<double>(hits) / static_cast<double>(checks);
        }
    }
}

void BM_CommandServerAnonymous(benchmark::State &state)
{
    RunServer(state, "<command_set><command type='get_device_info'/></command_set>");
}
BENCHMARK(BM_CommandServerAnonymous)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_CommandServerAdministrator(benchmark::State &state)
{
    RunServer(state, std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
                         Cv2appProcess::AdministratorSecret +
                         "</secret></user><command type='get_status'/></command_set>");
}
BENCHMARK(BM_CommandServerAdministrator)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The salted-secret check alone on as many threads as there are clients:
// the ceiling of authenticated round trips on this machine.
void BM_SecretCheckAlone(benchmark::State &state)
{
    const std::string stored = TSecretHash::Hash(Cv2appProcess::AdministratorSecret);
    for (auto _ : state) {
        std::atomic<long> checks{0};
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration<double>(kSeconds);
        std::vector<std::thread> threads;
        for (int c = 0; c < kClients; ++c)
            threads.emplace_back([&] {
                while (std::chrono::steady_clock::now() < end)
                    if (TSecretHash::Matches(Cv2appProcess::AdministratorSecret, stored))
                        ++checks;
            });
        for (std::thread &thread : threads)
            thread.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["checks_per_second"] = static_cast<double>(checks.load()) / seconds;
        state.counters["threads"] = kClients;
    }
}
BENCHMARK(BM_SecretCheckAlone)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
