// A user's secret may be empty only for "anonymous": anyone else with an
// empty secret would be open to everybody who knows the name.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TUSERSECRETRULE_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TUSERSECRETRULE_H

#include <string>

class TUserSecretRule {
public:
    static constexpr const char *Refusal = "Secret was not specified";
    static bool Acceptable(const std::string &user, const std::string &secret)
    {
        return !secret.empty() || user == "anonymous";
    }
};

#endif
