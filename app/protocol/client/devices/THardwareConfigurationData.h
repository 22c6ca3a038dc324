// The request of set_hardware_configuration as the probe-change supervision
// keeps it to configure the daemon's channels again when probes change,
// with the instrument probe corrections read from the security database.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_THARDWARECONFIGURATIONDATA_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_THARDWARECONFIGURATIONDATA_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class THardwareConfigurationData {
public:
    std::string Mask;    // interconnection (channel) mask
    std::string DcMask;
    int32_t Channels = 0;
    std::vector<double> Offsets;
    std::vector<double> Scales;
    std::vector<std::vector<double>> Matrix;  // rows of columns
    std::vector<std::string> ProbeTypes;
    double TransientSampleRate = 0.0;
    // Per channel, from the security database.
    std::vector<double> ProbeOffsets;
    std::vector<double> ProbeScales;
    std::vector<double> TransientOffsetsLow;
    std::vector<double> TransientOffsetsHigh;
    std::vector<double> TransientScales;
    double TransientFrequencyLow = 0.0;
    double TransientFrequencyHigh = 0.0;
};

// Debug text: each field as a short label with its value in parentheses.
std::ostream &operator<<(std::ostream &out, const THardwareConfigurationData &data);

#endif
