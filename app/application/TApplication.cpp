#include "application/TApplication.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "configuration/IHandleeConfiguration.h"
#include "configuration/TConfiguration.h"
#include "core/IErrorMessage.h"
#include "core/IThreadManager.h"
#include "core/IVersion.h"
#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "core/TLoggerNames.h"
#include "core/TThread.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "handlers/THandler.h"
#include "handlers/TMeasurementStopThread.h"
#include "handlers/TStorageFullObserver.h"
#include "measurement/IMeasurement.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TLedState.h"
#include "protocol/client/devices/ILED.h"
#include "protocol/client/devices/TADCRaw.h"
#include "protocol/client/devices/TGpsData.h"
#include "protocol/server/xml/commands/TGetGPS.h"
#include "protocol/server/xml/commands/TSetGPS.h"

namespace {

void Info(const std::string &text)
{
    TLog::To(TLoggerNames::Application, TLog::INFO, [&](std::ostream &out) { out << text; });
}

void Error(const std::string &text)
{
    TLog::To(TLoggerNames::Application, TLog::ERROR, [&](std::ostream &out) { out << text; });
}

void Debug(const std::string &text)
{
    TLog::To(TLoggerNames::Application, TLog::DEBUG, [&](std::ostream &out) { out << text; });
}

}  // namespace

const char *const TApplication::StartOrder[7] = {"client", "disk", "probe", "gps", "time", "binary", "server"};
// Not the reverse of the start: "disk" stops before "probe". "server" goes
// first, so no new request reaches a handler that has stopped.
const char *const TApplication::StopOrder[7] = {"server", "binary", "time", "gps", "disk", "probe", "client"};

TApplication::TApplication(int, char **) {}

TApplication::~TApplication() = default;

void TApplication::BlockSignals()
{
    // A write past a file-size limit then fails with EFBIG, as one on a
    // full disk fails with ENOSPC, instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGPROF);
    sigdelset(&all, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

bool TApplication::Initialize()
{
    BlockSignals();
    return TConfiguration::Instance()->Load(ConfigurationFile);
}

int TApplication::Run()
{
    if (!Initialize())
        return 1;
    IConfiguration *configuration = TConfiguration::Instance();
    Info(std::string("Build Version: ") + configuration->GetVersion()->GetVersion());
    ResetLeds();
    LoadRtcCalibration();
    int result = 1;
    // Handlees hand measurement stops to this thread from their first run on.
    TMeasurementStopThread::Instance().Start(configuration->GetThreadManager());
    // A store that fails for lack of room stops the runs through that thread.
    TStorageFullObserver storageFull;
    if (StartHandlers()) {
        result = InitializeGps();
        if (result == 0) {
            SetMeasurementsPending();
            RestartMeasurements();
            result = WaitForSignals();
        }
    }
    // The signal action has stopped the measurements: later requests go.
    TMeasurementStopThread::Instance().Stop();
    StopHandlers();
    SaveRtcCalibration();
    configuration->Shutdown();
    configuration->GetThreadManager()->JoinAll();
    SetFinalLedState();
    return result;
}

void TApplication::ResetLeds()
{
    ILED *led = TConfiguration::Instance()->GetLED();
    led->SetDirect(TLedState(0, 2, 0));
    led->SetDirect(TLedState(2, 0, 0));
    led->SetDirect(TLedState(3, 2, 0));
}

void TApplication::SetFinalLedState()
{
    TConfiguration::Instance()->GetLED()->SetDirect(TLedState(0, 2, 0));
}

void TApplication::LoadRtcCalibration()
{
    TADCRaw driver;
    std::string text;
    ISecurityDatabase *database = TConfiguration::Instance()->GetSecurityDatabase();
    if (database == nullptr || !database->GetDataValue(CalibrationKey, text)) {
        Error("Unable to retrieve RTC calibration data");
        return;
    }
    unsigned value = 0;
    if (!StringToUnsigned(text, value)) {
        Error("Unable to convert value read from database");
        return;
    }
    // 0 is the row's default: not calibrated, the driver keeps its own.
    if (value == 0)
        return;
    // Far off the nominal tick the driver's clock would run wrong (0 would
    // stop it): such a value is not written.
    const unsigned distance = value > NominalNsPerTick ? value - NominalNsPerTick : NominalNsPerTick - value;
    if (distance > NsPerTickTolerance) {
        Error("RTC calibration value out of range, driver left alone: " + text);
        return;
    }
    if (!driver.SetNsPerTick(static_cast<int>(value)))
        Error("Unable to set ns per tick in core driver");
}

void TApplication::SaveRtcCalibration()
{
    TADCRaw driver;
    int value = 0;
    if (!driver.GetNsPerTick(value)) {
        Error("Unable to retrieve ns per tick from core driver");
        return;
    }
    std::string text;
    if (!IntToString(static_cast<unsigned>(value), text)) {
        Error("Unable to convert data read out from core driver");
        return;
    }
    ISecurityDatabase *database = TConfiguration::Instance()->GetSecurityDatabase();
    if (database == nullptr || !database->SetDataValue(CalibrationKey, text))
        Error("Unable to set ns per tick in security database");
}

bool TApplication::StartHandlers()
{
    Debug("Starting handlers...");
    IConfiguration *configuration = TConfiguration::Instance();
    for (const char *name : StartOrder) {
        THandler *handler = CreateHandler(name);
        if (handler == nullptr) {
            TLog::To(TLoggerNames::Application, TLog::FATAL,
                     [&](std::ostream &out) { out << "Handler " << name << " could not start its thread"; });
            return false;
        }
        configuration->RegisterHandler(name, handler);
        Running.push_back(name);
    }
    AddDiskLimitMonitorHandlee();
    AddTcpServerHandlees();
    return true;
}

THandler *TApplication::CreateHandler(const char *name)
{
    auto *handler = new THandler(name);
    bool started = false;
    auto *thread = new TThread<void, THandler, void *>(handler, &THandler::StartHandler, nullptr,
                                                       TConfiguration::Instance()->GetThreadManager(), started);
    if (!started) {
        delete handler;
        return nullptr;
    }
    // A started handler thread waits for this before it runs, so the thread
    // object is not reaped meanwhile.
    handler->SetThread(thread);
    return handler;
}

void TApplication::StopHandlers()
{
    Debug("Stopping handlers...");
    IConfiguration *configuration = TConfiguration::Instance();
    for (const char *name : StopOrder) {
        if (std::find(Running.begin(), Running.end(), name) == Running.end())
            continue;
        configuration->RegisterHandler(name, DestroyHandler(configuration->GetHandler(name)));
    }
    Running.clear();
}

IHandler *TApplication::DestroyHandler(IHandler *handler)
{
    if (handler != nullptr) {
        handler->StopHandler();
        delete handler;
    }
    return nullptr;
}

void TApplication::AddDiskLimitMonitorHandlee()
{
    IConfiguration *configuration = TConfiguration::Instance();
    IHandleeConfiguration *disk = configuration->GetDiskLimitMonitorConfiguration();
    // The disk limit monitor comes with the supervision handlees.
    if (disk != nullptr && !disk->Install(configuration->GetHandler("disk")))
        Error("Unable to set resource manager handlee");
}

void TApplication::AddTcpServerHandlees()
{
    IConfiguration *configuration = TConfiguration::Instance();
    IHandler *server = configuration->GetHandler("server");
    const unsigned count = static_cast<unsigned>(configuration->GetTcpServerConfigurationCount());
    for (unsigned i = 0; i < count; ++i)
        configuration->GetTcpServerConfiguration(i)->Install(server);
}

namespace {

std::string ErrorText(int code)
{
    std::string text;
    IErrorMessage *messages = TConfiguration::Instance()->GetErrorMessage();
    if (messages != nullptr && code >= 0)
        messages->GetText(static_cast<unsigned>(code), text);
    return text;
}

}  // namespace

int TApplication::InitializeGps()
{
    // The stored settings, applied as set_gps would; the wait for the lock
    // can be cut short by SIGUSR1, which then ends the start-up.
    TGpsData data;
    TGetGPS stored(&data);
    TSetGPS apply(&data);
    int code = 1;
    std::string text;
    if (!stored.Process(nullptr, code, text)) {
        Error("Unable to read GPS data, not using GPS: " + ErrorText(code));
    } else {
        std::ostringstream settings;
        settings << data;
        Debug("GPS Receiver: " + settings.str());
        apply.SetWaitForLockAtStartUp();
        code = 1;
        if (!apply.Process(nullptr, code, text)) {
            Error("GPS cannot be set up, reason: " + ErrorText(code));
            if (code == TSetGPS::SignalReceived)
                return 3;
        }
    }
    Info("GPS Initialization finished");
    return 0;
}

void TApplication::SetMeasurementsPending()
{
    IMeasurement *measurement = TConfiguration::Instance()->GetMeasurement();
    if (measurement == nullptr)
        return;
    // What ran when the program ended without stopping it is taken up again.
    IMeasurement::TRuns runs;
    if (measurement->GetMeasurementsByState(runs, IMeasurement::ACTIVE))
        measurement->SetMeasurementState(runs, IMeasurement::ACTIVE, IMeasurement::PENDING);
    runs.clear();
    if (measurement->GetMeasurementsByState(runs, IMeasurement::STARTING))
        measurement->SetMeasurementState(runs, IMeasurement::STARTING, IMeasurement::PENDING);
}

void TApplication::RestartMeasurements()
{
    if (IMeasurement *measurement = TConfiguration::Instance()->GetMeasurement())
        measurement->RestartActiveMeasurements();
}

void TApplication::StopMeasurements(int targetState)
{
    if (IMeasurement *measurement = TConfiguration::Instance()->GetMeasurement())
        measurement->StopRunningMeasurements(targetState);
}

void TApplication::HandleBatteryDying()
{
    std::unique_ptr<IIECDaemon> daemon(TConfiguration::Instance()->CreateIECDaemon());
    // Left "pending", the runs start again at the next start-up. They stop
    // first: their readers take the values up to the stop while the daemon
    // still computes.
    StopMeasurements(IMeasurement::PENDING);
    // The daemon stops acquiring whether or not a run is recorded as going.
    if (IMeasurement *measurement = TConfiguration::Instance()->GetMeasurement())
        measurement->ClearDaemonRunFlag();
    if (!daemon->DumpEN50160())
        Error("Dumping of EN50160 statistics failed!");
}

int TApplication::WaitForSignals()
{
    sigset_t all;
    sigfillset(&all);
    for (;;) {
        int number = 0;
        sigwait(&all, &number);
        if (number == SIGUSR1) {
            Info("Signal no. " + std::to_string(number) + " caught, battery is dying, exiting");
            HandleBatteryDying();
            return 0;
        }
        if (number == SIGINT || number == SIGTERM) {
            Info("Signal no. " + std::to_string(number) + " caught, exiting");
            StopMeasurements(IMeasurement::INACTIVE);
            return 0;
        }
        Info("Ignoring signal no.: " + std::to_string(number));
    }
}
