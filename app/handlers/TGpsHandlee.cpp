#include "handlers/TGpsHandlee.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include <sched.h>
#include <signal.h>

#include "configuration/TConfiguration.h"
#include "core/IRecorderClock.h"
#include "core/TLog.h"
#include "core/TNamedSubjects.h"
#include "core/TSignalManager.h"
#include "handlers/IHandler.h"
#include "handlers/TSetTimeoutData.h"
#include "protocol/client/TLedState.h"
#include "protocol/client/devices/ILED.h"
#include "protocol/client/gps/GpsColours.h"

namespace {

const char *const Logger = "cv2app.handlers.handlees.gps_handlee";

// LED 1 and LED 2 of each status: {LED, colour, blink mode}.
struct TStatusLeds {
    TLedState Led1;
    TLedState Led2;
};

TStatusLeds LedsOf(int status)
{
    switch (status) {
    case TGpsHandlee::Invalid: return {TLedState(1, 0, 0), TLedState(2, 1, 1)};
    case TGpsHandlee::Locked: return {TLedState(1, 0, 1), TLedState(2, 0, 1)};
    case TGpsHandlee::Unlocked: return {TLedState(1, 0, 0), TLedState(2, 2, 1)};
    default: return {TLedState(1, 0, 0), TLedState(2, 0, 0)};
    }
}

} // namespace

TSubject &TGpsHandlee::Subject = TNamedSubjects::GpsHandlee;

TGpsHandlee::TGpsHandlee(IGlobalPositioningSystem *receiver, int initializationTimeout, int period)
    : Receiver(receiver), InitializationTimeout(initializationTimeout), Period(period)
{
    sem_init(&BarrierSemaphore, 0, 0);
    sem_init(&WaiterSemaphore, 0, 0);
    // A clock that cannot be read leaves the start at 0: the initialisation
    // then ends at the first Action.
    if (!GetTime(StartTime))
        TLog::To(Logger, TLog::ERROR,
                 [](std::ostream &text) { text << "Failed to get time for gps initialization timeout [1]."; });
}

TGpsHandlee::~TGpsHandlee()
{
    SetStatusOff();
    delete Receiver;
    Receiver = nullptr;
    // A thread may be between its registration and its wait, or not yet out
    // of sem_wait: open again until every one has left, so the semaphores
    // are never destroyed under a waiter.
    OpenBarrier();
    while (ThreadsInside.load() != 0) {
        sched_yield();
        OpenBarrier();
    }
    sem_destroy(&BarrierSemaphore);
    sem_destroy(&WaiterSemaphore);
}

bool TGpsHandlee::Action(short)
{
    bool invalid = true;
    const bool ok = ReadGpsTime(invalid);
    if (!Initializing)
        return true;
    timeval now{0, 0};
    if (!GetTime(now))
        TLog::To(Logger, TLog::ERROR,
                 [](std::ostream &text) { text << "Failed to get time for gps initialization timeout [2]."; });
    // Only telegrams flagged as not synchronised keep the phase going.
    if (now.tv_sec < StartTime.tv_sec + InitializationTimeout && invalid && ok)
        return true;
    Initializing = false;
    if (IHandler *handler = TConfiguration::Instance()->GetHandler("gps")) {
        // On the handler's own thread: changes only its interval, at once.
        TSetTimeoutData command(nullptr, Period);
        handler->ExecuteCommand(&command);
    }
    OpenBarrier();
    TLog::To(Logger, TLog::DEBUG, [](std::ostream &text) { text << "Initializing GPS Handlee ended..."; });
    return true;
}

bool TGpsHandlee::Active(IHandlee *)
{
    TLog::To(Logger, TLog::ERROR, [](std::ostream &text) {
        text << "GPS handlee is already active, nothing will happen. Check backtrace to see why we get here, "
                "since it is unexpected";
    });
    return false;
}

bool TGpsHandlee::Initialize()
{
    if (Period > 0)
        return true;
    TLog::To(Logger, TLog::ERROR,
             [this](std::ostream &text) { text << "GPS period of " << Period << " ms refused: it must be above 0"; });
    return false;
}

bool TGpsHandlee::GetTime(timeval &now)
{
    timespec time{};
    IRecorderClock *clock = TConfiguration::Instance()->GetRecorderClock();
    if (clock == nullptr || !clock->GetTime(time)) {
        now = timeval{0, 0};
        return false;
    }
    now.tv_sec = time.tv_sec;
    now.tv_usec = time.tv_nsec / 1000;
    return true;
}

bool TGpsHandlee::ReadGpsTime(bool &invalid)
{
    timeval gps{0, 0};
    timeval receipt{0, 0};
    const bool ok = Receiver != nullptr && Receiver->ReadTime(&gps, &receipt, &invalid);
    if (!ok)
        SetStatusInvalid();
    else if (invalid)
        SetStatusUnlocked();
    else {
        SetStatusLocked();
        SetSystemTime(receipt, gps);
    }
    return ok;
}

void TGpsHandlee::SetStatus(TStatus status)
{
    Status = status;
    Subject.Notify(status);
}

void TGpsHandlee::SetStatusOff()
{
    SetStatus(Off);
    if (ILED *led = TConfiguration::Instance()->GetLED()) {
        led->SetDirect(LedsOf(Off).Led1);
        led->SetDirect(LedsOf(Off).Led2);
    }
}

void TGpsHandlee::SetStatusInvalid()
{
    SetStatus(Invalid);
    if (!NoTimeReported) {
        TLog::To(Logger, TLog::WARN,
                 [](std::ostream &text) { text << "Unable to retrieve GPS time. Is GPS properly connected?"; });
        NoTimeReported = true;
    }
    if (ILED *led = TConfiguration::Instance()->GetLED()) {
        led->SetDirect(LedsOf(Invalid).Led1);
        led->SetDirect(LedsOf(Invalid).Led2);
    }
}

void TGpsHandlee::SetStatusLocked()
{
    SetStatus(Locked);
    OpenBarrier();
    if (ILED *led = TConfiguration::Instance()->GetLED()) {
        led->SetDirect(LedsOf(Locked).Led1);
        led->SetDirect(LedsOf(Locked).Led2);
    }
}

void TGpsHandlee::SetStatusUnlocked()
{
    SetStatus(Unlocked);
    TLog::To(Logger, TLog::DEBUG, [](std::ostream &text) { text << "Warning flag set, no time setting will occur"; });
    if (ILED *led = TConfiguration::Instance()->GetLED()) {
        led->SetDirect(LedsOf(Unlocked).Led1);
        led->SetDirect(LedsOf(Unlocked).Led2);
    }
}

void TGpsHandlee::SetSystemTime(const timeval &receipt, const timeval &gps)
{
    const long ds = static_cast<long>(receipt.tv_sec - gps.tv_sec);
    const long dus = static_cast<long>(receipt.tv_usec - gps.tv_usec);
    const double difference = std::fabs(ds + static_cast<double>(dus) / SubsecondUnits);
    TLog::To(Logger, TLog::DEBUG,
             [&](std::ostream &text) { text << GpsColour::Red << "Difference in seconds: " << difference; });
    if (AdjustmentThreshold > difference) {
        TLog::To(Logger, TLog::DEBUG, [](std::ostream &text) { text << "No time adjustment needed."; });
        return;
    }
    // The difference measured at the telegram's arrival, applied to now.
    timeval now{0, 0};
    if (!GetTime(now)) {
        // Moving the clock from a time of 0 would throw it back to 1970.
        TLog::To(Logger, TLog::ERROR,
                 [](std::ostream &text) { text << "Setting of time failed: the recorder's clock cannot be read"; });
        return;
    }
    long seconds = static_cast<long>(now.tv_sec) - ds;
    long microseconds = static_cast<long>(now.tv_usec) - dus;
    while (microseconds >= SubsecondUnits) {
        microseconds -= SubsecondUnits;
        ++seconds;
    }
    while (microseconds < 0) {
        microseconds += SubsecondUnits;
        --seconds;
    }
    timespec newTime{};
    newTime.tv_sec = seconds;
    newTime.tv_nsec = microseconds * 1000;
    IRecorderClock *clock = TConfiguration::Instance()->GetRecorderClock();
    const int refused = clock != nullptr ? clock->SetTime(newTime) : EINVAL;
    if (refused != 0)
        TLog::To(Logger, TLog::ERROR,
                 [refused](std::ostream &text) { text << "Setting of time failed: " << std::strerror(refused); });
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &text) {
        text << GpsColour::Blue << "System time: " << receipt.tv_sec << "." << receipt.tv_usec;
    });
    TLog::To(Logger, TLog::DEBUG,
             [&](std::ostream &text) { text << GpsColour::Green << "GPS time: " << gps.tv_sec << "." << gps.tv_usec; });
    TLog::To(Logger, TLog::DEBUG,
             [&](std::ostream &text) { text << GpsColour::Cyan << "difference (System - GPS): " << ds << "." << dus; });
    TLog::To(Logger, TLog::DEBUG,
             [&](std::ostream &text) { text << GpsColour::Red << "Time set to: " << seconds << "." << microseconds; });
}

void TGpsHandlee::OpenBarrier()
{
    while (sem_trywait(&WaiterSemaphore) == 0)
        sem_post(&BarrierSemaphore);
}

int TGpsHandlee::GetWaiterCount()
{
    int count = 0;
    sem_getvalue(&WaiterSemaphore, &count);
    return count;
}

void TGpsHandlee::WaitForLock()
{
    Enter();
    AwaitLock();
}

bool TGpsHandlee::WaitForLockOrSignal(bool &signalReceived)
{
    Enter();
    return AwaitLockOrSignal(signalReceived);
}

void TGpsHandlee::Enter()
{
    ThreadsInside.fetch_add(1);
    sem_post(&WaiterSemaphore);
}

void TGpsHandlee::AwaitLock()
{
    AwaitOpening(nullptr);
    Leave();
}

void TGpsHandlee::AwaitOpening(const TOpenOnSignal *callback)
{
    if (callback != nullptr && callback->GetCallCount() != 0)
        OpenBarrier();
    // A signal ends sem_wait early. Waiting again is right in both cases:
    // when it opened the barrier, this thread's post is there and is taken
    // at once (no post stays pending for a later waiter); when it did not,
    // the barrier is still closed.
    while (sem_wait(&BarrierSemaphore) != 0 && errno == EINTR) {
    }
}

void TGpsHandlee::Leave()
{
    ThreadsInside.fetch_sub(1);
}

void TGpsHandlee::Withdraw()
{
    // Takes back this thread's registration, or the post an opening has
    // already made of it (posted at once, or in a moment by an OpenBarrier
    // half-way): either way the counts stay right for the other waiters.
    if (sem_trywait(&WaiterSemaphore) != 0)
        while (sem_wait(&BarrierSemaphore) != 0 && errno == EINTR) {
        }
    ThreadsInside.fetch_sub(1);
}

bool TGpsHandlee::AwaitLockOrSignal(bool &signalReceived)
{
    // The thread leaves only once the callback, which opens this barrier,
    // is removed; and it withdraws when it did not wait, also when the
    // signal manager throws.
    bool waited = false;
    const auto leave = [this, &waited] {
        if (waited)
            Leave();
        else
            Withdraw();
    };
    bool result = false;
    signalReceived = false;
    try {
        TSignalManager manager;
        TOpenOnSignal callback(this, &TGpsHandlee::OpenBarrier);
        if (manager.RegisterHandler(SIGUSR1, &callback)) {
            AwaitOpening(&callback);
            waited = true;
            result = manager.UnregisterHandler(SIGUSR1);
        } else {
            TLog::To(Logger, TLog::ERROR, [](std::ostream &text) {
                text << "Failed to wait for GPS lock - unable to register signal handler.";
            });
        }
        signalReceived = callback.GetCallCount() != 0;
    } catch (...) {
        leave();
        throw;
    }
    leave();
    return result;
}
