// The TCP command server on a running handler, with a recording protocol:
// admission (per client address, allowed clients; the configured connection
// count limits nothing), request limits, the peer
// address handed to the protocol, and shutdown with clients connected.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "TLogCapture.h"
#include "TRecordingProtocol.h"
#include "TRunningHandler.h"
#include "TTcpTestClient.h"
#include "configuration/TConfiguration.h"
#include "core/IObserver.h"
#include "core/IThreadManager.h"
#include "core/TNamedSubjects.h"
#include "core/TSocketException.h"
#include "handlers/TAddHandlee.h"
#include "handlers/TTcpServerConfiguration.h"
#include "handlers/TTcpServerHandlee.h"

namespace {

template <class Condition>
bool ServerEventually(Condition condition)
{
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Connections open right now, as the "CONN" subject counts them.
class TConnectionCount : public IObserver {
public:
    TConnectionCount() { TNamedSubjects::Conn.Attach(this); }
    ~TConnectionCount() override { TNamedSubjects::Conn.Detach(this); }
    void Update(int change) override { Open += change == 0 ? 1 : -1; }
    std::atomic<int> Open{0};
};

class TcpServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The connection's LED state goes to a simulated recorder of its own.
        char pattern[] = "/tmp/cv2app_tcp_XXXXXX";
        Root = mkdtemp(pattern);
        setenv("PQ_ROOT", Root.c_str(), 1);
    }
    void TearDown() override
    {
        Running.reset();
        TConfiguration::Instance()->GetThreadManager()->JoinAll();
        std::string remove = "rm -rf " + Root;
        (void)system(remove.c_str());
    }

    // Starts one server on a free port; false when Install refused it.
    bool Serve(TTcpServerSettings settings = TTcpServerSettings(), TCommandSetLimits limits = TCommandSetLimits(),
               bool withProtocol = true)
    {
        settings.Address = "127.0.0.1";
        if (settings.Port == 30000)
            settings.Port = static_cast<unsigned short>(TTcpTestClient::FreePort());
        Port = settings.Port;
        if (!Running)
            Running = std::make_unique<TRunningHandler>("server");
        auto configuration = std::make_unique<TTcpServerConfiguration>(settings, limits);
        Factory = withProtocol ? new TRecordingProtocolFactory() : nullptr;
        configuration->SetProtocolFactory(Factory);
        bool installed = configuration->Install(Running->Handler);
        Configurations.push_back(std::move(configuration));
        return installed;
    }

    // Starts one server on a free port with the policy as it is (a
    // configuration computes some of it); false when it could not listen.
    bool ServeWith(const TConnectionPolicy &policy)
    {
        Port = TTcpTestClient::FreePort();
        if (!Running)
            Running = std::make_unique<TRunningHandler>("server");
        Factory = new TRecordingProtocolFactory();
        OwnFactories.emplace_back(Factory);
        TTcpServerHandlee *handlee = nullptr;
        try {
            handlee = new TTcpServerHandlee("127.0.0.1", Port, Factory, policy);
        } catch (const TSocketException &) {
            return false;
        }
        TAddHandlee command(handlee);
        return Running->Handler->ExecuteCommand(&command);
    }

    static TTcpServerSettings Unlimited()
    {
        TTcpServerSettings settings;
        settings.ConnectionsPerAddress = 0;
        return settings;
    }

    std::string Ask(const std::string &request, const char *source = "127.0.0.1")
    {
        TTcpTestClient client(Port, source);
        EXPECT_TRUE(client.Connected());
        client.Send(request);
        client.HalfClose();
        std::string reply;
        EXPECT_TRUE(client.ReadToEnd(reply));
        return reply;
    }

    // Lets every "hold" go on when the test ends, however it ends: no
    // worker is left waiting when the server stops.
    struct TFreeAtEnd {
        TRecordingProtocolFactory *Factory;
        ~TFreeAtEnd() { Factory->Free(); }
    };

    std::string Root;
    int Port = 0;
    TRecordingProtocolFactory *Factory = nullptr;
    // Declared before the handler: the handlee borrows their factories.
    std::vector<std::unique_ptr<TTcpServerConfiguration>> Configurations;
    std::vector<std::unique_ptr<TRecordingProtocolFactory>> OwnFactories;
    std::unique_ptr<TRunningHandler> Running;
};

}  // namespace

TEST_F(TcpServer, EachDocumentReachesTheProtocolWithItsClientsAddress)
{
    ASSERT_TRUE(Serve(Unlimited()));
    EXPECT_EQ("reply:5", Ask("first"));
    EXPECT_EQ("reply:6", Ask("second", "127.0.0.2"));
    auto requests = Factory->Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ((std::pair<std::string, std::string>("first", "127.0.0.1")), requests[0]);
    EXPECT_EQ((std::pair<std::string, std::string>("second", "127.0.0.2")), requests[1]);
}

TEST_F(TcpServer, TheConfiguredConnectionCountLimitsNothing)
{
    TLogCapture log;
    TConnectionCount count;
    TTcpServerSettings settings;
    ASSERT_EQ(1u, settings.Connections);
    ASSERT_TRUE(Serve(settings));
    TTcpTestClient first(Port), second(Port), third(Port, "127.0.0.2");
    ASSERT_TRUE(ServerEventually([&] { return count.Open.load() == 3; }));
    const std::pair<TTcpTestClient *, const char *> asked[] = {{&third, "3"}, {&first, "one"}, {&second, "two!"}};
    for (const auto &[client, request] : asked) {
        std::string reply;
        client->Send(request);
        client->HalfClose();
        EXPECT_TRUE(client->ReadToEnd(reply));
        EXPECT_EQ("reply:" + std::to_string(std::string(request).size()), reply);
    }
    Running.reset();
    EXPECT_EQ(0, log.Count("served already")) << log.Text();
}

TEST(TcpServerConfiguration, KeepsTheConnectionCountInSixteenBits)
{
    const std::pair<unsigned, unsigned> cases[] = {{1, 1}, {0, 0}, {65535, 65535}, {70000, 70000 - 65536}};
    for (const auto &[configured, kept] : cases) {
        TTcpServerSettings settings;
        settings.Connections = configured;
        EXPECT_EQ(kept, TTcpServerConfiguration(settings, TCommandSetLimits()).GetSettings().Connections)
            << configured;
    }
}

TEST_F(TcpServer, AClientThatClosedWithoutAWordFreesItsSlotWhileEveryWorkerIsBusy)
{
    TConnectionCount open;
    TTcpServerSettings settings;
    settings.Workers = 2;
    settings.ConnectionsPerAddress = 2;
    ASSERT_TRUE(Serve(settings));
    TFreeAtEnd freeAtEnd{Factory};
    TTcpTestClient busy(Port, "127.0.0.3"), busyToo(Port, "127.0.0.3");
    for (TTcpTestClient *client : {&busy, &busyToo}) {
        client->Send("hold");
        client->HalfClose();
    }
    ASSERT_TRUE(ServerEventually([&] { return Factory->Requests().size() == 2; }));
    // As many reachability checks from one address as it may hold: each
    // connects and closes at once.
    for (int probe = 0; probe < 2; ++probe)
        ASSERT_TRUE(TTcpTestClient(Port, "127.0.0.2").Connected());
    // Their ends are read with no worker free: their slots are free.
    ASSERT_TRUE(ServerEventually([&] { return open.Open.load() == 2; }));
    TTcpTestClient asking(Port, "127.0.0.2");
    asking.Send("after the checks");
    asking.HalfClose();
    Factory->Free();
    std::string reply;
    EXPECT_TRUE(asking.ReadToEnd(reply));
    EXPECT_EQ("reply:16", reply);
    EXPECT_TRUE(busy.ReadToEnd(reply));
    EXPECT_EQ("reply:4", reply);
    Running.reset();
}

TEST_F(TcpServer, OnlyAllowedClientsAreServed)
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
        {"no-such-host.invalid", "127.0.0.1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.allowed) + " from " + c.source);
        TLogCapture log;
        TTcpServerSettings settings = Unlimited();
        settings.AllowedClients = {c.allowed};
        ASSERT_TRUE(Serve(settings));
        EXPECT_EQ(c.served ? "reply:7" : "", Ask("request", c.source));
        EXPECT_EQ(c.served ? 1u : 0u, Factory->Requests().size());
        if (!c.served) {
            EXPECT_EQ(1, log.Count(std::string("Connection from ") + c.source + " closed: not an allowed client"));
        }
        Running.reset();
    }
}

TEST_F(TcpServer, RequestStopsOneBytePastTheLimit)
{
    TCommandSetLimits limits;
    limits.MaxBytes = 100;
    ASSERT_TRUE(Serve(Unlimited(), limits));
    EXPECT_EQ("reply:101", Ask(std::string(3000, 'x')));
    EXPECT_EQ("reply:100", Ask(std::string(100, 'y')));
}

TEST_F(TcpServer, SilentClientIsCutAfterTheReceiveTimeoutWhileOthersAreServed)
{
    TLogCapture log;
    TCommandSetLimits limits;
    limits.ReceiveTimeout = 500;
    ASSERT_TRUE(Serve(Unlimited(), limits));
    TTcpTestClient silent(Port);
    silent.Send("<command_set");
    EXPECT_EQ("reply:4", Ask("busy"));
    EXPECT_TRUE(silent.ClosedByServer());
    EXPECT_EQ(1, log.Count("Request from 127.0.0.1 given up: no data for 500 ms"));
    EXPECT_EQ(1u, Factory->Requests().size());
    // Connection threads log until they end: they end before the capture.
    Running.reset();
}

TEST_F(TcpServer, ATricklingClientIsCutAtTheRequestDeadlineAndLoggedOnce)
{
    TLogCapture log;
    TCommandSetLimits limits;
    limits.ReceiveTimeout = 60000;
    limits.RequestDeadline = 600;
    ASSERT_TRUE(Serve(Unlimited(), limits));
    TTcpTestClient slow(Port);
    ASSERT_TRUE(slow.Connected());
    // Never silent for the receive time-out, never done: only the deadline
    // ends it. Bounded for a server that never cuts it.
    const auto start = std::chrono::steady_clock::now();
    bool cut = false;
    while (!cut && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        cut = !slow.Send("x");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(cut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    EXPECT_EQ("reply:4", Ask("busy"));
    Running.reset();
    EXPECT_EQ(1, log.Count("Request from 127.0.0.1 given up: not complete within 600 ms of its first byte"));
    EXPECT_EQ(0, log.Count("no data for"));
    EXPECT_EQ(1u, Factory->Requests().size());
}

TEST_F(TcpServer, ARequestCutAtItsDeadlineIsToldWhyInThePlainErrorForm)
{
    TCommandSetLimits limits;
    limits.ReceiveTimeout = 600000;
    limits.RequestDeadline = 1500;
    ASSERT_TRUE(Serve(Unlimited(), limits));
    TTcpTestClient slow(Port);
    ASSERT_TRUE(slow.Send("<command_set>"));
    // Never done, never silent for the receive time-out: the deadline
    // cuts it, and the client hears why before the server closes.
    std::string told;
    EXPECT_TRUE(slow.ReadToEnd(told, 60000));
    EXPECT_EQ("request not complete within 1.5 s", told);
    EXPECT_TRUE(Factory->Requests().empty());
}

TEST_F(TcpServer, ARequestWithinItsDeadlineIsServedHoweverSlowItsBytes)
{
    TCommandSetLimits limits;
    limits.RequestDeadline = 60000;
    ASSERT_TRUE(Serve(Unlimited(), limits));
    TTcpTestClient client(Port);
    for (char letter : std::string("slow")) {
        ASSERT_TRUE(client.Send(std::string(1, letter)));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    client.HalfClose();
    std::string reply;
    EXPECT_TRUE(client.ReadToEnd(reply));
    EXPECT_EQ("reply:4", reply);
}

TEST_F(TcpServer, ClientsThatNeverFinishHoldNoWorker)
{
    TTcpServerSettings settings = Unlimited();
    settings.Workers = 2;
    TCommandSetLimits limits;
    limits.ReceiveTimeout = 60000;
    limits.RequestDeadline = 60000;
    ASSERT_TRUE(Serve(settings, limits));
    std::vector<std::unique_ptr<TTcpTestClient>> slow;
    for (int c = 0; c < 6; ++c) {
        slow.push_back(std::make_unique<TTcpTestClient>(Port));
        slow.back()->Send("<command_set");
    }
    // Long before any of them could be cut.
    EXPECT_EQ("reply:6", Ask("honest"));
    Running.reset();
}

TEST_F(TcpServer, ADelayedReplyLeavesAtItsTimeAndHoldsNoWorker)
{
    TTcpServerSettings settings = Unlimited();
    settings.Workers = 2;
    ASSERT_TRUE(Serve(settings));
    // Far more replies due in a minute than workers.
    std::vector<std::unique_ptr<TTcpTestClient>> late;
    for (int c = 0; c < 4; ++c) {
        late.push_back(std::make_unique<TTcpTestClient>(Port));
        late.back()->Send("delay:60000");
        late.back()->HalfClose();
    }
    ASSERT_TRUE(ServerEventually([&] { return Factory->Requests().size() == 4; }));
    EXPECT_EQ("reply:6", Ask("honest"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("reply:9", Ask("delay:300"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    // Stopping sends nothing more and closes the waiting connections.
    Running.reset();
    for (auto &client : late)
        EXPECT_TRUE(client->ClosedByServer());
}

TEST_F(TcpServer, ADelayedReplyToAPeerThatIsGoneIsDroppedAndItsConnectionEndsAtOnce)
{
    TConnectionCount open;
    ASSERT_TRUE(Serve(Unlimited()));
    TTcpTestClient client(Port);
    ASSERT_TRUE(client.Connected());
    client.Send("gone:60000");
    client.HalfClose();
    ASSERT_TRUE(ServerEventually([&] { return Factory->Requests().size() == 1; }));
    // The protocol writes on until it finds the peer gone, then delays.
    client.Reset();
    // Long before the minute's delay: nothing is kept for the peer.
    EXPECT_TRUE(ServerEventually([&] { return open.Open.load() == 0; }));
    // The server still serves.
    EXPECT_EQ("reply:6", Ask("honest"));
}

TEST_F(TcpServer, AStormOfEmptyConnectionsWritesAFewLinesAndOneForTheRest)
{
    TLogCapture log;
    TConnectionCount open;
    ASSERT_TRUE(Serve(Unlimited()));
    for (int c = 0; c < 50; ++c)
        EXPECT_EQ("", Ask(""));
    ASSERT_TRUE(ServerEventually([&] { return open.Open.load() == 0; }));
    EXPECT_EQ(5, log.Count("Empty data on incomming connection."));
    // Stopping writes what the minute folded.
    Running.reset();
    EXPECT_EQ(1, log.Count("Empty data on incomming connection. ... and 44 more like it in the last minute"))
        << log.Text();
    EXPECT_EQ(6, log.Count("Empty data on incomming connection."));
}

TEST_F(TcpServer, ARequestLargerThanTheMemoryBudgetGetsAClearRefusalAtOnce)
{
    TLogCapture log;
    TCommandSetLimits limits;
    limits.MemoryBudget = 100 * 1024;
    // Far beyond the client's wait for its reply: a refusal that came only
    // at the deadline would not be read.
    limits.RequestDeadline = 600000;
    ASSERT_TRUE(Serve(Unlimited(), limits));
    TTcpTestClient client(Port);
    client.Send(std::string(300 * 1024, 'x'));
    client.HalfClose();
    std::string reply;
    EXPECT_TRUE(client.ReadToEnd(reply, 30000));
    EXPECT_EQ("command set refused: requests in flight hold limits/command_set/memory_budget (102400 bytes); "
              "try again later",
              reply);
    // The room it held is back: requests that fit are served, one after
    // the other, as often as they come.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ("reply:40000", Ask(std::string(40000, 'y'))) << i;
    Running.reset();
    EXPECT_EQ(1, log.Count("Request from 127.0.0.1 refused: no room within limits/command_set/memory_budget"));
    EXPECT_EQ(20u, Factory->Requests().size());
}

// At its share a new connection of an address takes the place of that
// address's connection that has waited longest for a byte; other
// addresses' connections are not touched, and the address never holds
// more than its share.
TEST_F(TcpServer, AtItsShareANewConnectionOfAnAddressTakesThePlaceOfItsLongestIdleOne)
{
    TLogCapture log;
    TConnectionCount count;
    TTcpServerSettings settings;
    settings.ConnectionsPerAddress = 2;
    TCommandSetLimits limits;
    limits.ReceiveTimeout = 600000;
    limits.RequestDeadline = 600000;
    ASSERT_TRUE(Serve(settings, limits));
    TTcpTestClient other(Port, "127.0.0.1");
    TTcpTestClient first(Port, "127.0.0.2");
    ASSERT_TRUE(ServerEventually([&] { return count.Open.load() == 2; }));
    // The second sends a byte after the first came: the first waited longer.
    TTcpTestClient second(Port, "127.0.0.2");
    second.Send("<");
    ASSERT_TRUE(ServerEventually([&] { return count.Open.load() == 3; }));
    TTcpTestClient third(Port, "127.0.0.2");
    EXPECT_TRUE(first.ClosedByServer());
    ASSERT_TRUE(ServerEventually([&] { return count.Open.load() == 3; }));
    std::string reply;
    third.Send("third");
    third.HalfClose();
    EXPECT_TRUE(third.ReadToEnd(reply));
    EXPECT_EQ("reply:5", reply);
    second.Send("second");
    second.HalfClose();
    EXPECT_TRUE(second.ReadToEnd(reply));
    EXPECT_EQ("reply:7", reply);
    other.Send("other");
    other.HalfClose();
    EXPECT_TRUE(other.ReadToEnd(reply));
    EXPECT_EQ("reply:5", reply);
    Running.reset();
    EXPECT_EQ(1, log.Count("Request from 127.0.0.2 given up after ")) << log.Text();
    EXPECT_EQ(1, log.Count(" ms without data: its place went to a connection from 127.0.0.2 (2 from one address at once)"));
}

// The share keeps one address from taking the server: when every one of
// its connections is being served, a further one is closed at once.
TEST_F(TcpServer, AConnectionBeingServedNeverGivesWayAndItsAddressStaysAtItsShare)
{
    TLogCapture log;
    TTcpServerSettings settings;
    settings.Workers = 2;
    settings.ConnectionsPerAddress = 2;
    ASSERT_TRUE(Serve(settings));
    TFreeAtEnd freeAtEnd{Factory};
    TTcpTestClient busy(Port, "127.0.0.2"), busyToo(Port, "127.0.0.2");
    for (TTcpTestClient *client : {&busy, &busyToo}) {
        client->Send("hold");
        client->HalfClose();
    }
    ASSERT_TRUE(ServerEventually([&] { return Factory->Requests().size() == 2; }));
    TTcpTestClient third(Port, "127.0.0.2");
    EXPECT_TRUE(third.ClosedByServer());
    Factory->Free();
    std::string reply;
    EXPECT_TRUE(busy.ReadToEnd(reply));
    EXPECT_EQ("reply:4", reply);
    EXPECT_TRUE(busyToo.ReadToEnd(reply));
    EXPECT_EQ("reply:4", reply);
    Running.reset();
    EXPECT_EQ(1, log.Count("Connection from 127.0.0.2 closed: 2 connections from this address are served already"));
    EXPECT_EQ(0, log.Count("given up after"));
}

// At the server's own limit a new connection takes the place of the one
// that has waited longest for a byte, whatever its address; connections
// being served or answered (a reply delayed) never give way, and with none
// left to give way the new one is closed at once.
TEST_F(TcpServer, AtTheServersLimitANewConnectionTakesTheLongestIdlePlaceAndNeverAServedOne)
{
    TLogCapture log;
    TConnectionPolicy policy;
    policy.Workers = 2;
    policy.MaxConnections = 3;
    policy.ReceiveTimeout = 600000;
    policy.RequestDeadline = 600000;
    ASSERT_TRUE(ServeWith(policy));
    TFreeAtEnd freeAtEnd{Factory};
    TConnectionCount count;
    // One request being served (its worker held), one being answered (its
    // reply due in a minute, no worker held).
    TTcpTestClient busy(Port, "127.0.0.3"), answered(Port, "127.0.0.4");
    busy.Send("hold");
    busy.HalfClose();
    answered.Send("delay:60000");
    answered.HalfClose();
    ASSERT_TRUE(ServerEventually([&] { return Factory->Requests().size() == 2; }));
    TTcpTestClient idle(Port, "127.0.0.5");
    ASSERT_TRUE(ServerEventually([&] { return count.Open.load() == 3; }));
    EXPECT_EQ("reply:5", Ask("admin", "127.0.0.6"));
    EXPECT_TRUE(idle.ClosedByServer());
    TTcpTestClient answeredToo(Port, "127.0.0.7");
    answeredToo.Send("delay:60000");
    answeredToo.HalfClose();
    ASSERT_TRUE(ServerEventually([&] { return Factory->Requests().size() == 4; }));
    ASSERT_TRUE(ServerEventually([&] { return count.Open.load() == 3; }));
    TTcpTestClient refused(Port, "127.0.0.8");
    EXPECT_TRUE(refused.ClosedByServer());
    Factory->Free();
    std::string reply;
    EXPECT_TRUE(busy.ReadToEnd(reply));
    EXPECT_EQ("reply:4", reply);
    Running.reset();
    EXPECT_EQ(1, log.Count("Request from 127.0.0.5 given up after ")) << log.Text();
    EXPECT_EQ(1, log.Count("its place went to a connection from 127.0.0.6 (3 connections at once)"));
    EXPECT_EQ(1, log.Count("Connection from 127.0.0.8 closed: 3 connections are served already"));
}

// Out of descriptors (a limit set too high for them), the server neither
// turns in its poll nor writes a line per try: its spare descriptor takes
// the waiting client, an idle connection gives way to it, and the limit
// comes down to what the descriptors hold. The clients run in children of
// their own: the test's descriptors are the server's.
TEST_F(TcpServer, OutOfDescriptorsTheServerNeitherTurnsNorLogsEveryTryAndANewClientIsServed)
{
    TLogCapture log;
    TConnectionPolicy policy;
    policy.MaxConnections = 100000;
    policy.ReceiveTimeout = 600000;
    policy.RequestDeadline = 600000;
    ASSERT_TRUE(ServeWith(policy));
    rlimit before{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &before));
    // A child that holds idle connections until the pipe closes.
    int hold[2];
    ASSERT_EQ(0, pipe(hold));
    const pid_t idle = fork();
    ASSERT_GE(idle, 0);
    if (idle == 0) {
        close(hold[1]);
        std::vector<int> open;
        for (int c = 0; c < 200; ++c)
            open.push_back(TTcpTestClient::ConnectLater(Port, "127.0.0.2"));
        char end;
        (void)!read(hold[0], &end, 1);
        _exit(0);
    }
    close(hold[0]);
    struct TCleanUp {
        int Pipe;
        pid_t Child;
        rlimit Limit;
        ~TCleanUp()
        {
            close(Pipe);
            waitpid(Child, nullptr, 0);
            setrlimit(RLIMIT_NOFILE, &Limit);
        }
    } cleanUp{hold[1], idle, before};
    rlimit low = before;
    low.rlim_cur = static_cast<rlim_t>(TTcpServerHandlee::OpenDescriptors() + 30);
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &low));
    ASSERT_TRUE(ServerEventually([&] { return log.Count("Out of descriptors: the TCP server now serves up to") > 0; }));
    // The clients are all taken, one way or the other: the server is quiet.
    ASSERT_TRUE(ServerEventually([&] {
        const int was = log.Count("given up after");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return log.Count("given up after") == was;
    }));
    rusage start{};
    getrusage(RUSAGE_SELF, &start);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    rusage end{};
    getrusage(RUSAGE_SELF, &end);
    const auto seconds = [](const rusage &usage) {
        return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    // A server that turns at the limit takes the whole of a core.
    EXPECT_LT(seconds(end) - seconds(start), 0.5);
    // A new client is served in a child of its own as well.
    const pid_t asking = fork();
    ASSERT_GE(asking, 0);
    if (asking == 0) {
        TTcpTestClient client(Port, "127.0.0.3");
        client.Send("admin");
        client.HalfClose();
        std::string reply;
        _exit(client.ReadToEnd(reply, 20000) && reply == "reply:5" ? 0 : 1);
    }
    int status = -1;
    waitpid(asking, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Folded: a few lines of each kind, however many tries.
    EXPECT_LE(log.Count("Could not accept socket."), 6) << log.Text().substr(0, 4000);
    EXPECT_LE(log.Count("given up after"), 6);
}

TEST_F(TcpServer, AResetClientIsLoggedAsAResetWithTheAddressItConnectedFrom)
{
    TLogCapture log;
    TCommandSetLimits limits;
    limits.ReceiveTimeout = 60000;
    ASSERT_TRUE(Serve(Unlimited(), limits));
    TConnectionCount open;
    {
        TTcpTestClient client(Port, "127.0.0.2");
        ASSERT_TRUE(client.Connected());
        client.Send("<command_set");
        ASSERT_TRUE(ServerEventually([&] { return open.Open == 1; }));
        client.Reset();
    }
    // Long before the receive time-out could have run out.
    EXPECT_TRUE(ServerEventually([&] { return open.Open == 0; }));
    EXPECT_EQ(1, log.Count("Request from 127.0.0.2 given up: connection reset by the client"));
    EXPECT_EQ(0, log.Count("no data for"));
    EXPECT_TRUE(Factory->Requests().empty());
    Running.reset();
}

TEST_F(TcpServer, EmptyDocumentGetsNoReply)
{
    TLogCapture log;
    ASSERT_TRUE(Serve(Unlimited()));
    EXPECT_EQ("", Ask(""));
    EXPECT_EQ(1, log.Count("Empty data on incomming connection."));
    EXPECT_TRUE(Factory->Requests().empty());
    // Connection threads log until they end: they end before the capture.
    Running.reset();
}

TEST_F(TcpServer, StoppingTheHandlerShutsOpenConnectionsDownAndWaitsForThem)
{
    TConnectionCount count;
    ASSERT_TRUE(Serve(Unlimited()));
    TTcpTestClient silent(Port), halfway(Port);
    halfway.Send("<command_set>");
    ASSERT_TRUE(ServerEventually([&] { return count.Open.load() == 2; }));
    // Without the shutdown this would wait for the clients for ever.
    EXPECT_TRUE(Running->Stop());
    EXPECT_EQ(0, count.Open.load());
    EXPECT_TRUE(silent.ClosedByServer());
    EXPECT_TRUE(halfway.ClosedByServer());
    // No partial request was run.
    EXPECT_TRUE(Factory->Requests().empty());
}

TEST_F(TcpServer, TakenPortIsRefusedAndTheOtherServerServes)
{
    TLogCapture log;
    TTcpServerSettings settings = Unlimited();
    ASSERT_TRUE(Serve(settings));
    const int taken = Port;
    settings.Port = static_cast<unsigned short>(taken);
    EXPECT_FALSE(Serve(settings));
    EXPECT_EQ(1, log.Count("cv2app.configuration.tcp_server_configuration|FATAL|\033[31mCould not bind to the port."));
    Port = taken;
    EXPECT_EQ("reply:2", Ask("ok"));
    // Connection threads log until they end: they end before the capture.
    Running.reset();
}

TEST_F(TcpServer, ServerWithoutAProtocolIsNotInstalled)
{
    TLogCapture log;
    EXPECT_FALSE(Serve(Unlimited(), TCommandSetLimits(), false));
    EXPECT_EQ(1, log.Count("has no data protocol; it is not installed"));
    TTcpTestClient client(Port);
    EXPECT_FALSE(client.Connected());
    // Connection threads log until they end: they end before the capture.
    Running.reset();
}

// A pool asked for one worker gets two; more clients than workers wait in
// the queue and are all answered, each with its own reply; clients that
// stay silent hold a worker only until the receive time-out.
TEST_F(TcpServer, AFixedPoolOfWorkersServesEveryClientInTurn)
{
    TLogCapture log;
    TTcpServerSettings settings = Unlimited();
    settings.Workers = 1;
    TCommandSetLimits limits;
    limits.ReceiveTimeout = 500;
    ASSERT_TRUE(Serve(settings, limits));

    TTcpTestClient silent(Port);
    EXPECT_EQ("reply:5", Ask("alone")) << "a second worker serves beside the silent client";

    std::vector<std::thread> clients;
    std::vector<std::string> replies(16);
    for (int c = 0; c < 16; ++c)
        clients.emplace_back([&, c] {
            TTcpTestClient client(Port);
            const std::string request(static_cast<std::size_t>(c + 1), 'r');
            client.Send(request);
            client.HalfClose();
            client.ReadToEnd(replies[c]);
        });
    for (std::thread &client : clients)
        client.join();
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ("reply:" + std::to_string(c + 1), replies[c]) << c;

    // Silent clients hold no worker; they are cut after the time-out.
    TTcpTestClient first(Port), second(Port);
    first.Send("<command_set");
    second.Send("<command_set");
    EXPECT_EQ("reply:5", Ask("after"));
    EXPECT_TRUE(first.ClosedByServer());
    EXPECT_TRUE(second.ClosedByServer());
    EXPECT_EQ(18u, Factory->Requests().size());
    Running.reset();
}
