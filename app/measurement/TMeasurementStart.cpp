// The start of a run: checks, the run row, the stored command set run under
// the starting user, and the time window.
#include <sys/statfs.h>

#include <memory>
#include <sstream>

#include "configuration/TConfiguration.h"
#include "configuration/TDynamicConfiguration.h"
#include "core/IRecorderClock.h"
#include "core/IResourceManager.h"
#include "core/TScopedLock.h"
#include "core/TStringResponse.h"
#include "core/TStorageFull.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "database/optimized_sqlite/TXmlText.h"
#include "handlers/IHandler.h"
#include "handlers/TDiskLimitMonitorConfiguration.h"
#include "handlers/TSetTimeoutData.h"
#include "handlers/TTimeWindowHandlee.h"
#include "handlers/TTriggerEventReaderHandlee.h"
#include "measurement/MeasurementLog.h"
#include "measurement/TMeasurement.h"
#include "measurement/TStoredData.h"
#include "protocol/client/TMeasurementInfo.h"
#include "protocol/server/xml/IDataProtocol.h"
#include "protocol/server/xml/IExecutionContext.h"
#include "protocol/server/xml/TXmlDataProtocolFactory.h"

using namespace MeasurementLog;

namespace {

// GPS status of an unlocked receiver: a synchronised start must wait.
const int GpsUnlocked = 4;

}  // namespace

// Refusals come in a fixed order. Disk space, the definition, the user and data, and the GPS state
// are checked while an earlier run still goes on. Only then is that run stopped, the new row
// stored as STARTING, the command set executed and the row moved to ACTIVE. A failure once the row
// exists goes through FinishRun, which releases what the run had registered and marks it
// INTERRUPTED. Each refusal sets its error code before it returns false.
bool TMeasurement::Start(const TMeasurementData &entry, IExecutionContext *context, IResponse *response)
{
    // Held for the whole start. StopRunningMeasurements calls Stop, which takes the same Lock
    // again on this thread, so Lock has to allow nested locking.
    TScopedLock lock(Lock);
    // RetrieveMeasurement works on this copy, so the caller's entry stays as it was passed.
    TMeasurementData record = entry;
    // The one refusal logged as a warning and shown as idle; the others are errors and show
    // failure.
    if (!HasEnoughDiskSpace()) {
        SetLastError(52);
        Warning("Unable to start measurement - not enough disk space");
        ShowIdle();
        return false;
    }
    if (!RetrieveMeasurement(record)) {
        SetLastError(3);
        Error("Unable to get requested measurement from database");
        ShowFailure();
        return false;
    }
    std::string runnable;
    std::string reason;
    // A missing context and a null user name both end up as an empty string, because building a
    // std::string from a null pointer is undefined. The check below refuses the empty name.
    const std::string user = context != nullptr && context->GetUser() != nullptr ? context->GetUser() : "";
    // With an empty user the test stops before Split, so reason is still empty and the message
    // says "no user" instead.
    if (user.empty() || !TStoredData::Split(record.SettingsData, runnable, reason)) {
        SetLastError(49);
        Error("Stored measurement data not started: " + (user.empty() ? std::string("no user") : reason));
        ShowFailure();
        return false;
    }
    if (!CheckTimeSynchronization(record.Flag)) {
        SetLastError(47);
        Error("Not continuing because time synchronization was requested and we cannot fulfill conditions");
        ShowFailure();
        return false;
    }
    // Until here a refusal leaves a running measurement alone. From here on the earlier run may
    // already be ended, even if this start fails later.
    if (!StopRunningMeasurements(INACTIVE)) {
        SetLastError(48);
        Error("Unable to stop active measurements");
        ShowFailure();
        return false;
    }
    // The row has to exist before the command set runs: after a failure, ResourceHandles looks up
    // the registrations of the run still in STARTING. If storing fails there is no run to finish,
    // so FinishRun is not called.
    if (!StoreMeasurement(record, user)) {
        SetLastError(8);
        Error("Unable to store measurement into database");
        ShowFailure();
        return false;
    }
    // The stored-event limit counts this run's events only.
    TTriggerEventReaderHandlee::ResetEventCounter();
    if (!ExecuteStartCommandSet(BuildStartCommandSet(record, runnable, user), user, response)) {
        SetLastError(49);
        Error("Unable to execute start measurement command set");
        FinishRun(record, STARTING, INTERRUPTED);
        ShowFailure();
        return false;
    }
    // The command set has already run and may have installed a time window, so a failure here
    // needs the same FinishRun as a failed command set.
    if (!ChangeState(record, STARTING, ACTIVE)) {
        SetLastError(51);
        Error("Unable to set measurement to active state");
        FinishRun(record, STARTING, INTERRUPTED);
        ShowFailure();
        return false;
    }
    TStorageFull::RunStarted();
    Info("Measurement '" + record.Name + "' started");
    return true;
}

// The free space must reach the quota plus the hysteresis. With a quota of 1000 and a hysteresis
// of 200, 1199 free bytes refuse the start and 1200 allow it.
bool TMeasurement::HasEnoughDiskSpace()
{
    uint64_t quota = 0;
    uint64_t hysteresis = 0;
    std::string path;
    IHandleeConfiguration *configured = TConfiguration::Instance()->GetDiskLimitMonitorConfiguration();
    // The cast gives null both for a missing configuration object and for one of another type;
    // either way the limits come from the configured values.
    if (auto *monitor = dynamic_cast<TDiskLimitMonitorConfiguration *>(configured)) {
        quota = monitor->GetFreeSpace();
        hysteresis = monitor->GetFreeSpaceHysteresis();
        path = monitor->GetPath();
    } else {
        // Without a monitor object the configured limits (or their
        // defaults) still hold; a missing monitor never refuses every start.
        const TConfigurationValues &values = TConfiguration::Instance()->GetValues();
        quota = values.Limits.Disk.FreeSpace;
        hysteresis = values.Limits.Disk.FreeSpaceHysteresis;
        path = TDynamicConfiguration::DiskLimitPath(values);
    }
    const uint64_t threshold = quota + hysteresis;
    return GetFreeDiskSpace(path) >= threshold;
}

// A FreeSpaceReader, when set, takes the place of statfs. If the space can't be determined the
// result is 0, so any threshold above zero refuses the start.
uint64_t TMeasurement::GetFreeDiskSpace(const std::string &path)
{
    uint64_t bytes = 0;
    if (FreeSpaceReader) {
        if (!FreeSpaceReader(path, bytes)) {
            Error("Unable to determine free space using statfs()");
            return 0;
        }
        return bytes;
    }
    struct statfs values {};
    if (statfs(path.c_str(), &values) != 0) {
        Error("Unable to determine free space using statfs()");
        return 0;
    }
    // f_bavail leaves out the blocks reserved for root. Both factors are widened before the
    // multiplication, as 3,000,000 blocks of 4096 bytes are 12,288,000,000 bytes, more than 32
    // bits hold.
    return static_cast<uint64_t>(values.f_bavail) * static_cast<uint64_t>(values.f_bsize);
}

// Only a requested synchronisation together with the unlocked status refuses. Without a resource
// manager the status counts as 0 and the start goes on.
bool TMeasurement::CheckTimeSynchronization(bool requested)
{
    IResourceManager *resources = TConfiguration::Instance()->GetResourceManager();
    const int status = resources != nullptr ? resources->GetGpsStatus() : 0;
    Debug("GPS status: " + std::to_string(status));
    Debug(std::string("User synchronization request: ") + (requested ? "true" : "false"));
    return !(requested && status == GpsUnlocked);
}

// Writes the run's row in STARTING with a stop time of zero. The user is recorded because
// RestartActiveMeasurements starts a run again under its recorded user and skips one without.
bool TMeasurement::StoreMeasurement(const TMeasurementData &record, const std::string &user)
{
    IDatabase *database = Runs();
    if (database == nullptr)
        return false;
    TMeasurementInfo run;
    run.Name = record.Name;
    run.Version = record.Version;
    run.TimeSync = record.Flag ? 1 : 0;
    run.State = MeasurementState[STARTING];
    run.StartTime.Seconds = Now();
    run.StopTime.Seconds = 0;
    run.Description = record.Description;
    run.User = user;
    return database->StoreMeasurement(run);
}

// User, name and version are plain text and get escaped. The runnable part is XML already and goes
// in as it is, so it must have passed TStoredData::Split first; otherwise it could add a user or
// measurement element of its own.
std::string TMeasurement::BuildStartCommandSet(const TMeasurementData &record, const std::string &runnable,
                                               const std::string &user)
{
    // No secret: the protocol runs the set under the trusted user.
    return "<command_set>\n"
           "  <description>Start Measurement</description>\n"
           "  <user>\n"
           "    <name>" + XmlEscaped(user) + "</name>\n"
           "  </user>\n"
           "  <measurement>\n"
           "    <name>" + XmlEscaped(record.Name) + "</name>\n"
           "    <version>" + XmlEscaped(record.Version) + "</version>\n"
           "  </measurement>\n" +
           runnable + "</command_set>\n";
}

bool TMeasurement::ExecuteStartCommandSet(const std::string &text, const std::string &user, IResponse *response)
{
    // Declared before the response that holds its address, so it outlives that response.
    std::string collected;
    TStringResponse own(&collected);
    if (response == nullptr)
        response = &own;
    TXmlDataProtocolFactory factory;
    std::unique_ptr<IDataProtocol> protocol(factory.CreateDataProtocol());
    ShowBusy();
    const bool ok = protocol->Process(text, response, "", user.c_str());
    if (ok) {
        TTimeWindowData window;
        // The window is read from the protocol's execution context after Process, when the
        // commands have run. A valid one leaves the display waiting for its begin; without one it
        // shows measuring at once.
        protocol->GetExecutionContext()->GetTimeWindow(window);
        std::ostringstream printed;
        printed << window;
        Debug("Measurement got time window: " + printed.str());
        if (window.IsValid()) {
            Info("Time window specified");
            InstallTimeWindowHandlee(window);
            ShowWaiting();
        } else {
            Info("Time window is not specified");
            ShowMeasuring();
        }
        return true;
    }
    // The reply carries no secret (its header's is always empty).
    std::ostringstream reply;
    if (response->WriteTo(reply))
        Error("Protocol execution failed: " + reply.str());
    else
        Error("Protocol execution failed with unknown reason");
    return false;
}

// Milliseconds from now to the window's begin, rounded down and at least 1. A begin at 100.5 s
// seen at 98 s gives 2500. A begin 0.4 ms ahead gives 0 and one already past a negative number;
// both become 1, so the time-out still fires.
int64_t TMeasurement::DelayToBegin(const TTimeWindowData &window, const timespec &now)
{
    const int64_t begin = static_cast<int64_t>(window.Begin.Seconds) * 1000000000 + window.Begin.Nanoseconds;
    const int64_t current = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    const int64_t delay = (begin - current) / 1000000;
    return delay > 0 ? delay : 1;
}

// Turns the window into a handlee with a first time-out and hands it to the "time" handler.
// FinishRun takes it away again through RemoveTimeWindowHandlee, which sends the same command with
// a null handlee and -1.
void TMeasurement::InstallTimeWindowHandlee(const TTimeWindowData &window)
{
    timespec now{};
    if (IRecorderClock *clock = TConfiguration::Instance()->GetRecorderClock())
        clock->GetTime(now);
    auto *handlee = new TTimeWindowHandlee(window, DelayToBegin(window, now));
    // A begin past the largest time-out is reached by the handlee's steps.
    const int timeout = handlee->FirstTimeout();
    std::ostringstream line;
    line << "Installing time handlee with timeout: " << timeout << " and time window start: " << window.Begin
         << " , time window stop: " << window.End;
    Debug(line.str());
    IHandler *time = TConfiguration::Instance()->GetHandler("time");
    TSetTimeoutData command(handlee, timeout);
    // A refused handlee stays the sender's.
    if (time == nullptr || !time->ExecuteCommand(&command)) {
        Error("Unable to install the time window handlee");
        delete handlee;
    }
}
