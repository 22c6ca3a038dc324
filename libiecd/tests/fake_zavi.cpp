/* See fake_zavi.h. One thread accepts, one thread serves each connection;
 * the destructor wakes them through a pipe and joins them. */
#include "fake_zavi.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

/* Waits for fd or the stop pipe; true when fd is readable. */
bool wait_readable(int fd, int stop_fd, int timeout_ms)
{
    // The stop byte is never read from the pipe, so it stays readable and a single write ends the
    // waits of all threads.
    struct pollfd p[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    for (;;) {
        int r = poll(p, 2, timeout_ms);
        // A signal only interrupts the wait, which then starts again with the full timeout.
        if (r < 0 && errno == EINTR)
            continue;
        // Stop wins over pending data. A hang-up or error counts as readable so that the following
        // read reports it instead of the wait going on.
        return r > 0 && !(p[1].revents & POLLIN) && (p[0].revents & (POLLIN | POLLHUP | POLLERR));
    }
}

/* Reads exactly n bytes (fewer when the peer stops sending for a while). */
size_t read_some(int fd, int stop_fd, Bytes &out, size_t n, int timeout_ms)
{
    size_t got = 0;
    while (got < n) {
        // The timeout bounds each wait, not the whole field, so a slow but steady sender is still
        // read to the end.
        if (!wait_readable(fd, stop_fd, timeout_ms))
            break;
        uint8_t buf[4096];
        // Never asks for more than the field still lacks, so the bytes of the next field or
        // request stay in the socket. For n = 5000 the first read asks for 4096.
        size_t want = n - got < sizeof buf ? n - got : sizeof buf;
        ssize_t r = read(fd, buf, want);
        if (r <= 0)
            break;
        out.insert(out.end(), buf, buf + r);
        got += static_cast<size_t>(r);
    }
    return got;
}

// The caller must have at least four bytes from at onwards. The casts to unsigned keep a high
// first byte from being shifted into the sign bit.
int32_t word_at(const Bytes &b, size_t at)
{
    return static_cast<int32_t>((uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 |
                                b[at + 3]);
}

// Counts the set bits of a mask written as hexadecimal text: "f3" gives 4 + 2 = 6. Characters
// outside 0-9 and a-f add nothing.
int channels_in_mask(const Bytes &b, size_t at, size_t len)
{
    int n = 0;
    for (size_t i = at; i < at + len; i++) {
        char c = static_cast<char>(b[i]);
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0;
        n += __builtin_popcount(v);
    }
    return n;
}

const int FIELD_WAIT_MS = 2000;

} // namespace

FakeZavi::FakeZavi(const std::string &socket_path, FakeResponder responder)
    : path_(socket_path), responder_(std::move(responder))
{
    listen_fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    // bind fails on a path that already exists, so a socket file left by an earlier run has to go
    // first.
    unlink(path_.c_str());
    if (bind(listen_fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0 || listen(listen_fd_, 16) < 0)
        throw std::runtime_error("bind " + path_ + ": " + strerror(errno));
    start();
}

// The port in addr stays zero, which lets the system pick a free one; getsockname then reads it
// back for port_. path_ stays empty, so the destructor removes no file.
FakeZavi::FakeZavi(FakeResponder responder) : responder_(std::move(responder))
{
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(listen_fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0 || listen(listen_fd_, 16) < 0 ||
        getsockname(listen_fd_, reinterpret_cast<sockaddr *>(&addr), &len) < 0)
        throw std::runtime_error(std::string("tcp listen: ") + strerror(errno));
    port_ = ntohs(addr.sin_port);
    start();
}

// The pipe has to exist before the thread starts, because accept_loop polls it at once. Both
// constructors call this last, when the socket is already listening.
void FakeZavi::start()
{
    if (pipe(stop_pipe_) < 0)
        throw std::runtime_error("pipe");
    acceptor_ = std::thread([this] { accept_loop(); });
}

FakeZavi::~FakeZavi()
{
    (void)!write(stop_pipe_[1], "x", 1);
    // The acceptor goes first because it appends to threads_; once it has ended, the list can be
    // walked without the lock.
    acceptor_.join();
    for (auto &t : threads_)
        t.join();
    // Descriptors are closed only after every thread is joined, so none can touch a number that
    // was closed and reused.
    for (int fd : fds_)
        close(fd);
    close(listen_fd_);
    close(stop_pipe_[0]);
    close(stop_pipe_[1]);
    if (!path_.empty())
        unlink(path_.c_str());
}

void FakeZavi::accept_loop()
{
    int conn = 0;
    while (wait_readable(listen_fd_, stop_pipe_[0], -1)) {
        int fd = accept(listen_fd_, nullptr, nullptr);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(mutex_);
        // Stored before the serving thread starts, so hang_up can reach each connection being
        // served. The number passed on counts from 0 in order of acceptance.
        fds_.push_back(fd);
        int n = conn++;
        threads_.emplace_back([this, n, fd] { serve(n, fd); });
        changed_.notify_all();
    }
}

// Handles one request after another: command word, body by command, responder, record, reply. It
// leaves fd open when it ends; the destructor closes it.
void FakeZavi::serve(int conn, int fd)
{
    const int stop = stop_pipe_[0];
    for (;;) {
        FakeRequest req{conn, -1, {}, false};
        // The wait for a new request has no limit, but once bytes arrive each wait is bounded by
        // FIELD_WAIT_MS. A command word cut short ends the connection without being recorded.
        if (!wait_readable(fd, stop, -1) || read_some(fd, stop, req.bytes, 4, FIELD_WAIT_MS) < 4)
            break;
        req.cmd = word_at(req.bytes, 0);
        size_t more = 0;
        bool ok = true;
        // After the first shortfall later calls do nothing, and the bytes that did arrive stay in
        // req.bytes for the test to inspect.
        auto need = [&](size_t n) {
            if (ok && read_some(fd, stop, req.bytes, n, FIELD_WAIT_MS) < n)
                ok = false;
        };
        switch (req.cmd) {
        // The body's size depends on its own fields, so it is read in stages. With a mask "03" of
        // length 2 and 3 rows there are 2 channels: 4 + 4 + 3 + 3 + 4 bytes, then 16 + 48, 82 in
        // all.
        case 0: {
            need(4);
            if (!ok)
                break;
            int32_t len = word_at(req.bytes, 4);
            need(static_cast<size_t>(len) + 1);
            int nch = ok ? channels_in_mask(req.bytes, 8, static_cast<size_t>(len)) : 0;
            need(static_cast<size_t>(len) + 1 + 4);
            if (!ok)
                break;
            int32_t rows = word_at(req.bytes, req.bytes.size() - 4);
            need(static_cast<size_t>(8 * nch + 8 * rows * nch));
            break;
        }
        case 1: more = 36; break;
        case 2: more = 48; break;
        case 3:
            need(8);
            // A third word of 0 brings 12 more bytes, 24 in total; any other value brings 4, 16 in
            // total.
            if (ok)
                need(word_at(req.bytes, 8) == 0 ? 12 : 4);
            break;
        case 7:
            need(4);
            // A second word of 4 is followed by one more word, the shape get_capability gives to
            // access by id.
            if (ok && word_at(req.bytes, 4) == 4)
                need(4);
            break;
        case 9: more = 4; break;
        case 10: more = 24; break;
        case 12: more = 68; break;
        case 14: more = 8; break;
        case 15: more = 4; break;
        default: break;
        }
        // Adds nothing for commands that read their body above, nor for unknown ones, which count
        // as complete after the command word.
        need(more);
        req.complete = ok;
        // Runs without the lock, so a slow responder holds up only its own connection, and
        // responders of several connections may run at the same time.
        Bytes reply = responder_(req);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the reply is sent, so a client that has its answer will find the
            // request in requests().
            requests_.push_back(req);
            changed_.notify_all();
        }
        // An empty reply sends nothing and keeps the connection open. MSG_NOSIGNAL turns a
        // vanished peer into an error return instead of a SIGPIPE.
        if (!reply.empty() && send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0)
            break;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    closed_++;
    changed_.notify_all();
}

std::vector<FakeRequest> FakeZavi::requests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

// pred runs with the mutex held, so it must use only its argument; calling requests() or
// connections() from it would lock the same mutex twice. On timeout the result is pred's last
// answer.
bool FakeZavi::wait_for(const std::function<bool(const std::vector<FakeRequest> &)> &pred, int timeout_ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return pred(requests_); });
}

bool FakeZavi::wait_closed(int n, int timeout_ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return closed_ >= n; });
}

// shutdown rather than close: the serving threads wake, see the end of the stream and finish,
// while the descriptors stay valid until the destructor.
void FakeZavi::hang_up()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (int fd : fds_)
        shutdown(fd, SHUT_RDWR);
}

// Counts every connection accepted so far, ended ones included, since fds_ never shrinks.
int FakeZavi::connections()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(fds_.size());
}

int FakeZavi::closed_connections()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
}

// The 64-bit parameter takes signed and unsigned words alike and keeps the low 32 bits: -1 becomes
// ff ff ff ff.
Bytes be32(int64_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
            static_cast<uint8_t>(u)};
}

Bytes be_double(double v)
{
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    Bytes b(8);
    for (int i = 0; i < 8; i++)
        b[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes text0(const char *s)
{
    Bytes b(s, s + strlen(s));
    b.push_back(0);
    return b;
}

// Each byte is followed by a space, the last one too: 0a ff gives "0a ff ".
std::string hex(const Bytes &b)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
        s += ' ';
    }
    return s;
}

Bytes reply_status(int32_t status) { return be32(status); }

// Status 0 followed by the id, the two words write_capability reads on success.
Bytes reply_capability_id(int32_t id) { return cat({be32(0), be32(id)}); }

// Five header words, the second being the sample count, then 20 bytes for each sample; two samples
// make 20 + 40 = 60 bytes.
Bytes reply_data_block(int32_t id, int32_t lost, int32_t first_sec, uint32_t first_ns,
                       const std::vector<FakeSample> &samples)
{
    Bytes b = cat({be32(id), be32(static_cast<int32_t>(samples.size())), be32(lost), be32(first_sec),
                   be32(first_ns)});
    for (const auto &s : samples) {
        Bytes one = cat({be_double(s.value), be32(s.sec), be32(s.ns), be32(s.status)});
        b.insert(b.end(), one.begin(), one.end());
    }
    return b;
}
