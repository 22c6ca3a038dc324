// remove_measurement: removes one version ("first", "last" or a number) or
// all versions of a definition and reports which.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREMOVEMEASUREMENT_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREMOVEMEASUREMENT_H

#include "protocol/client/TMeasurementData.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class IMeasurement;

// Request is both input and output: the setters fill it, Process may replace it with the matched
// definition, and the reply is written from it.
class TRemoveMeasurement : public ABaseFunctionHashCommand<TRemoveMeasurement> {
public:
    static const int CommandId = 35;

    TRemoveMeasurement();
    void SetName(const char *text, int length);
    void SetVersion(const char *text, int length);

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    // Taken from the configuration and not deleted here; it may be null, which Process tests
    // first.
    IMeasurement *Manager;
    TMeasurementData Request;
};

// With no initializer this only declares the table. It must be seen before the table is used, or
// the generic template would be instantiated instead.
template <> const TFunctionHashTable<TRemoveMeasurement>::TEntry TFunctionHashTable<TRemoveMeasurement>::Table[];

#endif
