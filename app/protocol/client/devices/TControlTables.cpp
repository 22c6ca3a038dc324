// The LED wiring of the front panel and the blink patterns handed to the
// driver: colour 0 blinks the green LED and darkens the red one, colour 1
// the reverse, colour 2 blinks both.
#include "protocol/client/devices/TControl.h"

const TControl::TLedPair TControl::LedIndex[TControl::LedCount * TControl::ColourCount] = {
    {68, -76}, {-68, 76}, {68, 76},  // LED 0
    {65, -73}, {-65, 73}, {65, 73},  // LED 1
    {66, -74}, {-66, 74}, {66, 74},  // LED 2
    {64, -72}, {-64, 72}, {64, 72},  // LED 3
};

const uint32_t TControl::LedBlink[TControl::BlinkModeCount] = {0x0000, 0xFFFF, 0x00FF, 0x0F0F, 0x5555};
