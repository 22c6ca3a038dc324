/*
 * Loads the offset and scale records of the requested channels from the security database and
 * writes them as XML. Perform first lets LoadAll fill every record in Probes, then hands
 * WriteValues to the inherited Reply as the writer of a record's values. The loading has to come
 * first, because the writers only look at what each record already holds.
 */
#include "protocol/server/xml/commands/TGetInstrumentProbeData.h"

#include "core/TLog.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"

namespace {

const char *const Logger = "cv2app.protocol.server.xml.command.get_instrument_probe_data";

} // namespace

template <>
const TFunctionHashTable<TGetInstrumentProbeData>::TEntry TFunctionHashTable<TGetInstrumentProbeData>::Table[] = {
    {"/command/description", &TGetInstrumentProbeData::SetDescription},
    {"/command/module@handle", &TGetInstrumentProbeData::SetModuleHandle},
    {"/command/module/instrument_probe^", &TGetInstrumentProbeData::StartProbe},
    {"/command/module/instrument_probe@channel", &TGetInstrumentProbeData::SetChannel},
    {nullptr, nullptr},
};

bool TGetInstrumentProbeData::LoadAll()
{
    // With no probes listed the result stays true.
    bool result = true;
    // Load stands left of the && so that it still runs once result is false; the other way round,
    // the first failure would leave the later records unread.
    for (TInstrumentProbeData &probe : Probes)
        result = probe.Load(*SecurityDatabase) && result;
    return result;
}

void TGetInstrumentProbeData::WriteValue(const char *name, const TInstrumentProbeData::TValue &value,
                                         std::ostream &reply)
{
    // A value that was not given leaves a warning in the log and no element in the reply, unlike
    // one that was given but could not be read, which gets a failure element.
    if (!value.Given) {
        TLog::To(Logger, TLog::WARN, [](std::ostream &text) { text << "Data not valid"; });
        return;
    }
    reply << "          <" << name << ">\n";
    if (value.Success)
        reply << "            <success/>\n            <value>" << value.Value << "</value>\n";
    else
        reply << "            <failure>Unable to retrieve requested data</failure>\n";
    reply << "          </" << name << ">\n";
}

void TGetInstrumentProbeData::WriteValues(const TInstrumentProbeData &probe, std::ostream &reply)
{
    WriteValue("scale", probe.Scale, reply);
    WriteValue("offset", probe.Offset, reply);
    if (probe.HasTransientValues()) {
        WriteValue("transient_scale", probe.TransientScale, reply);
        WriteValue("transient_offset", probe.TransientOffset, reply);
    }
}

bool TGetInstrumentProbeData::Perform(IExecutionContext *context)
{
    const bool result = LoadAll();
    // The reply goes out whatever LoadAll returned, since each value carries its own success or
    // failure.
    context->GetResponseInterface()->Write(Reply(&TGetInstrumentProbeData::WriteValues));
    return result;
}
