// One TCP command server of "configuration.xml"; a server the file opens
// starts from these defaults.
#ifndef CV2APP_CONFIGURATION_TTCPSERVERSETTINGS_H
#define CV2APP_CONFIGURATION_TTCPSERVERSETTINGS_H

#include <string>
#include <vector>

class TTcpServerSettings {
public:
    std::string Protocol = "xml";
    std::string Address = "0.0.0.0";
    unsigned short Port = 30000;
    // Shown when the server is set up; it limits nothing.
    unsigned int Connections = 1;
    // Worker threads serving its connections; 0: the number of cores.
    unsigned int Workers = 0;
    // Connections served at once from one client address; 0: any number.
    // A safety limit: one address cannot take every thread and descriptor.
    unsigned int ConnectionsPerAddress = 16;
    std::vector<std::string> AllowedClients;
};

#endif
