/*
 * Reads the identification text of each sensor collected from the request and checks it against
 * the probe pattern. The table's handlers gather the sensors, ReadAll stores a text and an outcome
 * in each of them, and Perform writes the reply from that state. One bad sensor does not stop the
 * others.
 */
#include "protocol/server/xml/commands/TReadSensorId.h"

#include "core/TLog.h"
#include "core/pcre/TPcre.h"

namespace {

const char *const Logger = "cv2app.protocol.server.xml.commands.read_sensor_id";

} // namespace

template <> const TFunctionHashTable<TReadSensorId>::TEntry TFunctionHashTable<TReadSensorId>::Table[] = {
    {"/command/description", &TReadSensorId::SetDescription},
    {"/command/module^", &TReadSensorId::StartModule},
    {"/command/module@id", &TReadSensorId::SetModuleId},
    {"/command/module@handle", &TReadSensorId::SetModuleHandle},
    {"/command/module/sensor^", &TReadSensorId::StartSensor},
    {"/command/module/sensor@id", &TReadSensorId::SetSensorId},
    {"/command/module/sensor@channel", &TReadSensorId::SetChannel},
    {nullptr, nullptr},
};

bool TReadSensorId::IsWellFormed(const std::string &text)
{
    std::string pattern;
    bool matches = false;
    // Without a pattern nothing is searched and the text counts as not well formed.
    if (EEPROM.GetProbeStringPattern(pattern)) {
        try {
            matches = TPcre(pattern.c_str()).Search(text);
        } catch (const TPcre::TException &) {
            // An exception from the pattern class is treated like a text that does not match, so
            // it does not end the command.
            matches = false;
        }
    }
    if (!matches)
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "The probe string is not well formed"; });
    return matches;
}

bool TReadSensorId::ReadAll()
{
    bool result = false;
    for (auto &entry : Sensors) {
        TSensor &sensor = entry.second;
        // The order matters: the EEPROM is read only for a sensor in range that was given a
        // channel, and the pattern is tried only on a text that was really read.
        sensor.Succeeded = InRange(entry.first) && sensor.HasChannel &&
                           EEPROM.ReadSensorString(sensor.Module, sensor.Channel, sensor.Text) &&
                           IsWellFormed(sensor.Text);
        // Drops a text that was read but rejected.
        if (!sensor.Succeeded)
            sensor.Text.clear();
        // One success is enough: failed, read, failed gives true. With no sensors the result is
        // false.
        result = result || sensor.Succeeded;
    }
    return result;
}

std::string TReadSensorId::SuccessLines(const TSensor &sensor)
{
    // The pattern admits no character that XML would need escaped.
    return "          <success/>\n          <text>" + sensor.Text + "</text>\n";
}

bool TReadSensorId::Perform(IExecutionContext *context)
{
    // Must run before the reply is built, since SuccessLines prints the texts it leaves in the
    // sensors.
    const bool result = ReadAll();
    context->GetResponseInterface()->Write(
        Reply(&TReadSensorId::SuccessLines, "Unable to get sensor id or string is not well formed"));
    return result;
}
