// reset_database: stops the running measurements, then rebuilds the
// selected databases empty in the order security, measurement settings,
// data; the first failure ends the command, the resets before it stay.
// The data database is the outermost link of the storage chain, so buffered
// samples and data files go with its rows.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TRESETDATABASE_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TRESETDATABASE_H

#include "protocol/client/TLedState.h"
#include "protocol/client/TResetDatabaseData.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class TResetDatabase : public ABaseFunctionHashCommand<TResetDatabase> {
public:
    static const int CommandId = 44;
    // Error codes of the failing reset.
    enum { SecurityFailed = 20, MeasurementFailed = 21, DataFailed = 22 };
    // What application start-up shows on LED 0, shown again once the
    // measurement settings are gone.
    static const TLedState ReadyState;

    // Only the presence of each element counts.
    void SelectSecurity(const char *, int) { Selection.ResetSecurity = true; }
    void SelectMeasurement(const char *, int) { Selection.ResetMeasurement = true; }
    void SelectData(const char *, int) { Selection.ResetData = true; }

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    TResetDatabaseData Selection;
};

// The element paths, defined with the handlers.
template <>
const TFunctionHashTable<TResetDatabase>::TEntry TFunctionHashTable<TResetDatabase>::Table[];

#endif
