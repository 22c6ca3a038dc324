// cv2app's command server under hostile clients on loopback, the full-size
// cases of the hostile-client tests: the administrator's get_status p99
// while 100 clients trickle a byte a second; peak and resident memory for
// 60 documents of 32 MiB sent at once; guesses per second from 8 clients
// and the refusal time of an unknown against a known user; and the log
// lines a storm of 2,000 short connections writes.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cv2app_fixture.h"

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

// A /proc/PID/status value in MB ("VmHWM", "VmRSS").
double StatusMb(pid_t pid, const std::string &key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

std::string Administrator(const std::string &secret, const std::string &commands)
{
    return std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" + secret +
           "</secret></user>" + commands + "</command_set>";
}

template <class Body>
void WithApp(benchmark::State &state, Body body)
{
    for (auto _ : state) {
        Cv2appOptions options;
        options.log_level = "INFO";
        Cv2appProcess app(nullptr, options);
        if (!app.start_and_wait_ready()) {
            state.SkipWithError("cv2app did not start");
            return;
        }
        const auto start = TClock::now();
        body(app);
        state.SetIterationTime(std::chrono::duration<double>(TClock::now() - start).count());
        app.signal(SIGTERM);
        app.wait_exit();
    }
}

void BM_SlowClients(benchmark::State &state)
{
    WithApp(state, [&](Cv2appProcess &app) {
        std::vector<int> slow;
        for (int i = 0; i < 100; ++i)
            slow.push_back(app.open_connection(0, "127.0.0.2"));
        std::atomic<bool> trickling{true};
        std::thread trickle([&] {
            while (trickling) {
                for (int fd : slow)
                    send(fd, "<", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        });
        std::vector<double> latencies;
        long failed = 0;
        const auto end = TClock::now() + std::chrono::seconds(15);
        while (TClock::now() < end) {
            const auto sent = TClock::now();
            const Cv2appReply reply =
                app.send(Administrator(Cv2appProcess::AdministratorSecret, "<command type='get_status'/>"));
            if (reply.text.find("<success/>") != std::string::npos)
                latencies.push_back(Ms(TClock::now() - sent));
            else
                ++failed;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        trickling = false;
        trickle.join();
        for (int fd : slow)
            close(fd);
        state.counters["administrator_p99_ms"] = Percentile(latencies, 0.99);
        state.counters["administrator_failed"] = static_cast<double>(failed);
    });
}
BENCHMARK(BM_SlowClients)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_LargeDocuments(benchmark::State &state)
{
    WithApp(state, [&](Cv2appProcess &app) {
        const double before = StatusMb(app.pid(), "VmRSS");
        // A well-formed command set of 32 MiB: one long description.
        const std::string head = "<command_set><description>", tail = "</description></command_set>";
        const std::string document = head + std::string(33554432 - head.size() - tail.size(), 'd') + tail;
        std::atomic<int> answered{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < 60; ++c)
            clients.emplace_back([&, c] {
                const std::string source = "127.0.0." + std::to_string(10 + c);
                if (app.send(document, 0, source.c_str(), 120000).complete)
                    ++answered;
            });
        for (std::thread &client : clients)
            client.join();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["peak_mb"] = StatusMb(app.pid(), "VmHWM");
        state.counters["resident_growth_mb"] = StatusMb(app.pid(), "VmRSS") - before;
        state.counters["answered"] = answered.load();
    });
}
BENCHMARK(BM_LargeDocuments)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_Guessing(benchmark::State &state)
{
    WithApp(state, [&](Cv2appProcess &app) {
        const auto refusal = [&](const std::string &user, const char *source) {
            const auto sent = TClock::now();
            app.send("<command_set><user><name>" + user + "</name><secret>Guess</secret></user>"
                     "<command type='get_status'/></command_set>",
                     0, source, 60000);
            return Ms(TClock::now() - sent);
        };
        // First guesses of each, before any delay: the time of the check.
        std::vector<double> known, unknown;
        for (int i = 0; i < 4; ++i) {
            known.push_back(refusal(Cv2appProcess::Administrator, "127.0.0.3"));
            unknown.push_back(refusal("nobody" + std::to_string(i), "127.0.0.4"));
        }
        state.counters["known_user_refusal_ms"] = Percentile(known, 0.5);
        state.counters["unknown_user_refusal_ms"] = Percentile(unknown, 0.5);
        std::atomic<long> guesses{0};
        const auto end = TClock::now() + std::chrono::seconds(10);
        std::vector<std::thread> clients;
        for (int c = 0; c < 8; ++c)
            clients.emplace_back([&, c] {
                const std::string source = "127.0.1." + std::to_string(c + 1);
                while (TClock::now() < end) {
                    refusal(Cv2appProcess::Administrator, source.c_str());
                    ++guesses;
                }
            });
        for (std::thread &client : clients)
            client.join();
        state.counters["guesses_per_second"] = static_cast<double>(guesses.load()) / 10.0;
    });
}
BENCHMARK(BM_Guessing)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ConnectionStorm(benchmark::State &state)
{
    for (auto _ : state) {
        Cv2appOptions options;
        options.log_level = "INFO";
        Cv2appProcess app(nullptr, options);
        if (!app.start_and_wait_ready()) {
            state.SkipWithError("cv2app did not start");
            return;
        }
        const std::string started = app.log();
        const long before = std::count(started.begin(), started.end(), '\n');
        const auto start = TClock::now();
        for (int i = 0; i < 2000; ++i)
            close(app.open_connection(0, "127.0.0.5"));
        state.SetIterationTime(std::chrono::duration<double>(TClock::now() - start).count());
        app.signal(SIGTERM);
        app.wait_exit();
        const std::string log = app.log();
        state.counters["log_lines"] = static_cast<double>(std::count(log.begin(), log.end(), '\n') - before);
    }
}
BENCHMARK(BM_ConnectionStorm)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
