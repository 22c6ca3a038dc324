// start_measurement: starts a stored definition, optionally only under GPS
// time synchronisation; the reply of the definition's own command set is
// carried inside the measurement element's extra part.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSTARTMEASUREMENT_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSTARTMEASUREMENT_H

#include "protocol/client/TMeasurementData.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class IMeasurement;

class TStartMeasurement : public ABaseFunctionHashCommand<TStartMeasurement> {
public:
    static const int CommandId = 38;

    TStartMeasurement();
    void SetName(const char *text, int length);
    void SetVersion(const char *text, int length);
    void SetTimeSync(const char *text, int length);

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    TMeasurementData Request;
    IMeasurement *Manager;
};

template <> const TFunctionHashTable<TStartMeasurement>::TEntry TFunctionHashTable<TStartMeasurement>::Table[];

#endif
