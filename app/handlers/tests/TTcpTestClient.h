// Test helper: a blocking TCP client of a command server on this machine,
// optionally bound to another loopback source address (127.0.0.2).
#ifndef CV2APP_HANDLERS_TESTS_TTCPTESTCLIENT_H
#define CV2APP_HANDLERS_TESTS_TTCPTESTCLIENT_H

#include <string>

class TTcpTestClient {
public:
    explicit TTcpTestClient(int port, const char *source = "127.0.0.1");
    ~TTcpTestClient();
    TTcpTestClient(const TTcpTestClient &) = delete;
    TTcpTestClient &operator=(const TTcpTestClient &) = delete;

    bool Connected() const { return Descriptor >= 0; }
    bool Send(const std::string &text);
    // Ends the request: the server reads up to here.
    void HalfClose();
    // Ends the connection with a reset instead of an orderly close, as a
    // crashed or hostile client does.
    void Reset();
    // Everything up to the server's end of the stream; false when it did
    // not end within the time-out.
    bool ReadToEnd(std::string &text, int timeoutMs = 10000);
    // Exactly count bytes; false on the end of the stream or a time-out.
    bool ReadExactly(std::string &text, std::size_t count, int timeoutMs = 10000);
    // True when the server closed the connection within the time-out.
    bool ClosedByServer(int timeoutMs = 10000);

    // A port nobody listens on right now.
    static int FreePort();
    // A connection begun and left to the kernel, as an idle client of a
    // flood leaves it: its descriptor, -1 when it could not begin.
    static int ConnectLater(int port, const char *source);

private:
    int Descriptor = -1;
};

#endif
