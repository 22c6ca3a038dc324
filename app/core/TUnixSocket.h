// Local stream socket (the daemon's socket).
#ifndef CV2APP_CORE_TUNIXSOCKET_H
#define CV2APP_CORE_TUNIXSOCKET_H

#include <string>

#include <sys/un.h>

#include "core/ASocket.h"

class TUnixSocket : public ASocket {
public:
    TUnixSocket();
    ~TUnixSocket() override;

    bool Create() override;
    // The other object must be a TUnixSocket.
    bool Accept(ASocket *connection) override;
    virtual bool Bind(const std::string &path);
    bool Connect(const std::string &path);

private:
    void PrepareAddress(const std::string &path);

    struct sockaddr_un Address;
};

#endif
