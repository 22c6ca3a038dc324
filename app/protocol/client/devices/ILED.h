// The front-panel LEDs. Status LEDs show the newest state still open on
// them (BeginState / EndState) or a state set directly; the channel LEDs
// are handed to the daemon for as long as a sensor capability stays
// registered for the channel.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_ILED_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_ILED_H

class TLedState;
class TLedStateToken;

class ILED {
public:
    virtual ~ILED() = default;
    // Probe state 0 not shown, 1 valid, any other value invalid; with
    // registration the daemon is told at once.
    virtual bool SetState(unsigned int channel, int probeState, bool registration) = 0;
    virtual bool Register() = 0;
    virtual bool Release() = 0;
    // The token belongs to the caller until it hands it to EndState.
    virtual void BeginState(const TLedState &state, TLedStateToken *&token) = 0;
    virtual void EndState(TLedStateToken *token) = 0;
    virtual bool SetDirect(const TLedState &state) = 0;
};

#endif
