/*
 * Turns the XML values of one command into a TConfigureData and sends it to the daemon in a single
 * call. The table routes each element's text to a setter, which overwrites one field of
 * Configuration, so a repeated element leaves its last readable value. Process runs after the
 * setters and opens a connection of its own for the write.
 */
#include "protocol/server/xml/commands/TRequestConfigure.h"

#include <memory>

#include "core/NumberConversion.h"
#include "protocol/client/IIECDaemon.h"

template <>
const TFunctionHashTable<TRequestConfigure>::TEntry TFunctionHashTable<TRequestConfigure>::Table[] = {
    {"/command/description", &TRequestConfigure::SetDescription},
    {"/command/frequency", &TRequestConfigure::SetFrequency},
    {"/command/mode", &TRequestConfigure::SetMode},
    {"/command/channel", &TRequestConfigure::SetChannel},
    {"/command/windowing", &TRequestConfigure::SetWindowing},
    {"/command/voltage", &TRequestConfigure::SetVoltage},
    {"/command/flag_mask", &TRequestConfigure::SetFlaggingMask},
    {nullptr, nullptr},
};

namespace {
const int GenericIECDaemonError = 14;
}

// A text that does not read as a number leaves the value as it was.
void TRequestConfigure::SetFrequency(const char *text, int length) { TextToInt(text, length, &Configuration.Frequency); }
void TRequestConfigure::SetMode(const char *text, int length) { TextToInt(text, length, &Configuration.Mode); }
void TRequestConfigure::SetChannel(const char *text, int length) { TextToInt(text, length, &Configuration.Channel); }
void TRequestConfigure::SetWindowing(const char *text, int length) { TextToInt(text, length, &Configuration.Windowing); }
void TRequestConfigure::SetVoltage(const char *text, int length) { TextToInt(text, length, &Configuration.Voltage); }

void TRequestConfigure::SetFlaggingMask(const char *text, int length)
{
    // The local value keeps FlaggingMask untouched when the text is not an unsigned number.
    unsigned int value = 0;
    if (TextToUnsigned(text, length, &value))
        Configuration.FlaggingMask = value;
}

bool TRequestConfigure::Process(IExecutionContext *, int &code, std::string &text)
{
    std::unique_ptr<IIECDaemon> daemon(TConfiguration::Instance()->CreateIECDaemon());
    const bool written = daemon->WriteConfiguration(Configuration);
    if (!written) {
        // The error text is copied out here, while the connection that holds it still exists;
        // daemon is destroyed when Process returns.
        code = GenericIECDaemonError;
        text = daemon->GetErrorString();
    }
    return written;
}

void TRequestConfigure::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n";
}
