// Type-specific trigger data as CMD_WRITE_TRIGGER sends it and the reply of
// CMD_READ_TRIGGER carries it, for every trigger type.
#include <gtest/gtest.h>

#include <memory>

#include "TFakeDaemonTest.h"
#include "TLogCapture.h"
#include "protocol/client/TIECDaemon.h"
#include "protocol/client/TIECDaemonStatus.h"
#include "protocol/client/TTriggerData.h"

namespace {

// The fixed header of a trigger request or reply, after the command index.
TWire Header(int type)
{
    // The values mirror those of Trigger below: channel 1, capability 2, action 6, then after
    // three zeros Begin and End as seconds and nanoseconds. Change both helpers together.
    return TWire().I(type).I(1).I(2).I(6).I(0).I(0).I(0).I(100).I(0).I(200).I(0);
}

TTriggerData Trigger(int type)
{
    TTriggerData t;
    t.Type = type;
    t.Channel = 1;
    t.Capability = 2;
    t.Action = 6;
    t.Begin = {100, 0};
    t.End = {200, 0};
    return t;
}

using IECDaemonTriggerData = TFakeDaemonTest;

// Sends one request per type, except type 8, which has a test of its own, and compares the bytes.
// After the header comes the size of the type's data and then the data itself; compound triggers
// appear twice, with and without operands.
TEST_F(IECDaemonTriggerData, EveryTypeIsWrittenWithItsSizeAndFields)
{
    struct Case { TTriggerData trigger; TWire data; };
    std::vector<Case> cases;
    {
        TTriggerData t = Trigger(0);
        t.DsiData = {0.9, 0.02, 230.0, 0.01, 1.0};
        // The size counts only the data behind it: five doubles of eight bytes make 40.
        cases.push_back({t, TWire().I(40).D(0.9).D(0.02).D(230.0).D(0.01).D(1.0)});
    }
    {
        TTriggerData t = Trigger(1);
        t.LevelData.Slope = 1;
        t.LevelData.Amount = 230.0;
        t.LevelData.Hysteresis = 2.0;
        t.LevelData.Holdoff = 0.5;
        // Written as raw bytes to pin the big-endian layout: the size 28 is a four-byte slope plus
        // three doubles, and 230.0 is 0x406CC00000000000.
        cases.push_back({t, TWire().B({0, 0, 0, 28, 0, 0, 0, 1, 0x40, 0x6C, 0xC0, 0, 0, 0, 0, 0,
                                       0x40, 0x00, 0, 0, 0, 0, 0, 0, 0x3F, 0xE0, 0, 0, 0, 0, 0, 0})});
    }
    {
        TTriggerData t = Trigger(2);
        t.SignalFormData = {0.1, 0.2};
        cases.push_back({t, TWire().I(16).D(0.1).D(0.2)});
    }
    {
        TTriggerData t = Trigger(3);
        t.PhaseData = {5.0, 0.3};
        cases.push_back({t, TWire().I(16).D(5.0).D(0.3)});
    }
    {
        TTriggerData t = Trigger(4);
        t.SlewRateData = {7.0, 0.4};
        cases.push_back({t, TWire().I(16).D(7.0).D(0.4)});
    }
    {
        TTriggerData t = Trigger(5);
        t.TimeData = {1000, 5, 60, 7};
        // Four integers of four bytes each give 16, seconds before nanoseconds, start before
        // repetition; 1000 is 0x03E8.
        cases.push_back({t, TWire().B({0, 0, 0, 16, 0, 0, 0x03, 0xE8, 0, 0, 0, 5, 0, 0, 0, 60, 0, 0, 0, 7})});
    }
    {
        // trigger 7 and not trigger 9
        TTriggerData t = Trigger(6);
        // The vector is a flat list in which 4 announces that the next entry is a trigger handle.
        // On the wire an operand code takes one byte and a handle four, so the size is 5 + 5 + 1 +
        // 1 plus 8 for the holdoff, 20 in all.
        t.CompoundData.Operands = {4, 7, 4, 9, 1, 0};
        t.CompoundData.Holdoff = 2.0;
        cases.push_back({t, TWire().B({0, 0, 0, 20, 0x04, 0, 0, 0, 7, 0x04, 0, 0, 0, 9, 0x01, 0x00}).D(2.0)});
    }
    {
        TTriggerData t = Trigger(6);
        t.CompoundData.Holdoff = 1.0;
        // Without operands only the holdoff is left, and the size is 8.
        cases.push_back({t, TWire().I(8).D(1.0)});
    }
    {
        TTriggerData t = Trigger(7);
        t.SignalFormChangeData = {0.6, 0.7};
        cases.push_back({t, TWire().I(16).D(0.6).D(0.7)});
    }
    {
        TTriggerData t = Trigger(9);
        t.TransientData = {100.0, 0.001, 0.5};
        cases.push_back({t, TWire().I(24).D(100.0).D(0.001).D(0.5)});
    }
    {
        TTriggerData t = Trigger(10);
        t.ManualData.Holdoff = 3.0;
        cases.push_back({t, TWire().I(8).D(3.0)});
    }
    TWire all;
    int handle = 20;
    for (const Case &c : cases) {
        TWire request = TWire().I(2).Add(Header(c.trigger.Type)).Add(c.data);
        // A reply is status 0 and a handle counting up from 20, so case i must receive 20 + i and
        // a reply matched to the wrong request would show.
        Fake.Step(request, TWire().I(0).I(handle++));
        all.Add(request);
    }
    Connect();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        int got = 0;
        ASSERT_TRUE(Client->RegisterTrigger(cases[i].trigger, got)) << "case " << i;
        EXPECT_EQ(got, 20 + static_cast<int>(i));
    }
    ExpectSent(all);
    EXPECT_EQ(Capture.Count("Requesting trigger type: 5; Time window: 100.0; 200.0"), 1);
    // Seconds and nanoseconds are logged as one time stamp, so start {1000, 5} reads
    // 1000.000000005.
    EXPECT_EQ(Capture.Count("Time trigger set at: 1000.000000005, Time repetition: 60.000000007"), 1);
    EXPECT_EQ(Capture.Count("Compound data size: 20"), 1);
    EXPECT_EQ(Capture.Count("Operand:  9"), 1);
    EXPECT_EQ(Capture.Count("Manual: holdoff(3)"), 1);
}

TEST_F(IECDaemonTriggerData, DigitalTriggerGoesWithoutDataAndTheDaemonRefusesIt)
{
    // For this type the request ends with the header; not even a size of zero follows.
    const TWire request = TWire().I(2).Add(Header(8));
    Fake.Step(request, TWire().I(-2));
    Connect();
    int handle = 5;
    EXPECT_FALSE(Client->RegisterTrigger(Trigger(8), handle));
    // A refused registration leaves the caller's handle as it was, and the daemon's status stays
    // available through GetLastStatus.
    EXPECT_EQ(handle, 5);
    EXPECT_EQ(Client->GetLastStatus(), -2);
    EXPECT_EQ(Capture.Count("WriteTriggerDigital is not implemented yet."), 1);
    ExpectSent(request);
}

TEST_F(IECDaemonTriggerData, ReadTriggerFillsTheTypeFields)
{
    // The request is the command, the access mode and, for access 4, the handle. Access 1 and 3
    // send no handle; their replies carry one between the status and the header instead.
    Fake.Step(TWire().I(4).I(4).I(3),
              TWire().I(0).Add(Header(6)).B({0, 0, 0, 20, 4, 0, 0, 0, 7, 4, 0, 0, 0, 9, 1, 0}).D(2.5));
    Fake.Step(TWire().I(4).I(1), TWire().I(0).U(3).Add(Header(0)).I(40).D(1).D(2).D(3).D(4).D(5));
    Fake.Step(TWire().I(4).I(3), TWire().I(0).U(4).Add(Header(5)).I(16).I(10).I(11).I(12).I(13));
    Fake.Step(TWire().I(4).I(3), TWire().I(-12));
    Connect();
    TTriggerData compound;
    // Eight entries are preset but the reply holds six, so the last two survive. After reading
    // into a used object, the vector's length is not the number of operands received.
    compound.CompoundData.Operands = {9, 9, 9, 9, 9, 9, 9, 99};
    ASSERT_TRUE(Client->ReadTrigger(3, 4, compound));
    EXPECT_EQ(compound.TriggerHandle, 0) << "access 4 reads no handle";
    EXPECT_EQ(compound.Type, 6);
    EXPECT_EQ(compound.Action, 6);
    EXPECT_EQ(compound.End, (TTimestamp{200, 0}));
    EXPECT_EQ(compound.CompoundData.Operands, (std::vector<int32_t>{4, 7, 4, 9, 1, 0, 9, 99}))
        << "entries past those read stay";
    EXPECT_DOUBLE_EQ(compound.CompoundData.Holdoff, 2.5);
    TTriggerData dsi;
    ASSERT_TRUE(Client->ReadTrigger(0, 1, dsi));
    EXPECT_EQ(dsi.TriggerHandle, 3);
    EXPECT_DOUBLE_EQ(dsi.DsiData.Level, 1);
    EXPECT_DOUBLE_EQ(dsi.DsiData.Holdoff, 5);
    TTriggerData time;
    ASSERT_TRUE(Client->ReadTrigger(0, 3, time));
    EXPECT_EQ(time.TriggerHandle, 4);
    EXPECT_EQ(time.TimeData.Start.Seconds, 10);
    EXPECT_EQ(time.TimeData.Repetition.Nanoseconds, 13);
    // The fourth reply is a bare negative status: the read fails and nothing more is expected from
    // the stream.
    EXPECT_FALSE(Client->ReadTrigger(0, 3, time));
    EXPECT_EQ(Client->GetLastStatus(), -12);
}

TEST_F(IECDaemonTriggerData, SizeMismatchConsumesTheAnnouncedBytesAndFails)
{
    struct Case { int type; TWire data; const char *message; };
    // Each size disagrees with what the type needs, such as 12 instead of 40 for type 0. In the
    // compound case of 11 bytes, 8 belong to the holdoff and 3 to the operands: 1 is complete, but
    // 4 needs a four-byte handle and only one byte remains.
    const Case cases[] = {
        {0, TWire().I(12).I(1).I(2).I(3), "Invalid size (12) of DSI specific data"},
        {1, TWire().I(24).D(1).D(2).D(3), "Invalid size (24) of Level specific data"},
        {2, TWire().I(8).D(1), "Invalid size (8) of SignalForm specific data"},
        {4, TWire().I(0), "Invalid size (0) of SlewRate specific data"},
        {9, TWire().I(16).D(1).D(2), "Invalid size (16) of Transient specific data"},
        {10, TWire().I(16).D(1).D(2), "Invalid size (16) of Manual specific data"},
        // A handle that would cross the announced length.
        {6, TWire().I(11).B({1, 4, 0}).D(1), "Operand crosses the end of the Compound specific data"},
        {6, TWire().I(4).B({1, 2, 3, 4}), "Invalid size (4) of Compound specific data"},
        {11, TWire().I(4).I(0), "Unknown trigger specified, check TRIG_* in pq_protocol."},
    };
    for (const Case &c : cases) {
        Fake.Step(TWire().I(4).I(4).I(1), TWire().I(0).Add(Header(c.type)).Add(c.data));
        // The next reply must be read from its first byte.
        Fake.Step(TWire().I(8), TWire().I(0).I(65537).I(0).I(0).I(0));
    }
    Connect();
    for (const Case &c : cases) {
        TTriggerData trigger;
        // The preset value shows that a failed read leaves this field untouched.
        trigger.DsiData.Level = 42;
        EXPECT_FALSE(Client->ReadTrigger(1, 4, trigger)) << c.message;
        EXPECT_EQ(Client->GetLastStatus(), TIECDaemon::StatusReplySizeMismatch) << c.message;
        EXPECT_DOUBLE_EQ(trigger.DsiData.Level, 42);
        EXPECT_EQ(Capture.Count(c.message), 1) << c.message;
        TIECDaemonStatus status;
        // This read succeeds only if the bad data was consumed exactly; a leftover or missing byte
        // would shift the status and the version.
        EXPECT_TRUE(Client->ReadStatus(status)) << "after " << c.message;
        EXPECT_EQ(status.Version, 65537);
    }
}

TEST_F(IECDaemonTriggerData, ImpossibleSizeClosesTheConnection)
{
    // A negative size cannot be skipped, so the start of the next reply is unknown. The client
    // therefore drops the connection, unlike in the mismatches above, and the descriptor becomes
    // -1.
    Fake.Step(TWire().I(4).I(4).I(1), TWire().I(0).Add(Header(0)).I(-8));
    Connect();
    TTriggerData trigger;
    EXPECT_FALSE(Client->ReadTrigger(1, 4, trigger));
    EXPECT_EQ(Client->GetLastStatus(), 1);
    EXPECT_EQ(Client->GetDescriptor(), -1);
}

}  // namespace
