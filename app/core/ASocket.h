// Base of the application's stream sockets. Every receive and send first
// waits with poll for the one event it needs, up to the object's time-out
// (-1 waits without limit); a time-out ends the transfer with errno
// ETIMEDOUT and -1. A receive goes ahead whenever poll reports anything, so
// the last data of a peer that closed can still be read and a reset shows
// as recv's own error (ECONNRESET), never as a time-out; an invalid
// descriptor gives EBADF. A send fails with ETIMEDOUT on any other event.
#ifndef CV2APP_CORE_ASOCKET_H
#define CV2APP_CORE_ASOCKET_H

#include <sys/types.h>

#include <cstddef>
#include <string>

class ASocket {
public:
    ASocket() = default;
    virtual ~ASocket();
    ASocket(const ASocket &) = delete;
    ASocket &operator=(const ASocket &) = delete;

    virtual bool Create() = 0;
    virtual bool Listen();
    virtual bool Accept(ASocket *connection) = 0;
    // count -1: one receive of up to 1024 bytes (empty when the peer closed);
    // count 0: the whole stream up to the peer's end of sending, at most the
    // stream limit; count n > 0: exactly n bytes. On false the text keeps
    // what arrived.
    virtual bool Read(std::string &text, int count);
    virtual bool ReadBuffer(char *buffer, int size);
    // Sends every byte of the text or fails.
    virtual bool Write(const std::string &text);
    bool Write(const char *data, std::size_t length);
    // Sends length bytes of an open file from the offset, or fails; the
    // kernel copies them from the file to the connection.
    virtual bool WriteFile(int file, off_t offset, std::size_t length);
    virtual bool IsValid();
    virtual int SetDescriptor(int descriptor);
    virtual int GetDescriptor();
    virtual bool Shutdown(int how);
    virtual bool ShutdownRead();
    virtual bool ShutdownWrite();
    // Shuts both directions down, drains what is left, closes.
    virtual void Close();
    // Closes without reading what the peer still sends, so a refused
    // client's rest costs nothing; a peer still sending gets a reset after
    // what was sent to it.
    void CloseUnread();
    // Moves one received chunk from this socket to the other.
    virtual ASocket &operator>>(ASocket &other);
    // Moves one received chunk from the other socket to this one.
    virtual ASocket &operator<<(ASocket &other);
    virtual int SetNonBlocking(bool on);
    virtual bool SetTimeouts(int receiveMs, int sendMs);

    // Passes one chunk of up to 1024 bytes from the source to this socket;
    // false when either side fails or the source has ended its stream.
    bool PassFrom(ASocket &source);
    // Largest whole-stream read (Read with count 0); a longer stream fails
    // with errno EMSGSIZE. Unlimited by default.
    void SetStreamLimit(std::size_t bytes);
    std::size_t GetStreamLimit() const;

    static bool Poll(int descriptor, int timeoutMs, short events, short *returned);

protected:
    int Receive(int descriptor, void *buffer, std::size_t size, int flags);
    int Send(int descriptor, const void *data, std::size_t length, int flags);
    bool ReadSome(char *buffer, int size, int *count);

    int ReceiveTimeout = -1;
    int SendTimeout = -1;
    int Descriptor = -1;
    std::size_t StreamLimit = static_cast<std::size_t>(-1);
};

#endif
