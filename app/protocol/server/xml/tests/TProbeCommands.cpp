/*
 * Supplies the element tables, the work and the installation of two probe commands. The tables
 * send element text to the setters, which store it in the probe, and the later Perform or Process
 * call acts on what was stored. Installing goes through the process-wide registry, so it has to be
 * undone for later tests.
 */
#include "TProbeCommands.h"

#include <cstdlib>
#include <stdexcept>

#include "core/TSpooledBytes.h"

#include "database/optimized_sqlite/TXmlText.h"
#include "protocol/server/xml/TXmlCommandFactories.h"

template <>
const TFunctionHashTable<TPeerProbe>::TEntry TFunctionHashTable<TPeerProbe>::Table[] = {
    {"/command/description", &TPeerProbe::SetDescription},
    {"/command/bytes", &TPeerProbe::SetBytes},
    {"/command/throw^", &TPeerProbe::SetThrow},
    {nullptr, nullptr},
};

template <>
const TFunctionHashTable<TWorkProbe>::TEntry TFunctionHashTable<TWorkProbe>::Table[] = {
    {"/command/code", &TWorkProbe::SetCode},
    {"/command/text", &TWorkProbe::SetText},
    {nullptr, nullptr},
};

bool TPeerProbe::Perform(IExecutionContext *context)
{
    // Throws before any byte or reply is written.
    if (Throw)
        throw std::runtime_error("probe thrown");
    if (TSpooledBytes *binary = context->GetBinaryDataObject())
        binary->Append(Bytes.data(), Bytes.size());
    context->GetResponseInterface()->Write(TCommandReply::Head(TypeName()) + "      <peer>" +
                                           XmlEscaped(context->GetPeerAddress()) + "</peer>\n" +
                                           TCommandReply::Tail());
    return true;
}

void TWorkProbe::SetCode(const char *text, int length)
{
    // The text comes with a length, so it is copied into a terminated string for atoi, which gives
    // 0 for text without a number.
    Code = std::atoi(std::string(text, length).c_str());
    Fails = true;
}

bool TWorkProbe::Process(IExecutionContext *, int &code, std::string &text)
{
    if (Text == "throw")
        throw std::runtime_error("work thrown");
    if (!Fails)
        return true;
    // Code starts at -1, so a probe given only a text fails with the caller's code unchanged.
    if (Code >= 0)
        code = Code;
    if (!Text.empty())
        text = Text;
    return false;
}

void TWorkProbe::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n";
}

void InstallProbeCommands()
{
    static const TCommand::TFactoryRow rows[] = {
        {TPeerProbe::CommandId, &TPeerProbe::NewInstance},
        {TWorkProbe::CommandId, &TWorkProbe::NewInstance},
        {0, nullptr},
    };
    // The real rows first, so the first command set does not put them back
    // over the probes.
    TXmlCommandFactories::InstallInRegistry();
    TConfiguration::Instance()->GetCommand()->Install(rows);
}

void RemoveProbeCommands()
{
    TConfiguration::Instance()->GetCommand()->Install(TXmlCommandFactories::Rows);
}
