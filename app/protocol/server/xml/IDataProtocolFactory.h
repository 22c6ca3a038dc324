// Makes the data protocol object of one connection or one stored run.
#ifndef CV2APP_PROTOCOL_SERVER_XML_IDATAPROTOCOLFACTORY_H
#define CV2APP_PROTOCOL_SERVER_XML_IDATAPROTOCOLFACTORY_H

class IDataProtocol;

class IDataProtocolFactory {
public:
    virtual ~IDataProtocolFactory() = default;
    // Owned by the caller.
    virtual IDataProtocol *CreateDataProtocol() = 0;
};

#endif
