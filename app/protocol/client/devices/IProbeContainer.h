// The attachable probes of the physical channels, one entry per channel.
// Every getter answers false and leaves its output alone for an empty text
// or a factor of exactly 0; asking past the end first adds empty entries.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_IPROBECONTAINER_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_IPROBECONTAINER_H

#include <string>

class IProbeContainer {
public:
    virtual ~IProbeContainer() = default;
    virtual unsigned int GetCount() = 0;
    virtual bool GetSecondWord(unsigned int channel, std::string &text) = 0;
    virtual bool GetFirstWord(unsigned int channel, std::string &text) = 0;
    virtual bool GetOptionalText(unsigned int channel, std::string &text) = 0;
    virtual bool GetProbeKind(unsigned int channel, std::string &text) = 0;
    virtual bool GetOptionalFactor(unsigned int channel, double &factor) = 0;
    virtual bool GetFactor(unsigned int channel, double &factor) = 0;
};

#endif
