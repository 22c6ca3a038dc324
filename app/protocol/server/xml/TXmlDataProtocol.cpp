#include "protocol/server/xml/TXmlDataProtocol.h"

#include <cstring>
#include <exception>

#include "configuration/TConfiguration.h"
#include "core/IResponse.h"
#include "core/TDocumentRemarks.h"
#include "core/TExpatParser.h"
#include "core/TLog.h"
#include "database/optimized_sqlite/TRequestReads.h"

TXmlDataProtocol::TXmlDataProtocol(TExpatParser *parser, bool ownsParser, const TCommandSetLimits &limits)
    : CommandSet(limits.MaxCommands, limits.MaxFieldBytes), Parser(parser), OwnsParser(ownsParser), Limits(limits)
{
    Parser->SetConsumer(&CommandSet);
    Parser->SetContext(&CommandSet);
    Parser->SetRefuseDoctype(true);
    Parser->SetAttributeLimit(static_cast<std::size_t>(limits.MaxFieldBytes));
}

TXmlDataProtocol::~TXmlDataProtocol()
{
    if (OwnsParser)
        delete Parser;
}

bool TXmlDataProtocol::Process(const std::string &document, IResponse *response, const std::string &peerAddress,
                               const char *trustedUser)
{
    // The request's rights checks and named-value reads take the security
    // database's read lock once, from its first read to its reply; what was
    // committed before that first read is seen, and nothing is held while
    // the connection waits for its next request.
    TRequestReads reads(TConfiguration::Instance()->GetSecurityDatabase());
    CommandSet.SetResponseInterface(response);
    CommandSet.SetPeerAddress(peerAddress);
    if (trustedUser != nullptr)
        CommandSet.SetTrustedUser(trustedUser);
    CommandSet.ClearBinaryData();
    bool result = false;
    try {
        result = Run(document, response, peerAddress);
    } catch (const std::exception &error) {
        // The command set closes its own reply; this is what escaped parsing.
        TLog::To(TCommandSet::LoggerName, TLog::ERROR,
                 [&](std::ostream &text) { text << "Command set failed: " << error.what(); });
        result = false;
    }
    CommandSet.Clear();
    return result;
}

bool TXmlDataProtocol::Run(const std::string &document, IResponse *response, const std::string &peerAddress)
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
    bool parsed = false;
    {
        // However many places of the document the parse remarks on, the
        // request writes one line.
        TDocumentRemarks remarks(peerAddress);
        parsed = Parser->Parse();
    }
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
