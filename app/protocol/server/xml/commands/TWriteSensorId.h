// write_sensor_id: writes each addressed sensor's text, as received, into
// its probe EEPROM (no pattern check: calibration writes user text). A
// sensor without a channel attribute is not written. True when at least one
// write succeeded.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TWRITESENSORID_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TWRITESENSORID_H

#include "protocol/server/xml/commands/ASensorIdCommand.h"

class TWriteSensorId : public ASensorIdCommand<TWriteSensorId> {
public:
    static const int CommandId = 26;

    void SetText(const char *text, int length) { Current().Text.assign(text, length); }

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }

private:
    bool WriteAll();
    static std::string SuccessLines(const TSensor &sensor);
};

template <> const TFunctionHashTable<TWriteSensorId>::TEntry TFunctionHashTable<TWriteSensorId>::Table[];

#endif
