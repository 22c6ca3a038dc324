// cv2app's command server under hostile clients on loopback, the full-size
// cases of the hostile-client tests: the administrator's get_status p99
// while 100 clients trickle a byte a second; peak and resident memory for
// 60 documents of 32 MiB sent at once; guesses per second from 8 clients
// and the refusal time of an unknown against a known user; the log lines a
// storm of 2,000 short connections writes; 2,000 idle connections from 200
// addresses against a descriptor limit of 1,024 (the administrator's
// logins, the server's CPU and its log over a hold of 10 s); 16 slow
// senders beside the administrator on one address; 8 documents of 30 MB at
// once against the memory budget; resident memory after the largest
// requests; a 20-MB command type, a 30-MB user name and a document of many
// nested elements (what reaches reply and log); the CPU of a 20-MB and
// a 33-MB attribute; and what a client cut at the request deadline hears.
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
#include "daemon_fixture.h"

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

long Lines(const std::string &text)
{
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

std::size_t LongestLine(const std::string &text)
{
    std::size_t longest = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        longest = std::max(longest, end - at);
        at = end + 1;
    }
    return longest;
}

std::string Administrator(const std::string &secret, const std::string &commands)
{
    return std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" + secret +
           "</secret></user>" + commands + "</command_set>";
}

// get_status for a user of a name that long.
std::string LongUserName(std::size_t bytes)
{
    return "<command_set><user><name>" + std::string(bytes, 'u') + "</name><secret>" +
           Cv2appProcess::AdministratorSecret + "</secret></user><command type='get_status'/></command_set>";
}

// The administrator's get_status, count times from the address: how many
// were answered within a second, and the latencies of those answered.
struct TStatusRun {
    int WithinASecond = 0;
    std::vector<double> Latencies;
};

TStatusRun AskStatus(const Cv2appProcess &app, const char *source, int count, std::chrono::milliseconds pause)
{
    TStatusRun run;
    for (int i = 0; i < count; ++i) {
        const auto sent = TClock::now();
        const Cv2appReply reply = app.send(Cv2appProcess::status_request(), 0, source, 5000);
        const double took = Ms(TClock::now() - sent);
        if (reply.text.find("<success/>") != std::string::npos) {
            run.Latencies.push_back(took);
            if (took < 1000)
                ++run.WithinASecond;
        }
        std::this_thread::sleep_for(pause);
    }
    return run;
}

// cv2app as installed (INFO), on the daemon's simulated recorder.
template <class Body>
void WithApp(benchmark::State &state, Body body, Cv2appOptions options = Cv2appOptions())
{
    for (auto _ : state) {
        options.log_level = "INFO";
        // Every line counts: nothing rolls away during a case.
        options.log_roll_size = "4000MB";
        DaemonProcess daemon;
        Cv2appProcess app(&daemon, options);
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
        std::vector<double> latencies;
        long failed = 0;
        {
            Cv2appTrickle trickle(slow, std::chrono::seconds(1));
            const auto end = TClock::now() + std::chrono::seconds(15);
            while (TClock::now() < end) {
                const auto sent = TClock::now();
                const Cv2appReply reply = app.send(Cv2appProcess::status_request());
                if (reply.text.find("<success/>") != std::string::npos)
                    latencies.push_back(Ms(TClock::now() - sent));
                else
                    ++failed;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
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
        const double before = app.status_mb("VmRSS");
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
        state.counters["peak_mb"] = app.status_mb("VmHWM");
        state.counters["resident_growth_mb"] = app.status_mb("VmRSS") - before;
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
        const long before = Lines(started);
        const auto start = TClock::now();
        for (int i = 0; i < 2000; ++i)
            close(app.open_connection(0, "127.0.0.5"));
        state.SetIterationTime(std::chrono::duration<double>(TClock::now() - start).count());
        app.signal(SIGTERM);
        app.wait_exit();
        state.counters["log_lines"] = static_cast<double>(Lines(app.log()) - before);
    }
}
BENCHMARK(BM_ConnectionStorm)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// 2,000 idle connections from 200 addresses (10 each, within the address
// limit) against a descriptor limit of 1,024; then a hold of 10 s in which
// the administrator asks for the status 20 times.
void BM_DescriptorLimit(benchmark::State &state)
{
    Cv2appOptions options;
    options.descriptor_limit = 1024;
    WithApp(
        state,
        [&](Cv2appProcess &app) {
            const std::size_t logBefore = app.log().size();
            const long linesBefore = Lines(app.log());
            std::vector<int> idle;
            for (int address = 1; address <= 200; ++address) {
                const std::string source = "127.0.3." + std::to_string(address);
                for (int c = 0; c < 10; ++c)
                    idle.push_back(app.open_idle_connection(0, source.c_str()));
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const double cpuBefore = app.cpu_seconds();
            const auto holdStart = TClock::now();
            const TStatusRun run = AskStatus(app, "127.0.0.1", 20, std::chrono::milliseconds(400));
            const auto rest = std::chrono::seconds(10) - (TClock::now() - holdStart);
            if (rest > rest.zero())
                std::this_thread::sleep_for(rest);
            const double held = std::chrono::duration<double>(TClock::now() - holdStart).count();
            state.counters["cpu_percent"] = 100 * (app.cpu_seconds() - cpuBefore) / held;
            const std::string log = app.log();
            state.counters["log_lines"] = static_cast<double>(Lines(log) - linesBefore);
            state.counters["log_kb"] = static_cast<double>(log.size() - logBefore) / 1e3;
            state.counters["administrator_within_1s"] = run.WithinASecond;
            state.counters["administrator_p99_ms"] = Percentile(run.Latencies, 0.99);
            for (int fd : idle)
                if (fd >= 0)
                    close(fd);
        },
        options);
}
BENCHMARK(BM_DescriptorLimit)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// 16 clients of one address send a byte every 100 ms and never finish; the
// administrator asks from the same address (the engineer behind the router
// of a stuck tool).
void BM_OneAddress(benchmark::State &state)
{
    WithApp(state, [&](Cv2appProcess &app) {
        std::vector<int> slow;
        for (int i = 0; i < 16; ++i)
            slow.push_back(app.open_connection(0, "127.0.0.2"));
        TStatusRun run;
        {
            Cv2appTrickle trickle(slow, std::chrono::milliseconds(100));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            run = AskStatus(app, "127.0.0.2", 20, std::chrono::milliseconds(100));
        }
        for (int fd : slow)
            close(fd);
        state.counters["administrator_within_1s"] = run.WithinASecond;
        state.counters["administrator_p99_ms"] = Percentile(run.Latencies, 0.99);
    });
}
BENCHMARK(BM_OneAddress)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// 8 documents of 30 MB at once (the memory budget of 64 MiB holds two):
// answered, refused as busy, without a reply, and answered only at the
// deadline; resident memory 10 s after the last against before.
void BM_BudgetUnderLargeDocuments(benchmark::State &state)
{
    WithApp(state, [&](Cv2appProcess &app) {
        const double before = app.status_mb("VmRSS");
        const std::string document = Cv2appProcess::status_request(30000000);
        std::atomic<int> answered{0}, busy{0}, none{0}, late{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < 8; ++c)
            clients.emplace_back([&, c] {
                const std::string source = "127.0.4." + std::to_string(c + 1);
                const auto sent = TClock::now();
                const Cv2appReply reply = app.send(document, 0, source.c_str(), 60000);
                if (TClock::now() - sent >= std::chrono::seconds(10))
                    ++late;
                if (reply.text.find("<success/>") != std::string::npos)
                    ++answered;
                else if (reply.text.find("memory_budget") != std::string::npos)
                    ++busy;
                else
                    ++none;
            });
        for (std::thread &client : clients)
            client.join();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        state.counters["answered"] = answered.load();
        state.counters["busy"] = busy.load();
        state.counters["no_reply"] = none.load();
        state.counters["at_deadline"] = late.load();
        state.counters["resident_after_10s_mb"] = app.status_mb("VmRSS") - before;
    });
}
BENCHMARK(BM_BudgetUnderLargeDocuments)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Resident memory at rest, after one 30-MB request, after three pairs of
// them, at the peak of one 30-MB user name, and 10 s after the last.
void BM_MemoryGivenBack(benchmark::State &state)
{
    WithApp(state, [&](Cv2appProcess &app) {
        state.counters["rest_mb"] = app.status_mb("VmRSS");
        const std::string document = Cv2appProcess::status_request(30000000);
        app.send(document, 0, "127.0.0.1", 60000);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["after_one_mb"] = app.status_mb("VmRSS");
        for (int pair = 0; pair < 3; ++pair) {
            std::thread other([&] { app.send(document, 0, "127.0.0.2", 60000); });
            app.send(document, 0, "127.0.0.1", 60000);
            other.join();
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["after_pairs_mb"] = app.status_mb("VmRSS");
        // The peak of this request alone: the kernel starts the high-water
        // mark anew.
        std::ofstream("/proc/" + std::to_string(app.pid()) + "/clear_refs") << "5";
        app.send(LongUserName(30000000), 0, "127.0.0.1", 60000);
        state.counters["user_name_peak_mb"] = app.status_mb("VmHWM");
        std::this_thread::sleep_for(std::chrono::seconds(10));
        state.counters["idle_after_10s_mb"] = app.status_mb("VmRSS");
    });
}
BENCHMARK(BM_MemoryGivenBack)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Outside text: a 20-MB command type and a 30-MB user name (reply and log),
// and a description holding elements nested 61 deep (its log lines).
void BM_OutsideText(benchmark::State &state)
{
    WithApp(state, [&](Cv2appProcess &app) {
        std::string log = app.log();
        std::size_t from = log.size();
        Cv2appReply reply = app.send(
            Administrator(Cv2appProcess::AdministratorSecret, "<command type='" + std::string(20000000, 't') + "'/>"),
            0, "127.0.0.1", 60000);
        state.counters["type_reply_bytes"] = static_cast<double>(reply.text.size() + reply.binary.size());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        log = app.log();
        state.counters["type_longest_log_line"] = static_cast<double>(LongestLine(log.substr(from)));
        from = log.size();
        reply = app.send(LongUserName(30000000), 0, "127.0.0.1",
                         60000);
        state.counters["user_reply_bytes"] = static_cast<double>(reply.text.size() + reply.binary.size());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        log = app.log();
        state.counters["user_longest_log_line"] = static_cast<double>(LongestLine(log.substr(from)));
        from = log.size();
        // A description nested as deep as a document may go: each element
        // inside it is remarked on at its start and at its end.
        std::string nested = "<command type='get_event'><description>";
        for (int i = 0; i < 61; ++i)
            nested += "<x>";
        for (int i = 0; i < 61; ++i)
            nested += "</x>";
        app.send(Administrator(Cv2appProcess::AdministratorSecret, nested + "</description></command>"));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        log = app.log();
        state.counters["unexpected_error_lines"] =
            static_cast<double>(std::count(log.begin() + static_cast<std::ptrdiff_t>(from), log.end(), '\n'));
    });
}
BENCHMARK(BM_OutsideText)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The server's CPU for one document whose command carries an attribute
// value of the given size.
void BM_LongAttribute(benchmark::State &state)
{
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 1000000;
    WithApp(state, [&](Cv2appProcess &app) {
        const std::string document = Administrator(Cv2appProcess::AdministratorSecret,
                                                   "<command type='get_status' note='" + std::string(bytes, 'a') +
                                                       "'/>");
        const double cpuBefore = app.cpu_seconds();
        const Cv2appReply reply = app.send(document, 0, "127.0.0.1", 120000);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        state.counters["cpu_s"] = app.cpu_seconds() - cpuBefore;
        state.counters["refused"] = reply.text.find("<success/>") == std::string::npos ? 1 : 0;
    });
}
BENCHMARK(BM_LongAttribute)->Arg(20)->Arg(33)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A client that sends a byte every 500 ms past the request deadline (10 s):
// the bytes it hears before the server closes.
void BM_DeadlineCut(benchmark::State &state)
{
    WithApp(state, [&](Cv2appProcess &app) {
        const int fd = app.open_connection(0, "127.0.0.1");
        std::string heard;
        const auto end = TClock::now() + std::chrono::seconds(20);
        bool closed = false;
        while (!closed && TClock::now() < end) {
            send(fd, "<", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            pollfd entry{fd, POLLIN, 0};
            if (poll(&entry, 1, 500) == 1) {
                char buffer[4096];
                const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
                if (got > 0)
                    heard.append(buffer, static_cast<std::size_t>(got));
                else
                    closed = true;
            }
        }
        close(fd);
        state.counters["reply_bytes"] = static_cast<double>(heard.size());
    });
}
BENCHMARK(BM_DeadlineCut)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
