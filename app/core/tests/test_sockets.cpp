// Sockets over loopback TCP and local sockets: the read forms, the time-out
// gate, peers that close, whole writes, server socket failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/SocketStream.h"
#include "core/TInetServerSocket.h"
#include "core/TSocketException.h"
#include "core/TUnixSocket.h"

namespace {

// The parameter of the fixture: each SocketPair test runs once over TCP and once over a local
// socket.
enum Kind { TCP, LOCAL };

// A connected pair: Client and Server (the accepted connection).
class SocketPair : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        if (GetParam() == TCP) {
            // Port 0 lets the kernel choose a free port, so parallel runs do not collide. The
            // number is then asked from the bound descriptor.
            auto listener = std::make_unique<TInetServerSocket>("127.0.0.1", 0);
            const int port = LocalPort(listener->GetDescriptor());
            auto client = std::make_unique<TInetSocket>();
            ASSERT_TRUE(client->Create());
            // The kernel completes the connection from the listen queue, so one thread can connect
            // first and accept afterwards.
            ASSERT_TRUE(client->Connect("127.0.0.1", static_cast<uint16_t>(port)));
            auto server = std::make_unique<TInetServerSocket>();
            ASSERT_TRUE(listener->AcceptConnection(server.get()));
            // The members are filled only when all steps worked. A failed ASSERT returns early,
            // the local pointers clean up after themselves, and TearDown finds null members.
            Client = std::move(client);
            Server = std::move(server);
            Listener = std::move(listener);
        } else {
            // mkdtemp writes the chosen name over the X characters, so this must be a writable
            // array. The fresh directory also ensures that the path to bind does not exist yet.
            char pattern[] = "/tmp/cv2app_sock_XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            Dir = pattern;
            auto listener = std::make_unique<TUnixSocket>();
            ASSERT_TRUE(listener->Create());
            ASSERT_TRUE(listener->Bind(Dir + "/s"));
            ASSERT_TRUE(listener->Listen());
            auto client = std::make_unique<TUnixSocket>();
            ASSERT_TRUE(client->Create());
            ASSERT_TRUE(client->Connect(Dir + "/s"));
            auto server = std::make_unique<TUnixSocket>();
            ASSERT_TRUE(listener->Accept(server.get()));
            Client = std::move(client);
            Server = std::move(server);
            Listener = std::move(listener);
        }
        // Long enough for loopback, yet finite, so that a test whose data never comes fails and
        // does not hang.
        Client->SetTimeouts(2000, 2000);
        Server->SetTimeouts(2000, 2000);
    }

    void TearDown() override
    {
        Client.reset();
        Server.reset();
        Listener.reset();
        // Dir is filled only for local sockets. The socket file outlives its descriptor, and rmdir
        // takes only an empty directory, so the file goes first.
        if (!Dir.empty()) {
            unlink((Dir + "/s").c_str());
            rmdir(Dir.c_str());
        }
    }

    static int LocalPort(int descriptor)
    {
        // Valid for the TCP listener only, as the answer is read as an IPv4 address. The port
        // comes in network byte order.
        sockaddr_in address{};
        socklen_t length = sizeof address;
        getsockname(descriptor, reinterpret_cast<sockaddr *>(&address), &length);
        return ntohs(address.sin_port);
    }

    std::unique_ptr<ASocket> Client, Server, Listener;
    std::string Dir;
};

TEST_P(SocketPair, ReadOfOneChunk)
{
    ASSERT_TRUE(Client->Write("abc"));
    std::string text = "old";
    // A count of -1 takes one chunk, and it replaces the old text instead of appending to it.
    EXPECT_TRUE(Server->Read(text, -1));
    EXPECT_EQ(text, "abc");
    Client->Close();
    EXPECT_TRUE(Server->Read(text, -1)) << "a closed peer reads as an empty chunk";
    EXPECT_EQ(text, "");
}

TEST_P(SocketPair, ReadOfTheWholeStream)
{
    ASSERT_TRUE(Client->Write("hello "));
    ASSERT_TRUE(Client->Write("world"));
    // A count of 0 reads until the peer ends its stream, and this call supplies that end. Without
    // it the read would run into its time-out, as the next test shows.
    ASSERT_TRUE(Client->ShutdownWrite());
    std::string text;
    EXPECT_TRUE(Server->Read(text, 0));
    EXPECT_EQ(text, "hello world");
}

TEST_P(SocketPair, WholeStreamRunsOutOfTimeKeepingWhatCame)
{
    Server->SetTimeouts(50, 50);
    ASSERT_TRUE(Client->Write("part"));
    std::string text;
    // Cleared first, so that the value checked below comes from this read.
    errno = 0;
    EXPECT_FALSE(Server->Read(text, 0));
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_EQ(text, "part");
}

TEST_P(SocketPair, APeerResetIsNotATimeOutAndTheAcceptedAddressStays)
{
    if (GetParam() != TCP)
        GTEST_SKIP() << "a local socket has no reset";
    ASSERT_TRUE(Client->Write("part"));
    // Closed by hand: Close would end the stream in order first.
    linger abort{1, 0};
    // Hands the raw descriptor over to the test, which must now close it; the object is left with
    // -1.
    const int descriptor = Client->SetDescriptor(-1);
    // Lingering switched on with a time of zero makes close drop the connection with a reset
    // instead of an orderly end.
    ASSERT_EQ(setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    close(descriptor);
    std::string text;
    errno = 0;
    EXPECT_FALSE(Server->Read(text, 0));
    EXPECT_EQ(errno, ECONNRESET);
    // getpeername fails now; the address accept saw does not.
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    EXPECT_NE(getpeername(Server->GetDescriptor(), reinterpret_cast<sockaddr *>(&peer), &length), 0);
    // The address was kept when the connection was accepted, so it does not need the connection to
    // be alive.
    EXPECT_EQ(dynamic_cast<TInetSocket &>(*Server).GetPeerAddress(), "127.0.0.1");
    EXPECT_EQ(dynamic_cast<TInetSocket &>(*Client).GetPeerAddress(), "") << "it accepted nothing";
}

TEST_P(SocketPair, WholeStreamLongerThanTheLimitFails)
{
    // Of the 25 bytes sent, the first 10 are kept. The read then fails with EMSGSIZE, which tells
    // a stream that is too long from one that is too slow.
    Server->SetStreamLimit(10);
    ASSERT_TRUE(Client->Write(std::string(25, 'x')));
    ASSERT_TRUE(Client->ShutdownWrite());
    std::string text;
    errno = 0;
    EXPECT_FALSE(Server->Read(text, 0));
    EXPECT_EQ(errno, EMSGSIZE);
    EXPECT_EQ(text, std::string(10, 'x'));
}

TEST_P(SocketPair, ReadOfExactlyNBytes)
{
    // The five bytes arrive in two parts with a pause between them, so the read has to go on after
    // "abc". The "fgh" may be queued right behind "de" and must stay there for ReadBuffer.
    std::thread writer([this] {
        Client->Write("abc");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Client->Write("de");
        Client->Write("fgh");
    });
    std::string text;
    EXPECT_TRUE(Server->Read(text, 5));
    writer.join();
    EXPECT_EQ(text, "abcde");
    char buffer[3];
    EXPECT_TRUE(Server->ReadBuffer(buffer, 3));
    EXPECT_EQ(std::string(buffer, 3), "fgh");
    // A length of zero is refused and does not count as trivially done.
    EXPECT_FALSE(Server->ReadBuffer(buffer, 0));
}

TEST_P(SocketPair, PeerThatClosesAfterWritingIsReadToTheEnd)
{
    ASSERT_TRUE(Client->Write("last words"));
    Client->Close();
    std::string text;
    // The end of the stream fails an exact read, but the 10 bytes that came are still handed over.
    EXPECT_FALSE(Server->Read(text, 20)) << "the stream ended before 20 bytes";
    EXPECT_EQ(text, "last words");
}

TEST_P(SocketPair, PeerThatClosesAfterWritingGivesTheWholeStream)
{
    ASSERT_TRUE(Client->Write(std::string(5000, 'q')));
    Client->Close();
    std::string text;
    // The same close is a success here, since for a whole stream the end is just what the read
    // waits for.
    EXPECT_TRUE(Server->Read(text, 0));
    EXPECT_EQ(text, std::string(5000, 'q'));
}

TEST_P(SocketPair, ZeroTimeoutFailsAtOnceWithoutData)
{
    // Zero means no waiting at all, not waiting without limit.
    Server->SetTimeouts(0, 0);
    std::string text;
    errno = 0;
    EXPECT_FALSE(Server->Read(text, -1));
    EXPECT_EQ(errno, ETIMEDOUT);
    char byte;
    EXPECT_FALSE(Server->ReadBuffer(&byte, 1));
    EXPECT_EQ(errno, ETIMEDOUT);
}

TEST_P(SocketPair, LargeReplyReachesASlowReaderWhole)
{
    // 4 MiB of a repeating alphabet: a lost or misplaced piece shifts the letters and shows in the
    // comparison, where a single repeated letter would hide a swap.
    std::string reply(4 << 20, '\0');
    for (std::size_t i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<char>('a' + i % 26);
    // Non-blocking, so the kernel takes the reply in short pieces.
    ASSERT_EQ(Server->SetNonBlocking(true), 0);
    std::string received;
    std::thread reader([&] {
        char buffer[65536];
        for (;;) {
            ssize_t got = recv(Client->GetDescriptor(), buffer, sizeof buffer, 0);
            // The loop ends when recv returns 0, which the ShutdownWrite after the reply brings
            // about; the join depends on it.
            if (got <= 0)
                break;
            received.append(buffer, got);
            // Keeps the reader slower than the writer, so the send buffer fills and Write has to
            // wait for room.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    EXPECT_TRUE(Server->Write(reply));
    Server->ShutdownWrite();
    reader.join();
    EXPECT_EQ(received.size(), reply.size());
    // Compared inside EXPECT_TRUE, so that a failure does not print two texts of 4 MiB.
    EXPECT_TRUE(received == reply);
}

TEST_P(SocketPair, WriteToAVanishedPeerFailsWithItsMessage)
{
    Client->Close();
    Server->SetTimeouts(200, 200);
    testing::internal::CaptureStderr();
    bool written = true;
    // A TCP peer's reset may only show at the second piece.
    for (int i = 0; i < 5 && written; ++i) {
        // The kernel may accept a piece before it learns that the peer is gone, so up to five are
        // sent, with pauses in which a reset can arrive.
        written = Server->Write(std::string(1000, 'x'));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(written);
    // A search backwards from position 0 can match only at the very start, so this tests the
    // prefix and leaves the system's error text after it open.
    EXPECT_EQ(errors.rfind("SOCKET: ASocket::Write(): send() failed: ", 0), 0u) << errors;
}

TEST_P(SocketPair, WriteToAPeerThatReadsNothingFailsAtTheSendTimeOut)
{
    // The second value is the time-out for sending, and it is the one that must end the write
    // below.
    Server->SetTimeouts(2000, 100);
    testing::internal::CaptureStderr();
    // More than any socket buffer holds: the send must wait for room and
    // give up at its time-out instead of blocking for ever.
    const bool written = Server->Write(std::string(64 << 20, 'x'));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(written);
    EXPECT_NE(errors.find(std::strerror(ETIMEDOUT)), std::string::npos) << errors;
}

TEST_P(SocketPair, EmptyWriteSucceeds)
{
    EXPECT_TRUE(Server->Write(""));
}

TEST_P(SocketPair, StreamOperatorsThrowOnFailure)
{
    *Client << std::string("request");
    Client->ShutdownWrite();
    std::string request;
    *Server >> request;
    EXPECT_EQ(request, "request");

    // The server has not ended its stream, so reading it whole can only run out of time, and the
    // operator turns that into an exception.
    Client->SetTimeouts(20, 20);
    try {
        std::string nothing;
        *Client >> nothing;
        FAIL() << "no exception";
    } catch (const TSocketException &e) {
        // The text is compared exactly, spelling included, so it has to change together with the
        // one thrown.
        EXPECT_STREQ(e.what(), "Coud not read from socket, whole file.");
    }
    // Closing its own side makes the server's next write fail. Standard error is captured only to
    // keep that failure's output out of the test log.
    Server->Close();
    testing::internal::CaptureStderr();
    try {
        *Server << std::string("reply");
        FAIL() << "no exception";
    } catch (const TSocketException &e) {
        EXPECT_STREQ(e.what(), "Could not write to socket.");
    }
    testing::internal::GetCapturedStderr();
}

TEST_P(SocketPair, ChunksPassFromOneSocketToAnother)
{
    ASSERT_TRUE(Client->Write("one"));
    // Server passes what it received back to the client over itself.
    EXPECT_TRUE(Server->PassFrom(*Server));
    std::string text;
    EXPECT_TRUE(Client->Read(text, 3));
    EXPECT_EQ(text, "one");

    ASSERT_TRUE(Client->Write("two"));
    *Server >> *Server;  // member form: this socket's chunk to the other
    EXPECT_TRUE(Client->Read(text, 3));
    EXPECT_EQ(text, "two");

    Client->ShutdownWrite();
    // A plain chunk read reports the end as success with an empty text; passing on reports it as
    // failure, so a loop over it can stop.
    EXPECT_FALSE(Server->PassFrom(*Server)) << "the source has ended";
}

// The last part of each test name comes from the kind, as in Both/SocketPair.ReadOfOneChunk/Tcp.
INSTANTIATE_TEST_SUITE_P(Both, SocketPair, testing::Values(TCP, LOCAL),
                         [](const testing::TestParamInfo<Kind> &info) {
                             return std::string(info.param == TCP ? "Tcp" : "Local");
                         });

TEST(Socket, EmptyObjectsBehave)
{
    TUnixSocket socket;
    EXPECT_FALSE(socket.IsValid());
    EXPECT_EQ(socket.GetDescriptor(), -1);
    // Closing an object that holds nothing must do no harm, and the calls after it must fail by
    // their return value alone.
    socket.Close();
    EXPECT_EQ(socket.GetDescriptor(), -1);
    EXPECT_LT(socket.SetNonBlocking(false), 0);
    EXPECT_FALSE(socket.Listen());
    EXPECT_FALSE(socket.Bind("/tmp/never"));
    EXPECT_FALSE(socket.Shutdown(SHUT_RDWR));
    EXPECT_TRUE(socket.Create());
    EXPECT_TRUE(socket.IsValid());
    socket.Close();
    EXPECT_FALSE(socket.IsValid());
    // The 5 is just a number here and no descriptor of this test, so it is taken out again before
    // the object ends.
    EXPECT_EQ(socket.SetDescriptor(5), -1);
    EXPECT_EQ(socket.SetDescriptor(-1), 5);
}

TEST(ServerSocket, FailuresThrowTheirTexts)
{
    try {
        TInetServerSocket socket("192.0.2.1", 0);  // not an address of this machine
        FAIL() << "no exception";
    } catch (const TSocketException &e) {
        EXPECT_STREQ(e.what(), "Could not bind to the port.");
    }
    TInetServerSocket first("127.0.0.1", 0);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(first.GetDescriptor(), reinterpret_cast<sockaddr *>(&address), &length);
    try {
        // Asks for the very port the first socket still holds, so the bind must fail.
        TInetServerSocket second("127.0.0.1", ntohs(address.sin_port));
        FAIL() << "no exception";
    } catch (const TSocketException &e) {
        EXPECT_STREQ(e.what(), "Could not bind to the port.");
    }
    // Accepting on a closed listener fails at once, so no client is needed to provoke the
    // exception.
    first.Close();
    TInetServerSocket connection;
    try {
        first.AcceptConnection(&connection);
        FAIL() << "no exception";
    } catch (const TSocketException &e) {
        EXPECT_STREQ(e.what(), "Could not accept socket.");
    }
}

TEST(ServerSocket, AcceptsOnlyIntoItsOwnKind)
{
    TInetServerSocket listener("127.0.0.1", 0);
    TUnixSocket wrongKind;
    // No client connects in this test, so the refusal has to come from the kind of the object and
    // not from an accepted connection.
    EXPECT_FALSE(listener.Accept(&wrongKind));
}

}  // namespace
