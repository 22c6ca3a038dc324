// The definitions, the run states, the last error and the status LED; the
// start is in TMeasurementStart.cpp, stop and restart in TMeasurementStop.cpp.
#include "measurement/TMeasurement.h"

#include "configuration/TConfiguration.h"
#include "core/IErrorMessage.h"
#include "core/IRecorderClock.h"
#include "core/TScopedLock.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "database/optimized_sqlite/IMeasurementDatabase.h"
#include "measurement/MeasurementLog.h"
#include "protocol/client/TLedState.h"
#include "protocol/client/TMeasurementInfo.h"
#include "protocol/client/devices/ILED.h"

using namespace MeasurementLog;

// Indexed directly by the state enum, from INACTIVE (0) to INTERRUPTED (4), so both must keep the
// same order and callers must pass a number from 0 to 4.
const char *const TMeasurement::MeasurementState[5] = {"inactive", "starting", "active", "pending", "interrupted"};

TMeasurement *TMeasurement::NewInstance(IMeasurementDatabase *database)
{
    return new TMeasurement(database);
}

TMeasurement::TMeasurement(IMeasurementDatabase *database) : Database(database) {}

// Looked up at each call when no database was given, so a later change in the registry takes
// effect. The result can be null, which the callers check before use.
IMeasurementDatabase *TMeasurement::Definitions()
{
    return Database != nullptr ? Database : TConfiguration::Instance()->GetMeasurementDatabase();
}

IDatabase *TMeasurement::Runs()
{
    return TConfiguration::Instance()->GetDataDatabase();
}

// The methods in this file set a code only when they fail; a success leaves the previous code
// standing, so it means something only after a false return.
void TMeasurement::SetLastError(int code)
{
    LastError = code;
}

bool TMeasurement::AddMeasurement(const TMeasurementData &entry, std::string &version)
{
    IMeasurementDatabase *database = Definitions();
    if (database == nullptr || !database->AddMeasurement(entry, version)) {
        SetLastError(2);
        return false;
    }
    return true;
}

bool TMeasurement::GetMeasurement(std::vector<TMeasurementData> &list)
{
    IMeasurementDatabase *database = Definitions();
    if (database == nullptr || !database->GetMeasurement(list)) {
        SetLastError(3);
        return false;
    }
    return true;
}

bool TMeasurement::GetMeasurementList(std::vector<TMeasurementData> &list)
{
    IMeasurementDatabase *database = Definitions();
    if (database == nullptr || !database->GetMeasurementList(list)) {
        SetLastError(4);
        return false;
    }
    return true;
}

// Looks up the name's "last" version before storing anything, so a failed lookup (7) can be told
// from a failed insert (6). The lookup works on a copy, and the entry is stored with the version
// the caller gave.
bool TMeasurement::ChangeMeasurement(const TMeasurementData &entry, std::string &version)
{
    IMeasurementDatabase *database = Definitions();
    std::vector<TMeasurementData> existing(1, entry);
    existing[0].Version = "last";
    if (database == nullptr || !database->GetMeasurement(existing)) {
        SetLastError(7);
        return false;
    }
    // The number comes from the insert itself: a concurrent change of the
    // same name gets its own.
    if (!database->ChangeMeasurement(entry, version)) {
        SetLastError(6);
        return false;
    }
    return true;
}

// The selection may match several definitions. Each one's run is stopped and its row deleted
// before the definitions go, because Stop completes its entry from the stored definition.
bool TMeasurement::RemoveMeasurement(const TMeasurementData &selection)
{
    IMeasurementDatabase *database = Definitions();
    std::vector<TMeasurementData> affected(1, selection);
    if (database == nullptr || !database->GetMeasurement(affected)) {
        SetLastError(5);
        return false;
    }
    IDatabase *runs = Runs();
    for (TMeasurementData &entry : affected) {
        if (!Stop(entry, INACTIVE))
            break;
        // Built after Stop, which has replaced a version word in the entry with the number that
        // the run is stored under.
        TMeasurementInfo run;
        run.Name = entry.Name;
        run.Version = entry.Version;
        if (runs != nullptr)
            runs->DeleteMeasurement(run);
    }
    if (!database->RemoveMeasurement(selection)) {
        SetLastError(5);
        return false;
    }
    return true;
}

// A failure is only logged here; the last error keeps its earlier code.
bool TMeasurement::GetMeasurementsByState(TRuns &runs, int state)
{
    IDatabase *database = Runs();
    if (database == nullptr || !database->GetMeasurementsByState(MeasurementState[state], runs)) {
        Error(std::string("Unable to get ") + MeasurementState[state] + " measurements");
        return false;
    }
    return true;
}

// Each row needs just its first two columns, name and version; a missing one is passed as empty
// text. The time argument is 0 here, where ChangeState passes the clock's time.
bool TMeasurement::SetMeasurementState(const TRuns &runs, int fromState, int toState)
{
    IDatabase *database = Runs();
    bool result = true;
    for (const std::vector<std::string> &row : runs) {
        const std::string name = row.size() > 0 ? row[0] : "";
        const std::string version = row.size() > 1 ? row[1] : "";
        result = database != nullptr && database->SetMeasurementState(name.c_str(), version.c_str(),
                                                                      MeasurementState[fromState],
                                                                      MeasurementState[toState], 0);
        if (!result)
            Error("Unable to set statement " + name + ", version " + version + ", from state " +
                  MeasurementState[fromState] + " to state " + MeasurementState[toState]);
    }
    return result;
}

bool TMeasurement::GetLastError(std::string &text, int &code)
{
    // The shared value is read once and the text is looked up from that copy, so number and text
    // agree even if another thread fails in between. The code is filled in even when no text is
    // found.
    code = LastError;
    IErrorMessage *messages = TConfiguration::Instance()->GetErrorMessage();
    return messages != nullptr && messages->GetText(static_cast<unsigned>(code), text);
}

// Turns a key into a full record; a version word is replaced by the stored number. Only these four
// fields are overwritten, and on failure the record stays as it was. No last error is set, so that
// is left to the caller.
bool TMeasurement::RetrieveMeasurement(TMeasurementData &record)
{
    IMeasurementDatabase *database = Definitions();
    std::vector<TMeasurementData> found(1, record);
    if (database == nullptr || !database->GetMeasurement(found) || found.empty())
        return false;
    record.Name = found[0].Name;
    record.Version = found[0].Version;
    record.Description = found[0].Description;
    record.SettingsData = found[0].SettingsData;
    Debug("Retrieved measurement from database: " + record.Name);
    return true;
}

// Whole seconds, with the fraction dropped; without a recorder clock the zeroed time makes this 0.
int32_t TMeasurement::Now()
{
    // The recorder's clock, so run times agree with the daemon's samples.
    timespec now{};
    if (IRecorderClock *clock = TConfiguration::Instance()->GetRecorderClock())
        clock->GetTime(now);
    return static_cast<int32_t>(now.tv_sec);
}

// Hands the record's name and version to the run database as they stand, together with the state
// the run is expected to leave. On failure it sets error 11 as well as logging, so a caller need
// only pass the false on.
bool TMeasurement::ChangeState(const TMeasurementData &record, int from, int to)
{
    IDatabase *database = Runs();
    if (database == nullptr || !database->SetMeasurementState(record.Name.c_str(), record.Version.c_str(),
                                                              MeasurementState[from], MeasurementState[to], Now())) {
        SetLastError(11);
        Error("Unable to update measurement state");
        return false;
    }
    Debug("Updated measurement state");
    return true;
}

// Without an LED in the registry this does nothing, so starts and stops do not depend on one.
void TMeasurement::Show(const TLedState &state)
{
    if (ILED *led = TConfiguration::Instance()->GetLED())
        led->SetDirect(state);
}

// Busy, measuring and waiting differ only in the last value (4, 2, 1); idle and failure share the
// last value 1 and differ in the middle one (2, 1). A new state needs a combination not yet used
// to stay distinguishable.
void TMeasurement::ShowBusy()
{
    Show(TLedState(0, 0, 4));
}

void TMeasurement::ShowMeasuring()
{
    Show(TLedState(0, 0, 2));
}

void TMeasurement::ShowWaiting()
{
    Show(TLedState(0, 0, 1));
}

void TMeasurement::ShowIdle()
{
    Show(TLedState(0, 2, 1));
}

void TMeasurement::ShowFailure()
{
    Show(TLedState(0, 1, 1));
}
