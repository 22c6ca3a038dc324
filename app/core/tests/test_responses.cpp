// Replies into a string and over a connection.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#include "core/TSocketResponse.h"
#include "core/TStringResponse.h"
#include "core/TUnixSocket.h"

namespace {

// Checks the two ways a reply is delivered: appended to a string the caller owns, or sent over a
// connection. The socket tests give one end of a socket pair to the connection and read the other,
// which shows what has left and when. A socket response sends each piece at once unless Gather()
// sets a limit for holding small ones, and text written after Delay() is kept back for Kept().
// Files of patterned bytes make a lost or misplaced piece visible.
TEST(StringResponse, AppendsInCallOrderAndCanBeWrittenOutAgain)
{
    std::string target;
    TStringResponse response(&target);
    EXPECT_TRUE(response.Write("<a>"));
    EXPECT_TRUE(response.Write(""));
    EXPECT_TRUE(response.Write("</a>"));
    EXPECT_EQ(target, "<a></a>");
    std::ostringstream out;
    EXPECT_TRUE(response.WriteTo(out));
    EXPECT_TRUE(response.WriteTo(out));
    EXPECT_EQ(out.str(), "<a></a><a></a>");
    EXPECT_EQ(target, "<a></a>");
}

TEST(SocketResponse, SendsEachPieceAtOnceAndKeepsNothing)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    TUnixSocket connection;
    connection.SetDescriptor(pair[0]);
    connection.SetTimeouts(1000, 1000);
    TSocketResponse response(&connection);
    EXPECT_TRUE(response.Write("<command_set_result>"));
    EXPECT_TRUE(response.Write(""));
    std::ostringstream out;
    // Nothing was kept, so there is nothing to write out again, and the stream stays untouched.
    EXPECT_FALSE(response.WriteTo(out));
    EXPECT_EQ(out.str(), "");
    char buffer[64];
    // No waiting is needed, since a local socket pair has the bytes ready once the send returns.
    // The 20 is the length of "<command_set_result>", so the empty piece added nothing.
    ssize_t got = recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT);
    ASSERT_EQ(got, 20);
    EXPECT_EQ(std::string(buffer, got), "<command_set_result>");

    // With the peer closed, the next send must come back as an error: a SIGPIPE would end the
    // whole test program.
    close(pair[1]);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(response.Write("lost"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("SOCKET: ASocket::Write(): send() failed: "),
              std::string::npos);
    EXPECT_TRUE(connection.IsValid()) << "the response neither closes nor deletes the socket";
}

// A temporary file of the given bytes, open for reading.
int FileOf(const std::string &bytes)
{
    FILE *file = tmpfile();
    if (file == nullptr)
        return -1;
    // The duplicate keeps the nameless temporary file alive after fclose(), and the file
    // disappears when the caller closes it.
    const int descriptor = dup(fileno(file));
    fclose(file);
    if (write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        close(descriptor);
        return -1;
    }
    // The file position is left at the end, so a reader has to go by the offset it is given.
    return descriptor;
}

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    // The i / 251 term keeps the bytes from repeating every 256: index 0 gives 0, but index 256
    // gives 0 + 1 = 1. A block sent twice or out of place therefore changes the result.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    return bytes;
}

TEST(StringResponse, TakesAPieceOfAFileInOrder)
{
    const std::string bytes = Pattern(2500000);
    const int file = FileOf(bytes);
    ASSERT_GE(file, 0);
    std::string target;
    TStringResponse response(&target);
    EXPECT_TRUE(response.Write("<a/>"));
    // Starts at 7 to show that the offset is honoured and not just the length.
    EXPECT_TRUE(response.WriteFile(file, 7, bytes.size() - 7));
    EXPECT_EQ(target, "<a/>" + bytes.substr(7));
    EXPECT_FALSE(response.WriteFile(file, static_cast<off_t>(bytes.size()), 1)) << "past the end of the file";
    close(file);
}

TEST(SocketResponse, SendsAFileInOrderAfterTheTextAndSurvivesAVanishedPeer)
{
    // Several megabytes, to exceed what a socket buffer usually holds, with 17 more so that the
    // size is no round multiple of a block.
    const std::string bytes = Pattern(3 * 1024 * 1024 + 17);
    const int file = FileOf(bytes);
    ASSERT_GE(file, 0);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    TUnixSocket connection;
    connection.SetDescriptor(pair[0]);
    connection.SetTimeouts(10000, 10000);
    TSocketResponse response(&connection);
    std::string received;
    // Drains the other end while the file is being sent. Without it the buffer would fill up and
    // the send would stall.
    std::thread reader([&] {
        char buffer[65536];
        for (;;) {
            const ssize_t got = recv(pair[1], buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(got));
        }
    });
    EXPECT_TRUE(response.Write("head"));
    EXPECT_TRUE(response.WriteFile(file, 3, bytes.size() - 3));
    EXPECT_TRUE(response.Write("tail"));
    // Ends the stream so that recv() returns 0. Without this the reader would wait on and join()
    // would not return.
    shutdown(pair[0], SHUT_WR);
    reader.join();
    // Compared inside EXPECT_TRUE so that a failure prints the size and not megabytes of bytes.
    EXPECT_TRUE(received == "head" + bytes.substr(3) + "tail") << "received " << received.size() << " bytes";

    close(pair[1]);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(response.WriteFile(file, 0, bytes.size())) << "the peer is gone";
    EXPECT_NE(testing::internal::GetCapturedStderr().find("SOCKET: ASocket::WriteFile(): sendfile() failed: "),
              std::string::npos);
    close(file);
}

// What has arrived at the descriptor so far, without waiting.
std::string Arrived(int descriptor)
{
    std::string text;
    char buffer[4096];
    ssize_t got;
    // Ends on an empty queue as well as on a closed peer, so an empty result can mean either.
    while ((got = recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

TEST(SocketResponse, GatheredPiecesLeaveTogetherInOrderBeforeAFileADelayOrALargePiece)
{
    const std::string bytes = Pattern(5000);
    const int file = FileOf(bytes);
    ASSERT_GE(file, 0);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    TUnixSocket connection;
    connection.SetDescriptor(pair[0]);
    connection.SetTimeouts(1000, 1000);
    TSocketResponse response(&connection);
    // The limit is 16 bytes: the two pieces below make 6 and are held, while the piece of 20 is
    // too large to hold.
    response.Gather(16);
    EXPECT_TRUE(response.Write("<a>"));
    EXPECT_TRUE(response.WriteBytes("<b>", 3));
    EXPECT_EQ(Arrived(pair[1]), "") << "small pieces are held";
    const std::string large(20, 'L');
    EXPECT_TRUE(response.Write(large));
    EXPECT_EQ(Arrived(pair[1]), "<a><b>" + large) << "a piece larger than the limit follows what was held";
    EXPECT_TRUE(response.Write("0123456789"));
    // 10 held and 10 more would make 20, over the limit of 16, so the first ten leave and these
    // take their place.
    EXPECT_TRUE(response.Write("abcdefghij"));
    EXPECT_EQ(Arrived(pair[1]), "0123456789") << "what was held leaves when the next piece does not fit";
    // 5000 bytes fit in the socket buffer, so this test needs no reader thread.
    EXPECT_TRUE(response.WriteFile(file, 0, bytes.size()));
    EXPECT_TRUE(Arrived(pair[1]) == "abcdefghij" + bytes) << "what was held goes before the file";
    EXPECT_TRUE(response.Write("before"));
    response.Delay(0);
    EXPECT_TRUE(response.Write("after"));
    EXPECT_EQ(Arrived(pair[1]), "before") << "what came before the delay leaves at once";
    // Flush() succeeds although "after" has not been sent: text written after a delay stays in
    // Kept().
    EXPECT_TRUE(response.Flush());
    EXPECT_EQ(response.Kept(), "after");

    // A second response on the same connection starts with nothing held and no delay.
    TSocketResponse gathering(&connection);
    gathering.Gather(16);
    // True just means the piece was held. The lost peer shows up at the flush.
    EXPECT_TRUE(gathering.Write("lost"));
    close(pair[1]);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gathering.Flush()) << "the peer is gone";
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(gathering.Flush()) << "nothing is held after a failed flush";
    EXPECT_TRUE(gathering.Write("lost too"));
    testing::internal::CaptureStderr();
    // The delay first tries to send the held "lost too". That fails, so no delay begins, and later
    // writes are refused and not kept.
    gathering.Delay(60000);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(gathering.IsDelayed()) << "what came before the delay could not leave: nobody waits for the rest";
    EXPECT_FALSE(gathering.Write("rest"));
    EXPECT_TRUE(gathering.Kept().empty());
    close(file);
}

}  // namespace
