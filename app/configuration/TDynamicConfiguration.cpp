/*
 * Turns loaded configuration values into services and takes them down again. Build drops
 * privileges before anything else and stops there if that fails; logging comes next, so the later
 * steps can report through the published logger. The databases are opened before the measurement
 * manager, which is handed a plain pointer to one of them, and Teardown lets go of the manager
 * before that database. What comes from the service factory is left out when the factory is null,
 * while the databases are built either way.
 */
#include "configuration/TDynamicConfiguration.h"

#include <cstdio>
#include <iostream>

#include "configuration/IHandleeConfiguration.h"
#include "configuration/IServiceFactory.h"
#include "configuration/TConfigurationValues.h"
#include "core/TErrorMessageEnglish.h"
#include "core/TLinuxPrivilege.h"
#include "core/TLog.h"
#include "core/TLogForCxx.h"
#include "core/TLoggerNames.h"
#include "database/buffering_layer/TBufferingLayer.h"
#include "database/hybrid_storage/TDescriptor.h"
#include "database/hybrid_storage/TFileStorage.h"
#include "database/optimized_sqlite/TFastSQLiteMeasurementDatabase.h"
#include "database/optimized_sqlite/TFastSQLiteDatabase.h"
#include "database/optimized_sqlite/TFastSQLiteSecurityDatabase.h"
#include "measurement/IMeasurement.h"

TDynamicConfiguration::TDynamicConfiguration() = default;

TDynamicConfiguration::~TDynamicConfiguration()
{
    Teardown();
}

bool TDynamicConfiguration::Build(const TConfigurationValues &values, IServiceFactory *services,
                                  IThreadManager *threads, ILED *led)
{
    // The object is stored before the drop is tried, so after a failed drop GetPrivilege still
    // returns it and Teardown still frees it.
    Privilege = std::make_unique<TLinuxPrivilege>(values.PrivilegeDropUser.c_str());
    // Everything after runs under the identity the drop has set; a process
    // that keeps root must not serve anything.
    if (!Privilege->DropPrivileges())
        return false;
    // A logger file that cannot be opened does not end the build: the result is not looked at and
    // the remaining services are still set up.
    SetupLogger(values.LoggerConfiguration);
    SetupErrorMessages(values.ErrorLanguage);
    // Worked out from the values alone, so it needs no open database. The default values give
    // "/data".
    const std::string diskPath = DiskLimitPath(values);
    const TDiskLimitSettings &disk = values.Limits.Disk;
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::DEBUG, [&](std::ostream &text) {
        text << "Setting up disk limit monitor configuration: path(" << diskPath << "), free_space(" << disk.FreeSpace
             << "), timeout(" << disk.Timeout << ")";
    });
    if (services != nullptr)
        DiskLimitMonitor.reset(services->CreateDiskLimitMonitorConfiguration(disk, diskPath));
    SetupLimits(values.Limits);
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::DEBUG,
             [&](std::ostream &text) { text << "Maximum number of events set to: " << values.Limits.MaxEvents; });
    if (services != nullptr)
        services->SetMaxEvents(values.Limits.MaxEvents);
    // Copied into a member, because GetDaemonSocketPath returns a reference that has to outlive
    // the caller's values.
    DaemonSocketPath = values.Clients.DaemonSocketPath;
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::DEBUG,
             [&](std::ostream &text) { text << "ZAVI socket path: " << DaemonSocketPath; });
    SetupDatabases(values.Clients.Databases, threads, led);
    // Must follow SetupDatabases: before it MeasurementDatabase is null. Ownership of the database
    // stays here.
    if (services != nullptr)
        Measurement.reset(services->CreateMeasurement(MeasurementDatabase.get()));
    // Servers keep the order of the values, so index 0 of GetTcpServerConfiguration is the first
    // one configured. With a null factory each is logged but none is added, and the count stays 0.
    for (const TTcpServerSettings &server : values.TcpServers) {
        TLog::To(TLoggerNames::DynamicConfiguration, TLog::DEBUG, [&](std::ostream &text) {
            text << "TCP configuration:\n\t Protocol: " << server.Protocol << "\n\t Address:  " << server.Address
                 << "\n\t Port:     " << server.Port << "\n\t Connects: " << server.Connections;
        });
        if (services == nullptr)
            continue;
        IDataProtocolFactory *factory = CreateDataProtocolFactory(server.Protocol, services);
        TcpServers.emplace_back(services->CreateTcpServerConfiguration(server, values.Limits.CommandSet, factory));
    }
    return true;
}

IDataProtocolFactory *TDynamicConfiguration::CreateDataProtocolFactory(const std::string &protocol,
                                                                       IServiceFactory *services)
{
    // The comparison is exact, so "XML" in capitals counts as unknown.
    if (protocol == "xml")
        return services->CreateXmlDataProtocolFactory();
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::ERROR,
             [&](std::ostream &text) { text << "Unknown data protocol: '" << protocol << "'"; });
    return nullptr;
}

bool TDynamicConfiguration::SetupLogger(const std::string &path)
{
    // Opened only to learn whether the file can be read; the handle is closed again before
    // Configure gets the path.
    FILE *probe = std::fopen(path.c_str(), "r");
    if (probe == nullptr) {
        std::cerr << "Logger configuration file " << path
                  << " does not exist (or is not in the path). Create/set it up before starting cv2 application"
                  << std::endl;
        return false;
    }
    std::fclose(probe);
    TLogForCxx::Configure(path.c_str());
    RootLogger = TLogForCxx::GetCachedLogger(TLoggerNames::Root);
    // Publishing has to come before the first line meant for this logger, starting with "Logger
    // start" below.
    TLog::Publish(RootLogger);
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::INFO,
             [](std::ostream &text) { text << "Logger start"; });
    return true;
}

// The limit is set on the TDescriptor class, not on one object, which is why it can be applied
// before any database exists. Without the clamp a value such as 3000000000 would turn negative in
// a 32-bit int.
void TDynamicConfiguration::SetupLimits(const TLimitSettings &settings)
{
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::DEBUG, [&](std::ostream &text) {
        text << "Maximum number of binary data file descriptors: " << settings.MaxDataFileDescriptors;
    });
    // Above INT_MAX the request is clamped like any other too large one.
    TDescriptor::SetMaximumOpenedFiles(settings.MaxDataFileDescriptors > 2147483647u
                                           ? 2147483647
                                           : static_cast<int>(settings.MaxDataFileDescriptors));
}

// The data database is built from the inside out: each optional layer takes the chain so far and
// becomes its new head. With both options set, a call enters at the buffering layer, which stands
// over the file storage, which stands over SQLite.
void TDynamicConfiguration::SetupDatabases(const TDatabaseSettings &settings, IThreadManager *threads, ILED *led)
{
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::DEBUG,
             [&](std::ostream &text) { text << "Security database path: " << settings.SecurityPath; });
    SecurityDatabase = std::make_unique<TFastSQLiteSecurityDatabase>(settings.SecurityPath, settings.SecurityDefaults);
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::DEBUG,
             [&](std::ostream &text) { text << "Measurement database path: " << settings.MeasurementPath; });
    MeasurementDatabase = std::make_unique<TFastSQLiteMeasurementDatabase>(settings.MeasurementPath);
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::DEBUG,
             [&](std::ostream &text) { text << "Data database path: " << settings.DataPath; });
    IDatabase *chain = new TFastSQLiteDatabase(settings.DataPath);
    if (!settings.FileStoragePath.empty()) {
        TLog::To(TLoggerNames::DynamicConfiguration, TLog::DEBUG,
                 [&](std::ostream &text) { text << "File storage path: " << settings.FileStoragePath; });
        chain = new TFileStorage(chain, settings.FileStoragePath.c_str());
    }
    if (settings.BufferingLayer) {
        TLog::To(TLoggerNames::DynamicConfiguration, TLog::DEBUG, [&](std::ostream &text) {
            text << "Using buffering layer with watermark limits: " << settings.BufferingLayerLimits;
        });
        chain = new TBufferingLayer(chain, settings.BufferingLayerLimits, threads, led);
    }
    // Only the head of the chain is owned here; the storages under it are held by the layers above
    // them.
    DataDatabase.reset(chain);
}

void TDynamicConfiguration::SetupErrorMessages(const std::string &language)
{
    // The comparison only picks the log text; the same texts object is made for either outcome.
    const bool english = language == "english";
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::DEBUG, [&](std::ostream &text) {
        text << (english ? "Set language: english" : "Set default language: english");
    });
    ErrorMessage = std::make_unique<TErrorMessageEnglish>();
}

// The pointer stays owned by the list and is valid until Teardown clears it. A negative argument
// converts to a huge unsigned index and so also gives null.
IHandleeConfiguration *TDynamicConfiguration::GetTcpServerConfiguration(unsigned index)
{
    // An index past the end is a caller's mistake: it does not grow the list.
    if (index >= TcpServers.size())
        return nullptr;
    return TcpServers[index].get();
}

std::string TDynamicConfiguration::DiskLimitPath(const TConfigurationValues &values)
{
    if (!values.Limits.Disk.Path.empty())
        return values.Limits.Disk.Path;
    // Unset, statfs of "" would fail and stop every run at every check.
    const TDatabaseSettings &databases = values.Clients.Databases;
    if (!databases.FileStoragePath.empty())
        return databases.FileStoragePath;
    // Cuts the file name off the data path: in "/srv/db/data.db" the last slash is at 7, which
    // leaves "/srv/db". A bare "data.db" has no slash and means the working directory.
    const std::string::size_type slash = databases.DataPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/data.db" the slash is at 0 and the cut would leave an empty string, so the root is
    // named outright.
    return slash == 0 ? "/" : databases.DataPath.substr(0, slash);
}

void TDynamicConfiguration::Teardown()
{
    TcpServers.clear();
    DiskLimitMonitor.reset();
    // It uses the databases below.
    Measurement.reset();
    SecurityDatabase.reset();
    MeasurementDatabase.reset();
    DataDatabase.reset();
    ErrorMessage.reset();
    Privilege.reset();
    // The last line has to be written while a logger is still published. TLog is then detached
    // before the loggers are released, so it never points at a released one.
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::INFO, [](std::ostream &text) { text << "Logger quit"; });
    RootLogger = nullptr;
    TLog::Publish(nullptr);
    TLogForCxx::ReleaseLoggers();
}
