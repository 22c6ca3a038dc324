// The transient board's configuration as the daemon holds it.
#ifndef CV2APP_PROTOCOL_CLIENT_TTRANSIENTCONFIGURATIONDATA_H
#define CV2APP_PROTOCOL_CLIENT_TTRANSIENTCONFIGURATIONDATA_H

#include <cstdint>
#include <vector>

class TTransientConfigurationData {
public:
    std::vector<double> Offsets;
    std::vector<double> Scales;
    int32_t SampleRate = 0;
};

#endif
