/*
 * Reads the daemon's configuration into a member during Process, and WriteReply later prints that
 * member as XML, so the daemon is no longer needed by then.
 */
#include "protocol/server/xml/commands/TGetConfigure.h"

#include <memory>

#include "protocol/client/IIECDaemon.h"

template <>
const TFunctionHashTable<TGetConfigure>::TEntry TFunctionHashTable<TGetConfigure>::Table[] = {
    {"/command/description", &TGetConfigure::SetDescription},
    {nullptr, nullptr},
};

namespace {
const int GenericIECDaemonError = 14;
}

bool TGetConfigure::Process(IExecutionContext *, int &code, std::string &text)
{
    // The connection object belongs to this call and is deleted on return. The error text
    // therefore has to be fetched from it here, before WriteReply or the caller takes over.
    std::unique_ptr<IIECDaemon> daemon(TConfiguration::Instance()->CreateIECDaemon());
    const bool read = daemon->ReadConfiguration(Configuration);
    if (!read) {
        code = GenericIECDaemonError;
        text = daemon->GetErrorString();
    }
    return read;
}

void TGetConfigure::WriteReply(IExecutionContext *, std::ostream &reply)
{
    // The flag mask is unsigned: all bits set reads 4294967295, not -1.
    reply << "      <success/>\n"
          << "      <frequency>" << Configuration.Frequency << "</frequency>\n"
          << "      <mode>" << Configuration.Mode << "</mode>\n"
          << "      <channel>" << Configuration.Channel << "</channel>\n"
          << "      <windowing>" << Configuration.Windowing << "</windowing>\n"
          << "      <voltage>" << Configuration.Voltage << "</voltage>\n"
          << "      <flag_mask>" << Configuration.FlaggingMask << "</flag_mask>\n";
}
