#include "core/ASocket.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

ASocket::~ASocket()
{
    // Close is virtual, but from here only ASocket's version can run; the
    // derived classes need nothing more.
    ASocket::Close();
}

bool ASocket::Poll(int descriptor, int timeoutMs, short events, short *returned)
{
    struct pollfd entry;
    entry.fd = descriptor;
    entry.events = events;
    entry.revents = 0;
    int ready = poll(&entry, 1, timeoutMs);
    if (ready < 0)
        return false;
    *returned = ready == 0 ? 0 : entry.revents;
    return true;
}

int ASocket::Receive(int descriptor, void *buffer, std::size_t size, int flags)
{
    // poll ignores a negative descriptor and would wait out the whole time-out.
    if (descriptor < 0) {
        errno = EBADF;
        return -1;
    }
    short returned = 0;
    if (Poll(descriptor, ReceiveTimeout, POLLIN, &returned) && (returned & POLLIN) &&
        (returned & (POLLERR | POLLNVAL)) == 0)
        return static_cast<int>(recv(descriptor, buffer, size, flags));
    errno = ETIMEDOUT;
    return -1;
}

int ASocket::Send(int descriptor, const void *data, std::size_t length, int flags)
{
    if (descriptor < 0) {
        errno = EBADF;
        return -1;
    }
    short returned = 0;
    if (Poll(descriptor, SendTimeout, POLLOUT, &returned) && returned == POLLOUT)
        // A vanished peer must show as a failed send, not kill the process.
        return static_cast<int>(send(descriptor, data, length, flags | MSG_NOSIGNAL));
    errno = ETIMEDOUT;
    return -1;
}

bool ASocket::ReadSome(char *buffer, int size, int *count)
{
    *count = Receive(Descriptor, buffer, size, 0);
    return true;
}

bool ASocket::Listen()
{
    if (!IsValid())
        return false;
    // The system's longest queue: clients that connect while the server is
    // busy wait in it instead of having their connection attempt dropped
    // and retried a second later.
    return listen(Descriptor, SOMAXCONN) != -1;
}

bool ASocket::Read(std::string &text, int count)
{
    text.clear();
    if (count == -1) {
        char buffer[1024];
        int received = Receive(Descriptor, buffer, sizeof buffer, 0);
        if (received < 0)
            return false;
        text.assign(buffer, received);
        return true;
    }
    if (count == 0) {
        std::vector<char> buffer(1024);
        for (;;) {
            int received = Receive(Descriptor, buffer.data(), buffer.size(), 0);
            if (received == 0)
                return true;
            if (received < 0)
                return false;
            if (text.size() + received > StreamLimit) {
                text.append(buffer.data(), StreamLimit - text.size());
                errno = EMSGSIZE;
                return false;
            }
            text.append(buffer.data(), received);
        }
    }
    if (count < 0)
        return false;
    std::vector<char> buffer(count);
    while (static_cast<int>(text.size()) < count) {
        int received = Receive(Descriptor, buffer.data(), count - text.size(), 0);
        if (received <= 0)
            return false;
        text.append(buffer.data(), received);
    }
    return true;
}

bool ASocket::ReadBuffer(char *buffer, int size)
{
    if (size <= 0)
        return false;
    int done = 0;
    while (done < size) {
        int received = Receive(Descriptor, buffer + done, size - done, 0);
        if (received <= 0)
            return false;
        done += received;
    }
    return true;
}

bool ASocket::Write(const std::string &text)
{
    std::size_t done = 0;
    do {
        int sent = Send(Descriptor, text.data() + done, text.size() - done, 0);
        if (sent < 0) {
            std::cerr << "SOCKET: ASocket::Write(): send() failed: " << std::strerror(errno) << std::endl;
            return false;
        }
        if (sent == 0 && done < text.size()) {
            // A stream socket never accepts nothing of a non-empty piece;
            // looping on it would never end.
            errno = EIO;
            std::cerr << "SOCKET: ASocket::Write(): send() failed: " << std::strerror(errno) << std::endl;
            return false;
        }
        done += sent;
    } while (done < text.size());
    return true;
}

bool ASocket::IsValid()
{
    return Descriptor != -1;
}

int ASocket::SetDescriptor(int descriptor)
{
    int previous = Descriptor;
    Descriptor = descriptor;
    return previous;
}

int ASocket::GetDescriptor()
{
    return Descriptor;
}

bool ASocket::Shutdown(int how)
{
    return IsValid() && shutdown(Descriptor, how) == 0;
}

bool ASocket::ShutdownRead()
{
    return Shutdown(SHUT_RD);
}

bool ASocket::ShutdownWrite()
{
    return Shutdown(SHUT_WR);
}

void ASocket::Close()
{
    if (Descriptor == -1)
        return;
    shutdown(Descriptor, SHUT_RDWR);
    char scratch[128];
    while (Receive(Descriptor, scratch, sizeof scratch, 0) > 0) {
    }
    close(Descriptor);
    Descriptor = -1;
}

ASocket &ASocket::operator>>(ASocket &other)
{
    std::string chunk;
    Read(chunk, -1);
    other.Write(chunk);
    return *this;
}

ASocket &ASocket::operator<<(ASocket &other)
{
    std::string chunk;
    other.Read(chunk, -1);
    Write(chunk);
    return *this;
}

int ASocket::SetNonBlocking(bool on)
{
    int flags = fcntl(Descriptor, F_GETFL);
    if (flags < 0)
        return flags;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(Descriptor, F_SETFL, flags);
}

bool ASocket::SetTimeouts(int receiveMs, int sendMs)
{
    ReceiveTimeout = receiveMs;
    SendTimeout = sendMs;
    return true;
}

bool ASocket::PassFrom(ASocket &source)
{
    std::string chunk;
    if (!source.Read(chunk, -1) || chunk.empty())
        return false;
    return Write(chunk);
}

void ASocket::SetStreamLimit(std::size_t bytes)
{
    StreamLimit = bytes;
}

std::size_t ASocket::GetStreamLimit() const
{
    return StreamLimit;
}
