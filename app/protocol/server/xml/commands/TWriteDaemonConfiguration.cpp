/*
 * Changes daemon flags by reading, modifying and writing back: the constructor reads the current
 * word into Flags, the handlers alter single bits of it, and Process writes the whole word once.
 * The read has to come before the handlers run, or it would overwrite what the request asked for.
 */
#include "protocol/server/xml/commands/TWriteDaemonConfiguration.h"

#include "core/TErrorMessageEnglish.h"

template <>
const TFunctionHashTable<TWriteDaemonConfiguration>::TEntry TFunctionHashTable<TWriteDaemonConfiguration>::Table[] = {
    {"/command/description", &TWriteDaemonConfiguration::SetDescription},
    {"/command/flags/run", &TWriteDaemonConfiguration::SetRun},
    {"/command/flags/reset", &TWriteDaemonConfiguration::SetReset},
    {nullptr, nullptr},
};

TWriteDaemonConfiguration::TWriteDaemonConfiguration() : Daemon(TConfiguration::Instance()->CreateIECDaemon())
{
    // A failed read leaves every flag clear; the write reports the daemon.
    Daemon->ReadSystemConfiguration(Flags);
}

// Only the bits in mask change. If an element is repeated, its last text decides.
void TWriteDaemonConfiguration::SetFlag(uint32_t mask, const char *text, int length)
{
    if (std::string(text, static_cast<std::string::size_type>(length)) == "yes")
        Flags.Set(mask);
    else
        Flags.Clear(mask);
}

bool TWriteDaemonConfiguration::Process(IExecutionContext *, int &code, std::string &text)
{
    if (Daemon->WriteSystemConfiguration(Flags))
        return true;
    // The code is the general daemon error; the particular reason comes from the same client
    // object that refused the write.
    code = TErrorMessageEnglish::GenericIecDaemonError;
    text = Daemon->GetErrorString();
    return false;
}

void TWriteDaemonConfiguration::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n";
}
