// read_sensor_id: the identification texts of the addressed probe EEPROMs;
// a text the probe pattern rejects is reported as a failure. True when at
// least one sensor gave a well-formed text.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREADSENSORID_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREADSENSORID_H

#include "protocol/client/devices/TEEPROM.h"
#include "protocol/server/xml/commands/ASensorIdCommand.h"

class TReadSensorId : public ASensorIdCommand<TReadSensorId> {
public:
    static const int CommandId = 25;

    // Searches the text with the EEPROM client's probe pattern.
    bool IsWellFormed(const std::string &text);

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }

private:
    bool ReadAll();
    static std::string SuccessLines(const TSensor &sensor);

    TEEPROM EEPROM;
};

template <> const TFunctionHashTable<TReadSensorId>::TEntry TFunctionHashTable<TReadSensorId>::Table[];

#endif
