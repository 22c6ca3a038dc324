/*
 * Keeps two independent records under one mutex: sensor capabilities per channel, registered with
 * the daemon, and wanted states per LED, sent to the control device. BeginState and EndState
 * change a list under the lock, note the result with Want, and call SendWanted once the lock is
 * free. SendWanted lets a single thread talk to the device and drops requests that would change
 * nothing. SetDirect goes past the lists and marks what they last sent as unknown.
 */
#include "protocol/client/devices/TLED.h"

#include <memory>

#include "core/TLog.h"
#include "core/TScopedLock.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TDummyIECDaemon.h"
#include "protocol/client/devices/DeviceLoggers.h"
#include "protocol/client/devices/TControl.h"

namespace {

template <class Build>
void Log(TLog::Level level, Build &&build)
{
    TLog::To(DeviceLoggers::LED, level, std::forward<Build>(build));
}

}  // namespace

// The helpers that expect the lock must not take it again: a mutex of this kind is not recursive,
// and its holder would wait for itself.
TLED::TLED(TDaemonFactory daemons, TControlFactory controls)
    : Mutex(TPthreadMutex::ADAPTIVE), Daemons(std::move(daemons)), Controls(std::move(controls))
{
}

TLED::~TLED()
{
    Release();
}

std::unique_ptr<IIECDaemon> TLED::NewDaemon()
{
    std::unique_ptr<IIECDaemon> daemon(Daemons());
    // The dummy stands in for a null daemon, so callers use the pointer without a check.
    if (!daemon)
        daemon = std::make_unique<TDummyIECDaemon>();
    return daemon;
}

// Channel 3 on an empty vector creates entries 0 to 3. The new ones have handle 0 and probe state
// 0, which Release and Register skip. Growing can move the entries, so references into Channels
// must be taken afterwards.
void TLED::GrowChannels(unsigned int channel)
{
    if (channel >= Channels.size())
        Channels.resize(static_cast<size_t>(channel) + 1);
}

std::list<TLedState> &TLED::StateList(uint32_t led)
{
    // A deque keeps the lists (and so the tokens' places) where they are
    // while new LEDs are added.
    while (led >= States.size())
        States.emplace_back();
    return States[led];
}

bool TLED::RegisterCapability(IIECDaemon &daemon, unsigned int channel)
{
    TCapabilityData capability;
    capability.Type = SensorCapability;
    capability.Channel = static_cast<int32_t>(channel);
    // Only probe state 1 is passed on as 1; other states that get this far are sent as 0.
    capability.SubIndex0 = Channels[channel].ProbeState == 1 ? 1 : 0;
    if (!daemon.RegisterCapability(capability, capability.Handle))
        return false;
    // Stored only after success; a refused registration leaves the channel's handle as it was.
    Channels[channel].Handle = capability.Handle;
    return true;
}

bool TLED::SetState(unsigned int channel, int probeState, bool registration)
{
    TScopedLock lock(Mutex);
    GrowChannels(channel);
    Channels[channel].ProbeState = probeState;
    // Without registration the state is only remembered, for a later Register to pass on.
    if (!registration)
        return true;
    return RegisterChannel(channel);
}

// Replaces a channel's capability: the old handle is released first, then a new one is requested
// if the probe state is not 0. State 0 thus only releases.
bool TLED::RegisterChannel(unsigned int channel)
{
    GrowChannels(channel);
    std::unique_ptr<IIECDaemon> daemon = NewDaemon();
    bool result = true;
    TChannel &entry = Channels[channel];
    if (entry.Handle != 0) {
        Log(TLog::DEBUG, [&](std::ostream &text) { text << "Releasing LED's CAP_SENSOR for channel: " << channel + 1; });
        result = daemon->ReleaseResource(entry.Handle);
        if (result)
            entry.Handle = 0;
        else
            Log(TLog::ERROR, [&](std::ostream &text) {
                text << "Unable to release CAP_SENSOR capability channel: " << channel + 1;
            });
    }
    if (entry.ProbeState != 0) {
        result = RegisterCapability(*daemon, channel);
        if (result)
            Log(TLog::DEBUG, [&](std::ostream &text) {
                text << "Registered LED capability for channel " << channel + 1 << ", got handle: " << entry.Handle;
            });
        else
            Log(TLog::ERROR, [&](std::ostream &text) { text << "Unable to register CAP_SENSOR capability"; });
    }
    return result;
}

bool TLED::Register()
{
    TScopedLock lock(Mutex);
    std::unique_ptr<IIECDaemon> daemon = NewDaemon();
    bool result = true;
    // One daemon object serves all channels, and a channel that fails is logged without ending the
    // loop.
    for (unsigned int channel = 0; channel < Channels.size(); ++channel) {
        if (Channels[channel].ProbeState == 0)
            continue;
        result = RegisterCapability(*daemon, channel);
        if (!result)
            Log(TLog::ERROR, [&](std::ostream &text) {
                text << "Unable to register CAP_SENSOR capability for channel " << channel + 1;
            });
    }
    return result;
}

bool TLED::Release()
{
    TScopedLock lock(Mutex);
    std::unique_ptr<IIECDaemon> daemon = NewDaemon();
    bool result = true;
    for (unsigned int channel = 0; channel < Channels.size(); ++channel) {
        TChannel &entry = Channels[channel];
        if (entry.Handle == 0)
            continue;
        if (daemon->ReleaseResource(entry.Handle)) {
            // Cleared only on success: a handle the daemon did not take back stays recorded, and
            // the next Release tries it again.
            entry.Handle = 0;
            continue;
        }
        Log(TLog::ERROR, [&](std::ostream &text) {
            text << "Unable to release CAP_SENSOR capability for channel: " << channel + 1;
        });
        result = false;
    }
    return result;
}

void TLED::BeginState(const TLedState &state, TLedStateToken *&token)
{
    {
        TScopedLock lock(Mutex);
        std::list<TLedState> &list = StateList(state.Led);
        list.push_back(state);
        Log(TLog::DEBUG,
            [&](std::ostream &text) { text << "Begining state, list size after adding: " << list.size(); });
        // The token belongs to the caller until it is handed to EndState, which deletes it; it
        // must be ended exactly once.
        token = new TLedStateToken{std::prev(list.end())};
        Want(state);
    }
    // Called outside the block above because SendWanted takes the same mutex itself.
    SendWanted();
}

void TLED::EndState(TLedStateToken *token)
{
    {
        TScopedLock lock(Mutex);
        // Copied before the erase, which destroys the element the token points to.
        const uint32_t led = token->Element->Led;
        std::list<TLedState> &list = StateList(led);
        Log(TLog::DEBUG,
            [&](std::ostream &text) { text << "Ending state, list size before erasing: " << list.size(); });
        list.erase(token->Element);
        // With A and then B begun on one LED, ending A wants B again, and SendWanted drops that if
        // B is known to be shown. Ending B as well empties the list and darkens the LED.
        if (list.empty())
            Want(TLedState(led, 1, 0));
        else
            Want(list.back());
        delete token;
    }
    SendWanted();
}

// Overwrites a wanted state that has not been sent yet, so quick changes collapse into the latest
// one.
void TLED::Want(const TLedState &state)
{
    while (state.Led >= Shown.size())
        Shown.emplace_back();
    Shown[state.Led].Wanted = state;
    Shown[state.Led].Pending = true;
}

// Can return before the caller's change is on the device, when another thread is sending. The
// mutex is locked by hand because it is released around each device request.
void TLED::SendWanted()
{
    Mutex.Lock();
    // No change is lost by leaving: the sender clears Sending only under the lock, after a pass
    // that found nothing pending.
    if (Sending) {
        Mutex.Unlock();
        return;
    }
    Sending = true;
    for (size_t led = 0; led < Shown.size();) {
        TShown &entry = Shown[led];
        if (!entry.Pending) {
            ++led;
            continue;
        }
        // Cleared before the request, so a change that arrives while the lock is free sets it
        // again and is seen. A failed request is not repeated by itself; the next Want for this
        // LED sends it again.
        entry.Pending = false;
        if (entry.Known && entry.Sent.Colour == entry.Wanted.Colour &&
            entry.Sent.BlinkMode == entry.Wanted.BlinkMode)
            continue;
        // Copied while the lock is held, since another thread may replace Wanted during the
        // request.
        const TLedState state = entry.Wanted;
        const unsigned foreign = entry.Foreign;
        Mutex.Unlock();
        bool sent = false;
        try {
            std::unique_ptr<IControl> control(Controls());
            sent = control && control->SetLed(state);
        } catch (...) {
            // The lock and the sender's place must be taken back whatever
            // the request did; the state counts as not shown.
        }
        Mutex.Lock();
        // Changes made meanwhile, on this LED or one before it, are sent
        // in the next pass.
        TShown &after = Shown[led];
        after.Sent = state;
        // If SetDirect touched the LED during the request, the count differs from the copy and the
        // state stays unknown, so the next wanted state is sent even if it looks the same.
        after.Known = sent && after.Foreign == foreign;
        // While LED 2 is being sent, LED 0 may have changed; going on from 2 would miss it.
        led = 0;
    }
    Sending = false;
    Mutex.Unlock();
}

void TLED::ForgetShown(uint32_t led)
{
    TScopedLock lock(Mutex);
    // An LED no list has wanted yet has no request of a list in flight.
    if (led < Shown.size()) {
        Shown[led].Known = false;
        // Clearing Known is not enough while a list's request is in flight, because the sender
        // sets Known again afterwards; the count tells it not to.
        ++Shown[led].Foreign;
    }
}

// Leaves the lists as they are, so the next state begun or ended on this LED replaces what was
// written here.
bool TLED::SetDirect(const TLedState &state)
{
    // Forgotten before and after the request: whichever of it and a list's
    // request lands last, the list's state is not taken for shown.
    ForgetShown(state.Led);
    std::unique_ptr<IControl> control(Controls());
    const bool result = control && control->SetLed(state);
    ForgetShown(state.Led);
    return result;
}

std::vector<TLED::TChannel> TLED::GetChannels()
{
    TScopedLock lock(Mutex);
    return Channels;
}

// Lists stay when they become empty, so this is the highest LED begun so far plus one: a first
// state on LED 3 gives 4.
size_t TLED::GetStateListCount()
{
    TScopedLock lock(Mutex);
    return States.size();
}
