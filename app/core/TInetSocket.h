// TCP socket over IPv4.
#ifndef CV2APP_CORE_TINETSOCKET_H
#define CV2APP_CORE_TINETSOCKET_H

#include <cstdint>
#include <string>

#include <netinet/in.h>

#include "core/ASocket.h"

class TInetSocket : public ASocket {
public:
    TInetSocket();
    ~TInetSocket() override;

    bool Create() override;
    // The other object must be a TInetSocket (or a TInetServerSocket).
    bool Accept(ASocket *connection) override;
    // "0.0.0.0" binds to every interface.
    virtual bool Bind(const char *host, uint16_t port);
    virtual bool Connect(const char *host, uint16_t port);
    // The IPv4 literal of the other end as accept saw it: still known after
    // the peer reset the connection. Empty for a socket that accepted none.
    std::string GetPeerAddress() const;

protected:
    // The first IPv4 address of a name or dotted address; on failure the
    // address becomes 255.255.255.255.
    bool Resolve(const char *host);

    struct sockaddr_in Address;

private:
    std::string PeerAddress;
};

#endif
