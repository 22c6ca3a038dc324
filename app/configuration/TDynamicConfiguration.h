// The registry's services built from the configuration values and torn
// down at shutdown. So far: logging, and the accessors of the services the
// later start-up steps build (null until then).
#ifndef CV2APP_CONFIGURATION_TDYNAMICCONFIGURATION_H
#define CV2APP_CONFIGURATION_TDYNAMICCONFIGURATION_H

#include <memory>
#include <string>
#include <vector>

#include "core/IErrorMessage.h"
#include "core/IPrivilege.h"

class IHandleeConfiguration;
class ILED;
class ILogger;
class IThreadManager;
class IMeasurementDatabase;
class IDatabase;
class ISecurityDatabase;
class TDatabaseSettings;
class TLimitSettings;

class TDynamicConfiguration {
public:
    TDynamicConfiguration();
    // Runs the teardown again; it finds nothing left when Shutdown ran.
    ~TDynamicConfiguration();
    TDynamicConfiguration(const TDynamicConfiguration &) = delete;
    TDynamicConfiguration &operator=(const TDynamicConfiguration &) = delete;

    // Configures logging from the file and keeps the root logger; false,
    // with a line on the error stream, when the file cannot be opened.
    bool SetupLogger(const std::string &path);
    // The limits of the services built later: so far the maximum number of
    // open binary data files.
    void SetupLimits(const TLimitSettings &settings);
    // Opens the security database (building a new file from the configured
    // defaults), the measurement-settings database and the data database's
    // chain: SQLite, a file storage over it when a file storage path is
    // set, a buffering layer over either when configured (its threads
    // registered with the manager, its writing state shown on the LEDs).
    void SetupDatabases(const TDatabaseSettings &settings, IThreadManager *threads, ILED *led);
    // The error texts; English is the only language, whatever is asked.
    void SetupErrorMessages(const std::string &language);
    void Teardown();

    ILogger *GetRootLogger() { return RootLogger; }
    ISecurityDatabase *GetSecurityDatabase() { return SecurityDatabase.get(); }
    IMeasurementDatabase *GetMeasurementDatabase() { return MeasurementDatabase.get(); }
    IDatabase *GetDataDatabase() { return DataDatabase.get(); }
    IErrorMessage *GetErrorMessage() { return ErrorMessage.get(); }
    IPrivilege *GetPrivilege() { return Privilege.get(); }
    int GetTcpServerConfigurationCount() { return static_cast<int>(TcpServers.size()); }
    IHandleeConfiguration *GetTcpServerConfiguration(unsigned index);
    IHandleeConfiguration *GetDiskLimitMonitorConfiguration() { return nullptr; }
    const std::string &GetDaemonSocketPath() const { return DaemonSocketPath; }

private:
    ILogger *RootLogger = nullptr;
    std::unique_ptr<IErrorMessage> ErrorMessage;
    std::unique_ptr<IPrivilege> Privilege;
    std::unique_ptr<ISecurityDatabase> SecurityDatabase;
    std::unique_ptr<IMeasurementDatabase> MeasurementDatabase;
    std::unique_ptr<IDatabase> DataDatabase;
    std::vector<IHandleeConfiguration *> TcpServers;
    std::string DaemonSocketPath;
};

#endif
