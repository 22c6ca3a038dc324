// The application's daemon client against the real daemon: connection and
// the ZAVI counts, status, measurement and system configuration, the
// interconnection table, cursor reads, and what a vanished daemon leaves.
#include <memory>
#include <signal.h>
#include <sys/wait.h>

#include "core/TCounterStatus.h"
#include "core/TCounterStatusObserver.h"
#include "core/TNamedSubjects.h"
#include "daemon_fixture.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TConfigureData.h"
#include "protocol/client/TDaemonFlags.h"
#include "protocol/client/TDummyIECDaemon.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TIECDaemon.h"
#include "protocol/client/TIECDaemonStatus.h"
#include "protocol/client/TInterconnectionTableData.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TTriggerData.h"

namespace {

// An idle daemon on the simulator's own scenario and pace: the client
// under test writes the interconnection and the run flag itself.
class IECDaemonRealTest : public MeasuringTest {
protected:
    void SetUp() override
    {
        Measurement m;
        m.speed = "";
        m.mask = "";
        m.run = false;
        ASSERT_NO_FATAL_FAILURE(StartMeasuring(m));
        Client.reset(TIECDaemon::Create(daemon->socket_path()));
        // Create gives a dummy object when it cannot connect, so the type, not a null check, shows
        // that there is a connection.
        ASSERT_NE(dynamic_cast<TIECDaemon *>(Client.get()), nullptr) << daemon->log();
    }
    void TearDown() override
    {
        Client.reset(); // before its daemon goes
        MeasuringTest::TearDown();
    }
    // The cast is valid because SetUp has checked the type. Tests use this for the numeric status
    // of the last request.
    TIECDaemon &Real() { return *static_cast<TIECDaemon *>(Client.get()); }

    std::unique_ptr<IIECDaemon> Client;
};

TInterconnectionTableData ThreeChannels()
{
    TInterconnectionTableData table;
    table.ChannelMask = "7";
    table.DcMask = "0";
    table.Channels = 3;
    table.Offsets = {0.0, 0.0, 0.0};
    // One row for each channel and one column for each input in the mask: mask 7 has three inputs,
    // so three channels need nine weights.
    table.Matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    return table;
}

TEST_F(IECDaemonRealTest, StatusOfAnIdleDaemon)
{
    TIECDaemonStatus status;
    ASSERT_TRUE(Client->ReadStatus(status)) << Client->GetErrorString();
    // The version is written out as a number, so this test has to change together with the
    // protocol version.
    EXPECT_EQ(status.Version, 0x00010001);
    EXPECT_EQ(status.Triggers, 0);
    EXPECT_EQ(status.Events, 0);
    EXPECT_EQ(status.Capabilities, 0);
    EXPECT_EQ(Client->GetErrorString(), "No error, everything went ok");
}

TEST_F(IECDaemonRealTest, ConnectionsAreCounted)
{
    TCounterStatus counter;
    // The observer is attached after SetUp has made its client, so that connection is not counted
    // and two more give 2, not 3.
    TCounterStatusObserver observer(&counter, &TNamedSubjects::Zavi);
    {
        std::unique_ptr<IIECDaemon> second(TIECDaemon::Create(daemon->socket_path()));
        std::unique_ptr<IIECDaemon> third(TIECDaemon::Create(daemon->socket_path()));
        EXPECT_EQ(counter.CurrentCount, 2u);
        TIECDaemonStatus status;
        EXPECT_TRUE(third->ReadStatus(status));
    }
    // Both clients end with the block above. The current count falls back to 0, while the total
    // keeps the 2 connections that were made.
    EXPECT_EQ(counter.CurrentCount, 0u);
    EXPECT_EQ(counter.TotalCount, 2u);
}

TEST_F(IECDaemonRealTest, InterconnectionAndMeasurementConfiguration)
{
    ASSERT_TRUE(Client->WriteInterconnectionTable(ThreeChannels())) << Client->GetErrorString();
    TConfigureData written;
    written.Frequency = 0;
    written.Mode = 3;
    // The highest valid channel of a three-channel table, as channels count from 0.
    written.Channel = 2;
    written.Windowing = 1;
    written.Voltage = 230;
    written.FlaggingMask = 0x20000;
    ASSERT_TRUE(Client->WriteConfiguration(written)) << Client->GetErrorString();
    TConfigureData read;
    ASSERT_TRUE(Client->ReadConfiguration(read));
    EXPECT_EQ(read.Frequency, 0);
    EXPECT_EQ(read.Mode, 3);
    EXPECT_EQ(read.Channel, 2);
    EXPECT_EQ(read.Windowing, 1);
    EXPECT_EQ(read.Voltage, 0) << "the daemon does not keep the voltage";
    EXPECT_EQ(read.FlaggingMask, 0x20000u);

    written.Channel = 3;  // beyond the table's three channels
    EXPECT_FALSE(Client->WriteConfiguration(written));
    EXPECT_EQ(Real().GetLastStatus(), PQ_ERR_CHANNEL);
    EXPECT_EQ(Client->GetErrorString(), "Invalid number of software channels");
    // The channel is still 3, yet the error names the frequency: of two wrong fields the frequency
    // is reported.
    written.Frequency = 2;
    EXPECT_FALSE(Client->WriteConfiguration(written));
    EXPECT_EQ(Client->GetErrorString(), "Wrong frequency setting (50 or 60 is allowed)");

    TInterconnectionTableData bad = ThreeChannels();
    // Mask F has four inputs, so three channels would need 12 weights, but the matrix still has 9.
    bad.ChannelMask = "F";
    EXPECT_FALSE(Client->WriteInterconnectionTable(bad));
    EXPECT_EQ(Client->GetErrorString(), "Parse error");
    TIECDaemonStatus status;
    EXPECT_TRUE(Client->ReadStatus(status)) << "the connection stays in step after a refusal";
}

TEST_F(IECDaemonRealTest, RunFlag)
{
    ASSERT_TRUE(Client->WriteInterconnectionTable(ThreeChannels()));
    TDaemonFlags flags;
    flags.Set(TDaemonFlags::Run);
    ASSERT_TRUE(Client->WriteSystemConfiguration(flags));
    TDaemonFlags read;
    ASSERT_TRUE(Client->ReadSystemConfiguration(read));
    EXPECT_EQ(read.Get(TDaemonFlags::Run), 1u);
    flags.Clear(TDaemonFlags::Run);
    ASSERT_TRUE(Client->WriteSystemConfiguration(flags));
    // The same object is read into again, so the 1 from the first read must be overwritten for the
    // next check to hold.
    ASSERT_TRUE(Client->ReadSystemConfiguration(read));
    EXPECT_EQ(read.Get(TDaemonFlags::Run), 0u);
}

TEST_F(IECDaemonRealTest, CursorReadsOnAnEmptyDaemon)
{
    TCapabilityData capability;
    EXPECT_FALSE(Client->ReadCapability(0, ACC_FIRST, capability));
    EXPECT_EQ(Real().GetLastStatus(), PQ_ERR_NOID);
    // Two kinds of refusal are told apart: ACC_FIRST is a valid way to read that finds nothing,
    // whereas ACC_NEWEST is not accepted for capabilities at all. ACC_TIME is likewise refused for
    // events below.
    EXPECT_FALSE(Client->ReadCapability(0, ACC_NEWEST, capability));
    EXPECT_EQ(Real().GetLastStatus(), PQ_ERR_ACCESS);
    TTriggerData trigger;
    EXPECT_FALSE(Client->ReadTrigger(0, ACC_FIRST, trigger));
    EXPECT_EQ(Real().GetLastStatus(), PQ_ERR_NOID);
    TEventData event;
    EXPECT_FALSE(Client->ReadEvent(ACC_ID, 5, TTimestamp{}, event, true));
    EXPECT_EQ(Real().GetLastStatus(), PQ_ERR_NOID);
    EXPECT_FALSE(Client->ReadEvent(ACC_TIME, 0, TTimestamp{1, 0}, event, false));
    EXPECT_EQ(Real().GetLastStatus(), PQ_ERR_ACCESS);
    // The daemon has no triggers, so no handle can be valid.
    int handle = 5;
    EXPECT_FALSE(Client->ManualTrigger(handle));
    EXPECT_EQ(Client->GetErrorString(), "Invalid id");
    TIECDaemonStatus status;
    EXPECT_TRUE(Client->ReadStatus(status));
}

TEST_F(IECDaemonRealTest, VanishedDaemonFailsWithStatusOneAndGivesDummies)
{
    kill(daemon->pid(), SIGKILL);
    // Waiting for the child makes sure that the process has ended and its sockets are closed
    // before the next request is sent.
    waitpid(daemon->pid(), nullptr, 0);
    TIECDaemonStatus status;
    EXPECT_FALSE(Client->ReadStatus(status));
    EXPECT_EQ(Real().GetLastStatus(), 1);
    // The client has dropped its socket after the failed request.
    EXPECT_EQ(Client->GetDescriptor(), -1);
    // With nobody listening, Create still returns an object, whose requests fail, so callers need
    // no null check.
    std::unique_ptr<IIECDaemon> next(TIECDaemon::Create(daemon->socket_path()));
    EXPECT_NE(dynamic_cast<TDummyIECDaemon *>(next.get()), nullptr);
    EXPECT_FALSE(next->ReadStatus(status));
}

// Registers the 200 ms RMS of channel 0 and a dip trigger on the half-cycle
// RMS, reads measured values and releases both.
TEST_F(IECDaemonRealTest, CapabilityAndTriggerRoundTrip)
{
    constexpr int RmsOf200ms = 3, RmsOfHalfCycle = 2, NotifyAndStore = 0x06;
    ASSERT_TRUE(Client->WriteInterconnectionTable(ThreeChannels()));
    TDaemonFlags run;
    run.Set(TDaemonFlags::Run);
    // The daemon runs before anything is registered, so the capability starts to fill its buffer
    // without a further request.
    ASSERT_TRUE(Client->WriteSystemConfiguration(run));

    TCapabilityData rms;
    rms.Channel = 0;
    rms.Type = RmsOf200ms;
    rms.BufferSize = 100;
    int capability = 0;
    ASSERT_TRUE(Client->RegisterCapability(rms, capability)) << Client->GetErrorString();

    TTriggerData dip;
    dip.Type = TTriggerData::Dsi;
    dip.Channel = 0;
    dip.Capability = RmsOfHalfCycle;
    dip.Action = NotifyAndStore;
    // The third value is the rated voltage, read back below as Rated. With the factor 0.9 the
    // limit lies at 207 V.
    dip.DsiData = {0.9, 0.02, 230.0, 0.1, 1.0};
    // Event ids are pushed to the connection that registered the trigger. One of its own keeps
    // them out of the answers that Client reads.
    std::unique_ptr<IIECDaemon> triggerClient(TIECDaemon::Create(daemon->socket_path()));
    int trigger = 0;
    ASSERT_TRUE(triggerClient->RegisterTrigger(dip, trigger)) << triggerClient->GetErrorString();

    // A reader of its own: a read that times out closes only its connection.
    std::unique_ptr<IIECDaemon> reader(TIECDaemon::Create(daemon->socket_path()));
    reader->SetTimeouts(3000, 3000);
    TReadData block;
    // The result is kept and only EXPECTed, so a failed read does not skip the releases below. The
    // block itself is examined last.
    const bool read = reader->ReadData(capability, ACC_OLDEST, 10, TTimestamp{}, block);
    EXPECT_TRUE(read) << reader->GetErrorString();

    TTriggerData back;
    ASSERT_TRUE(Client->ReadTrigger(trigger, ACC_ID, back)) << Client->GetErrorString();
    EXPECT_EQ(back.Type, TTriggerData::Dsi);
    EXPECT_EQ(back.Capability, RmsOfHalfCycle);
    EXPECT_EQ(back.Action, NotifyAndStore);
    EXPECT_DOUBLE_EQ(back.DsiData.Rated, 230.0);
    // Another connection registered this trigger, yet Client can release it by its handle.
    EXPECT_TRUE(Client->ReleaseResource(trigger)) << Client->GetErrorString();
    EXPECT_TRUE(Client->ReleaseResource(capability)) << Client->GetErrorString();
    TIECDaemonStatus status;
    ASSERT_TRUE(Client->ReadStatus(status));
    // Zero also means that nothing internal was left behind for the trigger's half-cycle RMS.
    EXPECT_EQ(status.Capabilities, 0);
    EXPECT_EQ(status.Triggers, 0);

    // The first sample is the reference for all others, so there must be one.
    ASSERT_GT(block.Samples, 0);
    EXPECT_EQ(block.Handle, static_cast<uint32_t>(capability));
    // Weights of 1 pass raw counts: the mean squares of a steady sine are
    // steady and positive, whatever the input's counts per volt.
    ASSERT_GT(block.Buffer[0].Value, 0.0);
    for (int i = 0; i < block.Samples; ++i)
        EXPECT_NEAR(block.Buffer[i].Value, block.Buffer[0].Value, block.Buffer[0].Value * 0.05) << "sample " << i;
}

}  // namespace
