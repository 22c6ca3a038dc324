/*
 * Moves one channel's probe corrections between the object and the security database. Load and
 * Store pass each value through LoadValue or StoreValue, which build the row name from the channel
 * and leave the outcome in the value itself. Channel must therefore be set before either is
 * called. The combined result tells whether something failed, the single values tell what.
 */
#include "protocol/client/devices/TInstrumentProbeData.h"

#include <sstream>

#include "core/NumberConversion.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"

bool TInstrumentProbeData::HasTransientValues() const
{
    // A negative channel is excluded as well, so Load and Store then handle offset and scale
    // alone.
    return Channel >= 0 && Channel < TransientChannelCount;
}

std::string TInstrumentProbeData::DataName(const char *name) const
{
    return name + std::to_string(Channel);
}

bool TInstrumentProbeData::LoadValue(ISecurityDatabase &database, const char *name, TValue &value)
{
    std::string text;
    // A failed conversion leaves the value as it was; it is reported failed.
    const bool loaded = database.GetDataValue(DataName(name), text) && StringToDouble(text, &value.Value);
    // Set even when loading failed, so a later Store writes this value too, with the number it had
    // before.
    value.Given = true;
    value.Success = loaded;
    if (!loaded)
        value.Message = "Unable to retrieve requested data";
    return loaded;
}

bool TInstrumentProbeData::StoreValue(ISecurityDatabase &database, const char *name, TValue &value)
{
    // A value that was not given counts as success and its row stays untouched.
    if (!value.Given)
        return true;
    std::ostringstream text;
    // The stream's default of 6 digits would turn one third into 0.333333; 16 keep
    // 0.3333333333333333.
    text.precision(16);
    text << value.Value;
    value.Success = database.SetDataValue(DataName(name), text.str());
    return value.Success;
}

bool TInstrumentProbeData::Load(ISecurityDatabase &database)
{
    bool result = LoadValue(database, OffsetName, Offset);
    // The call stands left of the && so that it runs even when result is already false; swapped,
    // the first failure would skip the rest.
    result = LoadValue(database, ScaleName, Scale) && result;
    if (HasTransientValues()) {
        result = LoadValue(database, TransientOffsetName, TransientOffset) && result;
        result = LoadValue(database, TransientScaleName, TransientScale) && result;
    }
    return result;
}

bool TInstrumentProbeData::Store(ISecurityDatabase &database)
{
    bool result = StoreValue(database, OffsetName, Offset);
    result = StoreValue(database, ScaleName, Scale) && result;
    if (HasTransientValues()) {
        result = StoreValue(database, TransientOffsetName, TransientOffset) && result;
        result = StoreValue(database, TransientScaleName, TransientScale) && result;
    }
    return result;
}

// A loaded scale of 1 prints as "1 given ok"; a message follows after a blank.
static std::ostream &operator<<(std::ostream &out, const TInstrumentProbeData::TValue &value)
{
    return out << value.Value << (value.Given ? " given" : "") << (value.Success ? " ok" : "")
               << (value.Message.empty() ? "" : " ") << value.Message;
}

std::ostream &operator<<(std::ostream &out, const TInstrumentProbeData &data)
{
    return out << "M(" << data.Module << ") C(" << data.Channel << ") O(" << data.Offset << ") S(" << data.Scale
               << ") TO(" << data.TransientOffset << ") TS(" << data.TransientScale << ")";
}
