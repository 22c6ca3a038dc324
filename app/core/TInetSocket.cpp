/*
 * Implements TCP over IPv4 on a descriptor: Create opens it, then Bind or Connect resolves the
 * host into Address and uses it. Accept fills another socket object with the new connection and
 * its peer's address as text. Bind and Connect return false unless Create has opened the
 * descriptor.
 */
#include "core/TInetSocket.h"

#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

TInetSocket::TInetSocket()
{
    std::memset(&Address, 0, sizeof Address);
}

TInetSocket::~TInetSocket()
{
    Close();
}

bool TInetSocket::Create()
{
    // Close-on-exec is set as the socket is made, leaving no gap in which another thread could
    // start a program that inherits it.
    Descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (!IsValid())
        return false;
    int on = 1;
    // Lets a restarted server bind its port while old connections still linger in TIME_WAIT. If an
    // option fails, the descriptor stays open until Close.
    if (setsockopt(Descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == -1)
        return false;
    return setsockopt(Descriptor, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != -1;
}

// Changes only the address part of Address, so callers may set the port before or after it. The
// first result found is taken. A null host fails, as getaddrinfo needs a host or a service.
bool TInetSocket::Resolve(const char *host)
{
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    struct addrinfo *found = nullptr;
    int result = getaddrinfo(host, nullptr, &hints, &found);
    bool resolved = result == 0 && found != nullptr;
    if (resolved)
        Address.sin_addr = reinterpret_cast<struct sockaddr_in *>(found->ai_addr)->sin_addr;
    else
        Address.sin_addr.s_addr = INADDR_NONE;
    if (found != nullptr)
        freeaddrinfo(found);
    return resolved;
}

bool TInetSocket::Bind(const char *host, uint16_t port)
{
    if (!IsValid())
        return false;
    Address.sin_family = AF_INET;
    if (!Resolve(host))
        return false;
    // Network byte order: port 8080 (0x1F90) is stored as the bytes 1F 90.
    Address.sin_port = htons(port);
    return bind(Descriptor, reinterpret_cast<struct sockaddr *>(&Address), sizeof Address) != -1;
}

bool TInetSocket::Connect(const char *host, uint16_t port)
{
    if (!IsValid())
        return false;
    Address.sin_family = AF_INET;
    Address.sin_port = htons(port);
    if (!Resolve(host))
        return false;
    return connect(Descriptor, reinterpret_cast<struct sockaddr *>(&Address), sizeof Address) == 0;
}

bool TInetSocket::Accept(ASocket *connection)
{
    // Null or another kind of socket is turned down before accepting, so the waiting connection
    // stays in the queue.
    TInetSocket *other = dynamic_cast<TInetSocket *>(connection);
    if (other == nullptr)
        return false;
    socklen_t length = sizeof other->Address;
    int accepted = accept4(Descriptor, reinterpret_cast<struct sockaddr *>(&other->Address), &length,
                           SOCK_CLOEXEC);
    other->SetDescriptor(accepted);
    // Cleared first, so a reused connection object cannot show its previous peer when accepting or
    // converting the address fails.
    other->PeerAddress.clear();
    if (accepted > 0 && other->Address.sin_family == AF_INET) {
        char text[INET_ADDRSTRLEN] = "";
        if (inet_ntop(AF_INET, &other->Address.sin_addr, text, sizeof text) != nullptr)
            other->PeerAddress = text;
    }
    return other->GetDescriptor() > 0;
}

std::string TInetSocket::GetPeerAddress() const
{
    return PeerAddress;
}
