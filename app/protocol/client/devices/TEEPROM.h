// The probe EEPROM device "/dev/pq_eeprom" and the driver's information
// file. Every operation opens the device, selects one EEPROM by module and
// channel, does its requests and closes the device again, so the object
// holds nothing open between calls. No error leaves it: failures are a log
// line and false (or a count of 0).
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_TEEPROM_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_TEEPROM_H

#include <stdexcept>
#include <string>

#include "protocol/client/devices/IEEPROM.h"

class TEEPROM : public IEEPROM {
public:
    class TEEPROMException : public std::runtime_error {
    public:
        explicit TEEPROMException(const std::string &what) : std::runtime_error(what) {}
    };

    static constexpr unsigned long SelectRequest = 0x8004DA00ul;
    static constexpr unsigned long ReadRequest = 0x8004DA01ul;
    static constexpr unsigned long WriteRequest = 0x4004DA02ul;
    static constexpr unsigned long GetSizeRequest = 0x8004DA04ul;
    // EEPROM string areas are a few hundred bytes; a larger size reported
    // by the driver is a fault, refused before anything is allocated.
    static constexpr int MaximumStringSize = 65536;

    TEEPROM();
    ~TEEPROM() override = default;

    bool ReadSensorString(int module, int channel, std::string &text) override;
    bool WriteSensorString(int module, int channel, const std::string &text) override;
    int GetPhysicalChannelCount() override;
    bool GetProbeStringPattern(std::string &pattern) override;

    // module x 65536 + channel, as the driver addresses an EEPROM.
    static int Selector(int module, int channel);

protected:
    // The one place a request reaches the driver; tests watch it here.
    virtual int Ioctl(int descriptor, unsigned long request, void *argument);

private:
    void Open();
    void Close();
    void SelectModuleChannel(int module, int channel);
    int GetStringSize();
    bool ReadString(std::string &text);
    void WriteString(const std::string &text);
    template <class Steps>
    bool Guarded(Steps &&steps);

    int Descriptor;
    const char *Path;
};

#endif
