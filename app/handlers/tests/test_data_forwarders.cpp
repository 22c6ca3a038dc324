// The binary data forwarders on a running "binary" handler: the port
// accepts the client that asked, and the daemon's answers (from the
// scripted fake daemon) reach it unchanged.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "TFakeDaemon.h"
#include "TLogCapture.h"
#include "TRunningHandler.h"
#include "TTcpTestClient.h"
#include "configuration/TConfiguration.h"
#include "handlers/TAddHandlee.h"
#include "handlers/TTcpServerDataForwarderHandlee.h"
#include "protocol/client/TCapabilityReadWrite.h"

namespace {

// The third word is the access method that Spec sets as AccessMethodNext, so Request(5, 10) is the
// words 3, 5, 3, 10.
TWire Request(int handle, int count)
{
    return TWire().I(3).I(handle).I(3).I(count);
}

// A block of n samples of 230 V, 200 ms apart.
TWire Block(int handle, int samples, int seconds)
{
    // Five header words make 20 bytes, and each sample adds 20 more: an 8-byte value, seconds,
    // nanoseconds and a status. Sample 6 of a block from second 100 lies at 101 s and 200000000
    // ns.
    TWire wire = TWire().U(handle).I(samples).I(0).I(seconds).I(0);
    for (int index = 0; index < samples; ++index)
        wire.D(230.0).I(seconds + index / 5).I((index % 5) * 200000000).U(1);
    return wire;
}

std::string Text(const TBytes &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Reads the big-endian word at the offset.
int32_t Word(const std::string &text, std::size_t offset)
{
    uint32_t word = 0;
    // Without the unsigned char cast a byte from 0x80 up would be sign-extended and overwrite the
    // bytes already shifted in.
    for (std::size_t index = 0; index < 4; ++index)
        word = (word << 8) | static_cast<unsigned char>(text[offset + index]);
    return static_cast<int32_t>(word);
}

double Value(const std::string &text, std::size_t offset)
{
    // Both halves pass through uint32_t, because a negative low word widened directly to 64 bits
    // would fill the high half with ones. The bits are then copied into the double, as a numeric
    // conversion would change them.
    uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(Word(text, offset))) << 32) |
                    static_cast<uint32_t>(Word(text, offset + 4));
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Runs a forwarder on a real handler thread between the fake daemon and a TCP client. A test
// scripts the daemon's steps first, then calls Listen, then connects to Port.
class DataForwarders : public ::testing::Test {
protected:
    DataForwarders() : Binary("binary")
    {
        const std::string file = Capture.Directory() + "/configuration.xml";
        std::ofstream(file) << "<cv2app><clients><zavi><socket_path>" << Fake.Path()
                            << "</socket_path></zavi></clients></cv2app>";
        // The test hands the forwarder no daemon path; the configuration names the fake daemon's
        // socket, so it has to be loaded before a forwarder is added.
        TConfiguration::Instance()->LoadValues(file.c_str());
        TConfiguration::Instance()->RegisterHandler("binary", Binary.Handler);
        Port = TTcpTestClient::FreePort();
    }
    ~DataForwarders() override
    {
        Binary.Stop();
        // The configuration is shared by all tests of the program and Stop has deleted the
        // handler, so an entry left here would give a later test a dead pointer.
        TConfiguration::Instance()->RegisterHandler("binary", nullptr);
    }
    TReadWriteSpecification *Spec(int handle, int count)
    {
        auto *specification = new TReadWriteSpecification;
        specification->CapabilityHandle = handle;
        specification->AccessMethodNext = 3;
        specification->SamplesToRead = count;
        return specification;
    }
    bool Listen(std::vector<TReadWriteSpecification *> specifications, bool repeating, int timeoutMs = 10000)
    {
        Fake.Start();
        auto *port = new TTcpServerDataForwarderHandlee("127.0.0.1", Port, specifications, repeating, "127.0.0.1",
                                                        timeoutMs);
        // The handlee is added by a command on the handler's own thread, and Run returns whether
        // the adding succeeded. The captured pointer stays valid because Run waits for that
        // result.
        return Binary.Run([&](IHandler *handler) {
            TAddHandlee add(port);
            return add.Execute(handler);
        });
    }

    TLogCapture Capture;
    TFakeDaemon Fake;
    TRunningHandler Binary;
    int Port = 0;
};

TEST_F(DataForwarders, AllowedClientReceivesStatusAndBlockThenTheEnd)
{
    Fake.Step(Request(5, 10), TWire().I(0).Add(Block(5, 3, 100)));
    ASSERT_TRUE(Listen({Spec(5, 10)}, false));
    TTcpTestClient client(Port);
    ASSERT_TRUE(client.Connected());
    std::string text;
    ASSERT_TRUE(client.ReadToEnd(text));
    // One status word, the block header and three samples: 4 + 20 + 60 = 84 bytes.
    ASSERT_EQ(text.size(), 4u + 20u + 3u * 20u);
    EXPECT_EQ(Word(text, 0), 0);
    EXPECT_EQ(Word(text, 4), 5);
    EXPECT_EQ(Word(text, 8), 3);
    for (int index = 0; index < 3; ++index) {
        // The samples begin after the status and the header, at byte 24; the second one is at 44
        // and the third at 64.
        const std::size_t sample = 24 + 20 * index;
        EXPECT_DOUBLE_EQ(Value(text, sample), 230.0);
        // Seconds and nanoseconds are joined into one 64-bit number, so sample 2 is compared as
        // 100400000000 ns.
        EXPECT_EQ(static_cast<long long>(Word(text, sample + 8)) * 1000000000LL + Word(text, sample + 12),
                  100000000000LL + 200000000LL * index);
    }
}

TEST_F(DataForwarders, OtherPeerIsClosedAndTheAllowedOneServedAfterwards)
{
    // One answer is scripted for two connections: the stranger is closed without a byte, and the
    // allowed client still gets the refusal.
    Fake.Step(Request(5, 10), TWire().I(-9));
    ASSERT_TRUE(Listen({Spec(5, 10)}, false));
    TTcpTestClient stranger(Port, "127.0.0.2");
    ASSERT_TRUE(stranger.Connected());
    EXPECT_TRUE(stranger.ClosedByServer());
    TTcpTestClient client(Port);
    std::string text;
    ASSERT_TRUE(client.ReadToEnd(text));
    EXPECT_EQ(text, Text(TWire().I(-9))) << "a refusal is forwarded without data";
    EXPECT_EQ(Capture.Count("Binary data client 127.0.0.2 refused, the port is for 127.0.0.1"), 1);
}

TEST_F(DataForwarders, PortClosesWithoutAClientInTime)
{
    ASSERT_TRUE(Listen({Spec(5, 10)}, false, 300));
    bool closed = false;
    // Up to 200 waits of 50 ms give a loaded machine 10 s to report a time-out of 300 ms.
    for (int wait = 0; wait < 200 && !closed; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        closed = Capture.Count("No client came to the binary data port in time") == 1;
    }
    EXPECT_TRUE(closed);
    TTcpTestClient late(Port);
    EXPECT_FALSE(late.Connected());
}

TEST_F(DataForwarders, SecondConnectionIsRefused)
{
    // The empty answer keeps the first client waiting for its status, so its connection is still
    // in use when the second client tries.
    Fake.Step(Request(5, 10), TWire());
    ASSERT_TRUE(Listen({Spec(5, 10)}, false));
    TTcpTestClient client(Port);
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(Fake.Served()) << "the first client is served";
    TTcpTestClient second(Port);
    // Either outcome is a refusal: the connect fails, or the connection ends within 2 s without a
    // byte.
    EXPECT_FALSE(second.Connected() && !second.ClosedByServer(2000));
}

TEST_F(DataForwarders, RepeatingAlternatesTheHandlesUntilTheClientHangsUp)
{
    // The script expects the handles in the order 5, 6, 5, 6, 5, 6; a forwarder that stayed on one
    // handle would break it at the second step.
    for (int round = 0; round < 3; ++round) {
        Fake.Step(Request(5, 10), TWire().I(0).Add(Block(5, 1, 100 + round)));
        Fake.Step(Request(6, 10), TWire().I(0).Add(Block(6, 1, 100 + round)));
    }
    ASSERT_TRUE(Listen({Spec(5, 10), Spec(6, 10)}, true));
    {
        TTcpTestClient client(Port);
        for (int answer = 0; answer < 6; ++answer) {
            std::string text;
            // Each answer is 4 + 20 + 20 = 44 bytes. Reading exactly that many leaves the
            // following answer in the socket for the next round.
            ASSERT_TRUE(client.ReadExactly(text, 44)) << answer;
            EXPECT_EQ(Word(text, 4), answer % 2 == 0 ? 5 : 6);
        }
    }
    EXPECT_TRUE(Fake.Served());
}

TEST_F(DataForwarders, BusyDaemonIsNotForwardedAndTheReadAskedAgain)
{
    Fake.Step(Request(5, 10), TWire().I(-6));
    Fake.Step(Request(5, 10), TWire().I(0).Add(Block(5, 1, 100)));
    ASSERT_TRUE(Listen({Spec(5, 10)}, false));
    TTcpTestClient client(Port);
    std::string text;
    ASSERT_TRUE(client.ReadToEnd(text));
    // A forwarded busy status would add 4 bytes and make this 48, with -6 as the first word.
    EXPECT_EQ(text.size(), 44u);
    EXPECT_EQ(Word(text, 0), 0);
}

TEST_F(DataForwarders, BlockLargerThanTheRequestEndsTheForwarderBeforeCopying)
{
    Fake.Step(Request(5, 2), TWire().I(0).Add(Block(5, 3, 100)));
    ASSERT_TRUE(Listen({Spec(5, 2)}, false));
    TTcpTestClient client(Port);
    std::string text;
    ASSERT_TRUE(client.ReadToEnd(text));
    // The status was passed on before the block's header showed 3 samples for a request of 2, so
    // the client gets 4 bytes and then the end.
    EXPECT_EQ(text, Text(TWire().I(0)));
    EXPECT_EQ(Capture.Count("Data block of 3 samples for a request of 2"), 1);
}

TEST_F(DataForwarders, EmptyListIsRefused)
{
    // No daemon is started here: the empty list is refused while the handlee is being added.
    auto *port = new TTcpServerDataForwarderHandlee("127.0.0.1", Port, {}, true, "127.0.0.1", 1000);
    EXPECT_FALSE(Binary.Run([&](IHandler *handler) {
        TAddHandlee add(port);
        return add.Execute(handler);
    }));
}

}  // namespace
