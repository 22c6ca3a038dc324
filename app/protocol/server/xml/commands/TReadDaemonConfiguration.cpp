/*
 * Asks the daemon for its flags and reports the run flag. Process must succeed before WriteReply
 * has flags worth printing.
 */
#include "protocol/server/xml/commands/TReadDaemonConfiguration.h"

#include "core/TErrorMessageEnglish.h"

template <>
const TFunctionHashTable<TReadDaemonConfiguration>::TEntry TFunctionHashTable<TReadDaemonConfiguration>::Table[] = {
    {"/command/description", &TReadDaemonConfiguration::SetDescription},
    {nullptr, nullptr},
};

TReadDaemonConfiguration::TReadDaemonConfiguration() : Daemon(TConfiguration::Instance()->CreateIECDaemon()) {}

bool TReadDaemonConfiguration::Process(IExecutionContext *, int &code, std::string &text)
{
    if (Daemon->ReadSystemConfiguration(Flags))
        return true;
    code = TErrorMessageEnglish::GenericIecDaemonError;
    // The reason is read from the same client that made the failed call.
    text = Daemon->GetErrorString();
    return false;
}

void TReadDaemonConfiguration::WriteReply(IExecutionContext *, std::ostream &reply)
{
    // Read once, as both the number and the word come from it: 0 gives value='0' and "no", while 2
    // would give value='2' and "yes".
    const unsigned run = Flags.Get(TDaemonFlags::Run);
    reply << "      <success/>\n"
          << "      <flags>\n"
          << "        <run value='" << run << "'>" << (run != 0 ? "yes" : "no") << "</run>\n"
          << "      </flags>\n";
}
