#include "handlers/TActivityLed.h"

#include "protocol/client/devices/ILED.h"

TActivityLed::TActivityLed(TLedState state, TClock::duration hold, TLedSource source)
    : State(state), Hold(hold), Source(std::move(source)), Thread(&TActivityLed::Run, this)
{
}

TActivityLed::~TActivityLed()
{
    {
        std::lock_guard<std::mutex> hold(Lock);
        Stopping = true;
    }
    Changed.notify_all();
    Thread.join();
    std::lock_guard<std::mutex> hold(Lock);
    EndShown();
}

void TActivityLed::Begin()
{
    std::lock_guard<std::mutex> hold(Lock);
    ++Open;
    if (Token != nullptr)
        return;
    Led = Source();
    if (Led != nullptr)
        Led->BeginState(State, Token);
}

void TActivityLed::End()
{
    {
        std::lock_guard<std::mutex> hold(Lock);
        if (Open == 0)
            return;
        if (--Open != 0)
            return;
        LastEnd = TClock::now();
        // A thread counting down the hold finds the new end when its wait
        // is over; only one waiting without a time needs waking, so a
        // download's request after request wakes nobody.
        if (!Untimed || Token == nullptr)
            return;
    }
    Changed.notify_all();
}

void TActivityLed::EndShown()
{
    if (Token == nullptr)
        return;
    Led->EndState(Token);
    Token = nullptr;
    Led = nullptr;
}

void TActivityLed::Run()
{
    std::unique_lock<std::mutex> hold(Lock);
    while (!Stopping) {
        if (Token == nullptr || Open != 0) {
            Untimed = true;
            Changed.wait(hold);
            Untimed = false;
            continue;
        }
        // Idle with the state shown: a connection that begins within the
        // hold keeps it, and the hold counts from the last one's end.
        const TClock::time_point due = LastEnd + Hold;
        if (TClock::now() < due) {
            Changed.wait_until(hold, due);
            continue;
        }
        EndShown();
    }
}
