// The daemon client against the scripted fake daemon: byte-exact requests
// written down from the protocol tables, canned replies, statuses and the
// client's behaviour after failures.
#include <gtest/gtest.h>

#include <memory>

#include <sys/socket.h>

#include "TFakeDaemonTest.h"
#include "TLogCapture.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TConfigureData.h"
#include "protocol/client/TDaemonFlags.h"
#include "protocol/client/TIECDaemon.h"
#include "protocol/client/TIECDaemonStatus.h"
#include "protocol/client/TInterconnectionTableData.h"
#include "protocol/client/TTransientConfigurationData.h"

namespace {

using IECDaemonTest = TFakeDaemonTest;

TEST_F(IECDaemonTest, ReadStatus)
{
    // Command 8 has no arguments. The reply is the status word and four fields; the version bytes
    // 00 01 00 01 are 65536 + 1 = 65537.
    Fake.Step(TWire().B({0x00, 0x00, 0x00, 0x08}),
              TWire().B({0, 0, 0, 0, 0x00, 0x01, 0x00, 0x01, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}));
    Connect();
    TIECDaemonStatus status;
    ASSERT_TRUE(Client->ReadStatus(status));
    EXPECT_EQ(status.Version, 65537);
    EXPECT_EQ(status.Triggers, 2);
    EXPECT_EQ(status.Events, 3);
    EXPECT_EQ(status.Capabilities, 4);
    EXPECT_EQ(Client->GetLastStatus(), 0);
    EXPECT_EQ(Client->GetErrorString(), "No error, everything went ok");
}

TEST_F(IECDaemonTest, ConfigurationCommands)
{
    // write_config: index 10 and the six config_t fields.
    Fake.Step(TWire().B({0, 0, 0, 10, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0xE6, 0x80, 0, 0, 1}),
              TWire().I(0));
    // The reply starts with the status, then holds the six fields in the order in which they are
    // written: frequency 0, mode 2, channel 0, windowing 1, voltage 0 and the mask.
    Fake.Step(TWire().B({0, 0, 0, 11}), TWire().I(0).I(0).I(2).I(0).I(1).I(0).U(0xFFFFFFFF));
    // write_sys_config: run and reset.
    Fake.Step(TWire().B({0, 0, 0, 15, 0, 0, 0, 3}), TWire().I(0));
    // The second word is the flag value and is read only after a status of 0.
    Fake.Step(TWire().B({0, 0, 0, 16}), TWire().I(0).U(1));
    // dump: the confirmation word as two 32-bit words, "EN50160!".
    Fake.Step(TWire().B({0, 0, 0, 14, 'E', 'N', '5', '0', '1', '6', '0', '!'}), TWire().I(0));
    Fake.Step(TWire().B({0, 0, 0, 17, 0, 0, 0, 9}), TWire().I(-12));
    Fake.Step(TWire().B({0, 0, 0, 9, 0, 0, 0, 4}), TWire().I(0));
    // The script must be finished here, since Connect starts the thread that reads it.
    Connect();

    TConfigureData written;
    written.Frequency = 1;
    written.Mode = 3;
    written.Channel = 2;
    written.Windowing = 1;
    written.Voltage = 230;
    // The top bit is set to show that the mask travels as an unsigned word, 80 00 00 01.
    written.FlaggingMask = 0x80000001u;
    EXPECT_TRUE(Client->WriteConfiguration(written));
    TConfigureData read;
    ASSERT_TRUE(Client->ReadConfiguration(read));
    EXPECT_EQ(read.Mode, 2);
    EXPECT_EQ(read.Windowing, 1);
    EXPECT_EQ(read.FlaggingMask, 0xFFFFFFFFu);
    EXPECT_TRUE(Client->WriteSystemConfiguration(TDaemonFlags(3)));
    // Starts with other bits than the reply, so the result 1 shows that the value is replaced;
    // merging 6 and 1 would give 7.
    TDaemonFlags flags(6);
    ASSERT_TRUE(Client->ReadSystemConfiguration(flags));
    EXPECT_EQ(flags.GetValue(), 1);
    EXPECT_TRUE(Client->DumpEN50160());
    int handle = 9;
    EXPECT_FALSE(Client->ManualTrigger(handle));
    EXPECT_EQ(Client->GetLastStatus(), -12);
    EXPECT_EQ(Client->GetErrorString(), "Invalid id");
    // Works although the call before it was refused: an error status is a complete reply and
    // leaves the connection open.
    EXPECT_TRUE(Client->ReleaseResource(4));
    ASSERT_TRUE(Fake.Served());
}

TEST_F(IECDaemonTest, InterconnectionTableAsTheRecordHoldsIt)
{
    // One length word serves both masks and does not count their zero bytes. Offsets and matrix
    // carry no count of their own. Doubles go out as IEEE 754 with the high byte first: 230 is
    // 1.796875 times 2 to the 7th, so the exponent field is 1023 + 7 = 0x406 and the bytes begin
    // with 40 6C C0.
    const TBytes expected = {0, 0, 0, 0,                         // CMD_WRITE_INTERCONNECTION
                             0, 0, 0, 2,                         // length of the channel mask
                             '1', '1', 0,                        // channel mask and its zero byte
                             '0', '1', 0,                        // DC mask and its zero byte
                             0, 0, 0, 3,                         // measurement channels
                             0x3F, 0xE0, 0, 0, 0, 0, 0, 0,       // offset 0.5
                             0xBF, 0xF0, 0, 0, 0, 0, 0, 0,       // offset -1.0
                             0x3F, 0xF0, 0, 0, 0, 0, 0, 0,       // matrix 1.0
                             0x40, 0x00, 0, 0, 0, 0, 0, 0,       // matrix 2.0
                             0x40, 0x6C, 0xC0, 0, 0, 0, 0, 0};   // matrix 230.0
    // The reply is the status alone, here a refusal, whose text is checked below.
    Fake.Step(expected, TWire().I(-6));
    Connect();
    TInterconnectionTableData table;
    table.ChannelMask = "11";
    table.DcMask = "01";
    table.Channels = 3;
    table.Offsets = {0.5, -1.0};
    table.Matrix = {1.0, 2.0, 230.0};
    EXPECT_FALSE(Client->WriteInterconnectionTable(table));
    EXPECT_EQ(Client->GetErrorString(), "IEC daemon driver is busy");
    ExpectSent(expected);
}

TEST_F(IECDaemonTest, RegisterCapabilityAndItsRefusal)
{
    // The command word 1 and nine fields in the order in which they are set below. The sub-index
    // -1 travels as four FF bytes, and the buffer size 256 as 00 00 01 00.
    const TBytes request = {0, 0, 0, 1,  0, 0, 0, 2,  0, 0, 0, 3,  0x80, 0, 0, 0, 0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF,
                            0, 0, 0, 5,  0, 0, 0, 6,  0, 0, 0x01, 0x00, 0, 0, 0, 60};
    Fake.Step(request, TWire().I(0).I(7));
    // A refusal carries no handle. A client that waited for one would run into its time-out here.
    Fake.Step(request, TWire().I(-15));
    Connect();
    TCapabilityData capability;
    capability.Channel = 2;
    capability.Type = 3;
    capability.Flags = 0x80000000u;
    capability.SubIndex0 = 4;
    capability.SubIndex1 = -1;
    capability.FreeStart = 5;
    capability.FreeInterval = 6;
    capability.BufferSize = 256;
    capability.BufferTime = 60;
    int handle = 0;
    ASSERT_TRUE(Client->RegisterCapability(capability, handle));
    EXPECT_EQ(handle, 7);
    // A value that the daemon never sends, to show whether the refused call writes to it.
    handle = 99;
    EXPECT_FALSE(Client->RegisterCapability(capability, handle));
    EXPECT_EQ(handle, 99) << "the out-parameter is left alone";
    EXPECT_EQ(Client->GetLastStatus(), -15);
    EXPECT_EQ(Client->GetErrorString(), "Invalid capability");
    TWire both;
    both.Add(request).Add(request);
    ExpectSent(both);
}

// The request halves only send and the finish halves only read. Replies carry nothing that names
// their request, so the finish calls must follow the order of the requests.
TEST_F(IECDaemonTest, PipelinedRegistrationsAnswerInRequestOrder)
{
    TCapabilityData first, second;
    first.Type = 3;
    second.Type = 2;
    TWire requests;
    requests.I(1).I(0).I(3).U(0).I(0).I(0).I(0).I(0).I(0).I(0);
    requests.I(1).I(0).I(2).U(0).I(0).I(0).I(0).I(0).I(0).I(0);
    requests.I(9).I(11);  // a release pipelined behind them
    // A single step for all 88 bytes: the daemon answers only after both registrations and the
    // release have arrived. A client that waited for a reply in between would get none. The
    // replies then come in one piece, so each finish call must take just its own words: two, two
    // and one.
    Fake.Step(requests, TWire().I(0).I(11).I(0).I(12).I(-12));
    Connect();
    EXPECT_TRUE(Client->RequestRegisterCapability(first));
    EXPECT_TRUE(Client->RequestRegisterCapability(second));
    EXPECT_TRUE(Client->RequestReleaseResource(11));
    EXPECT_EQ(Client->GetLastStatus(), 0) << "request halves leave the status alone";
    int a = 0, b = 0;
    EXPECT_TRUE(Client->FinishRegisterCapability(a));
    EXPECT_TRUE(Client->FinishRegisterCapability(b));
    // The release is refused with -12, which does not disturb the two replies read before it.
    EXPECT_FALSE(Client->FinishReleaseResource());
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(Client->GetLastStatus(), -12);
    ExpectSent(requests);
}

TEST_F(IECDaemonTest, ReadCapabilityByCursorAndByHandle)
{
    // The nine fields shared by both successful replies: channel, type, flags, two sub-indices,
    // free start, free interval, buffer size and buffer time.
    const TWire fields = TWire().I(1).I(3).U(5).I(0).I(0).I(0).I(0).I(100).I(10);
    // Access 4 names a capability by handle, so the request ends with the handle 8 and the reply
    // does not repeat it. On the wire the access comes before the handle, the reverse of the
    // call's arguments.
    Fake.Step(TWire().I(7).I(4).I(8), TWire().I(0).Add(fields));
    // Access 1 sends no handle, and the reply puts the handle it found ahead of the fields.
    // Reading it for access 4 as well, or leaving it out here, would shift every field by one
    // word.
    Fake.Step(TWire().I(7).I(1), TWire().I(0).U(8).Add(fields));
    Fake.Step(TWire().I(7).I(3), TWire().I(-12));
    Fake.Step(TWire().I(7).I(2), TWire().I(-5));
    Connect();
    TCapabilityData c;
    // A marker that the reply does not contain, to show that the handle stays as the caller set
    // it.
    c.Handle = 77;
    ASSERT_TRUE(Client->ReadCapability(8, 4, c));
    EXPECT_EQ(c.Handle, 77) << "access 4 reads no handle";
    EXPECT_EQ(c.Channel, 1);
    EXPECT_EQ(c.Type, 3);
    EXPECT_EQ(c.Flags, 5u);
    EXPECT_EQ(c.BufferSize, 100);
    EXPECT_EQ(c.BufferTime, 10);
    TCapabilityData d;
    // The 0 is not sent: the scripted request for this access has only two words.
    ASSERT_TRUE(Client->ReadCapability(0, 1, d));
    EXPECT_EQ(d.Handle, 8);
    EXPECT_EQ(d.BufferTime, 10);
    // Refusals of a cursor access carry the status alone, without handle or fields.
    EXPECT_FALSE(Client->ReadCapability(0, 3, d));
    EXPECT_EQ(Client->GetLastStatus(), -12);
    EXPECT_FALSE(Client->ReadCapability(0, 2, d));
    EXPECT_EQ(Client->GetLastStatus(), -5);
    ASSERT_TRUE(Fake.Served());
}

TEST_F(IECDaemonTest, TransientConfiguration)
{
    TWire written;
    // Command 12, the sample rate, four offsets and then four scales. The fifth value of each
    // list, 5 and 50, is dropped, which keeps the request at its fixed size.
    written.I(12).I(1000000);
    for (double v : {1.0, 2.0, 3.0, 4.0, 10.0, 20.0, 30.0, 40.0})
        written.D(v);
    Fake.Step(written, TWire().I(-26));
    // Fewer than four values: the missing ones go as 0.0.
    const TWire padded = TWire().I(12).I(200).D(1).D(2).D(3).D(0).D(5).D(6).D(7).D(8);
    Fake.Step(padded, TWire().I(0));
    Fake.Step(TWire().I(13), TWire().I(0).I(500).D(0.5).D(1.5).D(2.5).D(3.5).D(5).D(6).D(7).D(8));
    Fake.Step(TWire().I(13), TWire().I(0).I(600).D(0.5).D(1.5).D(2.5).D(3.5).D(5).D(6).D(7).D(8));
    Connect();
    TTransientConfigurationData five;
    five.SampleRate = 1000000;
    five.Offsets = {1, 2, 3, 4, 5};
    five.Scales = {10, 20, 30, 40, 50};
    EXPECT_FALSE(Client->WriteTransientConfiguration(five));
    EXPECT_EQ(Client->GetErrorString(), "Invalid sampling rate for transient data");
    EXPECT_EQ(Capture.Count("IEC Daemon can handle only 4 scales/offsets!"), 1);
    // Five offsets and five scales are equal in number, so only the limit of four is logged for
    // the first write.
    EXPECT_EQ(Capture.Count("Number of offsets and scale factors differ!"), 0);
    TTransientConfigurationData three;
    three.SampleRate = 200;
    three.Offsets = {1, 2, 3};
    three.Scales = {5, 6, 7, 8};
    EXPECT_TRUE(Client->WriteTransientConfiguration(three));
    EXPECT_EQ(Capture.Count("Number of offsets and scale factors differ!"), 1);
    // The second write logs both messages: three offsets do not match four scales, and three is
    // not the four that the daemon handles.
    EXPECT_EQ(Capture.Count("IEC Daemon can handle only 4 scales/offsets!"), 2);

    // Empty lists grow to the four values received.
    TTransientConfigurationData empty;
    ASSERT_TRUE(Client->ReadTransientConfiguration(empty));
    EXPECT_EQ(empty.SampleRate, 500);
    EXPECT_EQ(empty.Offsets, (std::vector<double>{0.5, 1.5, 2.5, 3.5}));
    EXPECT_EQ(empty.Scales, (std::vector<double>{5, 6, 7, 8}));
    TTransientConfigurationData six;
    // The reply replaces the first four values; the 9 and 10 behind them have no counterpart on
    // the wire and are kept.
    six.Offsets = {0, 0, 0, 0, 9, 10};
    ASSERT_TRUE(Client->ReadTransientConfiguration(six));
    EXPECT_EQ(six.Offsets, (std::vector<double>{0.5, 1.5, 2.5, 3.5, 9, 10}));
    ExpectSent(TWire().Add(written).Add(padded).I(13).I(13));
}

TEST_F(IECDaemonTest, TimeoutGivesStatusOneAndClosesTheConnection)
{
    // The empty reply makes the daemon take the request and stay silent, so the client fails while
    // reading and not while sending.
    Fake.Step(TWire().I(8), {});  // never answered
    Connect();
    // Set after connecting and before the exchange, so the test need not sit through the client's
    // usual time-out.
    Client->SetTimeouts(100, 100);
    TIECDaemonStatus status;
    status.Version = 42;
    EXPECT_FALSE(Client->ReadStatus(status));
    // A failed read leaves the caller's object as it was.
    EXPECT_EQ(status.Version, 42);
    EXPECT_EQ(Client->GetLastStatus(), 1);
    EXPECT_EQ(Client->GetErrorString(), "Exception: unable to read/write from IEC Daemon.");
    // Closing matters because a late reply would otherwise be taken for the answer to the next
    // request.
    EXPECT_EQ(Client->GetDescriptor(), -1) << "a failed exchange closes the connection";
    EXPECT_EQ(Capture.Count("ZAVI Socket Exception: Unable to read Type value due to IEC Daemon socket timeout."), 1);
    // Every later exchange fails the same way, without sending anything.
    TCapabilityData capability;
    EXPECT_FALSE(Client->RequestRegisterCapability(capability));
    EXPECT_FALSE(Client->ReadStatus(status));
    EXPECT_EQ(Client->GetLastStatus(), 1);
    // The four bytes of the first request are all that arrived: the two later calls failed before
    // sending.
    EXPECT_EQ(Hex(Fake.Received()), Hex(TWire().I(8)));
}

// The counterpart of the time-out: the exchange fails on its first half, and the client must end
// in the same state.
TEST_F(IECDaemonTest, FailedSendClosesTheConnection)
{
    Connect();
    // Shuts the sending side of the client's own socket. The descriptor stays valid, so the client
    // still believes it is connected and finds out only when it writes.
    ASSERT_EQ(shutdown(Client->GetDescriptor(), SHUT_WR), 0);
    TIECDaemonStatus status;
    EXPECT_FALSE(Client->ReadStatus(status));
    EXPECT_EQ(Client->GetLastStatus(), 1);
    EXPECT_EQ(Client->GetDescriptor(), -1);
    EXPECT_EQ(Capture.Count("ZAVI Socket Exception: Could not write to the socket."), 1);
}

// Closing twice is allowed. Later calls report status 1, as after a failed exchange, so callers
// need no separate check for a closed client.
TEST_F(IECDaemonTest, ClosedClientStaysUsableAsAnObject)
{
    Connect();
    Client->Close();
    Client->Close();
    TIECDaemonStatus status;
    EXPECT_FALSE(Client->ReadStatus(status));
    EXPECT_EQ(Client->GetLastStatus(), 1);
    EXPECT_EQ(Client->GetDescriptor(), -1);
}

TEST(IECDaemonStatusText, TextTable)
{
    struct Case { int status; const char *text; };
    // The texts are compared whole, so a change of wording or spelling must be made here too. The
    // rows 2, -31 and -38 have no text of their own and show the fallback with the number in
    // brackets. The last row is a status that the client class defines itself.
    const Case cases[] = {
        {0, "No error, everything went ok"},
        {1, "Exception: unable to read/write from IEC Daemon."},
        {2, "Unknown IECDaemon error [2]"},
        {-1, "Invalid command index"},
        {-5, "Invalid number of software channels (scaled data)"},
        {-7, "Specified bufsize exceeds MAX_BUFSIZE, or buffer size and timescale not compatible (integer overflow "
             "expected)"},
        {-29, "Invalid limits for clasifier"},
        {-30, "Invalid transient pretrigger settings"},
        {-31, "Unknown IECDaemon error [-31]"},
        {-32, "Invalid magic number for EN50160 dump"},
        {-35, "Time for reading (ACC_TIME) in the past - no more data in ring bugger"},
        {-37, "Error during registration of harmonic group capability - mismatch between lower index, upper index "
              "and buffer size"},
        {-38, "Unknown IECDaemon error [-38]"},
        {TIECDaemon::StatusReplySizeMismatch, "Reply data of unexpected size from IEC Daemon"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TIECDaemon::StatusText(c.status), c.text) << c.status;
}

// A status that the client does not know is kept and shown with its number, whether negative or
// positive.
TEST_F(IECDaemonTest, UnknownStatusFromTheWireHasTheUnknownForm)
{
    Fake.Step(TWire().I(8), TWire().I(-31));
    // This second exchange is possible only because the unknown status before it did not close the
    // connection.
    Fake.Step(TWire().I(8), TWire().I(2));
    Connect();
    TIECDaemonStatus status;
    EXPECT_FALSE(Client->ReadStatus(status));
    EXPECT_EQ(Client->GetErrorString(), "Unknown IECDaemon error [-31]");
    EXPECT_FALSE(Client->ReadStatus(status));
    EXPECT_EQ(Client->GetErrorString(), "Unknown IECDaemon error [2]");
}

}  // namespace
