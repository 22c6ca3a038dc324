// The daemon's first answer on a new connection: connect, send one
// CMD_READ_STATUS, read its 20-byte reply, close; each sample on a fresh
// connection. Idle: nothing else talks to the daemon. Flood: 24 threads
// open short connections meanwhile (each sends a few status requests and
// closes after 20 ms). Counters: the 50th and 99th percentile and the
// largest first-answer time in milliseconds, and the failed samples (no
// whole reply within 5 s).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "daemon_fixture.h"

namespace {

// The caller owns the returned descriptor and must close it; on failure the result is -1 and
// nothing stays open.
int Connect(const std::string &path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return fd;
    // The socket can exist although connect failed. Without this close, each retry in Flood would
    // leak a descriptor.
    if (fd >= 0)
        close(fd);
    return -1;
}

// Milliseconds from connect to the whole status reply; negative on failure.
double FirstAnswer(const std::string &path)
{
    const auto start = std::chrono::steady_clock::now();
    int fd = Connect(path);
    if (fd < 0)
        return -1;
    unsigned char request[4];
    pq_put_u32(request, CMD_READ_STATUS);
    double ms = -1;
    // MSG_NOSIGNAL turns a connection already closed by the daemon into a send error, which leaves
    // ms at -1, instead of a SIGPIPE that would end the benchmark.
    if (send(fd, request, sizeof request, MSG_NOSIGNAL) == sizeof request) {
        unsigned char reply[20];
        size_t got = 0;
        // The five seconds run from before the connect, so time spent connecting is taken from the
        // time left for the reply.
        const auto deadline = start + std::chrono::seconds(5);
        while (got < sizeof reply && std::chrono::steady_clock::now() < deadline) {
            // Polling in slices of 100 ms brings the loop back to its deadline check, so a silent
            // daemon holds a sample little longer than the five seconds.
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            ssize_t n = recv(fd, reply + got, sizeof reply - got, 0);
            if (n <= 0)
                break;
            // A stream socket may deliver the reply in pieces: after 8 bytes, the next recv asks
            // for the remaining 12 at offset 8.
            got += static_cast<size_t>(n);
        }
        if (got == sizeof reply)
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    close(fd);
    return ms;
}

void Flood(const std::string &path, const std::atomic<bool> *stop)
{
    while (!stop->load()) {
        int fd = Connect(path);
        if (fd < 0) {
            // The pause keeps a thread from spinning on the processor while connections are
            // refused.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Three 4-byte requests at offsets 0, 4 and 8 go out in one send. The replies are never
        // read, and MSG_DONTWAIT keeps the thread from blocking here.
        unsigned char requests[12];
        for (int k = 0; k < 3; ++k)
            pq_put_u32(requests + 4 * k, CMD_READ_STATUS);
        (void)!send(fd, requests, sizeof requests, MSG_NOSIGNAL | MSG_DONTWAIT);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        close(fd);
    }
}

void Measure(benchmark::State &state, int flooders, int samples)
{
    for (auto _ : state) {
        // Each iteration starts its own daemon, which outlives the flood threads because they are
        // joined further down in the same scope.
        DaemonProcess daemon;
        if (!daemon.wait_until_connectable()) {
            state.SkipWithError("the daemon did not start");
            return;
        }
        std::atomic<bool> stop{false};
        std::vector<std::thread> flood;
        for (int t = 0; t < flooders; ++t)
            flood.emplace_back(Flood, daemon.socket_path(), &stop);
        // The flood gets half a second to build up before the first sample; this wait lies outside
        // the reported time.
        if (flooders > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::vector<double> times;
        long failed = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < samples; ++i) {
            const double ms = FirstAnswer(daemon.socket_path());
            if (ms < 0)
                ++failed;
            else
                times.push_back(ms);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The flag must be set before the joins, since a flood thread leaves its loop only when it
        // sees it, at the start of its next round.
        stop = true;
        for (std::thread &t : flood)
            t.join();
        std::sort(times.begin(), times.end());
        // Picks from the sorted times by index: with 500 values, p = 0.50 gives index 250. The min
        // keeps the index in range, and an empty list yields 0.
        auto at = [&](double p) {
            return times.empty() ? 0.0 : times[std::min(times.size() - 1, static_cast<size_t>(p * times.size()))];
        };
        state.SetIterationTime(seconds);
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = times.empty() ? 0.0 : times.back();
        state.counters["failed"] = static_cast<double>(failed);
        // Counts successful samples only: 3 failures in 1000 tries give 997 here, and those 3
        // don't enter the percentiles.
        state.counters["samples"] = static_cast<double>(times.size());
    }
}

void BM_DaemonFirstAnswerIdle(benchmark::State &state) { Measure(state, 0, 1000); }
BENCHMARK(BM_DaemonFirstAnswerIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DaemonFirstAnswerFlood(benchmark::State &state) { Measure(state, 24, 500); }
BENCHMARK(BM_DaemonFirstAnswerFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
