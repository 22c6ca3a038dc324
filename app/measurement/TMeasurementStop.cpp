// The stop of a run, the end of a run that a stop and a failed start share,
// the daemon's run flag, and the power-up restart.
#include <algorithm>
#include <memory>
#include <sstream>

#include "configuration/TConfiguration.h"
#include "core/ListPrinters.h"
#include "core/TScopedLock.h"
#include "core/TStringResponse.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "handlers/IHandler.h"
#include "handlers/TReadDataReadersToStop.h"
#include "handlers/TRemoveMultipleHandlees.h"
#include "handlers/TSetTimeoutData.h"
#include "handlers/TStoreHeldEventsToStop.h"
#include "measurement/MeasurementLog.h"
#include "measurement/TExecutionContext.h"
#include "measurement/TMeasurement.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TDaemonFlags.h"
#include "protocol/client/TEventData.h"

using namespace MeasurementLog;

namespace {

// Event reads of the daemon: the first event, the one after the last read.
const int FirstEvent = 1;
const int NextEvent = 3;
// How long a stop waits for the data readers' last values: a second's worth
// of the recorder's time gathers after the stop before the daemon sends
// them, plus room for a loaded machine.
const int ReadToStopLimitMs = 5000;

}  // namespace

bool TMeasurement::Stop(TMeasurementData &entry, int targetState)
{
    TScopedLock lock(Lock);
    if (!RetrieveMeasurement(entry)) {
        SetLastError(3);
        return false;
    }
    // Nothing running of this name and version: the active run (if any) and
    // the daemon's run flag are left alone, and so is the LED.
    if (!IsActive(entry.Name, entry.Version)) {
        Warning("Measurement " + entry.Name + " is not active, nothing to be stopped");
        return true;
    }
    ShowBusy();
    std::vector<int> handles;
    if (ResourceHandles(entry, ACTIVE, handles)) {
        // While the daemon still computes: the values before the stop that
        // are still in its rings come only with those after it.
        ReadDataToStop(entry, handles);
        // The daemon has computed up to the stop by now: the events it holds
        // unread go into the run before their triggers are released.
        StoreHeldEventsToStop(entry, handles);
    } else {
        Error("Measurement '" + entry.Name +
              "' stopping without reading its data to the stop or storing the events it held: its resource handles "
              "could not be listed");
    }
    ClearDaemonRunFlag();
    if (!FinishRun(entry, ACTIVE, targetState))
        return false;
    ShowIdle();
    Info("Measurement '" + entry.Name + "' stopped");
    return true;
}

bool TMeasurement::IsActive(const std::string &name, const std::string &version)
{
    TRuns active;
    if (!GetMeasurementsByState(active, ACTIVE)) {
        Error("Unable to retrieve active measurements for checking");
        return false;
    }
    for (const std::vector<std::string> &row : active)
        if (row.size() > 1 && row[0] == name && row[1] == version)
            return true;
    return false;
}

bool TMeasurement::FinishRun(const TMeasurementData &record, int from, int to)
{
    if (!ReleaseResources(record, from) || !RemoveProbeChangeHandlee()) {
        ShowFailure();
        return false;
    }
    // A window of this run must not switch the LED after its end.
    RemoveTimeWindowHandlee();
    if (!ChangeState(record, from, to)) {
        ShowFailure();
        return false;
    }
    return true;
}

bool TMeasurement::ResourceHandles(const TMeasurementData &record, int from, std::vector<int> &handles)
{
    IDatabase *database = Runs();
    // A failed start's registrations belong to its run still "starting".
    return database != nullptr &&
           (from == STARTING
                ? database->GetStartingResourceHandles(record.Name.c_str(), record.Version.c_str(), handles)
                : database->GetResourceHandles(record.Name.c_str(), handles));
}

void TMeasurement::ReadDataToStop(const TMeasurementData &record, const std::vector<int> &handles)
{
    IHandler *client = TConfiguration::Instance()->GetHandler("client");
    // Without the handler there is no data reader.
    if (client == nullptr)
        return;
    TReadDataReadersToStop read(&handles, TConfiguration::Instance()->GetRecorderClock(), ReadToStopLimitMs);
    client->ExecuteCommand(&read);
    // The run ends all the same: what had not come is lost, and says so.
    const std::string stopped = "Measurement '" + record.Name + "' stopped";
    const std::string unread = ", the values its readers had not read of handle(s) " + Listed(handles) + " are lost";
    if (!read.HasRun()) {
        Error(stopped + " without reading its data to the stop: the \"client\" handler did not take the command" +
              unread);
        return;
    }
    if (read.GetStop() == TTimestamp()) {
        Error(stopped + " without reading its data to the stop: the recorder's clock could not be read" + unread);
        return;
    }
    if (!read.GetCutShort().empty()) {
        std::ostringstream text;
        text << stopped << " without its values up to the stop at " << read.GetStop() << " of capability handle(s) "
             << Listed(read.GetCutShort()) << ": not read within " << ReadToStopLimitMs << " ms";
        Error(text.str());
    }
    if (!read.GetUncertain().empty()) {
        std::ostringstream text;
        text << stopped << " at " << read.GetStop() << " while capability handle(s) ";
        const char *separator = "";
        for (const TReadDataReadersToStop::TShortOfStop &entry : read.GetUncertain()) {
            text << separator << entry.Handle;
            if (entry.HasValue)
                text << " (last value at " << entry.Last << ")";
            else
                text << " (no value yet)";
            separator = ", ";
        }
        text << " still waited after " << ReadToStopLimitMs
             << " ms: of fewer than two values, their step is not known, and a value due before the stop may be lost";
        Error(text.str());
    }
}

void TMeasurement::StoreHeldEventsToStop(const TMeasurementData &record, const std::vector<int> &handles)
{
    IHandler *client = TConfiguration::Instance()->GetHandler("client");
    if (client == nullptr)
        return;
    TStoreHeldEventsToStop store(&handles);
    client->ExecuteCommand(&store);
    const std::string stopped = "Measurement '" + record.Name + "' stopped without storing the events it held: ";
    if (!store.HasRun())
        Error(stopped + "the \"client\" handler did not take the command, the held events of its triggers among "
                        "handle(s) " +
              Listed(handles) + " are released unstored");
    else if (!store.GetUnstored().empty())
        Error(stopped + Listed(store.GetUnstored(), "; "));
}

bool TMeasurement::ReleaseResources(const TMeasurementData &record, int from)
{
    std::vector<int> handles;
    const bool listed = ResourceHandles(record, from, handles);
    if (!listed) {
        SetLastError(10);
        Error("Unable to get resource handles.");
        return false;
    }
    Debug("Retrieved list of " + std::to_string(handles.size()) + " resource handles to be released.");
    if (IHandler *client = TConfiguration::Instance()->GetHandler("client")) {
        TRemoveMultipleHandlees remove(&handles);
        client->ExecuteCommand(&remove);
    }
    Debug("\033[31mReleasing resources from daemon");
    std::unique_ptr<IIECDaemon> daemon(TConfiguration::Instance()->CreateIECDaemon());
    // One at a time, each reply read before the next request: no reply is
    // left behind to be taken for something else later.
    for (int handle : handles)
        if (!daemon->ReleaseResource(handle))
            Error("Unable to release resource with id = " + std::to_string(handle) + ", continuing");
    Debug("Done releasing resources from daemon");
    ReleaseEvents(daemon.get(), handles);
    return true;
}

bool TMeasurement::ReleaseEvents(IIECDaemon *daemon, const std::vector<int> &handles)
{
    // Read with hold, so other triggers' events stay; only the run's own
    // are released afterwards.
    std::vector<uint32_t> owned;
    TEventData event;
    for (int access = FirstEvent; daemon->ReadEvent(access, 0, TTimestamp(), event, true); access = NextEvent)
        if (std::find(handles.begin(), handles.end(), static_cast<int>(event.TriggerHandle)) != handles.end())
            owned.push_back(event.Handle);
    for (uint32_t handle : owned)
        if (daemon->ReleaseResource(static_cast<int>(handle)))
            Debug("Released event handle: " + std::to_string(handle));
    return true;
}

bool TMeasurement::RemoveProbeChangeHandlee()
{
    IHandler *probe = TConfiguration::Instance()->GetHandler("probe");
    // Without the handler there is no supervisor to remove.
    if (probe == nullptr)
        return true;
    TSetTimeoutData command(nullptr, -1);
    if (!probe->ExecuteCommand(&command)) {
        Error("Unable to destroy probe change handlee");
        return false;
    }
    return true;
}

void TMeasurement::RemoveTimeWindowHandlee()
{
    if (IHandler *time = TConfiguration::Instance()->GetHandler("time")) {
        TSetTimeoutData command(nullptr, -1);
        time->ExecuteCommand(&command);
    }
}

bool TMeasurement::ClearDaemonRunFlag()
{
    std::unique_ptr<IIECDaemon> daemon(TConfiguration::Instance()->CreateIECDaemon());
    TDaemonFlags flags;
    bool result = daemon->ReadSystemConfiguration(flags);
    if (result && flags.Get(TDaemonFlags::Run) != 0) {
        flags.Clear(TDaemonFlags::Run);
        result = daemon->WriteSystemConfiguration(flags);
    }
    return result;
}

bool TMeasurement::StopRunningMeasurements(int targetState)
{
    TRuns runs;
    if (!GetMeasurementsByState(runs, STARTING) || !GetMeasurementsByState(runs, ACTIVE)) {
        Error("Unable to retrieve starting/active measurements");
        return false;
    }
    for (const std::vector<std::string> &row : runs) {
        TMeasurementData record;
        record.Name = row.size() > 0 ? row[0] : "";
        record.Version = row.size() > 1 ? row[1] : "";
        Stop(record, targetState);
    }
    return true;
}

bool TMeasurement::RestartActiveMeasurements()
{
    IDatabase *database = Runs();
    TRuns pending;
    if (database == nullptr || !database->GetMeasurementsByState(MeasurementState[PENDING], pending)) {
        Error("Unable to get active measurements");
        return false;
    }
    bool all = true;
    for (const std::vector<std::string> &row : pending) {
        TMeasurementData record;
        record.Name = row.size() > 0 ? row[0] : "";
        record.Version = row.size() > 1 ? row[1] : "";
        // The run goes on under the user who started it, never under an
        // identity of its own.
        const std::string user = row.size() > 4 ? row[4] : "";
        if (user.empty()) {
            Error("Measurement " + record.Name + " has no recorded user, not restarted");
            all = false;
            continue;
        }
        TExecutionContext context(user.c_str(), "", record.Name.c_str(), record.Version.c_str());
        std::string reply;
        TStringResponse response(&reply);
        const bool ok = Start(record, &context, &response);
        all = all && ok;
        if (!ok) {
            std::string text;
            int code = 0;
            GetLastError(text, code);
            Error("Start of the measurement failed, reason: " + text);
        }
    }
    return all;
}
