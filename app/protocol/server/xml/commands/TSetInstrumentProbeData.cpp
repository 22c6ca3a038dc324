/*
 * Stores instrument probe values for the listed channels and answers with an outcome for each
 * given value. While the request is read, the setters mark values as given in the current probe
 * record. Perform then stores all records and writes the reply from the outcomes left in them, so
 * storing has to come first.
 */
#include "protocol/server/xml/commands/TSetInstrumentProbeData.h"

#include "database/optimized_sqlite/ISecurityDatabase.h"

template <>
const TFunctionHashTable<TSetInstrumentProbeData>::TEntry TFunctionHashTable<TSetInstrumentProbeData>::Table[] = {
    {"/command/description", &TSetInstrumentProbeData::SetDescription},
    {"/command/module@handle", &TSetInstrumentProbeData::SetModuleHandle},
    {"/command/module/instrument_probe^", &TSetInstrumentProbeData::StartProbe},
    {"/command/module/instrument_probe@channel", &TSetInstrumentProbeData::SetChannel},
    {"/command/module/instrument_probe/scale", &TSetInstrumentProbeData::SetScale},
    {"/command/module/instrument_probe/offset", &TSetInstrumentProbeData::SetOffset},
    {"/command/module/instrument_probe/transient_scale", &TSetInstrumentProbeData::SetTransientScale},
    {"/command/module/instrument_probe/transient_offset", &TSetInstrumentProbeData::SetTransientOffset},
    {nullptr, nullptr},
};

// A value is marked as given even if its text does not convert, so it still gets an element in the
// reply.
void TSetInstrumentProbeData::Give(TInstrumentProbeData::TValue &value, const char *text, int length)
{
    value.Given = true;
    // A number that does not convert leaves the value as it was.
    TextToDouble(text, length, &value.Value);
}

bool TSetInstrumentProbeData::StoreAll()
{
    bool result = true;
    for (TInstrumentProbeData &probe : Probes) {
        // Store stands on the left of && on purpose: with the operands swapped, the first failure
        // would short-circuit and leave the remaining probes unstored.
        result = probe.Store(*SecurityDatabase) && result;
        // Nothing stores a transient value without a transient input: the
        // request asked for something that did not happen.
        if (!probe.HasTransientValues() && (probe.TransientOffset.Given || probe.TransientScale.Given))
            result = false;
    }
    return result;
}

// A value the request did not name gets no element at all, which lets a client tell "not asked
// for" from "failed".
void TSetInstrumentProbeData::WriteValue(const char *name, const TInstrumentProbeData::TValue &value,
                                         std::ostream &reply)
{
    if (!value.Given)
        return;
    reply << "          <" << name << ">\n";
    if (value.Success)
        reply << "            <success/>\n";
    else
        reply << "            <failure>" << value.Message << "</failure>\n";
    reply << "          </" << name << ">\n";
}

void TSetInstrumentProbeData::WriteValues(const TInstrumentProbeData &probe, std::ostream &reply)
{
    WriteValue("scale", probe.Scale, reply);
    WriteValue("offset", probe.Offset, reply);
    WriteValue("transient_scale", probe.TransientScale, reply);
    WriteValue("transient_offset", probe.TransientOffset, reply);
}

// The reply is written whether or not storing succeeded, since it carries the outcome of each
// value; the returned result covers the request as a whole.
bool TSetInstrumentProbeData::Perform(IExecutionContext *context)
{
    const bool result = StoreAll();
    context->GetResponseInterface()->Write(Reply(&TSetInstrumentProbeData::WriteValues));
    return result;
}
