#pragma once
// A TCP port for a test's own listener. It lies below the kernel's
// ephemeral range, so no outgoing connection of a parallel test (or of this
// test's own client) can take it between the probe and the real listen.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

namespace pq_test {

inline int FreePort()
{
    int ephemeralLow = 32768;
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    range >> ephemeralLow;
    const int first = 10000;
    const int span = ephemeralLow > first + 100 ? ephemeralLow - first : 20000;
    static std::atomic<int> calls{0};
    // Spread by process so parallel tests start their search apart.
    int offset = static_cast<int>((static_cast<unsigned>(getpid()) * 7919u + calls++ * 131u) % span);
    for (int tried = 0; tried < span; ++tried, offset = (offset + 1) % span) {
        const int port = first + offset;
        // The recorder's command and upload ports: the tests of
        // loopback_address.h listen there, and a listener on every address
        // would shut them out.
        if (port == 30000 || port == 30001)
            continue;
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(static_cast<uint16_t>(port));
        const bool free = bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        close(probe);
        if (free)
            return port;
    }
    return 0;
}

} // namespace pq_test
