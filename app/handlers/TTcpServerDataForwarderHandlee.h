// The binary data port of one get_binary_data: waits for the PC that asked
// for it, hands the accepted connection with a new daemon connection and
// the specifications to a TUnixClientDataForwarderHandlee on the same
// handler, and removes itself, so each port serves one client. Another
// peer is closed at once and the port keeps waiting; without a client in
// time the port closes. The handler polls one descriptor: an epoll set of
// the listening socket and the deadline's timer.
#ifndef CV2APP_HANDLERS_TTCPSERVERDATAFORWARDERHANDLEE_H
#define CV2APP_HANDLERS_TTCPSERVERDATAFORWARDERHANDLEE_H

#include <string>
#include <vector>

#include "core/TInetServerSocket.h"
#include "handlers/IHandlee.h"

class TReadWriteSpecification;

class TTcpServerDataForwarderHandlee : public IHandlee {
public:
    typedef std::vector<TReadWriteSpecification *> TSpecifications;

    // Listens on the address and port (TSocketException when it cannot);
    // owns the specifications until a client takes them. Only a client from
    // allowedPeer (dotted IPv4) is served, within acceptTimeoutMs.
    TTcpServerDataForwarderHandlee(const char *address, int port, const TSpecifications &specifications,
                                   bool repeating, const std::string &allowedPeer, int acceptTimeoutMs);
    ~TTcpServerDataForwarderHandlee() override;
    TTcpServerDataForwarderHandlee(const TTcpServerDataForwarderHandlee &) = delete;
    TTcpServerDataForwarderHandlee &operator=(const TTcpServerDataForwarderHandlee &) = delete;

    bool Action(short revents) override;
    int GetFileDescriptor() override { return EventSet; }
    short GetWatchedEvents() override { return 1; }
    // The listening socket's descriptor.
    int GetId(int query) override;
    bool Active(IHandlee *other) override;
    // Refuses an empty list and a port whose descriptors could not be made.
    bool Initialize() override;

private:
    // False when the client was served (the port is done).
    bool AcceptClient();
    void DestroySpecifications();

    TInetServerSocket Listener;
    TSpecifications Specifications;
    bool Repeating;
    std::string AllowedPeer;
    int EventSet = -1;
    int Deadline = -1;
};

#endif
