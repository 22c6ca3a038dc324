#include "handlers/TTimeWindowHandlee.h"

#include <climits>

#include "configuration/TConfiguration.h"
#include "core/TLog.h"
#include "handlers/IHandler.h"
#include "handlers/TSetTimeoutData.h"
#include "protocol/client/TLedState.h"
#include "protocol/client/devices/ILED.h"

namespace {

const char *const Logger = "cv2app.handlers.handlees.time_window_handlee";

// Re-times (or, with -1, removes) this handler's timeout handlee; the
// handlee runs on "time", so the command runs at once.
void SetTimeout(int timeout)
{
    if (IHandler *handler = TConfiguration::Instance()->GetHandler("time")) {
        TSetTimeoutData command(nullptr, timeout);
        handler->ExecuteCommand(&command);
    }
}

void SetLed(const TLedState &state)
{
    if (ILED *led = TConfiguration::Instance()->GetLED())
        led->SetDirect(state);
}

}  // namespace

const int TTimeWindowHandlee::MaximumStep = INT_MAX;

TTimeWindowHandlee::TTimeWindowHandlee(const TTimeWindowData &window, int64_t delayToBegin)
    : TimeWindow(window), Remaining(delayToBegin > 0 ? delayToBegin : 1)
{
}

int TTimeWindowHandlee::FirstTimeout()
{
    return TakeStep();
}

int TTimeWindowHandlee::TakeStep()
{
    const int64_t step = Remaining < MaximumStep ? Remaining : MaximumStep;
    Remaining -= step;
    return static_cast<int>(step);
}

bool TTimeWindowHandlee::Action(short)
{
    if (Remaining > 0) {
        // A long phase not over yet: only the next step.
        SetTimeout(TakeStep());
        return true;
    }
    if (BeforeBegin) {
        TLog::To(Logger, TLog::INFO, [](std::ostream &text) { text << "Time window started"; });
        BeforeBegin = false;
        SetLed(TLedState(0, 0, 2));
        TTimestamp length = TimeWindow.End;
        length -= TimeWindow.Begin;
        const int64_t seconds = length.Seconds > 0 ? length.Seconds : 0;
        // A time-out of 0 is refused and would leave the begin's delay in
        // force: a window under a second ends 1 ms after its begin.
        Remaining = seconds > 0 ? seconds * 1000 : 1;
        SetTimeout(TakeStep());
        TLog::To(Logger, TLog::DEBUG,
                 [&](std::ostream &text) { text << "Set end timeout in " << seconds << " seconds."; });
        return true;
    }
    TLog::To(Logger, TLog::INFO, [](std::ostream &text) { text << "Time window ended"; });
    SetLed(TLedState(0, 2, 1));
    // The handler deletes this handlee here: nothing of it is touched after.
    SetTimeout(-1);
    return true;
}

bool TTimeWindowHandlee::Active(IHandlee *)
{
    TLog::To(Logger, TLog::ERROR, [](std::ostream &text) {
        text << "Time Window Handlee is a timeout handlee and thus calling this function is inappropriate, "
                "tripple check what you are doing since this is unexpected";
    });
    return false;
}
