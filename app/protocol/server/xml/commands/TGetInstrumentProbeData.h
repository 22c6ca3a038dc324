// get_instrument_probe_data: reads the offset and scale of listed channels,
// and the transient values of channels 0 to 3, from the security
// database's Data rows; each value or the reason it could not be read.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETINSTRUMENTPROBEDATA_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETINSTRUMENTPROBEDATA_H

#include "protocol/server/xml/commands/AInstrumentProbeCommand.h"

class TGetInstrumentProbeData : public AInstrumentProbeCommand<TGetInstrumentProbeData> {
public:
    static const int CommandId = 29;

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }

private:
    // Every record, also after a failure; true when all were read.
    bool LoadAll();
    static void WriteValues(const TInstrumentProbeData &probe, std::ostream &reply);
    static void WriteValue(const char *name, const TInstrumentProbeData::TValue &value, std::ostream &reply);
};

template <>
const TFunctionHashTable<TGetInstrumentProbeData>::TEntry TFunctionHashTable<TGetInstrumentProbeData>::Table[];

#endif
