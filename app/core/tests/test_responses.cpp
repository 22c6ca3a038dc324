// Replies into a string and over a connection.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

#include "core/TSocketResponse.h"
#include "core/TStringResponse.h"
#include "core/TUnixSocket.h"

namespace {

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
    EXPECT_FALSE(response.WriteTo(out));
    EXPECT_EQ(out.str(), "");
    char buffer[64];
    ssize_t got = recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT);
    ASSERT_EQ(got, 20);
    EXPECT_EQ(std::string(buffer, got), "<command_set_result>");

    close(pair[1]);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(response.Write("lost"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("SOCKET: ASocket::Write(): send() failed: "),
              std::string::npos);
    EXPECT_TRUE(connection.IsValid()) << "the response neither closes nor deletes the socket";
}

}  // namespace
