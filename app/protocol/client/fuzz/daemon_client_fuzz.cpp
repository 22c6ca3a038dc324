// libFuzzer target over the daemon client's reply reader: TIECDaemon talks
// to a peer that answers every request with the input's bytes, whatever
// was asked. The first four bytes pick the client's operations, the rest is
// the peer's stream. Whatever the peer says, the client must not read past
// what it announced, a data block must fit its request, and once the
// connection has been closed every later operation fails with status 1.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "fuzz_scratch.h"
#include "pq_wire.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TConfigureData.h"
#include "protocol/client/TDaemonFlags.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TIECDaemon.h"
#include "protocol/client/TIECDaemonStatus.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TTimestamp.h"
#include "protocol/client/TTransientConfigurationData.h"
#include "protocol/client/TTriggerData.h"

namespace {

// Aborts instead of returning an error, because libFuzzer records an input as a finding only when
// the process dies. Unlike assert it stays active when NDEBUG is defined.
void Check(bool condition, const char *what)
{
    if (!condition) {
        fprintf(stderr, "invariant broken: %s\n", what);
        abort();
    }
}

std::string SocketPath;
// Stays -1 until the first input arrives; after that the same listening socket serves every input
// of the process.
int Listener = -1;

void Listen()
{
    SocketPath = fuzz_scratch::file("pq_sock");
    // The comparison is strict to leave room for the terminating zero, which the zeroed address
    // supplies after strncpy has copied at most one byte less than the array holds.
    Check(SocketPath.size() < sizeof(sockaddr_un::sun_path), "socket path fits (a shorter TMPDIR helps)");
    Listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, SocketPath.c_str(), sizeof address.sun_path - 1);
    Check(bind(Listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0, "bound");
    // The backlog lets the client connect before accept is called, which is what allows one thread
    // to play both sides.
    Check(listen(Listener, 4) == 0, "listening");
}

// One operation; true when the client reported success.
bool Operate(TIECDaemon &client, uint8_t which)
{
    // Serves both as the count requested from the daemon and as the bound that the returned block
    // is checked against.
    const int ReadCount = 10;
    // The remainder picks the operation while single bits of the same byte set its details. For
    // example 0x03 and 0x87 (135 = 11 * 12 + 3) both read an event, but only the second passes
    // true for the last argument.
    switch (which % 12) {
    case 0: {
        TIECDaemonStatus status;
        return client.ReadStatus(status);
    }
    case 1: {
        TCapabilityData capability;
        return client.ReadCapability(0, ACC_FIRST, capability);
    }
    case 2: {
        TTriggerData trigger;
        return client.ReadTrigger(0, ACC_FIRST, trigger);
    }
    case 3: {
        TEventData event;
        return client.ReadEvent(ACC_FIRST, 0, TTimestamp(), event, which & 0x80);
    }
    case 4: {
        TReadData block;
        bool read = client.ReadData(1, ACC_NEWEST, ReadCount, TTimestamp(), block);
        if (read)
            Check(block.Samples >= 0 && block.Samples <= ReadCount, "a block fits its request");
        return read;
    }
    case 5: {
        TCapabilityData capability;
        int handle = 0;
        return client.RegisterCapability(capability, handle);
    }
    case 6: {
        TConfigureData configuration;
        return client.ReadConfiguration(configuration);
    }
    case 7: {
        TTransientConfigurationData configuration;
        return client.ReadTransientConfiguration(configuration);
    }
    case 8: {
        TDaemonFlags flags;
        return client.ReadSystemConfiguration(flags);
    }
    case 9: {
        int handle = 0;
        return client.ManualTrigger(handle);
    }
    case 10: {
        TTriggerData trigger;
        // The low four bits give types 0 to 15: byte 0x0A selects this case with type 10, and 0x16
        // (22) selects it with type 6.
        trigger.Type = which & 0x0F;
        int handle = 0;
        return client.RegisterTrigger(trigger, handle);
    }
    default:
        return client.ReleaseResource(7);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Four bytes are the minimum because the loop below reads data[0] to data[3] without a further
    // check. With exactly four the peer sends nothing and just ends its stream.
    if (size < 4 || size > 60000)
        return 0;
    if (Listener < 0)
        Listen();
    TIECDaemon client(SocketPath);
    client.SetTimeouts(200, 200);
    int peer = accept(Listener, nullptr, nullptr);
    Check(peer >= 0, "accepted");
    int big = 1 << 20;
    setsockopt(peer, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    // The client reads nothing until the loop below, in this same thread, so a blocking send on a
    // full buffer would never return. Non-blocking, it merely cuts the stream short.
    fcntl(peer, F_SETFL, O_NONBLOCK);
    for (size_t sent = 4; sent < size;) {
        ssize_t n = send(peer, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    // Ends the peer's stream, so the client meets end of file after the last byte instead of
    // waiting for more. The other direction stays open and its requests can still be written.
    shutdown(peer, SHUT_WR);

    for (int i = 0; i < 4; i++) {
        // Taken before the operation, since the operation itself may close the connection; the
        // rule binds only those that start on a closed one.
        bool closed = client.GetDescriptor() < 0;
        // All four operations draw on one queued stream, so bytes that one reply leaves behind
        // become the start of the next.
        bool done = Operate(client, data[i]);
        if (closed)
            Check(!done && client.GetLastStatus() == TIECDaemon::StatusConnectionFailed,
                  "a closed connection stays closed");
        if (done)
            Check(client.GetLastStatus() == TIECDaemon::StatusOk, "success has status 0");
    }
    close(peer);
    return 0;
}
