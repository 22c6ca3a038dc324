// The process-wide registry through which every part of the application
// reaches its services. Reached only through TConfiguration::Instance().
// It owns everything it hands out; callers borrow the pointers. Services
// built from "configuration.xml" read as null before Load and after
// Shutdown; the fixed services live as long as the registry.
#ifndef CV2APP_CONFIGURATION_ICONFIGURATION_H
#define CV2APP_CONFIGURATION_ICONFIGURATION_H

class IDatabase;
class IErrorMessage;
class IHandleeConfiguration;
class IHandler;
class IIECDaemon;
class ILED;
class ILogger;
class IMeasurement;
class IMeasurementDatabase;
class IPrivilege;
class IRecorderClock;
class IResourceManager;
class ISecurityDatabase;
class ISynchronizationObject;
class IThreadManager;
class IVersion;
class TCapability;
class TCommand;

class IConfiguration {
public:
    virtual ~IConfiguration() = default;
    // Reads the file into the values; false when it cannot be opened or
    // does not parse (the reason goes to the error stream).
    virtual bool Load(const char *path) = 0;
    // Tears the built services down; loggers are released. Always true.
    virtual bool Shutdown() = 0;
    // Configures logging from a log4cxx property file and keeps the root
    // logger "cv2app"; false when the file cannot be opened.
    virtual bool ConfigureLogger(const char *path) = 0;
    virtual int GetTcpServerConfigurationCount() = 0;
    // Null for an index at or past the count.
    virtual IHandleeConfiguration *GetTcpServerConfiguration(unsigned index) = 0;
    virtual IHandleeConfiguration *GetDiskLimitMonitorConfiguration() = 0;
    // A recursive mutex for callers that need one; the registry never takes it.
    virtual ISynchronizationObject *GetMutex() = 0;
    virtual IDatabase *GetDataDatabase() = 0;
    virtual ISecurityDatabase *GetSecurityDatabase() = 0;
    virtual IMeasurementDatabase *GetMeasurementDatabase() = 0;
    // The root logger, null until logging is configured and after Shutdown.
    virtual ILogger *GetRootLogger() = 0;
    // The cached logger of a full dotted name; null while there is no root
    // logger, and then callers write nothing.
    virtual ILogger *GetLogger(const char *name) = 0;
    virtual IErrorMessage *GetErrorMessage() = 0;
    virtual IPrivilege *GetPrivilege() = 0;
    virtual IThreadManager *GetThreadManager() = 0;
    virtual IResourceManager *GetResourceManager() = 0;
    virtual IVersion *GetVersion() = 0;
    virtual IMeasurement *GetMeasurement() = 0;
    // A new daemon client on the configured socket path, or the client whose
    // operations all fail when the daemon cannot be reached. Unlike the
    // other services it belongs to the caller, who deletes it.
    virtual IIECDaemon *CreateIECDaemon() = 0;
    // Enters a handler under a name (replacing an earlier one); not owned.
    virtual void RegisterHandler(const char *name, IHandler *handler) = 0;
    // Null, with a fatal log line, for a name never registered.
    virtual IHandler *GetHandler(const char *name) = 0;
    // The front-panel LEDs, and the command and capability tables; they
    // live as long as the registry.
    virtual ILED *GetLED() = 0;
    virtual TCommand *GetCommand() = 0;
    virtual TCapability *GetCapability() = 0;
    // The recorder's clock, through which every time that meets the
    // daemon's times is read and set; lives as long as the registry.
    virtual IRecorderClock *GetRecorderClock() = 0;
};

#endif
