// The settings the application makes on the control device: a channel's
// probe range and coupling, the GPS pulse slope and the front-panel LEDs.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_ICONTROL_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_ICONTROL_H

class TLedState;

class IControl {
public:
    virtual ~IControl() = default;
    virtual bool SetProbeRange(unsigned range, int channel) = 0;
    virtual bool SetCoupling(unsigned coupling, int channel) = 0;
    virtual bool SetSlope(unsigned slope) = 0;
    virtual bool GetSlope(int &slope) = 0;
    virtual bool SetLed(const TLedState &state) = 0;
};

#endif
