/* A stand-in for the daemon in tests: listens on a Unix socket, cuts the
 * incoming bytes into requests by the protocol's field layout, records
 * every request and answers with what the test's responder returns. */
#ifndef FAKE_ZAVI_H
#define FAKE_ZAVI_H

#include <stdint.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct FakeRequest {
    int conn;      /* connection number, counted from 0 in accept order */
    int32_t cmd;   /* command index */
    Bytes bytes;   /* the whole request as it arrived, index included */
    bool complete; /* all fields of the command arrived */
};

/* Returns the reply bytes; an empty reply sends nothing. Runs on the
 * connection's own thread, so it may wait before answering. */
using FakeResponder = std::function<Bytes(const FakeRequest &)>;

class FakeZavi {
public:
    FakeZavi(const std::string &socket_path, FakeResponder responder);
    /* Listens on a free TCP port of the loopback address instead. */
    explicit FakeZavi(FakeResponder responder);
    uint16_t port() const { return port_; }
    ~FakeZavi();
    FakeZavi(const FakeZavi &) = delete;
    FakeZavi &operator=(const FakeZavi &) = delete;

    const std::string &path() const { return path_; }
    std::vector<FakeRequest> requests();
    /* Waits until pred holds for the recorded requests; false on time-out. */
    bool wait_for(const std::function<bool(const std::vector<FakeRequest> &)> &pred, int timeout_ms);
    /* Waits until n connections have been closed by the client. */
    bool wait_closed(int n, int timeout_ms);
    /* Ends every connection from the daemon's side. */
    void hang_up();
    int connections();
    /* Connections that the client has closed. */
    int closed_connections();

private:
    void accept_loop();
    void serve(int conn, int fd);

    void start();
    std::string path_;
    uint16_t port_ = 0;
    FakeResponder responder_;
    int listen_fd_ = -1;
    int stop_pipe_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<FakeRequest> requests_;
    std::vector<std::thread> threads_;
    std::vector<int> fds_;
    int closed_ = 0;
    std::thread acceptor_;
};

/* Big-endian field encoders for expected requests and canned replies. */
Bytes be32(int64_t v);
Bytes be_double(double v);
Bytes cat(std::initializer_list<Bytes> parts);
Bytes text0(const char *s); /* bytes of s with its terminating zero */
std::string hex(const Bytes &b);

/* Replies in the daemon's layout. */
Bytes reply_status(int32_t status);
Bytes reply_capability_id(int32_t id);
struct FakeSample {
    double value;
    int32_t sec;
    uint32_t ns;
    uint32_t status;
};
Bytes reply_data_block(int32_t id, int32_t lost, int32_t first_sec, uint32_t first_ns,
                       const std::vector<FakeSample> &samples);

#endif
