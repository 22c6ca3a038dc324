// The registry's services built from the configuration values and torn
// down at shutdown: the privilege drop, logging, the error texts, the
// databases and the TCP servers' installation orders.
#ifndef CV2APP_CONFIGURATION_TDYNAMICCONFIGURATION_H
#define CV2APP_CONFIGURATION_TDYNAMICCONFIGURATION_H

#include <memory>
#include <string>
#include <vector>

#include "core/IErrorMessage.h"
#include "core/IPrivilege.h"

class IDataProtocolFactory;
class IMeasurement;
class IHandleeConfiguration;
class ILED;
class IServiceFactory;
class TConfigurationValues;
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

    // Builds every service in start-up order: privilege drop, logger, error
    // texts, limits, clients (the databases and the storage chain, then the
    // measurement manager over them), TCP servers. False, with the reason
    // on the error stream, when the privilege drop fails; nothing after it
    // is built then. services: the program's factory, null builds no TCP
    // server.
    // threads and led: the registry's, for the storage chain's workers.
    bool Build(const TConfigurationValues &values, IServiceFactory *services, IThreadManager *threads, ILED *led);
    // The data protocol factory of a protocol name ("xml" only); null, with
    // an error line, for any other.
    IDataProtocolFactory *CreateDataProtocolFactory(const std::string &protocol, IServiceFactory *services);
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
    // Deletes what Build made (TCP servers first, the privilege object
    // last), writes "Logger quit" and releases the loggers.
    void Teardown();

    ILogger *GetRootLogger() { return RootLogger; }
    ISecurityDatabase *GetSecurityDatabase() { return SecurityDatabase.get(); }
    IMeasurementDatabase *GetMeasurementDatabase() { return MeasurementDatabase.get(); }
    IDatabase *GetDataDatabase() { return DataDatabase.get(); }
    IMeasurement *GetMeasurement() { return Measurement.get(); }
    IErrorMessage *GetErrorMessage() { return ErrorMessage.get(); }
    IPrivilege *GetPrivilege() { return Privilege.get(); }
    int GetTcpServerConfigurationCount() { return static_cast<int>(TcpServers.size()); }
    IHandleeConfiguration *GetTcpServerConfiguration(unsigned index);
    IHandleeConfiguration *GetDiskLimitMonitorConfiguration() { return DiskLimitMonitor.get(); }
    // The path the disk limit monitor watches: the configured one, else the
    // data directory (the file storage's, else the data database's).
    static std::string DiskLimitPath(const TConfigurationValues &values);
    const std::string &GetDaemonSocketPath() const { return DaemonSocketPath; }

private:
    ILogger *RootLogger = nullptr;
    std::unique_ptr<IErrorMessage> ErrorMessage;
    std::unique_ptr<IPrivilege> Privilege;
    std::unique_ptr<ISecurityDatabase> SecurityDatabase;
    std::unique_ptr<IMeasurementDatabase> MeasurementDatabase;
    std::unique_ptr<IDatabase> DataDatabase;
    // Built over the opened databases, gone before them.
    std::unique_ptr<IMeasurement> Measurement;
    std::vector<std::unique_ptr<IHandleeConfiguration>> TcpServers;
    std::unique_ptr<IHandleeConfiguration> DiskLimitMonitor;
    std::string DaemonSocketPath;
};

#endif
