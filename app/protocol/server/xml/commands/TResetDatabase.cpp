/*
 * Rebuilds the databases a request selects, going through the shared configuration object for each
 * one. The table maps element paths to handlers that fill Selection, and Process then acts on
 * those flags, so the elements have to be parsed before it runs. A failing step leaves its own
 * error code and ends the work, while WriteReply supplies the success element.
 */
#include "protocol/server/xml/commands/TResetDatabase.h"

#include "database/optimized_sqlite/IDatabase.h"
#include "database/optimized_sqlite/IMeasurementDatabase.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "measurement/IMeasurement.h"
#include "protocol/client/devices/ILED.h"

const TLedState TResetDatabase::ReadyState(0, 2, 0);

template <>
const TFunctionHashTable<TResetDatabase>::TEntry TFunctionHashTable<TResetDatabase>::Table[] = {
    {"/command/description", &TResetDatabase::SetDescription},
    {"/command/security^", &TResetDatabase::SelectSecurity},
    {"/command/measurement^", &TResetDatabase::SelectMeasurement},
    {"/command/data^", &TResetDatabase::SelectData},
    {nullptr, nullptr},
};

bool TResetDatabase::Process(IExecutionContext *, int &code, std::string &)
{
    TConfiguration *configuration = TConfiguration::Instance();
    // Nothing may write into a database while it is rebuilt; whether the
    // stop succeeded does not change what is reset.
    if (IMeasurement *measurement = configuration->GetMeasurement())
        measurement->StopRunningMeasurements(0);
    if (Selection.ResetSecurity) {
        ISecurityDatabase *security = configuration->GetSecurityDatabase();
        // A database that the configuration does not provide counts as a failed reset, the same as
        // one that refuses.
        if (security == nullptr || !security->ResetDatabase()) {
            code = SecurityFailed;
            return false;
        }
    }
    if (Selection.ResetMeasurement) {
        IMeasurementDatabase *settings = configuration->GetMeasurementDatabase();
        if (settings == nullptr || !settings->ResetDatabase()) {
            code = MeasurementFailed;
            return false;
        }
        // The LED is optional and changes only after the settings are really gone; a data reset
        // failing later does not undo it.
        if (ILED *led = configuration->GetLED())
            led->SetDirect(ReadyState);
    }
    if (Selection.ResetData) {
        IDatabase *data = configuration->GetDataDatabase();
        if (data == nullptr || !data->ResetDatabase()) {
            code = DataFailed;
            return false;
        }
    }
    return true;
}

void TResetDatabase::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n";
}
