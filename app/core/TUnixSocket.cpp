/*
 * Implements local stream sockets, addressed by file path, on top of the descriptor kept through
 * the base class. Create must succeed before Bind or Connect, which otherwise return false; both
 * fill Address from the path first. Accept puts the new connection into an object the caller
 * supplies.
 */
#include "core/TUnixSocket.h"

#include <algorithm>
#include <cstring>

#include <sys/socket.h>

TUnixSocket::TUnixSocket()
{
    std::memset(&Address, 0, sizeof Address);
}

TUnixSocket::~TUnixSocket()
{
    Close();
}

bool TUnixSocket::Create()
{
    // Close-on-exec keeps the descriptor out of programs this process starts.
    Descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return IsValid();
}

// A path of 108 bytes or more is cut and left unterminated; the kernel reads
// at most the 108 bytes of the field.
void TUnixSocket::PrepareAddress(const std::string &path)
{
    Address.sun_family = AF_UNIX;
    std::memset(Address.sun_path, 0, sizeof Address.sun_path);
    std::memcpy(Address.sun_path, path.data(), std::min(path.size(), sizeof Address.sun_path));
}

bool TUnixSocket::Bind(const std::string &path)
{
    if (!IsValid())
        return false;
    PrepareAddress(path);
    // The kernel refuses a path that already exists, so a leftover socket file makes this return
    // false.
    return bind(Descriptor, reinterpret_cast<struct sockaddr *>(&Address), sizeof Address) != -1;
}

bool TUnixSocket::Connect(const std::string &path)
{
    if (!IsValid())
        return false;
    PrepareAddress(path);
    return connect(Descriptor, reinterpret_cast<struct sockaddr *>(&Address), sizeof Address) == 0;
}

bool TUnixSocket::Accept(ASocket *connection)
{
    // Null or another socket type is turned away before accept4, so a waiting connection stays
    // queued.
    TUnixSocket *other = dynamic_cast<TUnixSocket *>(connection);
    if (other == nullptr)
        return false;
    socklen_t length = sizeof other->Address;
    int accepted = accept4(Descriptor, reinterpret_cast<struct sockaddr *>(&other->Address), &length,
                           SOCK_CLOEXEC);
    other->SetDescriptor(accepted);
    return other->GetDescriptor() > 0;
}
