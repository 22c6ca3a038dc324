#pragma once
// TCP ports for the listeners of tests. None lies in the kernel's ephemeral
// range, so no outgoing connection of a parallel test (or of this test's own
// client) can take one as its own.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>

namespace pq_test {

struct PortRange {
    int First, End;  // End is the first port past the range
};

// The ports the kernel gives connections and bind(0): 32768 to 60999 unless
// the machine says otherwise.
inline PortRange EphemeralPorts()
{
    PortRange ephemeral{32768, 61000};
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0, high = 0;
    if (range >> low >> high && low > 0 && high >= low)
        ephemeral = {low, high + 1};
    return ephemeral;
}

// The first port of the range that take(port) accepts, the search starting
// at a place of this process's own; 0 when none does.
inline int FirstPortTaken(PortRange range, const std::function<bool(int)> &take)
{
    const int span = range.End - range.First;
    if (span <= 0)
        return 0;
    static std::atomic<int> calls{0};
    // Spread by process so parallel tests start their search apart.
    int offset = static_cast<int>((static_cast<unsigned>(getpid()) * 7919u + calls++ * 131u) % span);
    for (int tried = 0; tried < span; ++tried, offset = (offset + 1) % span) {
        const int port = range.First + offset;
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

// A port below the ephemeral range, free when probed: for a listener the
// test opens at once.
inline int FreePort()
{
    const int ephemeralFirst = EphemeralPorts().First;
    return FirstPortTaken({10000, ephemeralFirst > 10100 ? ephemeralFirst : 30000}, [](int port) {
        const int probe = BindEveryAddress(port);
        if (probe < 0)
            return false;
        close(probe);
        return true;
    });
}

// A port held for a program the test starts later, which listens on it with
// SO_REUSEADDR as servers do (the recorder's update program). A FreePort
// port is free only when probed: seconds later another test may listen
// there. This one lies above the ephemeral range, where the kernel hands out
// nothing and FreePort and the other tests' probes never look, and it stays
// bound on every address, never listening, until the holder goes: no other
// holder and no bind without SO_REUSEADDR can take it, while the program can.
class HeldPort {
public:
    HeldPort()
    {
        const PortRange ephemeral = EphemeralPorts();
        PortRange above{ephemeral.End, 65536};
        if (above.End - above.First < 100)
            above = {10000, ephemeral.First};
        Port_ = FirstPortTaken(above, [this](int port) {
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
