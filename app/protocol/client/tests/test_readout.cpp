// Data reads (status word now, block later), forwarding of raw blocks, event
// reads and pushed event ids, against the scripted fake daemon.
#include <gtest/gtest.h>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

#include "TFakeDaemonTest.h"
#include "TLogCapture.h"
#include "core/TSocketException.h"
#include "core/TUnixSocket.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TIECDaemon.h"
#include "protocol/client/TIECDaemonStatus.h"
#include "protocol/client/TReadData.h"

namespace {

// One sample on the wire: the double 230.0 in eight bytes, then the words 10 for seconds, 20 for
// nanoseconds and 1 for the status, 20 bytes in all.
const TBytes Sample230 = {0x40, 0x6C, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0x14, 0, 0, 0, 0x01};

using IECDaemonReadout = TFakeDaemonTest;

TEST_F(IECDaemonReadout, RequestReadDataSendsTheTimeOnlyForAccessByTime)
{
    // Words of a request: command 3, handle, access method, then the sample count. Access method 0
    // puts the two words of the time stamp before the count, so the second request has 24 bytes
    // against 16. The time {99, 9} given with method 1 doesn't appear.
    const TWire expected = TWire()
                               .B({0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 10})
                               .B({0, 0, 0, 3, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 7, 0, 0, 0, 20});
    // The reply is empty, so both requests have to succeed on sending alone, without waiting for a
    // status word.
    Fake.Step(expected, {});
    Connect();
    EXPECT_TRUE(Client->RequestReadData(5, 1, 10, TTimestamp{99, 9}));
    EXPECT_TRUE(Client->RequestReadData(6, 0, 20, TTimestamp{100, 7}));
    ExpectSent(expected);
}

TEST_F(IECDaemonReadout, BlockingReadGivesTheSamples)
{
    // Status word 0 first, then the block: handle 5, two samples, one lost, first time 100.0.
    // ReadData takes both parts in one call, unlike RequestReadData followed by separate
    // FinishReadData calls.
    TWire reply = TWire().I(0).U(5).I(2).I(1).I(100).I(0);
    reply.Add(Sample230).Add(Sample230);
    Fake.Step(TWire().I(3).I(5).I(1).I(2), reply);
    Connect();
    TReadData block;
    ASSERT_TRUE(Client->ReadData(5, 1, 2, TTimestamp{}, block));
    EXPECT_EQ(block.Handle, 5u);
    EXPECT_EQ(block.Samples, 2);
    EXPECT_EQ(block.LostSamples, 1);
    EXPECT_EQ(block.FirstTime, (TTimestamp{100, 0}));
    EXPECT_DOUBLE_EQ(block.Buffer[1].Value, 230.0);
    EXPECT_EQ(block.Buffer[1].Seconds, 10);
    EXPECT_EQ(block.Buffer[1].Nanoseconds, 20);
    EXPECT_EQ(block.Buffer[1].Status, 1u);
}

TEST_F(IECDaemonReadout, FinishReadDataTakesStatusWordsAndBlocks)
{
    // Both requests go out before the first reply is taken. The replies are the status words 0 and
    // -9 and then a block that starts with handle 5. FinishReadData takes one of these per call,
    // and the first word tells a status from the handle of a block.
    Fake.Step(TWire().I(3).I(5).I(3).I(4).I(3).I(6).I(3).I(4), TWire().I(0).I(-9).U(5).I(0).I(0).I(1).I(0));
    Fake.Step(TWire().I(8), TWire().I(0).I(65537).I(1).I(2).I(3));
    Connect();
    TTimestamp none;
    ASSERT_TRUE(Client->RequestReadData(5, 3, 4, none));
    ASSERT_TRUE(Client->RequestReadData(6, 3, 4, none));
    TReadData block;
    // Set to a non-zero value so that the 0 afterwards shows that FinishReadData cleared it when
    // it met a status word instead of a block.
    block.Samples = 3;
    EXPECT_TRUE(Client->FinishReadData(block));
    EXPECT_EQ(block.Samples, 0);
    EXPECT_EQ(Client->GetLastStatus(), 0);
    // A negative status word makes the call return false, is kept as the last status and is
    // logged. The connection stays usable, since the block behind it is still read.
    EXPECT_FALSE(Client->FinishReadData(block));
    EXPECT_EQ(Client->GetLastStatus(), -9);
    EXPECT_EQ(Capture.Count("Error in data read [ZAVI Error: -9]"), 1);
    EXPECT_TRUE(Client->FinishReadData(block));
    EXPECT_EQ(block.Handle, 5u);
    EXPECT_EQ(block.Samples, 0);
    EXPECT_EQ(Client->GetLastStatus(), -9) << "a block leaves the last status alone";
    TIECDaemonStatus status;
    EXPECT_TRUE(Client->ReadStatus(status)) << "the empty block took exactly its 20 bytes";
    EXPECT_EQ(status.Capabilities, 3);
}

TEST_F(IECDaemonReadout, BlockThatNoRequestAnnouncedClosesTheConnection)
{
    struct Case { const char *what; TWire replies; int requestedHandle; };
    // Each reply begins with status 0, so the first FinishReadData succeeds and the second meets
    // the block header. The request was for two samples on handle 5; the headers carry handle 6, a
    // count of 3 and a count of -1.
    const Case cases[] = {
        {"no request for that handle", TWire().I(0).U(6).I(0).I(0).I(1).I(0), 5},
        {"more samples than requested", TWire().I(0).U(5).I(3).I(0).I(1).I(0), 5},
        {"negative count", TWire().I(0).U(5).I(-1).I(0).I(1).I(0), 5},
    };
    for (const Case &c : cases) {
        // Every row needs its own fake and client, because the refused block closes the
        // connection.
        TFakeDaemon fake;
        fake.Step(TWire().I(3).I(c.requestedHandle).I(1).I(2), c.replies);
        fake.Start();
        TIECDaemon client(fake.Path());
        TReadData block;
        ASSERT_TRUE(client.RequestReadData(c.requestedHandle, 1, 2, TTimestamp{}));
        EXPECT_TRUE(client.FinishReadData(block)) << c.what;
        // The refusal is visible in three places: the return value, last status 1 and descriptor
        // -1. A caller has to connect again before sending another request.
        EXPECT_FALSE(client.FinishReadData(block)) << c.what;
        EXPECT_EQ(client.GetLastStatus(), 1) << c.what;
        EXPECT_EQ(client.GetDescriptor(), -1) << c.what;
    }
}

TEST_F(IECDaemonReadout, ForwardingPassesTheBlockUnchanged)
{
    TWire block = TWire().U(5).I(2).I(0).I(100).I(0);
    block.Add(Sample230).Add(Sample230);
    Fake.Step(TWire().I(3).I(5).I(1).I(2), TWire().I(0).Add(block));
    Connect();
    // The client writes into pair[0] through the destination socket, and the test reads what was
    // forwarded from pair[1].
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    TUnixSocket destination;
    destination.SetDescriptor(pair[0]);
    ASSERT_TRUE(Client->RequestReadData(5, 1, 2, TTimestamp{}));
    // Start values that differ from what the fake sends, so a read that stored nothing would show
    // up in the checks below.
    int status = -1, handle = 0, count = 0, lost = -1;
    ASSERT_TRUE(Client->ReadInteger(status));
    ASSERT_TRUE(Client->ReadInteger(handle));
    ASSERT_TRUE(Client->ReadInteger(count));
    ASSERT_TRUE(Client->ReadInteger(lost));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(handle, 5);
    EXPECT_EQ(count, 2);
    // The four words already read cover the status and the handle, count and lost samples of the
    // block. What remains is the first time with 8 bytes and 20 bytes for each sample: 8 + 20 * 2
    // = 48.
    EXPECT_TRUE(Client->ReadRawData(destination, 8 + 20 * count));
    unsigned char received[48] = {};
    // A stream socket may hand over fewer bytes than asked for. MSG_WAITALL makes recv wait for
    // all 48.
    ASSERT_EQ(recv(pair[1], received, sizeof received, MSG_WAITALL), 48);
    // The forwarded part starts at byte 12 of the block, after three words of four bytes. The
    // bytes must match as sent, still in network order.
    EXPECT_EQ(Hex(TBytes(received, received + 48)), Hex(TBytes(block.Get().begin() + 12, block.Get().end())));
    close(pair[1]);
}

TEST_F(IECDaemonReadout, ForwardedBlockDoesNotLimitTheNextRequest)
{
    // Both requests use handle 5, the first for one sample and the second for three. If the limit
    // of one from the forwarded block still counted, the later block with three samples would be
    // refused and the connection closed.
    Fake.Step(TWire().I(3).I(5).I(1).I(1), TWire().I(0).U(5).I(1).I(0).I(1).I(0).Add(Sample230));
    Fake.Step(TWire().I(3).I(5).I(3).I(3),
              TWire().I(0).U(5).I(3).I(0).I(2).I(0).Add(Sample230).Add(Sample230).Add(Sample230));
    Connect();
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    TUnixSocket destination;
    destination.SetDescriptor(pair[0]);
    // The first block goes to a local client word by word and raw, past
    // the client's own bookkeeping.
    ASSERT_TRUE(Client->RequestReadData(5, 1, 1, TTimestamp{}));
    int word = 0;
    // Takes the status, handle, count and lost samples. The raw read after it takes the first time
    // and the single sample, 28 bytes.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Client->ReadInteger(word));
    ASSERT_TRUE(Client->ReadRawData(destination, 8 + 20));
    ASSERT_TRUE(Client->RequestReadData(5, 3, 3, TTimestamp{}));
    TReadData block;
    // The first call takes the status word of the second request, the next one its block.
    EXPECT_TRUE(Client->FinishReadData(block));
    EXPECT_TRUE(Client->FinishReadData(block)) << Client->GetErrorString();
    EXPECT_EQ(block.Samples, 3);
    close(pair[1]);
}

TEST_F(IECDaemonReadout, ShortRawReadIsReportedAndCloses)
{
    // Three bytes where eight are wanted, with the peer still connected, so the raw read ends by
    // timeout. The shortened timeouts must be set before it.
    Fake.Push(TWire().B({1, 2, 3}));
    Connect();
    Client->SetTimeouts(100, 100);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    TUnixSocket destination;
    destination.SetDescriptor(pair[0]);
    // The failure comes back as false, not as an exception. The bytes already taken leave the
    // stream in the middle of a field, and the connection is closed.
    EXPECT_FALSE(Client->ReadRawData(destination, 8));
    EXPECT_EQ(Client->GetLastStatus(), 1);
    EXPECT_EQ(Client->GetDescriptor(), -1);
    close(pair[1]);
}

TEST_F(IECDaemonReadout, EventReads)
{
    // hold, by handle: index 6, access 4, handle; no handle in the reply.
    Fake.Step(TWire().B({0, 0, 0, 6, 0, 0, 0, 4, 0, 0, 0, 9}),
              TWire().I(0).I(0).U(2).U(0).U(1).I(500).I(7).I(24).D(200.0).D(0.13).I(0).I(40000000));
    // delete, first: index 5, access 1; the reply carries the handle.
    Fake.Step(TWire().I(5).I(1), TWire().I(0).U(10).I(9).U(3).U(0).U(0).I(501).I(0).I(20).I(2).D(800.0).I(0).I(5));
    Fake.Step(TWire().I(5).I(3), TWire().I(0).U(11).I(12).U(3).U(0).U(0).I(502).I(0).I(0));
    // by time: the time stamp follows the access method; the daemon refuses.
    Fake.Step(TWire().I(5).I(0).I(100).I(5), TWire().I(-5));
    Connect();
    TEventData dsi;
    // With hold set, the command is 6 and the reply starts with the event type after the status
    // word. The data size 24 covers two doubles and the two words of the duration.
    ASSERT_TRUE(Client->ReadEvent(4, 9, TTimestamp{}, dsi, true));
    // Handle 9 was asked for, but a held read's reply carries no handle and the field keeps its
    // default.
    EXPECT_EQ(dsi.Handle, 0u);
    EXPECT_EQ(dsi.TriggerHandle, 2u);
    EXPECT_EQ(dsi.Flags, 1u);
    EXPECT_EQ(dsi.Start, (TTimestamp{500, 7}));
    EXPECT_DOUBLE_EQ(dsi.Value, 200.0);
    EXPECT_DOUBLE_EQ(dsi.Depth, 0.13);
    EXPECT_EQ(dsi.Duration, (TTimestamp{0, 40000000}));
    TEventData transient;
    // Access method 1 sends no event id, so the 0 passed here doesn't reach the wire. The data
    // size 20 covers the channel word, one double and the two words of the duration.
    ASSERT_TRUE(Client->ReadEvent(1, 0, TTimestamp{}, transient, false));
    EXPECT_EQ(transient.Handle, 10u);
    EXPECT_EQ(transient.Channel, 2);
    EXPECT_DOUBLE_EQ(transient.Value, 800.0);
    EXPECT_EQ(transient.Duration, (TTimestamp{0, 5}));
    TEventData other;
    EXPECT_TRUE(Client->ReadEvent(3, 0, TTimestamp{}, other, false)) << "type 12 with no data";
    EXPECT_EQ(other.Handle, 11u);
    // The negative status word ends the reply, so no event fields follow it, and the call returns
    // false with that status.
    EXPECT_FALSE(Client->ReadEvent(0, 0, TTimestamp{100, 5}, other, false));
    EXPECT_EQ(Client->GetLastStatus(), -5);
    EXPECT_EQ(Capture.Count("Event read request: access_method(4), event_id(9), timestamp(0.0), hold(true)"), 1);
}

TEST_F(IECDaemonReadout, EventDataOfUnexpectedSizeIsConsumed)
{
    struct Case { int type; TWire data; const char *message; };
    // The size word and the bytes behind it agree with each other but not with the event type.
    // Type 1 needs 16 and gets 12, type 0 needs 24 and gets 16, type 9 needs 20 and gets 16, and
    // type 12 has no known data layout for its 4 bytes.
    const Case cases[] = {
        {1, TWire().I(12).D(1.0).I(0), "Expecting different size of data for trigger type: 1. Read out size: 12, "
                                       "expecting: 16"},
        {0, TWire().I(16).D(1.0).D(2.0), "Expecting different size of data for DSI."},
        {9, TWire().I(16).D(1.0).D(2.0), "Expecting different size of data for Transient."},
        {12, TWire().I(4).I(0), "Unknown data part of event data of trigger type: 12"},
    };
    // All steps are scripted before Connect, an event read and a status read for each row. The
    // loop below has to send its requests in the same order.
    for (const Case &c : cases) {
        Fake.Step(TWire().I(5).I(4).I(1), TWire().I(0).I(c.type).U(1).U(0).U(0).I(1).I(0).Add(c.data));
        Fake.Step(TWire().I(8), TWire().I(0).I(65537).I(0).I(0).I(0));
    }
    Connect();
    for (const Case &c : cases) {
        TEventData event;
        EXPECT_FALSE(Client->ReadEvent(4, 1, TTimestamp{}, event, false)) << c.message;
        EXPECT_EQ(Client->GetLastStatus(), TIECDaemon::StatusReplySizeMismatch);
        EXPECT_EQ(Capture.Count(c.message), 1) << c.message;
        TIECDaemonStatus status;
        // The status read works only if the odd data was taken off the stream; leftover bytes
        // would be read as its reply. Unlike a refused sample block, a wrong event size keeps the
        // connection open.
        EXPECT_TRUE(Client->ReadStatus(status)) << c.message;
    }
}

TEST_F(IECDaemonReadout, PushedEventIds)
{
    // The id is sent without a request from the client, so it is pushed instead of scripted as a
    // step.
    Fake.Push(TWire().I(17));
    Connect();
    EXPECT_EQ(Client->ReadEventNotification(), 17);
    Fake.Hangup();
    // The return value is the event id itself and leaves no room for an error, so a lost
    // connection is reported by an exception. The socket is already closed and the status set when
    // it reaches the caller.
    EXPECT_THROW(Client->ReadEventNotification(), TSocketException);
    EXPECT_EQ(Client->GetDescriptor(), -1);
    EXPECT_EQ(Client->GetLastStatus(), 1);
}

}  // namespace
