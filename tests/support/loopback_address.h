#pragma once
// The loopback address of a test whose recorder listens on port 30000, where
// an installed recorder listens for the PC program's default settings: the
// free-port rule gives way there, as the program must reach the recorder
// without a port of its own in its settings. Each such test has its number
// N (the table in tests/support/README.md, also read by the Python tests'
// loopback_address.py) and listens on 127.0.0.N, so tests side by side all
// use port 30000; PQ_TEST_LOOPBACK_BASE adds to every N, so that suites
// run side by side on one machine take addresses apart (127.0.b.n for
// base + N = 256 b + n).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pq_test {

inline std::string LoopbackAddress(int n)
{
    const char *base = std::getenv("PQ_TEST_LOOPBACK_BASE");
    const int k = (base != nullptr ? std::atoi(base) : 0) + n;
    return "127.0." + std::to_string(k >> 8 & 255) + "." + std::to_string(k & 255);
}

// Empty when a recorder could listen on the address and port (bound as
// cv2app binds, with address reuse), else a message that says why not.
inline std::string CannotListen(const std::string &address, int port)
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    const int reuse = 1;
    setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    const bool listening =
        bind(probe, reinterpret_cast<sockaddr *>(&where), sizeof where) == 0 && listen(probe, 1) == 0;
    const int error = errno;
    close(probe);
    if (listening)
        return "";
    return address + ":" + std::to_string(port) + " is taken (" + std::strerror(error) +
           "): another run of this test or a recorder started by hand listens there; "
           "PQ_TEST_LOOPBACK_BASE moves the suite's recorders to other loopback addresses";
}

}  // namespace pq_test
