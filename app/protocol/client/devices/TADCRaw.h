// The raw-sample device "/dev/pq_adcraw", open for the object's lifetime.
// Each operation is one driver request; a failed open leaves the object
// usable, and every request then fails with its log line.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_TADCRAW_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_TADCRAW_H

#include <string>

#include "protocol/client/devices/IADCRaw.h"

class TADCRaw : public IADCRaw {
public:
    static constexpr unsigned long SetGpsTimeoutRequest = 0x40049A04ul;
    static constexpr unsigned long GetGpsTimeoutRequest = 0x80049A05ul;
    static constexpr unsigned long SetNsPerTickRequest = 0x40049A07ul;
    static constexpr unsigned long GetNsPerTickRequest = 0x80049A03ul;

    TADCRaw();
    ~TADCRaw() override;
    TADCRaw(const TADCRaw &) = delete;
    TADCRaw &operator=(const TADCRaw &) = delete;

    bool SetGpsTimeout(int value) override;
    bool GetGpsTimeout(int &value) override;
    bool SetNsPerTick(int value) override;
    bool GetNsPerTick(int &value) override;

private:
    bool Request(unsigned long request, int *argument);

    std::string Path;
    int Descriptor;
};

#endif
