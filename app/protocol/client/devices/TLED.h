// The application's one owner of the front-panel LEDs, shared by every
// thread. Per LED a list of the states begun and not yet ended, in the
// order they were begun: the LED shows the last one, and goes dark when
// none is left. Per channel the handle of the sensor capability through
// which the daemon drives that channel's LED, and the probe state it shows.
// Every operation but SetDirect and the state lists' device requests holds
// the object's lock for its whole run, daemon round trips included. Every
// TCP connection begins and ends a state on LED 3, so the lists ask the
// device only when what an LED shows changes, and outside the lock: one
// caller at a time sends what the lists want shown, callers meanwhile
// leave their change to it instead of waiting for the device.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_TLED_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_TLED_H

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "core/TPthreadMutex.h"
#include "protocol/client/TLedState.h"
#include "protocol/client/devices/ILED.h"

class IControl;
class IIECDaemon;

// One begun state: its LED's list and its place in it, which stays valid
// while other states of the list come and go.
class TLedStateToken {
public:
    std::list<TLedState>::iterator Element;
};

class TLED : public ILED {
public:
    // The daemon's capability that hands a channel's LED to its own control.
    static constexpr int SensorCapability = 114;  // CAP_SENSOR

    // Each returns a new object that the caller deletes.
    using TDaemonFactory = std::function<IIECDaemon *()>;
    using TControlFactory = std::function<IControl *()>;

    TLED(TDaemonFactory daemons, TControlFactory controls);
    // Gives every channel LED back to the daemon's free state.
    ~TLED() override;
    TLED(const TLED &) = delete;
    TLED &operator=(const TLED &) = delete;

    bool SetState(unsigned int channel, int probeState, bool registration) override;
    bool Register() override;
    bool Release() override;
    void BeginState(const TLedState &state, TLedStateToken *&token) override;
    void EndState(TLedStateToken *token) override;
    bool SetDirect(const TLedState &state) override;

    struct TChannel {
        int32_t Handle = 0;  // 0: no capability registered
        int32_t ProbeState = 0;
    };
    // Copies taken under the lock, for inspection.
    std::vector<TChannel> GetChannels();
    size_t GetStateListCount();

private:
    std::unique_ptr<IIECDaemon> NewDaemon();
    // Expects the lock to be held.
    bool RegisterChannel(unsigned int channel);
    bool RegisterCapability(IIECDaemon &daemon, unsigned int channel);
    void GrowChannels(unsigned int channel);
    std::list<TLedState> &StateList(uint32_t led);
    // What the LED's list wants shown; expects the lock.
    void Want(const TLedState &state);
    // Hands the wanted states to the device unless another caller does.
    void SendWanted();
    void ForgetShown(uint32_t led);

    std::vector<TChannel> Channels;
    std::deque<std::list<TLedState>> States;
    // Per LED the state its list wants shown and whether the device still
    // has to hear of it, and what the device last took from the list
    // (unknown after a failed request, or when SetDirect wrote the LED
    // meanwhile: Foreign counts those writes).
    struct TShown {
        TLedState Wanted;
        bool Pending = false;
        TLedState Sent;
        bool Known = false;
        unsigned Foreign = 0;
    };
    std::deque<TShown> Shown;
    bool Sending = false;
    TPthreadMutex Mutex;
    TDaemonFactory Daemons;
    TControlFactory Controls;
};

#endif
