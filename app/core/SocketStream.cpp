/*
 * Turns a false result of the socket's Write or Read into a TSocketException and returns the
 * socket, so calls can be chained.
 */
#include "core/SocketStream.h"

#include "core/TSocketException.h"

ASocket &operator<<(ASocket &socket, const std::string &text)
{
    if (!socket.Write(text))
        throw TSocketException("Could not write to socket.");
    return socket;
}

ASocket &operator>>(ASocket &socket, std::string &text)
{
    if (!socket.Read(text, 0))
        throw TSocketException("Coud not read from socket, whole file.");
    return socket;
}
