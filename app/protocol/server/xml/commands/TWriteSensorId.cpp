/*
 * Gathers sensors and their texts through the path table, then writes them to their EEPROMs in one
 * pass. WriteAll records an outcome in each sensor, and Perform afterwards builds the reply from
 * the collected sensors, with one shared text for failures.
 */
#include "protocol/server/xml/commands/TWriteSensorId.h"

#include "protocol/client/devices/TEEPROM.h"

// Paths ending in "^" lead to the Start handlers, and those with "@" name an attribute of the
// element.
template <> const TFunctionHashTable<TWriteSensorId>::TEntry TFunctionHashTable<TWriteSensorId>::Table[] = {
    {"/command/description", &TWriteSensorId::SetDescription},
    {"/command/module^", &TWriteSensorId::StartModule},
    {"/command/module@id", &TWriteSensorId::SetModuleId},
    {"/command/module@handle", &TWriteSensorId::SetModuleHandle},
    {"/command/module/sensor^", &TWriteSensorId::StartSensor},
    {"/command/module/sensor@id", &TWriteSensorId::SetSensorId},
    {"/command/module/sensor@channel", &TWriteSensorId::SetChannel},
    {"/command/module/sensor/text", &TWriteSensorId::SetText},
    {nullptr, nullptr},
};

bool TWriteSensorId::WriteAll()
{
    TEEPROM eeprom;
    bool result = false;
    // A failed sensor does not stop the loop: with three sensors of which one fails, the other two
    // are still written and the result is true. With no sensors it stays false.
    for (auto &entry : Sensors) {
        TSensor &sensor = entry.second;
        // Without a channel the text would land on module 0, channel 0.
        sensor.Succeeded = InRange(entry.first) && sensor.HasChannel &&
                           eeprom.WriteSensorString(sensor.Module, sensor.Channel, sensor.Text);
        // The sensor's own outcome is stored before it is merged here, so one success does not
        // hide another sensor's failure.
        result = result || sensor.Succeeded;
    }
    return result;
}

// The sensor goes unused because a write has no value to report back; the parameter is there to
// fit the callback that Reply takes.
std::string TWriteSensorId::SuccessLines(const TSensor &)
{
    return "          <success/>\n";
}

bool TWriteSensorId::Perform(IExecutionContext *context)
{
    const bool result = WriteAll();
    context->GetResponseInterface()->Write(Reply(&TWriteSensorId::SuccessLines, "Unable to write sensor id string"));
    return result;
}
