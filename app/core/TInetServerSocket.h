// Listening TCP socket, and the connection sockets a server accepts into.
#ifndef CV2APP_CORE_TINETSERVERSOCKET_H
#define CV2APP_CORE_TINETSERVERSOCKET_H

#include "core/TInetSocket.h"

class TInetServerSocket : public TInetSocket {
public:
    // No socket: a connection socket to accept into.
    TInetServerSocket() = default;
    // Created, bound and listening, or TSocketException (the port uses the
    // low 16 bits of the number).
    TInetServerSocket(const char *host, int port);
    ~TInetServerSocket() override;

    // Throws TSocketException "Could not accept socket." on failure.
    bool AcceptConnection(TInetServerSocket *connection);
};

#endif
