/*
 * Turns typed values into the daemon's byte stream and back. The output operators reduce a value
 * to bytes and pass them to Put, which collects them until Flush sends the request in one piece,
 * or sends them at once when buffering is off. The input operators for numbers build on Take,
 * which either fills the buffer completely or throws. Wider and signed types go through the
 * unsigned ones, so the byte order is settled in a few places. Measured blocks are read in two
 * steps, header and samples, to let a caller check the count in between.
 */
#include "protocol/client/TIECDaemonSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/TLog.h"
#include "core/TSocketException.h"
#include "pq_wire.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TTimestamp.h"

static const char *const Logger = "cv2app.protocol.client.iec_daemon.iec_daemon_socket";

// Each step needs the one before it, and a failure throws, so a constructed socket is connected
// and has its time-outs set.
TIECDaemonSocket::TIECDaemonSocket(const std::string &path)
{
    if (!Create())
        throw TSocketException("Could not create client socket.");
    if (!Connect(path))
        throw TSocketException("Could not connect.");
    if (!SetTimeouts(DefaultTimeoutMs, DefaultTimeoutMs))
        throw TSocketException("Unable to set timeouts.");
    Request.clear();
}

TIECDaemonSocket::~TIECDaemonSocket()
{
    Request.clear();
}

// Swapping empties Request before the send: if Send throws, no remains of this request can lead
// the next one. Without buffering Put has already sent everything.
void TIECDaemonSocket::Flush()
{
    if (!Buffered)
        return;
    std::string request;
    request.swap(Request);
    Send(request);
}

void TIECDaemonSocket::Send(const std::string &bytes)
{
    // A closed connection fails without a send attempt (and without the
    // socket layer's line in the error log).
    if (!IsValid() || !Write(bytes))
        throw TSocketException("Could not write to the socket.");
}

void TIECDaemonSocket::Put(const std::string &bytes)
{
    if (Buffered)
        Request += bytes;
    else
        Send(bytes);
}

void TIECDaemonSocket::Take(void *buffer, std::size_t size)
{
    // Cleared first, so that an ETIMEDOUT left by an earlier call is not reported as the cause of
    // this failure.
    errno = 0;
    if (ReadBuffer(static_cast<char *>(buffer), static_cast<int>(size)))
        return;
    if (errno == ETIMEDOUT)
        throw TSocketException("Unable to read Type value due to IEC Daemon socket timeout.");
    throw TSocketException("Unable to read Type value - unknown reason.");
}

// Reads in pieces to need no buffer of the announced size: 1500 bytes go as 1024 and then 476.
void TIECDaemonSocket::Discard(std::size_t size)
{
    char scratch[1024];
    while (size > 0) {
        std::size_t piece = std::min(size, sizeof scratch);
        Take(scratch, piece);
        size -= piece;
    }
}

// Reverses each group of width bytes in place: 12 bytes with width 4 are three separate reversals.
// A remainder shorter than width stays as it is.
void TIECDaemonSocket::SwapBytes(void *data, std::size_t size, std::size_t width)
{
    unsigned char *bytes = static_cast<unsigned char *>(data);
    for (std::size_t at = 0; at + width <= size; at += width)
        std::reverse(bytes + at, bytes + at + width);
}

// Handle 0 means that the handle is still in the stream; a caller that has read it sets it
// beforehand. The sample count is not checked here, so that must happen before it is used.
void TIECDaemonSocket::ReadBlockHeader(TReadData &block)
{
    if (block.Handle == 0)
        *this >> block.Handle;
    *this >> block.Samples >> block.LostSamples >> block.FirstTime;
    if (block.Samples > 0)
        TLog::To(Logger, TLog::DEBUG,
                 [&](std::ostream &text) { text << "NumberOfSamples: " << block.Samples; });
}

void TIECDaemonSocket::ReadBlockSamples(TReadData &block)
{
    if (block.Samples == 0)
        return;
    // The record stays usable: a count that cannot be a block is refused
    // before anything is grown or read.
    if (block.Samples < 0 || block.Samples > MaxBlockSamples)
        throw TSocketException("Invalid number of samples in data block");
    const uint32_t count = static_cast<uint32_t>(block.Samples);
    if (!block.Reserve(count))
        throw TSocketException("Reading of raw data from socket failed");
    const int bytes = static_cast<int>(count * WIRE_DATA);
    // The samples are read straight into the record's buffer, so the memory layout of an element
    // has to match the wire layout of WIRE_DATA bytes.
    if (!ReadBuffer(reinterpret_cast<char *>(block.Buffer), bytes))
        throw TSocketException("Reading of raw data from socket failed");
    // Each sample is one 8-byte value followed by three 4-byte values, swapped in place. The swap
    // is unconditional, so it suits a host whose byte order is the reverse of the wire's.
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char *sample = reinterpret_cast<unsigned char *>(block.Buffer + i);
        SwapBytes(sample, 8, 8);
        SwapBytes(sample + 8, 12, 4);
    }
}

static std::string Word(uint32_t value)
{
    unsigned char bytes[4];
    pq_put_u32(bytes, value);
    return std::string(reinterpret_cast<char *>(bytes), 4);
}

// High half first: 0x0000000100000002 becomes the word 1 and then the word 2. The matching input
// operator relies on this order.
static std::string DoubleWord(unsigned long long value)
{
    return Word(static_cast<uint32_t>(value >> 32)) + Word(static_cast<uint32_t>(value));
}

TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, char value)
{
    socket.Put(std::string(1, value));
    return socket;
}

TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, unsigned char value)
{
    return socket << static_cast<char>(value);
}

TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, unsigned int value)
{
    socket.Put(Word(value));
    return socket;
}

// The cast keeps the bit pattern: -1 goes out as 0xFFFFFFFF, and the input operator turns it back
// into -1.
TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, int value)
{
    return socket << static_cast<unsigned int>(value);
}

TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, unsigned long long value)
{
    socket.Put(DoubleWord(value));
    return socket;
}

TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, long long value)
{
    return socket << static_cast<unsigned long long>(value);
}

// Copies the bits instead of converting the number, so the exact double arrives; memcpy avoids the
// undefined behaviour of a pointer cast.
TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, double value)
{
    unsigned long long bits;
    std::memcpy(&bits, &value, sizeof bits);
    return socket << bits;
}

// Adds neither length nor terminator; a caller whose receiver needs them writes them itself, as
// WriteInterconnectionTable does.
TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, const std::string &text)
{
    socket.Put(text);
    return socket;
}

TIECDaemonSocket &operator<<(TIECDaemonSocket &socket, const TTimestamp &time)
{
    socket << time.Seconds << time.Nanoseconds;
    TLog::To(Logger, TLog::DEBUG,
             [&](std::ostream &text) { text << "Written timestamp: " << time; });
    return socket;
}

// Calls ReadBuffer directly, so a time-out gives the same message as other failures, unlike the
// reads through Take.
TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, char &value)
{
    if (!socket.ReadBuffer(&value, 1))
        throw TSocketException("Unable to read char value");
    return socket;
}

TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, unsigned char &value)
{
    char byte;
    socket >> byte;
    value = static_cast<unsigned char>(byte);
    return socket;
}

TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, unsigned int &value)
{
    unsigned char bytes[4];
    socket.Take(bytes, sizeof bytes);
    value = pq_get_u32(bytes);
    return socket;
}

TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, int &value)
{
    unsigned int word;
    socket >> word;
    value = static_cast<int>(word);
    return socket;
}

// The first four bytes form the high half: the words 1 and 2 give 4294967298. The cast before the
// shift is needed, as shifting a 32-bit value by 32 is undefined.
TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, unsigned long long &value)
{
    unsigned char bytes[8];
    socket.Take(bytes, sizeof bytes);
    value = (static_cast<unsigned long long>(pq_get_u32(bytes)) << 32) | pq_get_u32(bytes + 4);
    return socket;
}

TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, long long &value)
{
    unsigned long long bits;
    socket >> bits;
    value = static_cast<long long>(bits);
    return socket;
}

TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, double &value)
{
    unsigned long long bits;
    socket >> bits;
    std::memcpy(&value, &bits, sizeof value);
    return socket;
}

TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, std::string &text)
{
    if (!socket.Read(text, 0))
        throw TSocketException("Could not read from socket.");
    return socket;
}

TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, TTimestamp &time)
{
    socket >> time.Seconds >> time.Nanoseconds;
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &text) { text << "Read timestamp: " << time; });
    return socket;
}

// Here only the general limit in ReadBlockSamples bounds the count. FinishReadData calls the two
// steps itself to compare the count with its request.
TIECDaemonSocket &operator>>(TIECDaemonSocket &socket, TReadData &block)
{
    socket.ReadBlockHeader(block);
    socket.ReadBlockSamples(block);
    return socket;
}
