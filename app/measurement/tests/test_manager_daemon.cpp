// The manager against the daemon on the simulated recorder: what a failed
// start registered is given back, a stop releases only the run's own
// events and leaves the run flag to real stops, and the time window's
// handlee on "time".
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <memory>
#include <thread>

#include "TManagerFixture.h"
#include "configuration/TConfiguration.h"
#include "core/IRecorderClock.h"
#include "daemon_fixture.h"
#include "handlers/THandler.h"
#include "handlers/TTimeWindowHandlee.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TDaemonFlags.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TIECDaemon.h"
#include "protocol/client/TIECDaemonStatus.h"
#include "protocol/client/TInterconnectionTableData.h"
#include "protocol/client/TTriggerData.h"

namespace {

// The simulated recorder's start: 2026-01-04T00:00:00Z.
const int ScenarioStart = 1767484800;

// Inputs 0 to 2 at 230 V / 50 Hz, input 0 dipping to 50 % for 100 ms every
// 10 s, at 20 times real time.
std::string Scenario()
{
    // Eight inputs are declared but only the first three carry a signal.
    std::string text = "[recorder]\ninputs = 8\nstart = 2026-01-04T00:00:00Z\n";
    for (int input = 0; input < 3; ++input) {
        text += "[input " + std::to_string(input) + "]\nscale = 50\nrms = 230\nfrequency = 50\n";
        // Second runs from 10 to 600, which gives input 0 sixty dips. At 20 times real time they
        // come about every half second and end after some 30 s of real time, so a test has to look
        // for its dip within that span.
        if (input == 0)
            for (int second = 10; second <= 600; second += 10)
                text += "dip = " + std::to_string(second) + "s 100ms 50%\n";
    }
    return text;
}

// Mask 7 selects channels 0 to 2. The matrix is diagonal with 0.02, which is 1/50 and so the
// inverse of the scale of 50 in the scenario. The closing newline lets further commands be
// appended to form one definition.
const std::string Interconnection =
    "<command type='register_interconnection_table'><mask>7</mask><dc_mask>0</dc_mask><channels>3</channels>"
    "<offsets><value id='0'>0</value><value id='1'>0</value><value id='2'>0</value></offsets><matrix><value row='0' col='0'>0.02</value><value row='0' col='1'>0</value><value row='0' col='2'>0</value><value row='1' col='0'>0</value><value row='1' col='1'>0.02</value><value row='1' col='2'>0</value><value row='2' col='0'>0</value><value row='2' col='1'>0</value><value row='2' col='2'>0.02</value></matrix></command>\n";
const std::string RunYes = "<command type='write_daemon_configuration'><flags><run>yes</run></flags></command>\n";

// A 200 ms RMS capability of a channel, stored as entity `channel` of "U";
// window: the database element's begin and end, when given.
std::string Rms(int channel, const std::string &window = "")
{
    // Returns the bare capability element without a command around it, so that several can be
    // joined inside one request_capability command.
    return "<capability><type>3</type><channel>" + std::to_string(channel) +
           "</channel><flags>2</flags><size><samples>100</samples></size><database>" + window +
           "<collection>U</collection><entity>" + std::to_string(channel) + "</entity></database></capability>";
}

// A level of 0.9 on the rated 230 V is 207 V; the dips of the scenario go down to 50 %, about 115
// V, and so cross it clearly.
const std::string Dips = "<command type='request_trigger'><trigger><type>0</type><channel>0</channel>"
                         "<capability>1</capability><notify>6</notify><dsi><level>0.9</level>"
                         "<hysteresis>2</hysteresis><rated>230</rated></dsi><database><collection>dips</collection>"
                         "<entity>0</entity></database></trigger></command>\n";

// A recorder clock standing still at a set time.
class TStillClock : public IRecorderClock {
public:
    explicit TStillClock(time_t seconds) : Seconds(seconds) {}
    bool GetTime(timespec &time) override
    {
        time.tv_sec = Seconds;
        time.tv_nsec = 0;
        return true;
    }
    // Accepts the new time but drops it, so the clock keeps the second it was built with.
    int SetTime(const timespec &) override { return 0; }
    time_t Seconds;
};

// Runs the manager against a real daemon process fed by the scenario, and keeps a second
// connection, Peer, through which a test sees the daemon's state independently of the manager.
class ManagerOnDaemon : public TManagerFixture {
protected:
    void SetUp() override
    {
        // The daemon has to come first, because both the manager's configuration and Peer need its
        // socket path.
        Daemon = std::make_unique<DaemonProcess>(std::vector<std::string>{}, Simulator{Scenario(), "20"});
        Configure(Daemon->socket_path(), Daemon.get());
        Peer.reset(TIECDaemon::Create(Daemon->socket_path()));
        // When the daemon cannot be reached, a dummy client is handed out instead of a null
        // pointer, so only the concrete type shows that the connection stands.
        ASSERT_NE(dynamic_cast<TIECDaemon *>(Peer.get()), nullptr) << Daemon->log();
    }

    TIECDaemonStatus Status()
    {
        TIECDaemonStatus status;
        EXPECT_TRUE(Peer->ReadStatus(status)) << Peer->GetErrorString();
        return status;
    }
    // A value of the simulated recorder's state ("led.68": a driver line).
    std::string SimState(const std::string &key)
    {
        std::ifstream in(Daemon->dir() + "/tmp/pq_sim/state");
        std::string line;
        // The file is read anew on each call. The space after the key belongs to the comparison,
        // so "led.6" does not match a line for "led.68"; an absent key or file gives an empty
        // string.
        while (std::getline(in, line))
            if (line.compare(0, key.size() + 1, key + " ") == 0)
                return line.substr(key.size() + 1);
        return "";
    }
    bool RunFlag()
    {
        TDaemonFlags flags;
        EXPECT_TRUE(Peer->ReadSystemConfiguration(flags)) << Peer->GetErrorString();
        return flags.Get(TDaemonFlags::Run) != 0;
    }
    std::vector<int> Handles(const std::string &table, const std::string &column)
    {
        std::vector<int> handles;
        // Several runs may bear the name grid; the highest Id picks the latest one, and its
        // handles come back as one text separated by spaces.
        const std::string text = Sql("SELECT " + column + " FROM " + table + " WHERE MeasurementId=(SELECT Id FROM "
                                     "Measurement WHERE Name='grid' ORDER BY Id DESC LIMIT 1)");
        // "12 13" gives 12 from positions 0 to 2, then 13 from position 3. The last number has no
        // space behind it, so the end of the text closes it; an empty text gives no handles.
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find(' ', at);
            if (end == std::string::npos)
                end = text.size();
            handles.push_back(std::stoi(text.substr(at, end - at)));
            at = end + 1;
        }
        return handles;
    }
    // Waits (at most 20 s) until the daemon holds an event of this trigger.
    bool EventOf(int trigger, TEventData &found)
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            TEventData event;
            // Each attempt begins again with access 1 and then follows the cursor with access 3,
            // so it passes over events of other triggers and also sees those that arrived since
            // the last attempt.
            for (int access = 1; Peer->ReadEvent(access, 0, TTimestamp(), event, true); access = 3)
                if (static_cast<int>(event.TriggerHandle) == trigger) {
                    // Written only on a match; after a timeout the caller's event is unchanged.
                    found = event;
                    return true;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    unsigned HandleesAtStart = 0;
    // Declared before Peer, so that Peer is destroyed first and its connection is gone before the
    // daemon process object.
    std::unique_ptr<DaemonProcess> Daemon;
    // The test's own daemon connection.
    std::unique_ptr<IIECDaemon> Peer;
};

TEST_F(ManagerOnDaemon, AFailedStartGivesBackWhatItRegistered)
{
    // The baseline has to be taken before the start, since the start adds data readers to this
    // handler.
    Client.Run([&](IHandler *handler) {
        HandleesAtStart = static_cast<THandler *>(handler)->GetHandleeCount();
        return true;
    });
    // Compared later as a difference from this count rather than with zero, so capabilities the
    // daemon held beforehand do not matter.
    const int capabilities = Status().Capabilities;
    // The first two requests register and the third is refused, so the start fails with something
    // already registered that must be undone.
    Define("grid", Interconnection + "<command type='request_capability'>" + Rms(0) + "</command>\n" +
                       "<command type='request_capability'>" + Rms(1) + "</command>\n" +
                       // A harmonic order far past the daemon's limit.
                       "<command type='request_capability'><capability><type>56</type><channel>1</channel>"
                       "<subindex><value id='0'>5000</value></subindex><size><samples>100</samples></size>"
                       "</capability></command>\n");
    EXPECT_FALSE(StartAs("grid"));
    EXPECT_EQ(LastErrorCode(), 49);
    // The failed run keeps its row, which is what lets the handles be looked up below.
    EXPECT_EQ(Sql("SELECT State FROM Measurement WHERE Name='grid'"), "interrupted");
    // Both stored registrations were recorded against the run, and are gone.
    EXPECT_EQ(Handles("Capability", "CapabilityHandle").size(), 2u);
    EXPECT_EQ(Status().Capabilities, capabilities);
    // And so are their data readers.
    unsigned handlees = 0;
    Client.Run([&](IHandler *handler) {
        handlees = static_cast<THandler *>(handler)->GetHandleeCount();
        return true;
    });
    EXPECT_EQ(handlees, HandleesAtStart);
}

TEST_F(ManagerOnDaemon, AStopReleasesTheRunsResourcesAndOnlyItsOwnEvents)
{
    // A trigger of someone else, whose events are kept for its owner.
    TTriggerData other;
    other.Type = TTriggerData::Dsi;
    other.Channel = 0;
    other.Capability = 1;
    other.Action = 0x01;
    other.DsiData = {0.9, 2.0, 230.0, 0.0, 0.0};
    int foreign = 0;
    // The same table as in Interconnection, 1.0 / 50 being 0.02, so the run started later writes
    // equal values.
    ASSERT_TRUE(Peer->WriteInterconnectionTable([] {
        TInterconnectionTableData table;
        table.ChannelMask = "7";
        table.DcMask = "0";
        table.Channels = 3;
        table.Offsets = {0.0, 0.0, 0.0};
        table.Matrix = {1.0 / 50, 0, 0, 0, 1.0 / 50, 0, 0, 0, 1.0 / 50};
        return table;
    }()));
    // Registered over the test's own connection and not by a definition, so the manager's stop has
    // no claim on it.
    ASSERT_TRUE(Peer->RegisterTrigger(other, foreign)) << Peer->GetErrorString();

    Define("grid", Interconnection + RunYes + "<command type='request_capability'>" + Rms(0) + Rms(1) + Rms(2) +
                       "</command>\n" + Dips);
    ASSERT_TRUE(StartAs("grid")) << Reply;
    // Noted while the run is active, so that after the stop the daemon can be asked for each
    // handle.
    const std::vector<int> capabilities = Handles("Capability", "CapabilityHandle");
    const std::vector<int> triggers = Handles("Trigger", "TriggerHandle");
    ASSERT_EQ(capabilities.size(), 3u);
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_TRUE(RunFlag());
    // LED 0 measuring: green blinking, red dark.
    EXPECT_EQ(SimState("led.68"), "0x000000ff");
    EXPECT_EQ(SimState("led.76"), "0x00000000");
    TEventData kept;
    // An event of the foreign trigger must exist before the stop; otherwise its survival would
    // prove nothing.
    ASSERT_TRUE(EventOf(foreign, kept)) << "no dip within 20 s";

    // Stops of what does not run leave the run and its flag alone.
    EXPECT_FALSE(StopRun("unknown"));
    Define("grid", Interconnection);  // version 2, never started
    // An existing version that does not run is answered with true, unlike the unknown name above,
    // yet version 1 must stay active.
    EXPECT_TRUE(StopRun("grid", "2"));
    EXPECT_TRUE(RunFlag());
    EXPECT_EQ(Sql("SELECT State FROM Measurement WHERE Name='grid'"), "active");

    ASSERT_TRUE(StopRun("grid", "1"));
    EXPECT_EQ(Sql("SELECT State FROM Measurement WHERE Name='grid'"), "inactive");
    EXPECT_FALSE(RunFlag());
    // LED 0 idle: both colours steady.
    EXPECT_EQ(SimState("led.68"), "0x0000ffff");
    EXPECT_EQ(SimState("led.76"), "0x0000ffff");
    // Access 4 reads by handle, so a failed read shows that this very capability was released.
    for (int handle : capabilities) {
        TCapabilityData capability;
        EXPECT_FALSE(Peer->ReadCapability(handle, 4, capability)) << handle;
    }
    TTriggerData trigger;
    EXPECT_FALSE(Peer->ReadTrigger(triggers[0], 4, trigger));
    EXPECT_TRUE(Peer->ReadTrigger(foreign, 4, trigger)) << Peer->GetErrorString();
    TEventData again;
    EXPECT_TRUE(Peer->ReadEvent(4, static_cast<int>(kept.Handle), TTimestamp(), again, true))
        << Peer->GetErrorString();
    // Confirms that the handle still leads to the foreign trigger's event and not to another one.
    EXPECT_EQ(static_cast<int>(again.TriggerHandle), foreign);
}

TEST_F(ManagerOnDaemon, TheTimeWindowsHandleeWaitsForItsBeginAndGoesWithTheStop)
{
    // With the clock standing still, the expected timeouts can be compared as exact numbers
    // however long the test takes.
    const time_t now = ScenarioStart + 100000;
    TConfiguration::Instance()->SetRecorderClock(new TStillClock(now));
    // Ahead is the begin in seconds from now and Timeout the expected milliseconds. One second
    // gives 1000; a begin 10 s ago gives the minimum of 1; 30 days are 2592000000 ms, more than an
    // int holds, so the value is capped at 2147483647.
    struct {
        long long Ahead;
        const char *Timeout;
    } const cases[] = {
        {1, "1000"},
        {-10, "1"},
        {30LL * 24 * 3600, "2147483647"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Timeout);
        // Each window lasts an hour, so the one that began 10 s ago is still open for 3590 s.
        const std::string window = "<begin><seconds>" + std::to_string(now + c.Ahead) +
                                   "</seconds><nanoseconds>0</nanoseconds></begin><end><seconds>" +
                                   std::to_string(now + c.Ahead + 3600) + "</seconds><nanoseconds>0</nanoseconds></end>";
        Define("grid", Interconnection + "<command type='request_capability'>" + Rms(0, window) + "</command>\n");
        ASSERT_TRUE(StartAs("grid")) << Reply;
        // The " and" behind the number keeps a timeout of 1 from matching the line for 1000. The
        // timeouts differ between cases, so lines of earlier passes are not counted.
        EXPECT_EQ(Log.Count(std::string("Installing time handlee with timeout: ") + c.Timeout + " and"), 1);
        bool installed = false;
        Time.Run([&](IHandler *handler) {
            installed = dynamic_cast<TTimeWindowHandlee *>(static_cast<THandler *>(handler)->GetTimeoutHandlee()) !=
                        nullptr;
            return true;
        });
        // The one in the past has begun at once and waits for its end.
        EXPECT_TRUE(installed);
        ASSERT_TRUE(StopRun("grid"));
        // Starts as a non-null marker, so that a null result proves both that the function ran and
        // that the stop removed the handlee.
        IHandlee *left = reinterpret_cast<IHandlee *>(1);
        Time.Run([&](IHandler *handler) {
            left = static_cast<THandler *>(handler)->GetTimeoutHandlee();
            return true;
        });
        EXPECT_EQ(left, nullptr);
    }
}

}  // namespace
