/*
 * Turns probe range, coupling, slope and LED settings into driver requests. The public operations
 * run their steps inside Guarded, where argument checks come before the device is touched and a
 * TControlException becomes a log line and false. RequestWord and RequestPointer open the device,
 * send one request and close it again before they judge the result, so a refused request leaves no
 * descriptor open. Descriptor is overwritten by each of them, so two requests must not overlap on
 * one object.
 */
#include "protocol/client/devices/TControl.h"

#include <fcntl.h>

#include <sstream>

#include "core/TLog.h"
#include "pqdev.h"
#include "protocol/client/TLedState.h"
#include "protocol/client/devices/DeviceLoggers.h"

namespace {

void CheckBinary(const char *what, unsigned value)
{
    // The value is unsigned, so a negative argument arrives as a huge number and is refused here
    // too; the cast in the message shows it as the caller wrote it, -1 for instance.
    if (value > 1)
        throw TControl::TControlException(std::string("Invalid ") + what + " '" +
                                          std::to_string(static_cast<int>(value)) + "' specified.");
}

}  // namespace

TControl::TControl() : Descriptor(-1), Path("/dev/pq_control") {}

int TControl::Ioctl(int descriptor, unsigned long request, void *argument)
{
    return pqdev_ioctl(descriptor, request, argument);
}

// Catches TControlException alone; an exception of another type passes through to the caller.
template <class Steps>
bool TControl::Guarded(Steps &&steps)
{
    try {
        steps();
        return true;
    } catch (const TControlException &e) {
        TLog::To(DeviceLoggers::Control, TLog::ERROR, [&](std::ostream &text) { text << e.what(); });
        return false;
    }
}

void TControl::Open()
{
    Descriptor = pqdev_open(Path, O_RDWR);
    if (Descriptor == -1)
        throw TControlException(std::string("Unable to open Control Device (") + Path + ")");
}

void TControl::Close()
{
    const int result = pqdev_close(Descriptor);
    // Forgotten before the result is looked at, so a failed close does not leave a stale
    // descriptor behind.
    Descriptor = -1;
    if (result != 0)
        throw TControlException(std::string("Unable to close Control Device (") + Path + ")");
}

void TControl::RequestWord(unsigned long request, unsigned high, int channel)
{
    // The setting goes in the upper half and the channel in the lower: high 1 and channel 2 give
    // 0x00010002. The mask keeps a negative channel from spilling into the setting's bits.
    uint32_t word = (static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(channel) & 0xFFFFu);
    Open();
    const int result = Ioctl(Descriptor, request, &word);
    Close();
    if (result != 0) {
        std::ostringstream text;
        text << "IOCTL call failed for command:" << request << ", high: " << (word >> 16)
             << ", low: " << (word & 0xFFFFu);
        throw TControlException(text.str());
    }
}

void TControl::RequestPointer(unsigned long request, void *argument)
{
    Open();
    const int result = Ioctl(Descriptor, request, argument);
    Close();
    if (result == -1) {
        std::ostringstream text;
        text << "IOCTL call failed for command:" << request << ", data: " << argument;
        throw TControlException(text.str());
    }
}

bool TControl::SetProbeRange(unsigned range, int channel)
{
    return Guarded([&] {
        CheckBinary("probe range", range);
        RequestWord(SetProbeRangeRequest, range, channel);
    });
}

bool TControl::SetCoupling(unsigned coupling, int channel)
{
    return Guarded([&] {
        CheckBinary("coupling", coupling);
        RequestWord(SetCouplingRequest, coupling, channel);
    });
}

bool TControl::SetSlope(unsigned slope)
{
    return Guarded([&] {
        CheckBinary("slope", slope);
        int value = static_cast<int>(slope);
        RequestPointer(SetSlopeRequest, &value);
    });
}

bool TControl::GetSlope(int &slope)
{
    return Guarded([&] {
        int value = 0;
        RequestPointer(GetSlopeRequest, &value);
        // Reached only after a successful request, so the caller's variable keeps its value on
        // failure; a nonzero answer counts as 1.
        slope = value != 0 ? 1 : 0;
    });
}

// The driver takes the LED number and the pattern as two consecutive words;
// a negative table entry is an LED that must go dark.
void TControl::SendLed(int entry, int blinkMode)
{
    int32_t request[2];
    // An entry of -76 becomes the words 76 and 0, while 68 with blink mode 3 becomes 68 and
    // 0x0F0F.
    if (entry < 0) {
        request[0] = -entry;
        request[1] = 0;
    } else {
        request[0] = entry;
        request[1] = static_cast<int32_t>(LedBlink[blinkMode]);
    }
    RequestPointer(SetLedRequest, request);
}

bool TControl::SetLed(const TLedState &state)
{
    return Guarded([&] {
        // The tables have rows for exactly these; anything else would read
        // past them.
        if (state.Led >= static_cast<uint32_t>(LedCount))
            throw TControlException("Invalid LED '" + std::to_string(state.Led) + "' specified.");
        if (state.Colour < 0 || state.Colour >= ColourCount)
            throw TControlException("Invalid LED colour '" + std::to_string(state.Colour) + "' specified.");
        if (state.BlinkMode < 0 || state.BlinkMode >= BlinkModeCount)
            throw TControlException("Invalid LED blink mode '" + std::to_string(state.BlinkMode) +
                                    "' specified.");
        // LED 1 with colour 2 picks row 1 * 3 + 2 = 5, the pair 65 and 73.
        const TLedPair &row = LedIndex[state.Led * ColourCount + state.Colour];
        TLog::To(DeviceLoggers::Control, TLog::DEBUG, [&](std::ostream &text) { text << "LED Red: " << row.Red; });
        TLog::To(DeviceLoggers::Control, TLog::DEBUG,
                 [&](std::ostream &text) { text << "LED Green: " << row.Green; });
        // Two separate requests: if the red one throws, the green one is not sent.
        SendLed(row.Red, state.BlinkMode);
        SendLed(row.Green, state.BlinkMode);
    });
}
