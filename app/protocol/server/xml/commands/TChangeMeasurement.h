// change_measurement: stores new data of an existing definition as its next
// version and reports that version's number.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TCHANGEMEASUREMENT_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TCHANGEMEASUREMENT_H

#include "protocol/client/TMeasurementData.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class IMeasurement;

class TChangeMeasurement : public ABaseFunctionHashCommand<TChangeMeasurement> {
public:
    static const int CommandId = 37;

    TChangeMeasurement();
    void SetName(const char *text, int length);
    void AppendData(const char *text, int length);

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    // Filled by the handlers during parsing; its Version counts only after Process has succeeded.
    TMeasurementData Request;
    // Comes from the configuration and is not deleted here; Process tests it for null before the
    // call.
    IMeasurement *Manager;
};

// Declared here so that users of the table take the definition from the source file instead of
// instantiating the general template.
template <> const TFunctionHashTable<TChangeMeasurement>::TEntry TFunctionHashTable<TChangeMeasurement>::Table[];

#endif
