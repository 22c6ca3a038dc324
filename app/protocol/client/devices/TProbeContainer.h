// The probes of all physical channels, read once from the EEPROMs of module
// 0 when the container is built. A channel whose EEPROM is blank or cannot
// be read, or whose text does not match the probe pattern, has no probe.
// Value semantics: the probe-change supervision compares a fresh container
// with the one it kept and then assigns the fresh one to it.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_TPROBECONTAINER_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_TPROBECONTAINER_H

#include <string>
#include <vector>

#include "protocol/client/devices/IProbeContainer.h"
#include "protocol/client/devices/TAttachableProbe.h"
#include "protocol/client/devices/TEEPROM.h"

class TPcre;

class TProbeContainer : public IProbeContainer {
public:
    // Far above any recorder's inputs; a larger count from the driver is
    // taken as unknown.
    static constexpr int MaximumChannelCount = 1024;

    TProbeContainer();
    ~TProbeContainer() override = default;
    TProbeContainer(const TProbeContainer &) = default;
    TProbeContainer &operator=(const TProbeContainer &) = default;

    unsigned int GetCount() override;
    bool GetSecondWord(unsigned int channel, std::string &text) override;
    bool GetFirstWord(unsigned int channel, std::string &text) override;
    bool GetOptionalText(unsigned int channel, std::string &text) override;
    bool GetProbeKind(unsigned int channel, std::string &text) override;
    bool GetOptionalFactor(unsigned int channel, double &factor) override;
    bool GetFactor(unsigned int channel, double &factor) override;

    // Never adds entries.
    bool IsProbePresent(unsigned int channel) const;
    // Fills the entry from one probe string; false, entry untouched, when
    // the string does not match.
    bool ParseProbeString(const std::string &text, TAttachableProbe &probe);

    friend bool operator==(const TProbeContainer &left, const TProbeContainer &right);

private:
    void ReadProbes();
    static void Fill(const TPcre &expression, TAttachableProbe &probe);
    TAttachableProbe &Entry(unsigned int channel);
    static bool GetText(const std::string &field, std::string &text);
    static bool GetNumber(double field, double &factor);

    std::vector<TAttachableProbe> Probes;
    TEEPROM Eeprom;
};

bool operator!=(const TProbeContainer &left, const TProbeContainer &right);

#endif
