// cv2app's TCP command servers as a client sees them: command sets answered,
// every connection served (a check that connects and closes, many clients
// at once; past 16 from one address a new one takes an idle one's place)
// but one not allowed, request limits, and shutdown with a client
// connected.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "cv2app_fixture.h"
#include "daemon_fixture.h"

namespace {

bool Answered(const Cv2appReply &reply)
{
    return reply.complete && reply.text.find("<success/>") != std::string::npos &&
           reply.text.find("<name>anonymous</name>") != std::string::npos;
}

// True when the server closes the connection within the time-out without
// sending anything.
bool ClosedSilently(int fd, int timeout_ms = 10000)
{
    pollfd entry{fd, POLLIN, 0};
    char byte;
    bool closed = poll(&entry, 1, timeout_ms) == 1 && recv(fd, &byte, 1, 0) <= 0;
    close(fd);
    return closed;
}

std::string AnonymousDeviceInfo()
{
    return "<command_set><command type='get_device_info'/></command_set>";
}

size_t Count(const std::string &text, const std::string &what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

}  // namespace

TEST(Cv2appTcp, GetUserListIsAnsweredForTheAdministrator)
{
    DaemonProcess daemon;
    Cv2appProcess app(&daemon);
    ASSERT_TRUE(app.start_and_wait_ready());
    Cv2appReply reply = app.send(Cv2appProcess::user_list_request());
    EXPECT_TRUE(Answered(reply)) << reply.text;
    EXPECT_NE(std::string::npos, reply.text.find("<name>admin</name>"));
    EXPECT_TRUE(reply.binary.empty());
    // Ignored signals leave it serving.
    app.signal(SIGHUP);
    EXPECT_TRUE(app.log_contains("Ignoring signal no.: 1\033"));
    EXPECT_TRUE(Answered(app.send(Cv2appProcess::user_list_request())));
    app.signal(SIGTERM);
    EXPECT_EQ(0, app.wait_exit());
}

TEST(Cv2appTcp, WithoutLoggerConfigurationCommandSetsAreStillAnswered)
{
    Cv2appOptions options;
    options.write_logger_configuration = false;
    Cv2appProcess app(nullptr, options);
    app.start();
    Cv2appReply reply;
    for (int i = 0; i < 400 && !reply.complete; ++i) {
        usleep(50000);
        reply = app.send(Cv2appProcess::user_list_request(), 0, "127.0.0.1", 5000);
    }
    EXPECT_TRUE(Answered(reply)) << reply.text;
    app.signal(SIGTERM);
    EXPECT_EQ(0, app.wait_exit());
}

TEST(Cv2appTcp, TakenPortIsFatalForItsServerAndTheOtherServes)
{
    // Holds the first server's port.
    int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(0, bind(holder, reinterpret_cast<sockaddr *>(&address), sizeof address));
    ASSERT_EQ(0, listen(holder, 1));
    getsockname(holder, reinterpret_cast<sockaddr *>(&address), &length);
    Cv2appServer taken, free;
    taken.port = ntohs(address.sin_port);
    Cv2appOptions options;
    options.servers = {taken, free};
    Cv2appProcess app(nullptr, options);
    ASSERT_TRUE(app.start_and_wait_ready());
    EXPECT_NE(std::string::npos,
              app.log().find("cv2app.configuration.tcp_server_configuration|FATAL|\033[31mCould not bind to the port."));
    EXPECT_TRUE(Answered(app.send(Cv2appProcess::user_list_request(), 1)));
    app.signal(SIGTERM);
    EXPECT_EQ(0, app.wait_exit());
    close(holder);
}

// The configuration below sets no connection count, as an installed
// recorder's does: its default of 1 limits nothing.

TEST(Cv2appTcp, AReachabilityCheckThatClosesAtOnceLeavesRoomForTheCommandSetThatFollows)
{
    Cv2appProcess app(nullptr);
    ASSERT_TRUE(app.start_and_wait_ready());
    int answered = 0;
    for (int round = 0; round < 200; ++round) {
        // The PC's check when it cannot ping: a connection closed unused.
        int probe = app.open_connection();
        ASSERT_GE(probe, 0) << "round " << round;
        close(probe);
        const Cv2appReply reply = app.send(AnonymousDeviceInfo());
        if (reply.complete && reply.text.find("<success/>") != std::string::npos)
            ++answered;
        else
            ADD_FAILURE() << "round " << round << ": " << reply.text;
    }
    EXPECT_EQ(200, answered);
    EXPECT_FALSE(app.log_contains("served already", 0));
    app.signal(SIGTERM);
    EXPECT_EQ(0, app.wait_exit());
}

TEST(Cv2appTcp, ThirtyTwoClientsAtOnceAreAllAnswered)
{
    Cv2appProcess app(nullptr);
    ASSERT_TRUE(app.start_and_wait_ready());
    // Every one open before any asks; each from an address of its own, as
    // PCs on a network are (one address holds at most 16).
    std::vector<int> clients;
    for (int c = 0; c < 32; ++c) {
        const std::string source = "127.0.2." + std::to_string(1 + c);
        clients.push_back(app.open_connection(0, source.c_str()));
        ASSERT_GE(clients.back(), 0) << source;
    }
    for (int fd : clients) {
        const std::string document = AnonymousDeviceInfo();
        ASSERT_EQ(static_cast<ssize_t>(document.size()), ::send(fd, document.data(), document.size(), MSG_NOSIGNAL));
    }
    int answered = 0;
    for (int fd : clients) {
        const Cv2appReply reply = Cv2appProcess::finish(fd, "");
        answered += reply.complete && reply.text.find("<success/>") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(32, answered);
    EXPECT_FALSE(app.log_contains("served already", 0));
    // The count the configuration did not set, as the set-up shows it.
    EXPECT_TRUE(app.log_contains("\t Connects: 1\033", 0));
    app.signal(SIGTERM);
    EXPECT_EQ(0, app.wait_exit());
}

// The address's sixteen are idle: a seventeenth takes the place of the one
// that has waited longest, the first; the rest are answered.
TEST(Cv2appTcp, ASeventeenthConnectionFromOneAddressTakesThePlaceOfItsLongestIdleAndIsLogged)
{
    Cv2appProcess app(nullptr);
    ASSERT_TRUE(app.start_and_wait_ready());
    std::vector<int> held;
    for (int c = 0; c < 16; ++c) {
        held.push_back(app.open_connection());
        ASSERT_GE(held.back(), 0);
    }
    // Each accepted connection is one pass of the "server" handler.
    for (int i = 0; i < 3000 && Count(app.log(), "server: Handlee[1] true") < 16; ++i)
        usleep(10000);
    ASSERT_EQ(16u, Count(app.log(), "server: Handlee[1] true"));
    EXPECT_TRUE(Answered(app.send(Cv2appProcess::user_list_request())));
    EXPECT_TRUE(ClosedSilently(held.front()));
    EXPECT_TRUE(app.log_contains("Request from 127.0.0.1 given up after "));
    EXPECT_TRUE(app.log_contains(" ms without data: its place went to a connection from 127.0.0.1 (16 from one "
                                 "address at once)"));
    // Another address is served meanwhile, and the other held ones are
    // answered.
    EXPECT_TRUE(Answered(app.send(Cv2appProcess::user_list_request(), 0, "127.0.0.2")));
    for (std::size_t c = 1; c < held.size(); ++c)
        EXPECT_TRUE(Answered(Cv2appProcess::finish(held[c], Cv2appProcess::user_list_request())));
    EXPECT_TRUE(Answered(app.send(Cv2appProcess::user_list_request())));
    app.signal(SIGTERM);
    EXPECT_EQ(0, app.wait_exit());
}

TEST(Cv2appTcp, AllowedClientsDecideWhoIsServed)
{
    struct Case {
        const char *allowed;
        const char *source;
        bool served;
    };
    const Case cases[] = {
        {"127.0.0.2", "127.0.0.1", false},
        {"127.0.0.2", "127.0.0.2", true},
        {"localhost", "127.0.0.1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.allowed) + " from " + c.source);
        Cv2appServer server;
        server.allowed = {c.allowed};
        Cv2appOptions options;
        options.servers = {server};
        Cv2appProcess app(nullptr, options);
        ASSERT_TRUE(app.start_and_wait_ready());
        Cv2appReply reply = app.send(Cv2appProcess::user_list_request(), 0, c.source);
        if (c.served) {
            EXPECT_TRUE(Answered(reply));
        } else {
            EXPECT_TRUE(reply.complete);
            EXPECT_EQ("", reply.text);
            EXPECT_TRUE(app.log_contains(std::string("Connection from ") + c.source + " closed: not an allowed client"));
        }
        app.signal(SIGTERM);
        EXPECT_EQ(0, app.wait_exit());
    }
}

TEST(Cv2appTcp, RequestLimitsAnswerOrCutAndEmptyDocumentsGetNoReply)
{
    Cv2appOptions options;
    options.limits = "<command_set><max_bytes>300</max_bytes><receive_timeout>500</receive_timeout></command_set>";
    Cv2appProcess app(nullptr, options);
    ASSERT_TRUE(app.start_and_wait_ready());
    // Past the size: the protocol's fixed text, nothing parsed.
    Cv2appReply large = app.send("<command_set>" + std::string(2000, ' ') + "</command_set>");
    EXPECT_TRUE(large.complete);
    EXPECT_EQ("command set larger than limits/command_set/max_bytes (300 bytes)", large.text);
    // A silent client is cut while another is answered.
    int silent = app.open_connection();
    ASSERT_GE(silent, 0);
    ASSERT_EQ(5, ::send(silent, "<comm", 5, MSG_NOSIGNAL));
    EXPECT_TRUE(Answered(app.send(Cv2appProcess::user_list_request())));
    EXPECT_TRUE(ClosedSilently(silent));
    EXPECT_TRUE(app.log_contains("Request from 127.0.0.1 given up: no data for 500 ms"));
    Cv2appReply empty = app.send("");
    EXPECT_TRUE(empty.complete);
    EXPECT_EQ("", empty.text);
    EXPECT_TRUE(app.log_contains("Empty data on incomming connection."));
    app.signal(SIGTERM);
    EXPECT_EQ(0, app.wait_exit());
}

TEST(Cv2appTcp, TermWithASilentClientConnectedEndsAtOnce)
{
    Cv2appProcess app(nullptr);
    ASSERT_TRUE(app.start_and_wait_ready());
    int silent = app.open_connection();
    ASSERT_GE(silent, 0);
    ASSERT_EQ(5, ::send(silent, "<comm", 5, MSG_NOSIGNAL));
    // The connection's thread is waiting for the rest.
    ASSERT_TRUE(app.log_contains("server: Handlee[1] true"));
    usleep(200000);
    auto begin = std::chrono::steady_clock::now();
    app.signal(SIGTERM);
    // The receive time-out is 60 s; the shutdown does not wait for it.
    EXPECT_EQ(0, app.wait_exit(20000));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
    EXPECT_TRUE(ClosedSilently(silent, 1000));
}
