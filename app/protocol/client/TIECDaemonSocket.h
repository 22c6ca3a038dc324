// The connection of one daemon client to the daemon's Unix stream socket:
// a request buffer, so that a whole request leaves in one send, and the
// typed fields of the daemon protocol (big-endian on the wire). Every
// failure throws TSocketException; reads are never buffered.
#ifndef CV2APP_PROTOCOL_CLIENT_TIECDAEMONSOCKET_H
#define CV2APP_PROTOCOL_CLIENT_TIECDAEMONSOCKET_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/TUnixSocket.h"

class TReadData;
class TTimestamp;

class TIECDaemonSocket : public TUnixSocket {
public:
    static constexpr int DefaultTimeoutMs = 9000;
    // The largest block the reader accepts: 20 MB of samples.
    static constexpr int32_t MaxBlockSamples = 1 << 20;

    // Creates, connects and sets both time-outs to 9000 ms.
    explicit TIECDaemonSocket(const std::string &path);
    ~TIECDaemonSocket() override;

    void SetBuffered(bool buffered) { Buffered = buffered; }
    bool IsBuffered() const { return Buffered; }
    // Sends the buffered request in one write. The buffer is emptied also
    // when the send fails, so a stale request is never sent later.
    void Flush();
    // Writes the bytes at once, whatever the mode.
    void Send(const std::string &bytes);
    // Appends encoded bytes to the request, or sends them when unbuffered.
    void Put(const std::string &bytes);
    // Reads exactly size bytes; the texts are those of a failed word read.
    void Take(void *buffer, std::size_t size);
    // Reads and drops size bytes.
    void Discard(std::size_t size);

    // The block header: the handle unless the record already has one, the
    // number of samples, the lost samples and the block's time.
    void ReadBlockHeader(TReadData &block);
    // The samples the header announced, converted to host order in place.
    void ReadBlockSamples(TReadData &block);

    // Reverses the bytes of each element of width bytes.
    static void SwapBytes(void *data, std::size_t size, std::size_t width);

private:
    bool Buffered = true;
    std::string Request;
};

TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, char value);
TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, unsigned char value);
TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, int value);
TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, unsigned int value);
TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, long long value);
TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, unsigned long long value);
TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, double value);
TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, const std::string &text);
TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, const TTimestamp &time);

TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, char &value);
TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, unsigned char &value);
TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, int &value);
TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, unsigned int &value);
TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, long long &value);
TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, unsigned long long &value);
TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, double &value);
// Everything up to the end of the stream.
TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, std::string &text);
TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, TTimestamp &time);
TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, TReadData &block);

#endif
