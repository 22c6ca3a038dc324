// Runs one request document and writes everything it produces to the
// caller's response.
#ifndef CV2APP_PROTOCOL_SERVER_XML_IDATAPROTOCOL_H
#define CV2APP_PROTOCOL_SERVER_XML_IDATAPROTOCOL_H

#include <string>

class IExecutionContext;
class IResponse;

class IDataProtocol {
public:
    virtual ~IDataProtocol() = default;
    // True when the document was accepted and every command succeeded.
    // peerAddress: the IPv4 literal of the TCP peer, empty otherwise.
    // trustedUser: the user the caller vouches for (a stored run's owner),
    // null to take the document's user with its secret.
    virtual bool Process(const std::string &document, IResponse *response, const std::string &peerAddress = "",
                         const char *trustedUser = nullptr) = 0;
    // What the last Process left, the time window in particular.
    virtual IExecutionContext *GetExecutionContext() = 0;
};

#endif
