/*
 * Plays a scripted server for one client on a Unix socket and records what the client sends. Tests
 * write byte strings, queue steps and start a thread that works through them in order: wait for a
 * number of bytes, then send the canned reply. The constructor already listens, so a client can
 * connect before the thread accepts it. The received bytes are shared under a mutex, and atomic
 * flags pass the end of the script, the hang-up and the stop between the threads. The step list
 * has no lock and must be complete before the thread starts.
 */
#include "TFakeDaemon.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

TWire &TWire::U(uint32_t v)
{
    return B({static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
              static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
}

TWire &TWire::I(int32_t v)
{
    // The cast keeps the two's complement bits, so -12 goes out as FF FF FF F4.
    return U(static_cast<uint32_t>(v));
}

TWire &TWire::D(double v)
{
    uint64_t bits;
    // Copies the bit pattern instead of converting the value. The high word is written first, so
    // 0.5 becomes 3F E0 followed by six zero bytes.
    std::memcpy(&bits, &v, sizeof bits);
    U(static_cast<uint32_t>(bits >> 32));
    return U(static_cast<uint32_t>(bits));
}

TWire &TWire::B(std::initializer_list<unsigned char> bytes)
{
    Bytes.insert(Bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

TWire &TWire::S(const std::string &text)
{
    Bytes.insert(Bytes.end(), text.begin(), text.end());
    return *this;
}

TWire &TWire::Add(const TBytes &bytes)
{
    Bytes.insert(Bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

std::string Hex(const TBytes &bytes)
{
    std::string text;
    char piece[4];
    for (unsigned char b : bytes) {
        // Two digits, a blank and the closing zero fill the four bytes of the buffer exactly.
        std::snprintf(piece, sizeof piece, "%02X ", b);
        text += piece;
    }
    return text;
}

TFakeDaemon::TFakeDaemon()
{
    // mkdtemp writes the generated name into this array, so it cannot be a constant string.
    char pattern[] = "/tmp/cv2app_fake_zavi_XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    Dir = pattern;
    SocketPath = Dir + "/sock";
    Listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", SocketPath.c_str());
    if (bind(Listener, reinterpret_cast<struct sockaddr *>(&address), sizeof address) != 0 ||
        listen(Listener, 4) != 0)
        throw std::runtime_error("fake daemon cannot listen");
}

TFakeDaemon::~TFakeDaemon()
{
    // Must come before the join: the thread's loops end only when they see it, at the latest after
    // one poll of 20 ms. The listener is closed after the join because the thread polls it.
    Stop = true;
    if (Server.joinable())
        Server.join();
    close(Listener);
    // Takes the error so that a failed removal cannot throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
}

void TFakeDaemon::Step(const TBytes &request, const TBytes &reply)
{
    // Only the size of the request is kept. The thread does not compare contents; tests do that
    // with the recorded bytes.
    Steps.push_back({request.size(), reply});
}

void TFakeDaemon::Push(const TBytes &reply)
{
    Steps.push_back({0, reply});
}

void TFakeDaemon::Start()
{
    Server = std::thread([this] { Serve(); });
}

bool TFakeDaemon::ReadExactly(int fd, std::size_t size)
{
    unsigned char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (size > 0 && !Stop) {
        struct pollfd entry = {fd, POLLIN, 0};
        if (poll(&entry, 1, 20) <= 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            continue;
        }
        // Takes no more than the step still lacks, so bytes of a request sent ahead stay in the
        // socket for the next step.
        ssize_t got = recv(fd, buffer, std::min(size, sizeof buffer), 0);
        if (got <= 0)
            return false;
        std::lock_guard<std::mutex> guard(Lock);
        Input.insert(Input.end(), buffer, buffer + got);
        size -= static_cast<std::size_t>(got);
    }
    return size == 0;
}

void TFakeDaemon::Serve()
{
    int fd = -1;
    while (fd < 0 && !Stop) {
        struct pollfd entry = {Listener, POLLIN, 0};
        if (poll(&entry, 1, 20) > 0)
            fd = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (fd < 0)
        return;
    for (const TStep &step : Steps) {
        if (!ReadExactly(fd, step.expect))
            break;
        if (!step.reply.empty())
            send(fd, step.reply.data(), step.reply.size(), MSG_NOSIGNAL);
    }
    Done = true;
    // Keep recording until the test ends, so nothing sent goes unseen.
    unsigned char buffer[1024];
    while (!Stop && !HangupRequested) {
        struct pollfd entry = {fd, POLLIN, 0};
        if (poll(&entry, 1, 20) <= 0)
            continue;
        ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        std::lock_guard<std::mutex> guard(Lock);
        Input.insert(Input.end(), buffer, buffer + got);
    }
    close(fd);
}

bool TFakeDaemon::Served()
{
    // 200 waits of 10 ms give the two seconds.
    for (int i = 0; i < 200 && !Done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Done;
}

TBytes TFakeDaemon::Received()
{
    std::lock_guard<std::mutex> guard(Lock);
    return Input;
}

void TFakeDaemon::Hangup()
{
    // Only sets the flag; the serving thread closes the connection once it has left the steps.
    HangupRequested = true;
}
