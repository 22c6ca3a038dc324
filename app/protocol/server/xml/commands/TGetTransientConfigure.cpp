/*
 * Asks the daemon for the transient board's configuration and writes sample rate, offsets and
 * scales as XML. The value lines are collected in a stream of their own and passed to
 * TTransientConfigurationReply together with the outcome, which makes one reply of them for
 * success and failure alike.
 */
#include "protocol/server/xml/commands/TGetTransientConfigure.h"

#include <sstream>
#include <vector>

#include "protocol/client/TTransientConfigurationData.h"
#include "protocol/server/xml/commands/TTransientConfigurationReply.h"

template <>
const TFunctionHashTable<TGetTransientConfigure>::TEntry TFunctionHashTable<TGetTransientConfigure>::Table[] = {
    {"/command/description", &TGetTransientConfigure::SetDescription},
    {nullptr, nullptr},
};

namespace {
void WriteValues(std::ostream &out, const char *element, const std::vector<double> &values)
{
    out << "      <" << element << ">\n";
    // The id is the index in the list, from 0. An empty list still gives the opening and closing
    // element.
    for (std::size_t i = 0; i < values.size(); ++i)
        out << "        <value id='" << i << "'>" << values[i] << "</value>\n";
    out << "      </" << element << ">\n";
}
}

bool TGetTransientConfigure::Perform(IExecutionContext *context)
{
    TTransientConfigurationData configuration;
    const bool read = Daemon->ReadTransientConfiguration(configuration);
    std::ostringstream lines;
    // After a failed read the lines stay empty, so nothing of a half-filled configuration is
    // shown; the daemon's error text is passed instead.
    if (read) {
        lines << "      <success/>\n"
              << "      <sample_rate>" << configuration.SampleRate << "</sample_rate>\n";
        WriteValues(lines, "offset", configuration.Offsets);
        WriteValues(lines, "scale", configuration.Scales);
    }
    context->GetResponseInterface()->Write(
        TTransientConfigurationReply::Write(TypeName(), read, lines.str(), read ? "" : Daemon->GetErrorString()));
    return read;
}
