// set_instrument_probe_data: stores the given offset, scale and transient
// values of listed channels in the security database's Data rows and
// reports each given value's outcome. A transient value for a channel
// without a transient input (above 3) is not stored, is reported as a
// failure and fails the command.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSETINSTRUMENTPROBEDATA_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSETINSTRUMENTPROBEDATA_H

#include "protocol/server/xml/commands/AInstrumentProbeCommand.h"

class TSetInstrumentProbeData : public AInstrumentProbeCommand<TSetInstrumentProbeData> {
public:
    static const int CommandId = 27;

    void SetScale(const char *text, int length) { Give(Current().Scale, text, length); }
    void SetOffset(const char *text, int length) { Give(Current().Offset, text, length); }
    void SetTransientScale(const char *text, int length) { Give(Current().TransientScale, text, length); }
    void SetTransientOffset(const char *text, int length) { Give(Current().TransientOffset, text, length); }

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }

private:
    static void Give(TInstrumentProbeData::TValue &value, const char *text, int length);
    // Every record, also after a failure; true when all were stored.
    bool StoreAll();
    static void WriteValues(const TInstrumentProbeData &probe, std::ostream &reply);
    static void WriteValue(const char *name, const TInstrumentProbeData::TValue &value, std::ostream &reply);
};

template <>
const TFunctionHashTable<TSetInstrumentProbeData>::TEntry TFunctionHashTable<TSetInstrumentProbeData>::Table[];

#endif
