// The timeout handlee of "time": marks a measurement's time window on LED 0.
// It counts the milliseconds still to wait in its phase (before the begin,
// then in the window) in 64 bits and arms the handler with at most
// MaximumStep at a time, so a begin or a window of any length is reached
// without an int time-out overflowing.
#ifndef CV2APP_HANDLERS_TTIMEWINDOWHANDLEE_H
#define CV2APP_HANDLERS_TTIMEWINDOWHANDLEE_H

#include <cstdint>

#include "handlers/IHandlee.h"
#include "protocol/client/TTimeWindowData.h"

class TTimeWindowHandlee : public IHandlee {
public:
    // The longest time-out the handler takes (2^31 - 1 ms).
    static const int MaximumStep;

    // delayToBegin: milliseconds until the window begins; not positive
    // means 1 ms.
    TTimeWindowHandlee(const TTimeWindowData &window, int64_t delayToBegin);

    // The time-out to install the handlee with (the first step towards the
    // begin); the installer sends it with the handlee in TSetTimeoutData.
    int FirstTimeout();

    bool Action(short revents) override;
    int GetFileDescriptor() override { return -1; }
    short GetWatchedEvents() override { return 0; }
    int GetId(int) override { return 0; }
    bool Active(IHandlee *other) override;
    bool Initialize() override { return true; }

private:
    // The next step of the current phase, taken off the rest.
    int TakeStep();

    TTimeWindowData TimeWindow;
    bool BeforeBegin = true;
    int64_t Remaining;
};

#endif
