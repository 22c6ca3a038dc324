// The control device against the simulated driver: values checked before
// the device is opened, the words each request carries, the LED tables and
// the order of an LED's two requests.
#include <gtest/gtest.h>

#include "TDeviceTest.h"
#include "TRecordingControl.h"
#include "protocol/client/TLedState.h"

namespace {

class Control : public TDeviceTest {
protected:
    void SetUp() override
    {
        TDeviceTest::SetUp();
        Load("[recorder]\ninputs = 8\n");
    }
    // Outlives the controls made in a test, which hold a reference to it and append to it.
    std::vector<TControlRequest> Sent;
};

TEST_F(Control, ValuesAboveOneAreRefusedBeforeTheDeviceIsOpened)
{
    TRecordingControl control(Sent);
    WithoutDevices();  // an open would be logged as failing
    EXPECT_FALSE(control.SetProbeRange(2, 0));
    // As unsigned this is 4294967295, yet the message is expected to show -1: the range is printed
    // as a signed number.
    EXPECT_FALSE(control.SetProbeRange(static_cast<unsigned>(-1), 0));
    EXPECT_FALSE(control.SetCoupling(7, 1));
    EXPECT_FALSE(control.SetSlope(2));
    EXPECT_TRUE(Sent.empty());
    EXPECT_EQ(Logged("ERROR", "Invalid probe range '2' specified."), 1);
    EXPECT_EQ(Logged("ERROR", "Invalid probe range '-1' specified."), 1);
    EXPECT_EQ(Logged("ERROR", "Invalid coupling '7' specified."), 1);
    EXPECT_EQ(Logged("ERROR", "Invalid slope '2' specified."), 1);
    // With the devices gone, an attempt to open would have left this message, so its absence shows
    // that the values were checked first.
    EXPECT_EQ(Capture->Count("Unable to open"), 0);
}

TEST_F(Control, ChannelSettingsPackValueAndChannelIntoOneWord)
{
    TRecordingControl control(Sent);
    ASSERT_TRUE(control.SetProbeRange(1, 3));
    ASSERT_TRUE(control.SetCoupling(1, 2));
    ASSERT_TRUE(control.SetCoupling(0, 5));
    // The value goes in the upper 16 bits and the channel in the lower 16: range 1 for channel 3
    // is 1 * 65536 + 3 = 0x00010003.
    const std::vector<TControlRequest> expected = {
        {0x4004AA08ul, {0x00010003}},
        {0x4004AA05ul, {0x00010002}},
        {0x4004AA05ul, {0x00000005}},
    };
    EXPECT_EQ(Sent, expected);
    EXPECT_EQ(State("probe_range.3"), "1");
    EXPECT_EQ(State("coupling.2"), "dc");
    EXPECT_EQ(State("coupling.5"), "ac");
}

TEST_F(Control, SlopeIsSetAndReadAsZeroOrOne)
{
    TRecordingControl control(Sent);
    ASSERT_TRUE(control.SetSlope(1));
    EXPECT_EQ(State("gps_slope"), "1");
    int slope = -1;
    // A separate, plain control does the reading, so the slope must come from the driver and the
    // read adds nothing to Sent.
    ASSERT_TRUE(TControl().GetSlope(slope));
    EXPECT_EQ(slope, 1);
    ASSERT_TRUE(control.SetSlope(0));
    ASSERT_TRUE(TControl().GetSlope(slope));
    EXPECT_EQ(slope, 0);
    // Unlike the channel settings, the slope is sent as a bare word with nothing packed beside it.
    EXPECT_EQ(Sent[0], (TControlRequest{0x4004AA0Bul, {1}}));
}

// A driver that reports any non-zero slope value.
class TSlopeFive : public TControl {
protected:
    // Answers in place of the driver; 5 is neither of the two values GetSlope may hand out.
    int Ioctl(int, unsigned long, void *argument) override
    {
        *static_cast<int32_t *>(argument) = 5;
        return 0;
    }
};

TEST_F(Control, AnyNonZeroSlopeFromTheDriverReadsAsOne)
{
    int slope = 0;
    ASSERT_TRUE(TSlopeFive().GetSlope(slope));
    EXPECT_EQ(slope, 1);
}

TEST_F(Control, LedStatesGoRedFirstThenGreenWithTheirPatterns)
{
    struct Case {
        TLedState state;
        TControlRequest red, green;
        const char *redState, *greenState;
    };
    // The state's arguments are LED, colour and blink mode. Colour 0 lights green, 1 red and 2
    // both; the unlit half is sent pattern 0. Blink modes 0 to 4 give 0, 0xFFFF, 0x00FF, 0x0F0F
    // and 0x5555. In each row the red number is the green one plus 8. So (1, 1, 3) sends 0x0F0F to
    // red 73 and 0 to green 65.
    const Case cases[] = {
        {TLedState(1, 1, 3), {0x4004AA01ul, {73, 0x0F0F}}, {0x4004AA01ul, {65, 0}}, "0x00000f0f", "0x00000000"},
        {TLedState(0, 2, 1), {0x4004AA01ul, {76, 0xFFFF}}, {0x4004AA01ul, {68, 0xFFFF}}, "0x0000ffff", "0x0000ffff"},
        {TLedState(3, 0, 0), {0x4004AA01ul, {72, 0}}, {0x4004AA01ul, {64, 0}}, "0x00000000", "0x00000000"},
        {TLedState(2, 0, 4), {0x4004AA01ul, {74, 0}}, {0x4004AA01ul, {66, 0x5555}}, "0x00000000", "0x00005555"},
        {TLedState(3, 1, 2), {0x4004AA01ul, {72, 0x00FF}}, {0x4004AA01ul, {64, 0}}, "0x000000ff", "0x00000000"},
    };
    for (const Case &c : cases) {
        // The log is shared by the whole test, so each case must start from an empty one for the
        // indices below to hold.
        Sent.clear();
        TRecordingControl control(Sent);
        ASSERT_TRUE(control.SetLed(c.state));
        ASSERT_EQ(Sent.size(), 2u);
        EXPECT_EQ(Sent[0], c.red) << c.state.Led;
        EXPECT_EQ(Sent[1], c.green) << c.state.Led;
        EXPECT_EQ(State("led." + std::to_string(c.red.Words[0])), c.redState);
        EXPECT_EQ(State("led." + std::to_string(c.green.Words[0])), c.greenState);
    }
    // LED 3 occurs in two cases, and both send green 64 a zero pattern, yet -64 is expected once.
    // The minus sign therefore does not simply mean a zero pattern.
    EXPECT_EQ(Logged("DEBUG", "LED Red: 72"), 1);
    EXPECT_EQ(Logged("DEBUG", "LED Red: -72"), 1);
    EXPECT_EQ(Logged("DEBUG", "LED Green: -64"), 1);
}

TEST_F(Control, LedStatesOutsideTheTablesAreRefused)
{
    struct Case {
        TLedState state;
        const char *message;
    };
    // Each value lies just outside its table, above or below: LEDs end at 3, colours at 2 and
    // blink modes at 4. The LED is unsigned, so its second case prints as 4294967295 and not as
    // -1.
    const Case cases[] = {
        {TLedState(4, 0, 0), "Invalid LED '4' specified."},
        {TLedState(0xFFFFFFFFu, 0, 0), "Invalid LED '4294967295' specified."},
        {TLedState(0, 3, 0), "Invalid LED colour '3' specified."},
        {TLedState(0, -1, 0), "Invalid LED colour '-1' specified."},
        {TLedState(0, 0, 5), "Invalid LED blink mode '5' specified."},
        {TLedState(0, 0, -1), "Invalid LED blink mode '-1' specified."},
    };
    TRecordingControl control(Sent);
    for (const Case &c : cases) {
        EXPECT_FALSE(control.SetLed(c.state)) << c.message;
        EXPECT_EQ(Logged("ERROR", c.message), 1) << c.message;
    }
    // Checked after all the cases: a bad colour or blink mode must not let even the red request
    // out.
    EXPECT_TRUE(Sent.empty());
}

TEST_F(Control, FailedRedRequestEndsBeforeTheGreenOne)
{
    // Makes the request at index 0, the red one, fail with EIO without reaching the driver.
    TRecordingControl control(Sent, 0);
    EXPECT_FALSE(control.SetLed(TLedState(0, 2, 1)));
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Words[0], 76);
    EXPECT_EQ(Logged("ERROR", "IOCTL call failed for command:1074047489, data: 0x"), 1);
    // Green 68 has no state at all, which shows that its request was not sent.
    EXPECT_EQ(State("led.68"), "");
}

TEST_F(Control, DriverRefusalOfAWordRequestNamesBothHalves)
{
    // A plain control, since the refusal has to come from the simulated driver itself.
    TControl control;
    // The simulated recorder has 8 inputs: input 9 does not exist.
    EXPECT_FALSE(control.SetProbeRange(1, 9));
    EXPECT_EQ(Logged("ERROR", "IOCTL call failed for command:1074047496, high: 1, low: 9"), 1);
    // Only the low 16 bits of the channel reach the driver.
    EXPECT_FALSE(control.SetCoupling(0, 0x7FFF0009));
    // Had the channel's upper half, 0x7FFF, got into the word, the message would show high: 32767.
    EXPECT_EQ(Logged("ERROR", "IOCTL call failed for command:1074047493, high: 0, low: 9"), 1);
}

TEST_F(Control, WithoutTheDeviceEveryRequestFails)
{
    WithoutDevices();
    TControl control;
    // Neither 0 nor 1, so a slope written in spite of the failure would be seen.
    int slope = 9;
    EXPECT_FALSE(control.SetProbeRange(1, 0));
    EXPECT_FALSE(control.SetCoupling(1, 0));
    EXPECT_FALSE(control.SetSlope(1));
    EXPECT_FALSE(control.GetSlope(slope));
    EXPECT_FALSE(control.SetLed(TLedState(0, 0, 1)));
    EXPECT_EQ(slope, 9);
    // One message for each of the five calls: every request opens the device for itself, and
    // SetLed gives up at its first failed open.
    EXPECT_EQ(Logged("ERROR", "Unable to open Control Device (/dev/pq_control)"), 5);
}

}  // namespace
