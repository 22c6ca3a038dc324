// get_measurement_list: the active, pending and starting runs, then every
// stored definition with its versions.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETMEASUREMENTLIST_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETMEASUREMENTLIST_H

#include <vector>

#include "protocol/client/TMeasurementData.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class IMeasurement;

class TGetMeasurementList : public ABaseFunctionHashCommand<TGetMeasurementList> {
public:
    static const int CommandId = 34;

    TGetMeasurementList();

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    // Asks the manager for the runs while writing, so it needs a manager that is not null.
    void WriteRuns(std::ostream &reply);
    void WriteDefinitions(std::ostream &reply);

    // Taken from the configuration in the constructor; when null, Process fails the command.
    IMeasurement *Manager;
    // Filled by Process and read by WriteDefinitions, which needs entries of one name side by
    // side: a name that came back later would get a second element.
    std::vector<TMeasurementData> Definitions;
};

template <> const TFunctionHashTable<TGetMeasurementList>::TEntry TFunctionHashTable<TGetMeasurementList>::Table[];

#endif
