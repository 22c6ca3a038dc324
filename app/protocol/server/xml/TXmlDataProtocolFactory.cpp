/*
 * Builds a protocol together with the parser it owns, and returns both as one object.
 */
#include "protocol/server/xml/TXmlDataProtocolFactory.h"

#include <memory>

#include "configuration/TConfiguration.h"
#include "core/TExpatParser.h"
#include "protocol/server/xml/TXmlDataProtocol.h"

IDataProtocol *TXmlDataProtocolFactory::CreateDataProtocol()
{
    std::unique_ptr<TExpatParser> parser(new TExpatParser());
    TXmlDataProtocol *protocol =
        new TXmlDataProtocol(parser.get(), true, TConfiguration::Instance()->GetValues().Limits.CommandSet);
    // Given up only after construction succeeded; had it thrown, the unique_ptr would still free
    // the parser.
    parser.release();
    return protocol;
}
