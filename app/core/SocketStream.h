// Throwing stream operations over any socket, for the command server: the
// client sends its request and shuts its sending side, the server reads the
// whole stream (up to the socket's stream limit) and writes the reply.
#ifndef CV2APP_CORE_SOCKETSTREAM_H
#define CV2APP_CORE_SOCKETSTREAM_H

#include <string>

#include "core/ASocket.h"

// TSocketException "Could not write to socket." when the write fails.
ASocket &operator<<(ASocket &socket, const std::string &text);
// TSocketException "Coud not read from socket, whole file." when the read fails.
ASocket &operator>>(ASocket &socket, std::string &text);

#endif
