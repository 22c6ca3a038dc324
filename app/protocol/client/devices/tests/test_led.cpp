// The LED controller: the state stack shown on the simulated front panel,
// and the channel LEDs handed to a stand-in daemon.
#include <thread>

#include <gtest/gtest.h>

#include "TDeviceTest.h"
#include "TFakeLEDDaemon.h"
#include "TRecordingControl.h"
#include "protocol/client/capability/TCapability.h"
#include "protocol/client/devices/TLED.h"

namespace {

// Drives TLED with a recording control in place of the LED device and a journalling daemon in
// place of the real one. Panel states go through BeginState and EndState, and the tests compare
// the driver requests that result with the expected words. Channel LEDs go through SetState,
// Register and Release, and the tests read the journal for the registrations and releases that
// reached the daemon. Both records belong to the fixture, so they outlive the controller that each
// test creates locally.
class LED : public TDeviceTest {
protected:
    void SetUp() override
    {
        TDeviceTest::SetUp();
        Load("[recorder]\ninputs = 8\n");
    }

    std::unique_ptr<TLED> MakeLED()
    {
        // Both factories hand over a newly allocated object, and the journal's Created and Deleted
        // counts show whether the daemon objects are freed again. The lambdas capture the fixture,
        // so the controller must not outlive it.
        return std::make_unique<TLED>([this] { return new TFakeLEDDaemon(Journal); },
                                      [this] { return new TRecordingControl(Sent); });
    }

    // The LED requests sent so far as {driver LED, pattern}, then forgotten.
    std::vector<std::vector<int32_t>> Taken()
    {
        std::vector<std::vector<int32_t>> words;
        for (const TControlRequest &request : Sent) {
            EXPECT_EQ(request.Request, TControl::SetLedRequest);
            words.push_back(request.Words);
        }
        // Emptying the list makes each comparison cover only the requests since the previous call.
        // Some tests call this without using the result, just to drop the requests of their
        // set-up.
        Sent.clear();
        return words;
    }

    using Words = std::vector<std::vector<int32_t>>;
    // Still written to while a controller is being destroyed, because destruction releases the
    // channel handles that are left.
    TDaemonJournal Journal;
    std::vector<TControlRequest> Sent;
};

TEST_F(LED, NewestOpenStateIsShownAndTheLedGoesDarkWhenNoneIsLeft)
{
    auto led = MakeLED();
    // BeginState fills in the token, and EndState later uses it to find the state to remove,
    // whatever its place in the list.
    TLedStateToken *a = nullptr;
    TLedStateToken *b = nullptr;
    // The numbers are LED, colour and pattern. LED 3 is made of driver LEDs 72 (red) and 64
    // (green). Both are written on a change, so that the previous colour goes out: green steady
    // gives 72 the word 0 and 64 the word 0xFFFF.
    led->BeginState(TLedState(3, 0, 1), a);  // A: green steady
    EXPECT_EQ(Taken(), (Words{{72, 0}, {64, 0xFFFF}}));
    led->BeginState(TLedState(3, 1, 2), b);  // B: red blinking
    EXPECT_EQ(Taken(), (Words{{72, 0x00FF}, {64, 0}}));
    EXPECT_EQ(State("led.72"), "0x000000ff");
    led->EndState(a);
    EXPECT_TRUE(Taken().empty());  // B stays: nothing to tell the device
    EXPECT_EQ(State("led.72"), "0x000000ff");
    led->EndState(b);
    EXPECT_EQ(Taken(), (Words{{72, 0}, {64, 0}}));  // dark: (3, 1, 0)
    EXPECT_EQ(State("led.72"), "0x00000000");
    EXPECT_EQ(State("led.64"), "0x00000000");
    // The begin message counts after adding and the end message before erasing, so two open states
    // give 2 in both.
    EXPECT_EQ(Logged("DEBUG", "Begining state, list size after adding: 2"), 1);
    EXPECT_EQ(Logged("DEBUG", "Ending state, list size before erasing: 2"), 1);
    EXPECT_EQ(Logged("DEBUG", "Ending state, list size before erasing: 1"), 1);
}

TEST_F(LED, EndingTheNewestShowsTheOneBeforeIt)
{
    auto led = MakeLED();
    TLedStateToken *a = nullptr;
    TLedStateToken *b = nullptr;
    TLedStateToken *c = nullptr;
    led->BeginState(TLedState(1, 0, 3), a);
    led->BeginState(TLedState(1, 1, 1), b);
    led->BeginState(TLedState(1, 2, 4), c);
    // Drops the requests of the three begins, so that only the effect of each end is compared.
    Taken();
    led->EndState(c);
    // B is colour 1 with pattern 1, so 73 gets 0xFFFF and 65 is cleared. Ending B then brings back
    // A, colour 0 with pattern 3, as 0x0F0F on 65.
    EXPECT_EQ(Taken(), (Words{{73, 0xFFFF}, {65, 0}}));  // B
    led->EndState(b);
    EXPECT_EQ(Taken(), (Words{{73, 0}, {65, 0x0F0F}}));  // A
    EXPECT_EQ(State("led.65"), "0x00000f0f");
    led->EndState(a);
    EXPECT_EQ(Taken(), (Words{{73, 0}, {65, 0}}));
}

TEST_F(LED, EachLedKeepsItsOwnStack)
{
    auto led = MakeLED();
    TLedStateToken *status = nullptr;
    TLedStateToken *data = nullptr;
    led->BeginState(TLedState(0, 0, 1), status);
    led->BeginState(TLedState(2, 1, 1), data);
    Taken();
    led->EndState(status);
    EXPECT_EQ(Taken(), (Words{{76, 0}, {68, 0}}));  // LED 0 dark, LED 2 untouched
    EXPECT_EQ(State("led.74"), "0x0000ffff");
    led->EndState(data);
}

TEST_F(LED, StateOnAnUnknownLedAddsListsAndIsRefusedByTheDevice)
{
    auto led = MakeLED();
    TLedStateToken *token = nullptr;
    led->BeginState(TLedState(5, 0, 1), token);
    // LED 5 is used as an index, so the lists grow to cover 0 to 5, which makes six, even though
    // the device has no such LED.
    EXPECT_EQ(led->GetStateListCount(), 6u);
    EXPECT_TRUE(Sent.empty());
    EXPECT_EQ(Logged("ERROR", "Invalid LED '5' specified."), 1);
    // Ending the state tries to show the dark state on LED 5, which is refused in the same way and
    // logs the error a second time.
    led->EndState(token);
    EXPECT_EQ(Logged("ERROR", "Invalid LED '5' specified."), 2);
    EXPECT_FALSE(led->SetDirect(TLedState(5, 0, 1)));
    // Colour 2 lights both driver LEDs of a pair, so 74 and 66 receive the same word.
    EXPECT_TRUE(led->SetDirect(TLedState(2, 2, 3)));
    EXPECT_EQ(Taken(), (Words{{74, 0x0F0F}, {66, 0x0F0F}}));
}

TEST_F(LED, ConcurrentBeginsAndEndsLeaveTheLedDark)
{
    auto led = MakeLED();
    // Each begin is paired with an end on the thread's own token, so the list must be empty once
    // both threads are done. Only the final state is checked, since the order of the requests in
    // between depends on scheduling.
    auto worker = [&](int colour) {
        for (int i = 0; i < 20; ++i) {
            TLedStateToken *token = nullptr;
            led->BeginState(TLedState(2, colour, 1), token);
            led->EndState(token);
        }
    };
    std::thread first(worker, 0), second(worker, 1);
    first.join();
    second.join();
    EXPECT_EQ(State("led.74"), "0x00000000");
    EXPECT_EQ(State("led.66"), "0x00000000");
}

// Every TCP connection begins and ends the same state on LED 3: the device
// hears of the first begin and the last end only, and a state set
// directly meanwhile makes the list's state be sent again.
TEST_F(LED, OverlappingEqualStatesAskTheDeviceOnlyWhenTheLedChanges)
{
    auto led = MakeLED();
    std::vector<TLedStateToken *> tokens(5, nullptr);
    // Iterating by reference lets BeginState write into the vector; the tokens are needed there
    // for the ends below.
    for (TLedStateToken *&token : tokens)
        led->BeginState(TLedState(3, 0, 1), token);
    EXPECT_EQ(Taken(), (Words{{72, 0}, {64, 0xFFFF}}));
    for (int i = 0; i < 4; ++i)
        led->EndState(tokens[i]);
    EXPECT_TRUE(Taken().empty());
    // The fifth state is still open while the LED is set dark directly. The LED no longer matches
    // the list, so the next begin has to send the same words again.
    EXPECT_TRUE(led->SetDirect(TLedState(3, 2, 0)));
    Taken();
    TLedStateToken *again = nullptr;
    led->BeginState(TLedState(3, 0, 1), again);
    EXPECT_EQ(Taken(), (Words{{72, 0}, {64, 0xFFFF}}));
    // The state of tokens[4] looks the same as the one ended here, so the LED need not change
    // until that last one ends.
    led->EndState(again);
    EXPECT_TRUE(Taken().empty());
    led->EndState(tokens[4]);
    EXPECT_EQ(Taken(), (Words{{72, 0}, {64, 0}}));
    EXPECT_EQ(State("led.64"), "0x00000000");
}

TEST_F(LED, ProbeStateWithoutRegistrationOnlyChangesTheEntry)
{
    auto led = MakeLED();
    // With false as the last argument only the stored entry changes and no daemon object is
    // created. Naming channel 2 makes the list three entries long.
    EXPECT_TRUE(led->SetState(2, 1, false));
    const auto channels = led->GetChannels();
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[2].ProbeState, 1);
    EXPECT_EQ(channels[2].Handle, 0);
    EXPECT_EQ(Journal.Created, 0);
}

TEST_F(LED, ValidInvalidAndNoProbeReplaceTheSensorCapability)
{
    auto led = MakeLED();
    // Probe state 1 registers with sub-index 1 and state 2 with sub-index 0, while state 0
    // registers nothing.
    ASSERT_TRUE(led->SetState(2, 1, true));
    ASSERT_EQ(Journal.Entries.size(), 1u);
    EXPECT_EQ(Journal.Entries[0].Operation, "register");
    EXPECT_EQ(Journal.Entries[0].Channel, 2);
    EXPECT_EQ(Journal.Entries[0].Type, 114);
    EXPECT_EQ(Journal.Entries[0].SubIndex0, 1);
    EXPECT_EQ(led->GetChannels()[2].Handle, 1);

    ASSERT_TRUE(led->SetState(2, 2, true));  // invalid probe
    // The old handle is released before the new registration, so the second call adds two entries
    // to the journal and the channel moves from handle 1 to handle 2.
    ASSERT_EQ(Journal.Entries.size(), 3u);
    EXPECT_EQ(Journal.Entries[1].Operation, "release");
    EXPECT_EQ(Journal.Entries[1].Handle, 1);
    EXPECT_EQ(Journal.Entries[2].Operation, "register");
    EXPECT_EQ(Journal.Entries[2].SubIndex0, 0);
    EXPECT_EQ(led->GetChannels()[2].Handle, 2);

    ASSERT_TRUE(led->SetState(2, 0, true));  // no probe: release only
    ASSERT_EQ(Journal.Entries.size(), 4u);
    EXPECT_EQ(Journal.Entries[3].Operation, "release");
    EXPECT_EQ(Journal.Entries[3].Handle, 2);
    EXPECT_EQ(led->GetChannels()[2].Handle, 0);
    // One daemon object serves each SetState call, including the call that both releases and
    // registers.
    EXPECT_EQ(Journal.Created, 3);
    EXPECT_EQ(Journal.Deleted, 3);
    // The messages count channels from 1, so channel 2 appears as channel 3.
    EXPECT_EQ(Logged("DEBUG", "Registered LED capability for channel 3, got handle: 2"), 1);
    EXPECT_EQ(Logged("DEBUG", "Releasing LED's CAP_SENSOR for channel: 3"), 2);
}

TEST_F(LED, NoProbeAndNoHandleSendsNothing)
{
    auto led = MakeLED();
    EXPECT_TRUE(led->SetState(2, 0, true));
    EXPECT_TRUE(Journal.Entries.empty());
    // The daemon object is created and deleted even when there turns out to be nothing to send.
    EXPECT_EQ(Journal.Created, 1);
    EXPECT_EQ(Journal.Deleted, 1);
}

TEST_F(LED, FailedReleaseKeepsTheHandleAndFailedRegistrationIsReported)
{
    auto led = MakeLED();
    ASSERT_TRUE(led->SetState(1, 1, true));
    Journal.FailingReleases.insert(1);
    Journal.RegistrationFails = true;
    EXPECT_FALSE(led->SetState(1, 2, true));
    // The new registration is attempted although the release failed. Keeping handle 1 means that a
    // later release can still give it back.
    EXPECT_EQ(led->GetChannels()[1].Handle, 1);
    EXPECT_EQ(Logged("ERROR", "Unable to release CAP_SENSOR capability channel: 2"), 1);
    EXPECT_EQ(Logged("ERROR", "Unable to register CAP_SENSOR capability"), 1);
    // The failures are switched off before the controller goes out of scope, because its
    // destructor releases the remaining handle through this journal.
    Journal.FailingReleases.clear();
    Journal.RegistrationFails = false;
}

TEST_F(LED, RegisterAnnouncesEveryChannelWithAProbeState)
{
    auto led = MakeLED();
    led->SetState(0, 1, false);
    led->SetState(1, 0, false);
    led->SetState(2, 2, false);
    ASSERT_TRUE(led->Register());
    // Channel 1 has probe state 0 and is passed over. The other two are registered through a
    // single daemon object.
    ASSERT_EQ(Journal.Entries.size(), 2u);
    EXPECT_EQ(Journal.Entries[0].Channel, 0);
    EXPECT_EQ(Journal.Entries[0].SubIndex0, 1);
    EXPECT_EQ(Journal.Entries[1].Channel, 2);
    EXPECT_EQ(Journal.Entries[1].SubIndex0, 0);
    const auto channels = led->GetChannels();
    EXPECT_EQ(channels[0].Handle, 1);
    EXPECT_EQ(channels[1].Handle, 0);
    EXPECT_EQ(channels[2].Handle, 2);
    EXPECT_EQ(Journal.Created, 1);
}

TEST_F(LED, RegisterAnswersTheLastAttempt)
{
    auto led = MakeLED();
    EXPECT_TRUE(led->Register());  // nothing to announce
    led->SetState(0, 1, false);
    Journal.RegistrationFails = true;
    EXPECT_FALSE(led->Register());
    EXPECT_EQ(Logged("ERROR", "Unable to register CAP_SENSOR capability for channel 1"), 1);
    Journal.RegistrationFails = false;
}

TEST_F(LED, ReleaseTriesEveryChannelEvenAfterAFailure)
{
    auto led = MakeLED();
    ASSERT_TRUE(led->SetState(0, 1, true));  // handle 1
    ASSERT_TRUE(led->SetState(2, 2, true));  // handle 2
    Journal.Entries.clear();
    Journal.FailingReleases.insert(1);
    // One failure makes the result false although channel 2 is released afterwards. The failed
    // channel keeps its handle and the other drops to 0.
    EXPECT_FALSE(led->Release());
    ASSERT_EQ(Journal.Entries.size(), 2u);
    EXPECT_EQ(Journal.Entries[0].Handle, 1);
    EXPECT_EQ(Journal.Entries[1].Handle, 2);
    const auto channels = led->GetChannels();
    EXPECT_EQ(channels[0].Handle, 1);
    EXPECT_EQ(channels[2].Handle, 0);
    EXPECT_EQ(Capture->Count("Unable to release CAP_SENSOR capability for channel: "), 1);
    EXPECT_EQ(Logged("ERROR", "Unable to release CAP_SENSOR capability for channel: 1"), 1);
    Journal.FailingReleases.clear();
}

TEST_F(LED, DestructionGivesTheChannelLedsBack)
{
    {
        // The controller lives in an inner scope, so its destructor has run before the journal is
        // checked.
        auto led = MakeLED();
        ASSERT_TRUE(led->SetState(0, 1, true));
        ASSERT_TRUE(led->SetState(3, 2, true));
    }
    EXPECT_TRUE(Journal.Registered.empty());
    EXPECT_EQ(Journal.Entries.back().Operation, "release");
    EXPECT_EQ(Journal.Created, Journal.Deleted);
}

TEST_F(LED, UnreachableDaemonFailsEveryChannelOperation)
{
    TLED led([]() -> IIECDaemon * { return new TDummyIECDaemon(); },
             [this] { return new TRecordingControl(Sent); });
    EXPECT_FALSE(led.SetState(0, 1, true));
    EXPECT_FALSE(led.Register());
    EXPECT_TRUE(led.Release());  // nothing was registered
    EXPECT_EQ(led.GetChannels()[0].Handle, 0);
}

}  // namespace

namespace {

TEST(LEDCapability, SensorCapabilityIsTheTablesCapSensor)
{
    // Compares the constant with the code looked up by name, so that changing just one of the two
    // is noticed.
    EXPECT_EQ(TLED::SensorCapability, TCapability().GetCodeByName("CAP_SENSOR"));
}

}  // namespace
