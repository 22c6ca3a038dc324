#include "protocol/server/xml/TXmlDataProtocol.h"

#include <cstring>
#include <exception>

#include "core/IResponse.h"
#include "core/TExpatParser.h"
#include "core/TLog.h"

TXmlDataProtocol::TXmlDataProtocol(TExpatParser *parser, bool ownsParser, const TCommandSetLimits &limits)
    : CommandSet(limits.MaxCommands), Parser(parser), OwnsParser(ownsParser), Limits(limits)
{
    Parser->SetConsumer(&CommandSet);
    Parser->SetContext(&CommandSet);
    Parser->SetRefuseDoctype(true);
}

TXmlDataProtocol::~TXmlDataProtocol()
{
    if (OwnsParser)
        delete Parser;
}

bool TXmlDataProtocol::Process(const std::string &document, IResponse *response, const std::string &peerAddress,
                               const char *trustedUser)
{
    CommandSet.SetResponseInterface(response);
    CommandSet.SetPeerAddress(peerAddress);
    if (trustedUser != nullptr)
        CommandSet.SetTrustedUser(trustedUser);
    CommandSet.ClearBinaryData();
    bool result = false;
    try {
        result = Run(document, response);
    } catch (const std::exception &error) {
        // The command set closes its own reply; this is what escaped parsing.
        TLog::To(TCommandSet::LoggerName, TLog::ERROR,
                 [&](std::ostream &text) { text << "Command set failed: " << error.what(); });
        result = false;
    }
    CommandSet.Clear();
    return result;
}

bool TXmlDataProtocol::Run(const std::string &document, IResponse *response)
{
    // The document ends at its first NUL, as the parser reads it.
    if (std::strlen(document.c_str()) > Limits.MaxBytes) {
        response->Write(TooLargeText(Limits));
        return false;
    }
    Parser->Reset();
    // A previous document may have ended inside a command's consumer.
    Parser->SetConsumer(&CommandSet);
    Parser->BorrowText(document);
    const bool parsed = Parser->Parse();
    if (!parsed && CommandSet.IsRefused()) {
        CommandSet.WriteRefusal();
        return false;
    }
    if (!parsed) {
        response->Write(Parser->GetErrorString());
        return false;
    }
    if (CommandSet.HasTooManyCommands()) {
        response->Write(TooManyCommandsText(Limits));
        return false;
    }
    return CommandSet.Execute(&CommandSet);
}

IExecutionContext *TXmlDataProtocol::GetExecutionContext()
{
    return &CommandSet;
}

std::string TXmlDataProtocol::TooLargeText(const TCommandSetLimits &limits)
{
    return "command set larger than limits/command_set/max_bytes (" + std::to_string(limits.MaxBytes) + " bytes)";
}

std::string TXmlDataProtocol::TooManyCommandsText(const TCommandSetLimits &limits)
{
    return "command set with more commands than limits/command_set/max_commands (" +
           std::to_string(limits.MaxCommands) + ")";
}
