// The control device "/dev/pq_control", opened and closed around every
// single request. Failures inside are TControlException; each public
// operation logs them and answers false.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_TCONTROL_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_TCONTROL_H

#include <cstdint>
#include <stdexcept>
#include <string>

#include "protocol/client/devices/IControl.h"

class TControl : public IControl {
public:
    class TControlException : public std::runtime_error {
    public:
        explicit TControlException(const std::string &what) : std::runtime_error(what) {}
    };

    static constexpr unsigned long SetLedRequest = 0x4004AA01ul;
    static constexpr unsigned long SetCouplingRequest = 0x4004AA05ul;
    static constexpr unsigned long SetProbeRangeRequest = 0x4004AA08ul;
    static constexpr unsigned long SetSlopeRequest = 0x4004AA0Bul;
    static constexpr unsigned long GetSlopeRequest = 0x8004AA0Eul;

    static constexpr int LedCount = 4;
    static constexpr int ColourCount = 3;
    static constexpr int BlinkModeCount = 5;
    // Per LED x 3 + colour: the driver's green LED, then its red one; a
    // negative entry is switched off, its absolute value is the LED.
    struct TLedPair {
        int Green;
        int Red;
    };
    static const TLedPair LedIndex[LedCount * ColourCount];
    static const uint32_t LedBlink[BlinkModeCount];

    TControl();
    ~TControl() override = default;

    bool SetProbeRange(unsigned range, int channel) override;
    bool SetCoupling(unsigned coupling, int channel) override;
    bool SetSlope(unsigned slope) override;
    bool GetSlope(int &slope) override;
    bool SetLed(const TLedState &state) override;

protected:
    // The one place a request reaches the driver; tests watch it here.
    virtual int Ioctl(int descriptor, unsigned long request, void *argument);

private:
    template <class Steps>
    bool Guarded(Steps &&steps);
    void Open();
    void Close();
    void RequestWord(unsigned long request, unsigned high, int channel);
    void RequestPointer(unsigned long request, void *argument);
    void SendLed(int entry, int blinkMode);

    int Descriptor;
    const char *Path;
};

#endif
