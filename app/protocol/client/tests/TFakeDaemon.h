// A scripted stand-in for the measurement daemon: listens on a private Unix
// socket, accepts one client and then, step by step, waits for exactly the
// number of request bytes a step expects and answers with its canned reply.
// Everything received is kept, so tests compare the client's bytes with the
// bytes written down by hand from the protocol tables.
#ifndef CV2APP_PROTOCOL_CLIENT_TESTS_TFAKEDAEMON_H
#define CV2APP_PROTOCOL_CLIENT_TESTS_TFAKEDAEMON_H

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using TBytes = std::vector<unsigned char>;

// Wire bytes written field by field (big-endian), for requests and replies.
class TWire {
public:
    TWire &I(int32_t value);
    TWire &U(uint32_t value);
    TWire &D(double value);
    TWire &B(std::initializer_list<unsigned char> bytes);
    TWire &S(const std::string &text);
    TWire &Add(const TBytes &bytes);
    operator const TBytes &() const { return Bytes; }
    const TBytes &Get() const { return Bytes; }
    std::size_t Size() const { return Bytes.size(); }

private:
    TBytes Bytes;
};

class TFakeDaemon {
public:
    TFakeDaemon();
    ~TFakeDaemon();
    TFakeDaemon(const TFakeDaemon &) = delete;
    TFakeDaemon &operator=(const TFakeDaemon &) = delete;

    const std::string &Path() const { return SocketPath; }
    // Waits for request.size() bytes, then sends the reply (may be empty).
    void Step(const TBytes &request, const TBytes &reply);
    // Sends the reply without waiting for anything.
    void Push(const TBytes &reply);
    // Starts serving the steps in their order. After the last step the
    // connection stays open and further bytes are still recorded.
    void Start();
    // Waits until every step has been served (at most two seconds).
    bool Served();
    // Every byte received so far.
    TBytes Received();
    // Closes the client's connection (after the steps).
    void Hangup();

private:
    struct TStep {
        std::size_t expect;
        TBytes reply;
    };
    void Serve();
    bool ReadExactly(int fd, std::size_t size);

    std::string Dir;
    std::string SocketPath;
    int Listener = -1;
    std::vector<TStep> Steps;
    std::thread Server;
    std::mutex Lock;
    TBytes Input;
    std::atomic<bool> Done{false};
    std::atomic<bool> Stop{false};
    std::atomic<bool> HangupRequested{false};
};

std::string Hex(const TBytes &bytes);

#endif
