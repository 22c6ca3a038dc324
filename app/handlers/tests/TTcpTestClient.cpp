/*
 * Opens, feeds, drains and ends one loopback TCP connection with blocking socket calls. The
 * constructor and ConnectLater share one helper for binding and connecting; when it fails,
 * Descriptor goes back to -1, which a test sees through Connected before it sends or reads. Both
 * reading methods wait in poll before each recv, so the time-out limits each wait for more bytes
 * and not the whole read. Reset also leaves -1 behind, and the destructor then closes nothing.
 */
#include "TTcpTestClient.h"

#include <algorithm>
#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "free_port.h"

namespace {

// Binds the socket to the source address and connects it to the port on
// this machine; a non-blocking socket only begins to connect.
bool BindAndConnect(int descriptor, int port, const char *source)
{
    // The zeroed source port lets the kernel choose one, so several clients can bind to the same
    // address.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    return bind(descriptor, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0 &&
           (connect(descriptor, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0 || errno == EINPROGRESS);
}

}  // namespace

TTcpTestClient::TTcpTestClient(int port, const char *source)
{
    Descriptor = socket(AF_INET, SOCK_STREAM, 0);
    if (!BindAndConnect(Descriptor, port, source)) {
        close(Descriptor);
        Descriptor = -1;
    }
}

TTcpTestClient::~TTcpTestClient()
{
    if (Descriptor >= 0)
        close(Descriptor);
}

bool TTcpTestClient::Send(const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        // The kernel may take just a part of the text, so the loop goes on from done. MSG_NOSIGNAL
        // turns a closed peer into an error return instead of a SIGPIPE that would end the test
        // program.
        ssize_t sent = send(Descriptor, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

void TTcpTestClient::HalfClose()
{
    shutdown(Descriptor, SHUT_WR);
}

void TTcpTestClient::Reset()
{
    // A close with a zero linger time sends RST at once.
    linger abort{1, 0};
    setsockopt(Descriptor, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(Descriptor);
    Descriptor = -1;
}

bool TTcpTestClient::ReadToEnd(std::string &text, int timeoutMs)
{
    text.clear();
    for (;;) {
        pollfd entry{Descriptor, POLLIN, 0};
        if (poll(&entry, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        ssize_t received = recv(Descriptor, buffer, sizeof buffer, 0);
        // A reset ends the stream here just as an orderly close does; text keeps what came before.
        if (received <= 0)
            return true;
        text.append(buffer, static_cast<size_t>(received));
    }
}

bool TTcpTestClient::ReadExactly(std::string &text, std::size_t count, int timeoutMs)
{
    text.clear();
    while (text.size() < count) {
        pollfd entry{Descriptor, POLLIN, 0};
        if (poll(&entry, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        // Asking for no more than is missing leaves later bytes in the socket for the next call:
        // for 5000 bytes at most 4096, then the rest.
        const std::size_t wanted = std::min(sizeof buffer, count - text.size());
        ssize_t received = recv(Descriptor, buffer, wanted, 0);
        if (received <= 0)
            return false;
        text.append(buffer, static_cast<size_t>(received));
    }
    return true;
}

bool TTcpTestClient::ClosedByServer(int timeoutMs)
{
    std::string rest;
    return ReadToEnd(rest, timeoutMs) && rest.empty();
}

int TTcpTestClient::ConnectLater(int port, const char *source)
{
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // From here on the caller owns the descriptor and has to close it.
    if (BindAndConnect(descriptor, port, source))
        return descriptor;
    close(descriptor);
    return -1;
}

int TTcpTestClient::FreePort()
{
    return pq_test::FreePort();
}
