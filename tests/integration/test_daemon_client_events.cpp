// The application's daemon client and a trigger's events on the real
// daemon: a DSI trigger on the half-cycle RMS, registered on one
// connection, which receives the pushed event ids; the events are read on
// another connection. 230 V / 50 Hz dipping to 115 V for five cycles from a
// zero crossing: the half cycles inside the dip have the mean square 115^2,
// the first one in it starts the condition and the first one after it
// ends it, 100 ms later.
#include <memory>

#include "daemon_fixture.h"
#include "protocol/client/TDaemonFlags.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TIECDaemon.h"
#include "protocol/client/TInterconnectionTableData.h"
#include "protocol/client/TTriggerData.h"

namespace {

// The daemon on its scenario; the client under test interconnects and
// runs it.
class IECDaemonEvents : public MeasuringTest {
protected:
    void SetUp() override
    {
        Measurement m;
        m.scenario = corpus_scenario("mains_dip_100ms");
        ASSERT_FALSE(m.scenario.empty());
        m.mask = "";
        m.run = false;
        ASSERT_NO_FATAL_FAILURE(StartMeasuring(m));
    }
};

TEST_F(IECDaemonEvents, DsiEventsPushedToTheRegisteringClientAreReadOnAnother)
{
    const auto expected = corpus_expected("mains_dip_100ms");
    const double rms = expected.at("dip.rms_v");
    std::unique_ptr<IIECDaemon> owner(TIECDaemon::Create(daemon->socket_path()));
    std::unique_ptr<IIECDaemon> reader(TIECDaemon::Create(daemon->socket_path()));
    ASSERT_NE(dynamic_cast<TIECDaemon *>(owner.get()), nullptr) << daemon->log();
    ASSERT_NE(dynamic_cast<TIECDaemon *>(reader.get()), nullptr);

    TInterconnectionTableData volts; // input 0 at 50 counts per volt
    volts.ChannelMask = "1";
    volts.DcMask = "0";
    volts.Channels = 1;
    volts.Offsets = {0.0};
    volts.Matrix = {1.0 / 50};
    owner->SetTimeouts(10000, 3000);
    ASSERT_TRUE(owner->WriteInterconnectionTable(volts)) << owner->GetErrorString();

    constexpr int RmsOfHalfCycle = 2, StoreAndPushBoth = 0x07;
    TTriggerData dip;
    dip.Type = TTriggerData::Dsi;
    dip.Channel = 0;
    dip.Capability = RmsOfHalfCycle;
    dip.Action = StoreAndPushBoth;
    dip.DsiData = {0.9, 2.0, 230.0, 0.0, 0.0};
    int trigger = 0;
    ASSERT_TRUE(owner->RegisterTrigger(dip, trigger)) << owner->GetErrorString();
    TDaemonFlags run;
    run.Set(TDaemonFlags::Run);
    ASSERT_TRUE(owner->WriteSystemConfiguration(run));

    owner->SetTimeouts(30000, 3000);
    const int start = owner->ReadEventNotification();
    const int end = owner->ReadEventNotification();
    ASSERT_GT(start, 0);
    ASSERT_GT(end, 0);

    TEventData s, e;
    ASSERT_TRUE(reader->ReadEvent(ACC_ID, start, TTimestamp{}, s, true)) << reader->GetErrorString();
    ASSERT_TRUE(reader->ReadEvent(ACC_ID, end, TTimestamp{}, e, false)) << reader->GetErrorString();
    EXPECT_EQ(s.TriggerType, TTriggerData::Dsi);
    EXPECT_EQ(s.TriggerHandle, static_cast<uint32_t>(trigger));
    EXPECT_EQ(s.RelatedEvent, static_cast<uint32_t>(end));
    EXPECT_EQ(e.RelatedEvent, static_cast<uint32_t>(start));
    EXPECT_EQ(s.Flags & 0x0cu, 0x04u);
    EXPECT_EQ(e.Flags & TEventData::EndOfEvent, TEventData::EndOfEvent);
    EXPECT_EQ(e.Start.Seconds, s.Start.Seconds);
    EXPECT_EQ(e.Start.Nanoseconds, s.Start.Nanoseconds);
    EXPECT_NEAR(e.Value, rms * rms, rms * rms * 2e-4);
    EXPECT_NEAR(e.Depth, rms - 207.0, 0.03);
    EXPECT_NEAR(e.Duration.ToSeconds(), expected.at("dip.duration_s"), 0.010);

    // The held start event is still there, with the end event's data; the
    // end event is gone.
    TEventData again;
    ASSERT_TRUE(reader->ReadEvent(ACC_ID, start, TTimestamp{}, again, false));
    EXPECT_EQ(again.Value, e.Value);
    EXPECT_FALSE(reader->ReadEvent(ACC_ID, end, TTimestamp{}, again, true));
    EXPECT_EQ(static_cast<TIECDaemon *>(reader.get())->GetLastStatus(), PQ_ERR_NOID);
    // The dip gave these two events and no other.
    EXPECT_FALSE(reader->ReadEvent(ACC_FIRST, 0, TTimestamp{}, again, true));
    EXPECT_EQ(static_cast<TIECDaemon *>(reader.get())->GetLastStatus(), PQ_ERR_NOID);
}

} // namespace
