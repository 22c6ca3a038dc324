// What a new security database is filled with besides its catalogues: the
// two scripts (absolute paths; relative ones are refused so that the
// working directory cannot choose them) and the initial administrator,
// whose secret is stored only as a hash. An empty name creates none.
#ifndef CV2APP_CORE_TSECURITYDEFAULTS_H
#define CV2APP_CORE_TSECURITYDEFAULTS_H

#include <string>

class TSecurityDefaults {
public:
    std::string SecurityScript = "/etc/cv2app/default_security.sql";
    std::string DataScript = "/etc/cv2app/default_data.sql";
    std::string AdministratorName = "admin";
    std::string AdministratorSecret = "admin";
};

#endif
