// A hostile local client: a flood of short connections, each sending one
// to eight requests of random commands and fields (mostly the values that
// reach edges: 0, +-1, small numbers, capability codes, 65536, 10^6,
// INT_MAX, INT_MIN), a fifth of them followed by random bytes, then closing
// after 20 ms. While it lasts the connection table may fill; once it has
// ended, a new client's CMD_READ_STATUS must be answered at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "daemon_fixture.h"

namespace {

int32_t Field(std::mt19937 &random)
{
    static const int32_t edges[] = {0, 1, -1, 2, 3, 4, 10, 100, 102, 103, 127, 133, 65536, 1000000, INT_MAX, INT_MIN};
    std::uniform_int_distribution<int> pick(0, 9);
    if (pick(random) < 8)
        return edges[std::uniform_int_distribution<size_t>(0, std::size(edges) - 1)(random)];
    return static_cast<int32_t>(random());
}

int Connect(const std::string &path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

void Flood(const std::string &path, unsigned seed, std::chrono::steady_clock::time_point end,
           std::atomic<long> *connections)
{
    std::mt19937 random(seed);
    while (std::chrono::steady_clock::now() < end) {
        int fd = Connect(path);
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        ++*connections;
        Request r;
        int requests = std::uniform_int_distribution<int>(1, 8)(random);
        for (int k = 0; k < requests; k++) {
            r.u32(std::uniform_int_distribution<uint32_t>(0, 18)(random));
            int fields = std::uniform_int_distribution<int>(0, 20)(random);
            for (int f = 0; f < fields; f++)
                r.i32(Field(random));
            if (std::uniform_int_distribution<int>(0, 4)(random) == 0) {
                unsigned char junk[64];
                int n = std::uniform_int_distribution<int>(0, 64)(random);
                for (int b = 0; b < n; b++)
                    junk[b] = static_cast<unsigned char>(random());
                r.raw(junk, static_cast<size_t>(n));
            }
        }
        (void)!send(fd, r.bytes().data(), r.bytes().size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        close(fd);
    }
}

TEST(DaemonFlood, StatusIsAnsweredAtOnceAfterAFloodOfShortConnections)
{
    DaemonProcess daemon;
    ASSERT_TRUE(daemon.wait_until_connectable());
    // PQ_FLOOD_SECONDS=100 runs the flood as long as it was first seen.
    const char *env = getenv("PQ_FLOOD_SECONDS");
    const int seconds = env ? atoi(env) : 8;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::atomic<long> connections{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 24; t++)
        threads.emplace_back(Flood, daemon.socket_path(), 1000 + t, end, &connections);
    for (auto &t : threads)
        t.join();
    ASSERT_GT(connections.load(), 100);

    const auto asked = std::chrono::steady_clock::now();
    DaemonClient client(daemon.socket_path());
    ASSERT_TRUE(client.connected());
    client.send(Request().u32(CMD_READ_STATUS));
    ASSERT_EQ(client.receive_i32(30000), 0);
    auto rest = client.receive(16, 30000);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    ASSERT_EQ(rest.size(), 16u);
    EXPECT_EQ(pq_get_u32(rest.data()), static_cast<uint32_t>(PQ_PROTOCOL_VERSION));
    // A starved daemon answered after about 20 s; a loaded test machine may add a second or two to a served one.
    EXPECT_LT(took.count(), 5000) << connections.load() << " connections; log:\n"
                                  << daemon.log().substr(0, 2000);
    RecordProperty("connections", static_cast<int>(connections.load()));
}

} // namespace
