#include "core/ASocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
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
    if (!Poll(descriptor, ReceiveTimeout, POLLIN, &returned))
        return -1;
    if (returned == 0) {
        errno = ETIMEDOUT;
        return -1;
    }
    if (returned & POLLNVAL) {
        errno = EBADF;
        return -1;
    }
    // Data, an orderly close or a pending error: recv tells them apart
    // (bytes, 0, or -1 with the socket's error, e.g. ECONNRESET), so that a
    // reset is never taken for a silent peer.
    return static_cast<int>(recv(descriptor, buffer, size, flags));
}

int ASocket::Send(int descriptor, const void *data, std::size_t length, int flags)
{
    if (descriptor < 0) {
        errno = EBADF;
        return -1;
    }
    // The send buffer mostly has room: the send is tried first, and the wait
    // for room (with its time-out) comes only when it is full; a reply in
    // pieces then costs a system call a piece, not two. A vanished peer must
    // show as a failed send, not kill the process.
    const ssize_t sent = send(descriptor, data, length, flags | MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        return static_cast<int>(sent);
    short returned = 0;
    if (Poll(descriptor, SendTimeout, POLLOUT, &returned) && returned == POLLOUT)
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
    return Write(text.data(), text.size());
}

bool ASocket::Write(const char *data, std::size_t length)
{
    std::size_t done = 0;
    do {
        int sent = Send(Descriptor, data + done, length - done, 0);
        if (sent < 0) {
            std::cerr << "SOCKET: ASocket::Write(): send() failed: " << std::strerror(errno) << std::endl;
            return false;
        }
        if (sent == 0 && done < length) {
            // A stream socket never accepts nothing of a non-empty piece;
            // looping on it would never end.
            errno = EIO;
            std::cerr << "SOCKET: ASocket::Write(): send() failed: " << std::strerror(errno) << std::endl;
            return false;
        }
        done += sent;
    } while (done < length);
    return true;
}

namespace {

// The largest piece of one sendfile call.
const std::size_t FilePieceSize = 1024u * 1024u;

// sendfile knows no MSG_NOSIGNAL: the SIGPIPE of a vanished peer is held
// back for this thread and taken away again, so the peer shows as a failed
// send, not as a killed process.
class TPipeSignalHold {
public:
    TPipeSignalHold()
    {
        sigemptyset(&Pipe);
        sigaddset(&Pipe, SIGPIPE);
        sigset_t pending;
        WasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &Pipe, &Previous);
    }
    ~TPipeSignalHold()
    {
        sigset_t pending;
        if (!WasPending && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{0, 0};
            sigtimedwait(&Pipe, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &Previous, nullptr);
    }
    TPipeSignalHold(const TPipeSignalHold &) = delete;
    TPipeSignalHold &operator=(const TPipeSignalHold &) = delete;

private:
    sigset_t Pipe;
    sigset_t Previous;
    bool WasPending = false;
};

}  // namespace

bool ASocket::WriteFile(int file, off_t offset, std::size_t length)
{
    TPipeSignalHold hold;
    bool copied = true;
    std::string piece;
    while (length > 0) {
        const std::size_t size = std::min(FilePieceSize, length);
        if (!copied) {
            // A file or connection that sendfile cannot serve: read and send.
            piece.resize(size);
            const ssize_t got = ::pread(file, &piece[0], size, offset);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            piece.resize(static_cast<std::size_t>(got));
            if (!Write(piece))
                return false;
            offset += got;
            length -= static_cast<std::size_t>(got);
            continue;
        }
        short returned = 0;
        if (Descriptor < 0 || !Poll(Descriptor, SendTimeout, POLLOUT, &returned) || returned != POLLOUT) {
            if (Descriptor < 0)
                errno = EBADF;
            else
                errno = ETIMEDOUT;
            std::cerr << "SOCKET: ASocket::WriteFile(): sendfile() failed: " << std::strerror(errno) << std::endl;
            return false;
        }
        const ssize_t sent = ::sendfile(Descriptor, file, &offset, size);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (sent < 0 && (errno == EINVAL || errno == ENOSYS)) {
            copied = false;
            continue;
        }
        if (sent <= 0) {
            // Nothing sent of a file that should hold more: it was cut.
            if (sent == 0)
                errno = EIO;
            std::cerr << "SOCKET: ASocket::WriteFile(): sendfile() failed: " << std::strerror(errno) << std::endl;
            return false;
        }
        length -= static_cast<std::size_t>(sent);
    }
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

void ASocket::CloseUnread()
{
    if (Descriptor == -1)
        return;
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
