// One LED with its colour and blink mode (codes of the LED control).
#ifndef CV2APP_PROTOCOL_CLIENT_TLEDSTATE_H
#define CV2APP_PROTOCOL_CLIENT_TLEDSTATE_H

#include <cstdint>

class TLedState {
public:
    TLedState() = default;
    TLedState(uint32_t led, int32_t colour, int32_t blinkMode) : Led(led), Colour(colour), BlinkMode(blinkMode) {}

    uint32_t Led = 0;
    int32_t Colour = 0;
    int32_t BlinkMode = 0;
};

#endif
