// Every value of "configuration.xml" with its default, as Load leaves them
// for the services to be built from.
#ifndef CV2APP_CONFIGURATION_TCONFIGURATIONVALUES_H
#define CV2APP_CONFIGURATION_TCONFIGURATIONVALUES_H

#include <string>
#include <vector>

#include "configuration/TCommandSetLimits.h"
#include "database/buffering_layer/TBufferingLayerLimits.h"
#include "core/TSecurityDefaults.h"
#include "configuration/TTcpServerSettings.h"

class TDatabaseSettings {
public:
    std::string DataPath = "/data/cv2app.db";
    std::string MeasurementPath = "/data/cv2app_measurement.db";
    std::string SecurityPath = "./cv2app_security.db";
    TSecurityDefaults SecurityDefaults;
    // Empty: no file storage in the storage chain.
    std::string FileStoragePath;
    bool BufferingLayer = false;
    TBufferingLayerLimits BufferingLayerLimits;
};

class TClientSettings {
public:
    std::string DaemonSocketPath = "/tmp/pq_sock";
    // The script that hands set_time's time server to the system's time
    // synchronisation; a bare name is found through the search path.
    std::string NtpScript = "replace_ntp_server.sh";
    TDatabaseSettings Databases;
};

class TDiskLimitSettings {
public:
    unsigned int Timeout = 2000;  // milliseconds between checks
    unsigned long long FreeSpace = 2097152;
    std::string Path;
    unsigned long long FreeSpaceHysteresis = 1048576;
};

class TLimitSettings {
public:
    TDiskLimitSettings Disk;
    unsigned int MaxDataFileDescriptors = 700;
    unsigned int MaxEvents = 20000;
    // How long a binary data port waits for its client, milliseconds.
    unsigned int BinaryDataAcceptTimeout = 30000;
    // The most bytes of binary records one capability data reply may carry
    // (they spool to the data directory, not memory).
    unsigned long long BinaryReplyBytes = 1024ull * 1024ull * 1024ull;
    TCommandSetLimits CommandSet;
};

class TConfigurationValues {
public:
    std::string LoggerConfiguration = "./logger.conf";
    std::vector<TTcpServerSettings> TcpServers;
    TClientSettings Clients;
    TLimitSettings Limits;
    std::string ErrorLanguage = "english";
    std::string PrivilegeDropUser = "ostrel";
};

#endif
