// Makes TXmlDataProtocol objects over fresh Expat parsers, with the
// command-set limits of the configuration. Holds no data of its own, so
// one factory serves every connection thread.
#ifndef CV2APP_PROTOCOL_SERVER_XML_TXMLDATAPROTOCOLFACTORY_H
#define CV2APP_PROTOCOL_SERVER_XML_TXMLDATAPROTOCOLFACTORY_H

#include "protocol/server/xml/IDataProtocolFactory.h"

class TXmlDataProtocolFactory : public IDataProtocolFactory {
public:
    IDataProtocol *CreateDataProtocol() override;
};

#endif
