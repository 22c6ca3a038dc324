// libFuzzer target over the body of a request_trigger command: the input is
// what stands between <command> and </command>. The triggers it parses into
// are registered with a stand-in daemon that hands out handles and refuses
// a trigger or capability on channel 13, so the all-or-nothing path runs
// too. No data database is configured: a stored trigger makes the command
// fail after its registration. Whatever the outcome, a failed command must
// have given back every handle it got, and no list may grow past its bound.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "configuration/TConfiguration.h"
#include "core/IResponse.h"
#include "core/IStateContext.h"
#include "core/TExpatParser.h"
#include "core/TSaxParserConsumer.h"
#include "protocol/client/TDummyIECDaemon.h"
#include "protocol/server/xml/IExecutionContext.h"
#include "protocol/server/xml/commands/TRequestTrigger.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        abort();
}

const int RefusedChannel = 13;

// Handles the stand-in daemon gave out and has not had back.
std::set<int> Live;
int NextHandle = 1;

class TFuzzDaemon : public TDummyIECDaemon {
public:
    bool RequestRegisterTrigger(const TTriggerData &trigger) override
    {
        Refused.push_back(trigger.Channel == RefusedChannel);
        return true;
    }
    bool FinishRegisterTrigger(int &handle) override { return Finish(handle); }
    bool RequestRegisterCapability(const TCapabilityData &capability) override
    {
        Refused.push_back(capability.Channel == RefusedChannel);
        return true;
    }
    bool FinishRegisterCapability(int &handle) override { return Finish(handle); }
    bool ReleaseResource(int handle) override { return Live.erase(handle) == 1; }
    std::string GetErrorString() override { return "refused <channel>"; }

private:
    bool Finish(int &handle)
    {
        if (Refused.empty())
            return false;
        const bool refused = Refused.front();
        Refused.erase(Refused.begin());
        if (refused)
            return false;
        handle = NextHandle++;
        Live.insert(handle);
        return true;
    }
    std::vector<bool> Refused;
};

class TFuzzResponse : public IResponse {
public:
    bool Write(const std::string &text) override
    {
        Text += text;
        return true;
    }
    bool WriteTo(std::ostream &out) override
    {
        out << Text;
        return true;
    }
    std::string Text;
};

class TFuzzContext : public IExecutionContext {
public:
    const char *GetUser() override { return "anonymous"; }
    const char *GetSecret() override { return ""; }
    const char *GetMeasurementName() override { return "m"; }
    const char *GetMeasurementVersion() override { return "1"; }
    TSpooledBytes *GetBinaryDataObject() override { return nullptr; }
    IResponse *GetResponseInterface() override { return &Response; }
    void GetTimeWindow(TTimeWindowData &) override {}
    void SetTimeWindow(const TTimeWindowData &) override {}
    const char *GetPeerAddress() override { return ""; }
    bool IsUserTrusted() override { return false; }
    TFuzzResponse Response;
};

class TParseContext : public IStateContext, public ISaxParserConsumer {
public:
    TParseContext(ICommand *command, ISaxParserConsumer *consumer) : Command(command), Consumer(consumer) {}
    ISaxParserConsumer *Instance() override { return this; }
    ICommand *CurrentCommand() override { return Command; }
    ISaxParserConsumer *CommandInstance() override { return Consumer; }
    void StartElement(IStateContext *, ISaxParser *, const char *, const char **) override {}
    void EndElement(IStateContext *, ISaxParser *, const char *) override {}
    void CharacterData(IStateContext *, ISaxParser *, const char *, int) override {}

private:
    ICommand *Command;
    ISaxParserConsumer *Consumer;
};

// Process is the command's own work, without the rights check of Execute.
class TFuzzedRequestTrigger : public TRequestTrigger {
public:
    using TRequestTrigger::Process;
};

std::size_t Count(const std::string &text, const std::string &part)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = [] {
        TConfiguration::Instance()->SetIECDaemonFactory([] { return new TFuzzDaemon; });
        return true;
    }();
    (void)ready;
    Live.clear();
    TFuzzedRequestTrigger command;
    TSaxParserConsumer<TRequestTrigger> consumer(&command, "");
    TParseContext parseContext(&command, &consumer);
    const std::string document = "<command>" + std::string(reinterpret_cast<const char *>(data), size) + "</command>";
    TExpatParser parser(&document, &parseContext, &consumer);
    parser.SetRefuseDoctype(true);
    if (!parser.Parse())
        return 0;
    const std::vector<TTriggerData> &triggers = command.GetTriggers();
    Check(triggers.size() <= static_cast<std::size_t>(TRequestTrigger::MaximumRecords));
    for (const TTriggerData &record : triggers)
        Check(record.Actions.size() <= static_cast<std::size_t>(TRequestTrigger::MaximumRecords));

    TFuzzContext context;
    int code = 0;
    std::string text;
    const bool ok = command.Process(&context, code, text);
    if (!ok)
        Check(Live.empty());
    // One element per trigger at most, each with one outcome.
    const std::string &reply = context.Response.Text;
    Check(Count(reply, "<trigger id=") <= triggers.size());
    Check(Count(reply, "<trigger id=") == Count(reply, "</trigger>"));
    Check(ok || Count(reply, "<success/>") == 0);
    return 0;
}
