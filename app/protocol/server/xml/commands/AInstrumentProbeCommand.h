// What set_ and get_instrument_probe_data share: one record per
// `instrument_probe` element of the request, numbered over the whole
// request (a module element does not restart the count), each keeping the
// handle of its module; and the reply listing every record under one module
// element with the first record's handle. Each command writes its own value
// elements.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_AINSTRUMENTPROBECOMMAND_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_AINSTRUMENTPROBECOMMAND_H

#include <cstdint>
#include <ostream>
#include <sstream>
#include <vector>

#include "core/NumberConversion.h"
#include "protocol/client/devices/TInstrumentProbeData.h"
#include "protocol/server/xml/AFunctionHashCommand.h"

template <class T> class AInstrumentProbeCommand : public AFunctionHashCommand<T> {
public:
    void SetModuleHandle(const char *text, int length) { TextToInt(text, length, &ModuleHandle); }
    void StartProbe(const char *, int) { ++ProbeIndex; }
    void SetChannel(const char *text, int length)
    {
        TInstrumentProbeData &probe = Current();
        TextToInt(text, length, &probe.Channel);
        probe.Module = ModuleHandle;
    }

protected:
    // The record of the current instrument_probe element; records before it
    // that no element filled are defaults (channel 0, nothing given).
    TInstrumentProbeData &Current()
    {
        const std::size_t index = ProbeIndex < 0 ? 0 : static_cast<std::size_t>(ProbeIndex);
        if (Probes.size() <= index)
            Probes.resize(index + 1);
        return Probes[index];
    }

    // The whole command element around the value elements of each record.
    std::string Reply(void (*writeValues)(const TInstrumentProbeData &, std::ostream &))
    {
        // A request without probes lists one default record, as the reply
        // always names a module.
        if (Probes.empty())
            Probes.resize(1);
        std::ostringstream reply;
        reply << TCommandReply::Head(this->TypeName());
        reply << "      <module handle='" << Probes.front().Module << "'>\n";
        for (const TInstrumentProbeData &probe : Probes) {
            reply << "        <instrument_probe channel='" << probe.Channel << "'>\n";
            writeValues(probe, reply);
            reply << "        </instrument_probe>\n";
        }
        reply << "      </module>\n" << TCommandReply::Tail();
        return reply.str();
    }

    int32_t ProbeIndex = -1;
    int32_t ModuleHandle = 0;
    std::vector<TInstrumentProbeData> Probes;
};

#endif
