// One entry of the measurement-settings database: the description goes to
// the Measurement table, the settings data to the Version table.
#ifndef CV2APP_PROTOCOL_CLIENT_TMEASUREMENTDATA_H
#define CV2APP_PROTOCOL_CLIENT_TMEASUREMENTDATA_H

#include <string>

class TMeasurementData {
public:
    std::string Name;
    std::string Version;
    std::string Description;
    std::string SettingsData;
    bool Flag = false;
};

#endif
