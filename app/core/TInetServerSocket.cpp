/*
 * Turns the step-by-step socket calls of the base class into a constructor that either yields a
 * listening socket or throws.
 */
#include "core/TInetServerSocket.h"

#include <cerrno>

#include "core/TSocketException.h"

TInetServerSocket::TInetServerSocket(const char *host, int port)
{
    const char *failure = nullptr;
    // The chain stops at the first failing step, so the message names that step. The cast wraps
    // larger ports: 65537 becomes 1.
    if (!Create())
        failure = "Could not create server socket.";
    else if (!Bind(host, static_cast<uint16_t>(port)))
        failure = "Could not bind to the port.";
    else if (!Listen())
        failure = "Could not listen to the socket.";
    if (failure != nullptr) {
        // The destructor does not run for an object whose constructor threw.
        Close();
        throw TSocketException(failure);
    }
}

TInetServerSocket::~TInetServerSocket()
{
    Close();
}

bool TInetServerSocket::AcceptConnection(TInetServerSocket *connection)
{
    bool accepted = Accept(connection);
    // Failure leaves by the exception, so a returned value is true.
    if (!accepted)
        throw TSocketException("Could not accept socket.", errno);
    return accepted;
}
