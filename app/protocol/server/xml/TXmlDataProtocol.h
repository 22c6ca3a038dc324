// The XML data protocol: parses a command_set document into its command
// set and runs it; a document that is not accepted gets one plain error
// text instead of a reply document (the parser's text, or the limit it
// broke). The command set is the parser's consumer and state context for
// the protocol's whole life.
#ifndef CV2APP_PROTOCOL_SERVER_XML_TXMLDATAPROTOCOL_H
#define CV2APP_PROTOCOL_SERVER_XML_TXMLDATAPROTOCOL_H

#include <string>

#include "configuration/TCommandSetLimits.h"
#include "protocol/server/xml/IDataProtocol.h"
#include "protocol/server/xml/TCommandSet.h"

class TExpatParser;

class TXmlDataProtocol : public IDataProtocol {
public:
    TXmlDataProtocol(TExpatParser *parser, bool ownsParser, const TCommandSetLimits &limits = TCommandSetLimits());
    ~TXmlDataProtocol() override;
    TXmlDataProtocol(const TXmlDataProtocol &) = delete;
    TXmlDataProtocol &operator=(const TXmlDataProtocol &) = delete;

    bool Process(const std::string &document, IResponse *response, const std::string &peerAddress = "",
                 const char *trustedUser = nullptr) override;
    IExecutionContext *GetExecutionContext() override;

    // The answer to a document over the byte limit, or with too many commands.
    static std::string TooLargeText(const TCommandSetLimits &limits);
    static std::string TooManyCommandsText(const TCommandSetLimits &limits);

private:
    bool Run(const std::string &document, IResponse *response, const std::string &peerAddress);

    TCommandSet CommandSet;
    TExpatParser *Parser;
    bool OwnsParser;
    TCommandSetLimits Limits;
};

#endif
