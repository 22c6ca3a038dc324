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
#include <functional>

namespace pq_test {

// The first port below the ephemeral range that take(port) accepts, the
// search starting at a place of this process's own; 0 when none does.
inline int FirstPortTaken(const std::function<bool(int)> &take)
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
        if (take(port))
            return port;
    }
    return 0;
}

// A socket bound to the port on every address, or -1 when anything on the
// machine holds the port on any address.
inline int BindEveryAddress(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// A port free when probed: the test's listener takes it at once.
inline int FreePort()
{
    return FirstPortTaken([](int port) {
        const int probe = BindEveryAddress(port);
        if (probe < 0)
            return false;
        close(probe);
        return true;
    });
}

// A port held for a program the test starts later, which listens on it with
// SO_REUSEADDR as servers do (the recorder's update program). The holder is
// bound on every address and never listens: that program may take the port,
// while no probe, no other holder and no other bind on the machine can, from
// the moment it is chosen until the holder goes. (A FreePort port is free
// only when probed; seconds later another test may listen there.)
class HeldPort {
public:
    HeldPort()
    {
        Port_ = FirstPortTaken([this](int port) {
            Socket_ = BindEveryAddress(port);
            return Socket_ >= 0;
        });
        // Bound alone first, shared only now: a later bind with
        // SO_REUSEADDR may join a socket that allows it and does not listen.
        const int yes = 1;
        if (Socket_ >= 0)
            setsockopt(Socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    }
    ~HeldPort()
    {
        if (Socket_ >= 0)
            close(Socket_);
    }
    HeldPort(const HeldPort &) = delete;
    HeldPort &operator=(const HeldPort &) = delete;
    int Port() const { return Port_; }

private:
    int Socket_ = -1;
    int Port_ = 0;
};

} // namespace pq_test
