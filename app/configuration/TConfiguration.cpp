/*
 * Joins the recorder's configuration values to the services built from them. Load reads the file
 * into Values and lets Dynamic build its services from them, lending it the thread manager and
 * LEDs that Static owns; Shutdown tears down Dynamic alone. The getters pass on to whichever of
 * the two parts holds the service, and the Setup methods repeat single building steps from the
 * same Values, so a read has to come before them.
 */
#include "configuration/TConfiguration.h"

#include "core/ILogger.h"
#include "core/TLog.h"
#include "configuration/TConfigurationParser.h"
#include "core/TLogForCxx.h"
#include "protocol/client/TIECDaemon.h"

TConfiguration *TConfiguration::Instance()
{
    // log4cxx's own statics must outlive the registry, which still drops its
    // loggers when it is destroyed at exit: they are completed before it.
    static const bool loggingPrepared = (TLogForCxx::Prepare(), true);
    (void)loggingPrepared;
    static TConfiguration configuration;
    return &configuration;
}

TConfiguration::TConfiguration() = default;

// The body runs before any member is destroyed, so the null root logger is published while Static
// and Dynamic are still whole.
TConfiguration::~TConfiguration()
{
    // What the parts still log while they go is dropped.
    TLog::Publish(nullptr);
}

bool TConfiguration::Load(const char *path)
{
    const bool read = TConfigurationParser::ReadFile(path, &Values);
    // Counted even after a failed read, because the parser writes straight into Values and may
    // have changed the socket path before it stopped.
    ++DaemonGeneration;
    // A failed read skips the build, so services are never made from a half-read file; a failed
    // build makes Load false too.
    return read && Dynamic.Build(Values, Services, Static.GetThreadManager(), Static.GetLED());
}

bool TConfiguration::LoadValues(const char *path)
{
    // A value the file leaves out has its default, not what an earlier
    // file said.
    TConfigurationValues values;
    // A failed read ends here with Values and the generation untouched, unlike Load, which reads
    // into Values directly.
    if (!TConfigurationParser::ReadFile(path, &values))
        return false;
    Values = values;
    ++DaemonGeneration;
    return true;
}

bool TConfiguration::Shutdown()
{
    // Values and Static stay as they are, so the socket path and the fixed services can still be
    // used afterwards.
    Dynamic.Teardown();
    return true;
}

bool TConfiguration::ConfigureLogger(const char *path)
{
    return Dynamic.SetupLogger(path);
}

int TConfiguration::GetTcpServerConfigurationCount()
{
    return Dynamic.GetTcpServerConfigurationCount();
}

IHandleeConfiguration *TConfiguration::GetTcpServerConfiguration(unsigned index)
{
    return Dynamic.GetTcpServerConfiguration(index);
}

IHandleeConfiguration *TConfiguration::GetDiskLimitMonitorConfiguration()
{
    return Dynamic.GetDiskLimitMonitorConfiguration();
}

ISynchronizationObject *TConfiguration::GetMutex()
{
    return Static.GetMutex();
}

IDatabase *TConfiguration::GetDataDatabase()
{
    return Dynamic.GetDataDatabase();
}

ISecurityDatabase *TConfiguration::GetSecurityDatabase()
{
    return Dynamic.GetSecurityDatabase();
}

void TConfiguration::SetupLimits()
{
    Dynamic.SetupLimits(Values.Limits);
}

void TConfiguration::SetupDatabases()
{
    Dynamic.SetupDatabases(Values.Clients.Databases, Static.GetThreadManager(), Static.GetLED());
}

void TConfiguration::SetupErrorMessages()
{
    Dynamic.SetupErrorMessages(Values.ErrorLanguage);
}

IMeasurementDatabase *TConfiguration::GetMeasurementDatabase()
{
    return Dynamic.GetMeasurementDatabase();
}

ILogger *TConfiguration::GetRootLogger()
{
    return Dynamic.GetRootLogger();
}

ILogger *TConfiguration::GetLogger(const char *name)
{
    ILogger *root = Dynamic.GetRootLogger();
    if (root == nullptr)
        return nullptr;
    return root->GetLogger(name);
}

IErrorMessage *TConfiguration::GetErrorMessage()
{
    return Dynamic.GetErrorMessage();
}

IPrivilege *TConfiguration::GetPrivilege()
{
    return Dynamic.GetPrivilege();
}

IThreadManager *TConfiguration::GetThreadManager()
{
    return Static.GetThreadManager();
}

IResourceManager *TConfiguration::GetResourceManager()
{
    return Static.GetResourceManager();
}

IVersion *TConfiguration::GetVersion()
{
    return Static.GetVersion();
}

ILED *TConfiguration::GetLED()
{
    return Static.GetLED();
}

TCommand *TConfiguration::GetCommand()
{
    return Static.GetCommand();
}

TCapability *TConfiguration::GetCapability()
{
    return Static.GetCapability();
}

IRecorderClock *TConfiguration::GetRecorderClock()
{
    return Static.GetRecorderClock();
}

void TConfiguration::SetRecorderClock(IRecorderClock *clock)
{
    Static.SetRecorderClock(clock);
}

IMeasurement *TConfiguration::GetMeasurement()
{
    // A manager given to SetMeasurement wins over the built one and is still handed out after
    // Shutdown, until null is set.
    return Measurement != nullptr ? Measurement : Dynamic.GetMeasurement();
}

void TConfiguration::RegisterHandler(const char *name, IHandler *handler)
{
    Static.RegisterHandler(name, handler);
}

IHandler *TConfiguration::GetHandler(const char *name)
{
    return Static.GetHandler(name);
}

IIECDaemon *TConfiguration::CreateIECDaemon()
{
    // An empty function tests false and falls through to the socket; otherwise the factory's
    // result is returned as it is.
    if (DaemonFactory)
        return DaemonFactory();
    // The path is read at each call, so a later Load affects new clients only; holders of older
    // ones compare the generation.
    return TIECDaemon::Create(Values.Clients.DaemonSocketPath);
}
