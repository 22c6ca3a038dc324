// The registry itself: a function-local static made by the first Instance()
// call on the main thread, before any other thread exists, and destroyed at
// exit (the fixed services first, then the built ones, then the values).
// It has no lock; other threads only read what the main thread set.
// Logging never asks the registry: it publishes its root logger to TLog, so a
// message can never build the registry in the middle of a notification (the
// registry attaches observers to the very subjects that may be notifying).
#ifndef CV2APP_CONFIGURATION_TCONFIGURATION_H
#define CV2APP_CONFIGURATION_TCONFIGURATION_H

#include <atomic>
#include <functional>
#include <utility>

#include "configuration/IConfiguration.h"
#include "configuration/IServiceFactory.h"
#include "configuration/TConfigurationValues.h"
#include "configuration/TDynamicConfiguration.h"
#include "configuration/TStaticConfiguration.h"

class TConfiguration : public IConfiguration {
public:
    static TConfiguration *Instance();

    ~TConfiguration() override;
    TConfiguration(const TConfiguration &) = delete;
    TConfiguration &operator=(const TConfiguration &) = delete;

    bool Load(const char *path) override;
    bool Shutdown() override;
    bool ConfigureLogger(const char *path) override;
    int GetTcpServerConfigurationCount() override;
    IHandleeConfiguration *GetTcpServerConfiguration(unsigned index) override;
    IHandleeConfiguration *GetDiskLimitMonitorConfiguration() override;
    ISynchronizationObject *GetMutex() override;
    IDatabase *GetDataDatabase() override;
    ISecurityDatabase *GetSecurityDatabase() override;
    IMeasurementDatabase *GetMeasurementDatabase() override;
    ILogger *GetRootLogger() override;
    ILogger *GetLogger(const char *name) override;
    IErrorMessage *GetErrorMessage() override;
    IPrivilege *GetPrivilege() override;
    IThreadManager *GetThreadManager() override;
    IResourceManager *GetResourceManager() override;
    IVersion *GetVersion() override;
    ILED *GetLED() override;
    TCommand *GetCommand() override;
    TCapability *GetCapability() override;
    IRecorderClock *GetRecorderClock() override;
    IMeasurement *GetMeasurement() override;
    IIECDaemon *CreateIECDaemon() override;
    void RegisterHandler(const char *name, IHandler *handler) override;
    IHandler *GetHandler(const char *name) override;

    // Reads the values only, building nothing (no privilege drop): for
    // tests and tools that look at a configuration.
    bool LoadValues(const char *path);
    // The program's factory of the services above the registry; set before
    // Load, it outlives the registry's Shutdown.
    void SetServiceFactory(IServiceFactory *services) { Services = services; }
    // A measurement manager GetMeasurement hands out instead of the one
    // Load built (tests); not owned, null for the built one.
    void SetMeasurement(IMeasurement *measurement) { Measurement = measurement; }
    // What CreateIECDaemon hands out instead of a client of the configured
    // socket (tests script the daemon's answers); empty for the socket.
    void SetIECDaemonFactory(std::function<IIECDaemon *()> factory)
    {
        DaemonFactory = std::move(factory);
        ++DaemonGeneration;
    }
    // Changes whenever what CreateIECDaemon connects to may have changed
    // (its factory, a configuration read): a client kept between requests
    // is dropped then.
    unsigned long GetIECDaemonGeneration() const { return DaemonGeneration; }

    // Applies the limits the last Load read (before SetupDatabases).
    void SetupLimits();
    // Opens the databases at the paths the last Load read.
    void SetupDatabases();
    // Makes the error texts of the configured language.
    void SetupErrorMessages();

    // Puts a clock in place of the recorder's and owns it; null brings the
    // recorder's own back. For tests, before the clock's users run.
    void SetRecorderClock(IRecorderClock *clock);

    // The values as the last Load left them.
    const TConfigurationValues &GetValues() const { return Values; }

private:
    TConfiguration();

    IServiceFactory *Services = nullptr;
    IMeasurement *Measurement = nullptr;
    std::function<IIECDaemon *()> DaemonFactory;
    std::atomic<unsigned long> DaemonGeneration{0};
    TConfigurationValues Values;
    TDynamicConfiguration Dynamic;
    TStaticConfiguration Static;
};

#endif
