// What read_ and write_sensor_id share: the sensors a request addresses,
// kept by (module index, sensor index) as the request numbers them (an id
// attribute replaces the running index; the sensor index runs on across
// modules), and the reply with one module element per module index that
// addressed a sensor. Positions no sensor element addressed are never read,
// written or reported; an index outside 0..MaximumIndex-1 is that sensor's
// failure, and nothing grows with it.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_ASENSORIDCOMMAND_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_ASENSORIDCOMMAND_H

#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "core/NumberConversion.h"
#include "protocol/server/xml/AFunctionHashCommand.h"

template <class T> class ASensorIdCommand : public AFunctionHashCommand<T> {
public:
    // Far above the channels of a recorder.
    static constexpr int MaximumIndex = 64;

    struct TSensor {
        int Module = 0;
        int Channel = 0;
        bool HasChannel = false;
        std::string Text;
        bool Succeeded = false;
    };

    void StartModule(const char *, int) { ++ModuleIndex; }
    void SetModuleId(const char *text, int length) { TextToInt(text, length, &ModuleIndex); }
    void SetModuleHandle(const char *text, int length) { TextToInt(text, length, &ModuleHandle); }
    void StartSensor(const char *, int) { ++SensorIndex; }
    void SetSensorId(const char *text, int length) { TextToInt(text, length, &SensorIndex); }
    void SetChannel(const char *text, int length)
    {
        TSensor &sensor = Current();
        sensor.Module = ModuleHandle;
        sensor.HasChannel = true;
        TextToInt(text, length, &sensor.Channel);
    }

protected:
    typedef std::pair<int, int> TPosition;

    static bool InRange(const TPosition &position)
    {
        return position.first >= 0 && position.first < MaximumIndex && position.second >= 0 &&
               position.second < MaximumIndex;
    }

    TSensor &Current() { return Sensors[TPosition(ModuleIndex, SensorIndex)]; }

    // The whole command element: the success lines of a sensor that
    // succeeded come from the command, the others get the failure text.
    std::string Reply(std::string (*success)(const TSensor &), const char *failure)
    {
        std::ostringstream reply;
        reply << TCommandReply::Head(this->TypeName());
        bool open = false;
        int module = 0;
        for (const auto &entry : Sensors) {
            if (!open || entry.first.first != module) {
                if (open)
                    reply << "      </module>\n";
                open = true;
                module = entry.first.first;
                reply << "      <module handle='" << entry.second.Module << "'>\n";
            }
            const TSensor &sensor = entry.second;
            reply << "        <sensor channel='" << sensor.Channel << "'>\n";
            if (sensor.Succeeded)
                reply << success(sensor);
            else
                reply << "          <failure>" << failure << "</failure>\n";
            reply << "        </sensor>\n";
        }
        if (open)
            reply << "      </module>\n";
        reply << TCommandReply::Tail();
        return reply.str();
    }

    int SensorIndex = -1;
    int ModuleIndex = -1;
    int ModuleHandle = 0;
    std::map<TPosition, TSensor> Sensors;
};

#endif
