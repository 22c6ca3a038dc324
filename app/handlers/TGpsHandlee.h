// The timeout handlee of "gps": reads one telegram of the GPS receiver at
// every expiry, publishes the GPS status on its subject and on LEDs 1 and 2,
// and steps the recorder's clock when it is 0.4 s or more off the GPS time.
//
// A new handlee polls as fast as telegrams come until the first valid time,
// a silent receiver or the end of its initialisation time-out; then it
// re-times its handler to the period. Other threads wait for that moment (or
// the next valid time) at a barrier of two semaphores: WaiterSemaphore
// counts the registered waiters, OpenBarrier turns each registration into
// one post of BarrierSemaphore. OpenBarrier only uses sem_trywait and
// sem_post, so it may run as the signal callback.
#ifndef CV2APP_HANDLERS_TGPSHANDLEE_H
#define CV2APP_HANDLERS_TGPSHANDLEE_H

#include <atomic>

#include <semaphore.h>
#include <sys/time.h>

#include "core/TSignalHandler.h"
#include "core/TSubject.h"
#include "handlers/IHandlee.h"
#include "protocol/client/gps/IGlobalPositioningSystem.h"

class TGpsHandlee : public IHandlee {
public:
    // GPS status values (the words of the status reporter in brackets).
    enum TStatus {
        Off = 1 /* "off" */,
        Invalid = 2 /* "invalid" */,
        Locked = 3 /* "locked" */,
        Unlocked = 4 /* "unlocked" */
    };

    // "gps_handlee_subject": notified with the status at every Action.
    static TSubject &Subject;

    // Owns the receiver. initializationTimeout in seconds, period in
    // milliseconds (a period of 0 or less is refused by Initialize).
    TGpsHandlee(IGlobalPositioningSystem *receiver, int initializationTimeout, int period);
    // Publishes "off", darkens the LEDs, deletes the receiver and releases
    // every waiter; the semaphores go only once no thread is inside the
    // barrier.
    ~TGpsHandlee() override;
    TGpsHandlee(const TGpsHandlee &) = delete;
    TGpsHandlee &operator=(const TGpsHandlee &) = delete;

    bool Action(short revents) override;
    int GetFileDescriptor() override { return -1; }
    short GetWatchedEvents() override { return 0; }
    int GetId(int) override { return 0; }
    bool Active(IHandlee *other) override;
    // False for a period of 0 or less: the re-timing at the end of the
    // initialisation would be refused (0) or would remove the handlee from
    // inside its own Action (negative).
    bool Initialize() override;

    // Releases every thread registered at the barrier so far.
    void OpenBarrier();
    // Any thread but "gps": returns at the next opening of the barrier.
    void WaitForLock();
    // As WaitForLock, but SIGUSR1 caught by this thread opens the barrier.
    // signalReceived tells whether it came; false when the signal callback
    // could not be installed (nothing waited for) or removed. Throws when
    // another signal manager exists.
    bool WaitForLockOrSignal(bool &signalReceived);

    // The same wait in two steps, for a thread that hands the handlee to its
    // handler in between: from the handover on the handler may delete it at
    // any moment (another set_gps removes it), and only a thread that has
    // entered before is sure to find it, as the destructor waits for every
    // entered thread to leave. An entered thread ends with one AwaitLock, one
    // AwaitLockOrSignal or, when it does not wait after all, Withdraw.
    void Enter();
    void AwaitLock();
    bool AwaitLockOrSignal(bool &signalReceived);
    void Withdraw();

    int GetStatus() const { return Status; }
    // Threads registered at the barrier and not released yet.
    int GetWaiterCount();

private:
    typedef TSignalHandler<void, TGpsHandlee> TOpenOnSignal;

    // The barrier's wait of an entered thread; a callback that has already
    // run (its signal came before the registration) opens the barrier once
    // more for this thread.
    void AwaitOpening(const TOpenOnSignal *callback);
    // The last touch of the handlee by an entered thread that has waited.
    void Leave();
    bool ReadGpsTime(bool &invalid);
    void SetStatus(TStatus status);
    void SetStatusOff();
    void SetStatusInvalid();
    void SetStatusLocked();
    void SetStatusUnlocked();
    void SetSystemTime(const timeval &receipt, const timeval &gps);
    // The recorder's time; false (and {0, 0}) when its clock fails.
    static bool GetTime(timeval &now);

    IGlobalPositioningSystem *Receiver;
    const int InitializationTimeout;
    const int Period;
    bool Initializing = true;
    int Status = Off;
    sem_t BarrierSemaphore;
    sem_t WaiterSemaphore;
    // Threads between the start and the end of a wait at the barrier.
    std::atomic<int> ThreadsInside{0};
    timeval StartTime{0, 0};
    bool NoTimeReported = false;
    const int SubsecondUnits = 1000000;
    const double AdjustmentThreshold = 0.4;
};

#endif
