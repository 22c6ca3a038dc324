// How the measurement commands fail: with the code and text of the
// manager's last failure, or code 1 when the registry holds no manager.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TMEASUREMENTFAILURE_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TMEASUREMENTFAILURE_H

#include <string>

class IMeasurement;

class TMeasurementFailure {
public:
    // Always false, for "return TMeasurementFailure::Take(...)".
    static bool Take(IMeasurement *manager, int &code, std::string &text);
};

#endif
