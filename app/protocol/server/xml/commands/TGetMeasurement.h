// get_measurement: one version ("first", "last" or a number) or all
// versions of a definition, each with its data.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETMEASUREMENT_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETMEASUREMENT_H

#include <vector>

#include "protocol/client/TMeasurementData.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class IMeasurement;

class TGetMeasurement : public ABaseFunctionHashCommand<TGetMeasurement> {
public:
    static const int CommandId = 33;

    TGetMeasurement();
    void SetName(const char *text, int length);
    void SetVersion(const char *text, int length);

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    // Entry 0 holds the request; after the work, every version found.
    TMeasurementData &Key();

    std::vector<TMeasurementData> Entries;
    IMeasurement *Manager;
};

template <> const TFunctionHashTable<TGetMeasurement>::TEntry TFunctionHashTable<TGetMeasurement>::Table[];

#endif
