// set_measurement: stores a new definition (name, description, data) and
// reports the version number the store gave it.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSETMEASUREMENT_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSETMEASUREMENT_H

#include "protocol/client/TMeasurementData.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class IMeasurement;

// Declared here are one handler per text the request can carry and the two overrides that do the
// work and write the reply.
class TSetMeasurement : public ABaseFunctionHashCommand<TSetMeasurement> {
public:
    static const int CommandId = 36;

    TSetMeasurement();
    void SetRecordDescription(const char *text, int length);
    void SetName(const char *text, int length);
    void AppendData(const char *text, int length);

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    TMeasurementData Request;
    // A plain pointer, and the class declares no destructor to release it, so the forward
    // declaration above is enough for this header.
    IMeasurement *Manager;
};

// A specialisation has to be declared before its first use, or the compiler would instantiate the
// general template instead.
template <> const TFunctionHashTable<TSetMeasurement>::TEntry TFunctionHashTable<TSetMeasurement>::Table[];

#endif
