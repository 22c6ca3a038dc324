// Wire encoding of the daemon socket's typed fields, request buffering and
// the sample-block reader, against the scripted fake daemon.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "TFakeDaemon.h"
#include "core/TSocketException.h"
#include "protocol/client/TIECDaemonSocket.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TTimestamp.h"

namespace {

// Gives the text of the TSocketException the action throws. If nothing is thrown, the fixed text
// comes back and the comparison in the caller fails with a readable message. Another exception
// type isn't caught here and ends the test.
std::string ThrownText(const std::function<void()> &action)
{
    try {
        action();
    } catch (const TSocketException &failure) {
        return failure.what();
    }
    return "(nothing thrown)";
}

TEST(IECDaemonSocket, FieldsInNetworkOrder)
{
    TFakeDaemon fake;
    // Written out by hand, so the layout doesn't depend on any encoding helper. The fields take 4
    // + 4 + 8 + 8 + 3 + 4 + 8 + 1 = 40 bytes with no padding or separators between them.
    const TBytes expected = {0x00, 0x00, 0x00, 0x01,                          // int 1
                             0xFF, 0xFF, 0xFF, 0xFF,                          // int -1
                             0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // double 1.0
                             0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x07,  // time stamp {5, 7}
                             0x61, 0x62, 0x63,                                // "abc", no length, no terminator
                             0x80, 0x00, 0x00, 0x02,                          // unsigned 0x80000002
                             0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // long long
                             0xFE};                                           // one byte
    fake.Step(expected, {});
    fake.Start();
    TIECDaemonSocket socket(fake.Path());
    // The type of each operand picks the encoding. Without the cast, 0xFE would be an int and take
    // four bytes; without the LL suffix, the width of the long constant would be left to the
    // platform.
    socket << 1 << -1 << 1.0 << TTimestamp{5, 7} << std::string("abc") << 0x80000002u << 0x0102030405060708LL
           << static_cast<unsigned char>(0xFE);
    socket.Flush();
    ASSERT_TRUE(fake.Served());
    EXPECT_EQ(Hex(fake.Received()), Hex(expected));
}

TEST(IECDaemonSocket, BufferedRequestLeavesOnlyWithFlush)
{
    // The step expects all twelve bytes of the three ints, so the fake is served only once the
    // whole request has come through.
    TFakeDaemon fake;
    const TBytes expected = {0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 2};
    fake.Step(expected, {});
    fake.Start();
    TIECDaemonSocket socket(fake.Path());
    EXPECT_TRUE(socket.IsBuffered());
    socket << 8 << 1 << 2;
    // The pause gives a write that left too early time to arrive. Without it, the check for no
    // bytes could pass just because they were still on their way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fake.Received().empty()) << "nothing reaches the socket before Flush";
    socket.Flush();
    ASSERT_TRUE(fake.Served());
    EXPECT_EQ(Hex(fake.Received()), Hex(expected));
    // A second Flush on an empty buffer must add nothing. If the first had left the data in place,
    // the fake would hold 24 bytes instead of 12.
    socket.Flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(fake.Received().size(), 12u) << "the buffer was emptied by the first Flush";
}

TEST(IECDaemonSocket, UnbufferedWritesGoAtOnce)
{
    TFakeDaemon fake;
    fake.Step(TWire().I(3), {});
    fake.Start();
    TIECDaemonSocket socket(fake.Path());
    socket.SetBuffered(false);
    socket << 3;
    // Served comes before Flush here, so it is the write itself that has to deliver the four
    // bytes. The Flush after it must not send them a second time.
    ASSERT_TRUE(fake.Served());
    socket.Flush();
    EXPECT_EQ(Hex(fake.Received()), "00 00 00 03 ");
}

TEST(IECDaemonSocket, ReadsFieldsBack)
{
    TFakeDaemon fake;
    // In order: FF FF FF FE is the int -2, 3F F8 and six zeros the double 1.5, then the words 9
    // and 10 for the time stamp, and 0x41 for 'A'. Together 21 bytes, with nothing left over.
    fake.Push(TWire().B({0xFF, 0xFF, 0xFF, 0xFE, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 10, 0x41}));
    fake.Start();
    TIECDaemonSocket socket(fake.Path());
    int value = 0;
    double number = 0;
    TTimestamp time;
    char byte = 0;
    socket >> value >> number >> time >> byte;
    EXPECT_EQ(value, -2);
    EXPECT_DOUBLE_EQ(number, 1.5);
    EXPECT_EQ(time, (TTimestamp{9, 10}));
    EXPECT_EQ(byte, 'A');
}

TEST(IECDaemonSocket, ReadFailuresThrowTheirTexts)
{
    TFakeDaemon fake;
    // Half of a four-byte int, with the peer still connected, so the read runs into the timeout.
    // Hangup has to come after this check, because a closed peer gives a different text.
    fake.Push(TWire().B({0, 0}));
    fake.Start();
    TIECDaemonSocket socket(fake.Path());
    // Short timeouts, set before the first read, keep the deliberately incomplete int from holding
    // up the test.
    socket.SetTimeouts(100, 100);
    int value;
    EXPECT_EQ(ThrownText([&] { socket >> value; }), "Unable to read Type value due to IEC Daemon socket timeout.");
    fake.Hangup();
    double number;
    EXPECT_EQ(ThrownText([&] { socket >> number; }), "Unable to read Type value - unknown reason.");
    char byte;
    EXPECT_EQ(ThrownText([&] { socket >> byte; }), "Unable to read char value");
}

TEST(IECDaemonSocket, ConstructionFailures)
{
    EXPECT_EQ(ThrownText([] { TIECDaemonSocket socket("/nonexistent/pq_sock"); }), "Could not connect.");
}

TEST(IECDaemonSocket, SampleBlocks)
{
    // One sample is 20 bytes: the double 1.0, then the words 10 for seconds, 20 for nanoseconds
    // and 1 for the status.
    const TBytes sample = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0x14, 0, 0, 0, 0x01};
    TWire reply;
    // A block with n = 0: its 20 header bytes only.
    reply.U(5).I(0).I(0).I(100).I(0);
    // n = 3 into a record of capacity 5, handle taken already.
    reply.I(3).I(2).I(200).I(7);
    for (int i = 0; i < 3; ++i)
        reply.Add(sample);
    // n = 8: the buffer grows to 8.
    reply.U(6).I(8).I(0).I(300).I(0);
    for (int i = 0; i < 8; ++i)
        reply.Add(sample);
    // A marker behind the last block. A block reader that took too few or too many bytes would
    // shift the stream, and the int read at the end would not match.
    reply.I(0x7FFFFFFF);
    TFakeDaemon fake;
    fake.Push(reply);
    fake.Start();
    TIECDaemonSocket socket(fake.Path());

    TReadData block;
    // Kept to show that a block without samples leaves the buffer where it was, with no new
    // allocation.
    TSample *original = block.Buffer;
    socket >> block;
    EXPECT_EQ(block.Handle, 5u);
    EXPECT_EQ(block.Samples, 0);
    EXPECT_EQ(block.FirstTime, (TTimestamp{100, 0}));
    EXPECT_EQ(block.Capacity, 5u);
    EXPECT_EQ(block.Buffer, original);

    // The record still holds handle 5, so the reader starts at the sample count and takes 16
    // header bytes instead of 20. The reply for this block therefore has no handle word.
    socket >> block;  // the handle 5 counts as read
    EXPECT_EQ(block.Samples, 3);
    EXPECT_EQ(block.LostSamples, 2);
    EXPECT_EQ(block.FirstTime, (TTimestamp{200, 7}));
    EXPECT_EQ(block.Capacity, 5u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(block.Buffer[i].Value, 1.0);
        EXPECT_EQ(block.Buffer[i].Seconds, 10);
        EXPECT_EQ(block.Buffer[i].Nanoseconds, 20);
        EXPECT_EQ(block.Buffer[i].Status, 1u);
    }

    // A new record has no handle yet, so the handle 6 is read from the stream. Reusing the old
    // record would make the reader take that 6 for the sample count.
    TReadData fresh;
    socket >> fresh;
    EXPECT_EQ(fresh.Handle, 6u);
    EXPECT_EQ(fresh.Capacity, 8u);
    EXPECT_DOUBLE_EQ(fresh.Buffer[7].Value, 1.0);
    EXPECT_EQ(fresh.Buffer[7].Status, 1u);

    int next = 0;
    socket >> next;
    EXPECT_EQ(next, 0x7FFFFFFF) << "each block consumed exactly its bytes";
}

TEST(IECDaemonSocket, ImpossibleSampleCountFailsAndKeepsTheRecord)
{
    TFakeDaemon fake;
    // The count -1 is refused after the header fields have been stored but before the buffer is
    // resized. The caller therefore finds Samples at -1 and the capacity still at 5.
    fake.Push(TWire().U(5).I(-1).I(0).I(1).I(0));
    fake.Start();
    TIECDaemonSocket socket(fake.Path());
    TReadData block;
    EXPECT_EQ(ThrownText([&] { socket >> block; }), "Invalid number of samples in data block");
    EXPECT_EQ(block.Capacity, 5u);
    EXPECT_EQ(block.Samples, -1) << "the header read so far stays";
}

TEST(IECDaemonSocket, SwapBytesReversesEachElement)
{
    unsigned char data[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The arguments are the total number of bytes and the size of one element. The swap works in
    // place, so the second call starts from the result of the first and reverses all eight bytes
    // as a single element.
    TIECDaemonSocket::SwapBytes(data, 8, 4);
    EXPECT_EQ(Hex(TBytes(data, data + 8)), "04 03 02 01 08 07 06 05 ");
    TIECDaemonSocket::SwapBytes(data, 8, 8);
    EXPECT_EQ(Hex(TBytes(data, data + 8)), "05 06 07 08 01 02 03 04 ");
}

}  // namespace
