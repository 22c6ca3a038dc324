// The identification texts in the EEPROMs of the recorder's modules and
// attachable probes, the physical channel count and the pattern a probe
// identification text must match.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_IEEPROM_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_IEEPROM_H

#include <string>

class IEEPROM {
public:
    virtual ~IEEPROM() = default;
    // True with the text when the EEPROM holds one; the text is changed
    // only then.
    virtual bool ReadSensorString(int module, int channel, std::string &text) = 0;
    virtual bool WriteSensorString(int module, int channel, const std::string &text) = 0;
    // 0 when it cannot be told.
    virtual int GetPhysicalChannelCount() = 0;
    virtual bool GetProbeStringPattern(std::string &pattern) = 0;
};

#endif
