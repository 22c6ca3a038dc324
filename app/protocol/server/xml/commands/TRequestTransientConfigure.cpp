/*
 * Collects indexed offsets and scales plus a sample rate from the XML, then writes them to the
 * daemon in one call. An id attribute sets CurrentOffset or CurrentScale, and the value that
 * follows lands at that index, so the id has to arrive first. A bad id is kept in Fault and makes
 * Perform fail.
 */
#include "protocol/server/xml/commands/TRequestTransientConfigure.h"

#include <vector>

#include "core/NumberConversion.h"
#include "protocol/server/xml/commands/TIndexAttribute.h"
#include "protocol/server/xml/commands/TTransientConfigurationReply.h"

template <>
const TFunctionHashTable<TRequestTransientConfigure>::TEntry TFunctionHashTable<TRequestTransientConfigure>::Table[] = {
    {"/command/description", &TRequestTransientConfigure::SetDescription},
    {"/command/offset/value@id", &TRequestTransientConfigure::SetOffsetIndex},
    {"/command/scale/value@id", &TRequestTransientConfigure::SetScaleIndex},
    {"/command/offset/value", &TRequestTransientConfigure::SetOffset},
    {"/command/scale/value", &TRequestTransientConfigure::SetScale},
    {"/command/sample_rate", &TRequestTransientConfigure::SetSampleRate},
    {nullptr, nullptr},
};

namespace {
// Grows the list on demand and fills the gap with 0.0: index 3 on an empty list gives four
// entries, of which 0 to 2 stay 0.0. The index must not be negative, since the cast would make it
// huge.
void SetAt(std::vector<double> &values, int index, const char *text, int length)
{
    const std::size_t position = static_cast<std::size_t>(index);
    if (values.size() <= position)
        values.resize(position + 1, 0.0);
    TextToDouble(text, length, &values[position]);
}
}

void TRequestTransientConfigure::SetOffsetIndex(const char *text, int length)
{
    TIndexAttribute::Read(text, length, CurrentOffset, "Invalid offset id", Fault);
}

void TRequestTransientConfigure::SetScaleIndex(const char *text, int length)
{
    TIndexAttribute::Read(text, length, CurrentScale, "Invalid scale id", Fault);
}

void TRequestTransientConfigure::SetOffset(const char *text, int length)
{
    SetAt(Configuration.Offsets, CurrentOffset, text, length);
}

void TRequestTransientConfigure::SetScale(const char *text, int length)
{
    SetAt(Configuration.Scales, CurrentScale, text, length);
}

void TRequestTransientConfigure::SetSampleRate(const char *text, int length)
{
    TextToInt(text, length, &Configuration.SampleRate);
}

bool TRequestTransientConfigure::Perform(IExecutionContext *context)
{
    // With a fault set, the && keeps the daemon from being called, and the reply carries the fault
    // instead of the daemon's text.
    const bool written = Fault.empty() && Daemon->WriteTransientConfiguration(Configuration);
    const std::string failure = Fault.empty() ? Daemon->GetErrorString() : Fault;
    context->GetResponseInterface()->Write(
        TTransientConfigurationReply::Write(TypeName(), written, "      <success/>\n", failure));
    return written;
}
