// stop_measurement: stops the run of a name and version into "inactive";
// a version that is not running counts as stopped.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSTOPMEASUREMENT_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSTOPMEASUREMENT_H

#include "protocol/client/TMeasurementData.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class IMeasurement;

class TStopMeasurement : public ABaseFunctionHashCommand<TStopMeasurement> {
public:
    static const int CommandId = 39;

    TStopMeasurement();
    void SetName(const char *text, int length);
    void SetVersion(const char *text, int length);

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    TMeasurementData Request;
    IMeasurement *Manager;
};

template <> const TFunctionHashTable<TStopMeasurement>::TEntry TFunctionHashTable<TStopMeasurement>::Table[];

#endif
