/*
 * Waits on a listening port for one client from the allowed address, within a time limit, and
 * passes the connection on to a forwarder on the "binary" handler. The listener and a one-shot
 * timer share one epoll set, which Action looks at without blocking. Action returns true to keep
 * the port open and false once it has served its client or run out of time. The specifications
 * belong to this object until a client is accepted; then the forwarder gets them.
 */
#include "handlers/TTcpServerDataForwarderHandlee.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <memory>

#include "configuration/TConfiguration.h"
#include "core/TLog.h"
#include "core/TSocketException.h"
#include "database/saver/IDataSaver.h"
#include "handlers/IHandler.h"
#include "handlers/TAddHandlee.h"
#include "handlers/TUnixClientDataForwarderHandlee.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TCapabilityReadWrite.h"

namespace {

const char *const Logger = "cv2app.handlers.tcp_server_data_forwarder_handlee";

std::string PeerAddress(int descriptor)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // A failed lookup or a peer that is not IPv4 gives an empty string; the cast to sockaddr_in
    // holds only for AF_INET.
    if (getpeername(descriptor, reinterpret_cast<sockaddr *>(&peer), &length) != 0 || peer.sin_family != AF_INET)
        return std::string();
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    return text;
}

}  // namespace

TTcpServerDataForwarderHandlee::TTcpServerDataForwarderHandlee(const char *address, int port,
                                                               const TSpecifications &specifications, bool repeating,
                                                               const std::string &allowedPeer, int acceptTimeoutMs)
    : Listener(address, port), Specifications(specifications), Repeating(repeating), AllowedPeer(allowedPeer)
{
    EventSet = epoll_create1(EPOLL_CLOEXEC);
    Deadline = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    // Initialize reports this failure later, and the destructor closes whichever descriptor was
    // opened.
    if (EventSet < 0 || Deadline < 0)
        return;
    itimerspec expiry{};
    // A zero expiry would disarm the timer and the port would never time out, so zero and negative
    // values become 1 ms.
    const int timeout = acceptTimeoutMs > 0 ? acceptTimeoutMs : 1;
    expiry.it_value.tv_sec = timeout / 1000;
    // The remainder keeps nanoseconds below one second, as timerfd_settime requires: 2500 ms gives
    // 2 s and 500000000 ns.
    expiry.it_value.tv_nsec = static_cast<long>(timeout % 1000) * 1000000L;
    timerfd_settime(Deadline, 0, &expiry, nullptr);
    epoll_event listening{};
    listening.events = EPOLLIN;
    listening.data.fd = Listener.GetDescriptor();
    epoll_ctl(EventSet, EPOLL_CTL_ADD, Listener.GetDescriptor(), &listening);
    epoll_event deadline{};
    deadline.events = EPOLLIN;
    deadline.data.fd = Deadline;
    epoll_ctl(EventSet, EPOLL_CTL_ADD, Deadline, &deadline);
}

TTcpServerDataForwarderHandlee::~TTcpServerDataForwarderHandlee()
{
    // Frees the specifications only if no client took them over; after a handover the list is
    // empty.
    DestroySpecifications();
    if (EventSet >= 0)
        close(EventSet);
    if (Deadline >= 0)
        close(Deadline);
}

void TTcpServerDataForwarderHandlee::DestroySpecifications()
{
    for (TReadWriteSpecification *specification : Specifications) {
        // The saver goes first, as it is reached through the specification.
        delete specification->DataSaver;
        delete specification;
    }
    Specifications.clear();
}

int TTcpServerDataForwarderHandlee::GetId(int)
{
    return Listener.GetDescriptor();
}

bool TTcpServerDataForwarderHandlee::Active(IHandlee *)
{
    TLog::To(Logger, TLog::ERROR, [](std::ostream &out) {
        out << "TTcpServerDataForwarderHandlee, how did you gethere?! This should not happen.";
    });
    return false;
}

bool TTcpServerDataForwarderHandlee::Initialize()
{
    if (Specifications.empty()) {
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "No data to forward"; });
        return false;
    }
    return EventSet >= 0 && Deadline >= 0;
}

bool TTcpServerDataForwarderHandlee::Action(short)
{
    epoll_event ready[2];
    // Two slots cover both registered descriptors, and the zero timeout keeps the handler's thread
    // from blocking. The timer is never read, so once expired it stays ready: if a client is
    // refused in the same round, the next call still sees the deadline.
    const int count = epoll_wait(EventSet, ready, 2, 0);
    bool client = false;
    bool expired = false;
    for (int index = 0; index < count; ++index) {
        if (ready[index].data.fd == Deadline)
            expired = true;
        else
            client = true;
    }
    // A client that came in time is served even when the deadline is due.
    if (client)
        return AcceptClient();
    if (expired) {
        TLog::To(Logger, TLog::WARN,
                 [](std::ostream &out) { out << "No client came to the binary data port in time, closing it"; });
        return false;
    }
    return true;
}

bool TTcpServerDataForwarderHandlee::AcceptClient()
{
    IConfiguration *configuration = TConfiguration::Instance();
    // Until release, every early return closes the connection by destroying the socket object.
    std::unique_ptr<TInetServerSocket> socket(new TInetServerSocket());
    try {
        Listener.AcceptConnection(socket.get());
    } catch (const TSocketException &failure) {
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) { out << failure.what(); });
        // A failed accept costs only this attempt: the port stays open, and the timer runs on
        // without being set anew.
        return true;
    }
    const std::string peer = PeerAddress(socket->GetDescriptor());
    // The comparison is on dotted text, so AllowedPeer must be an IPv4 literal in the form
    // inet_ntop writes, not a host name.
    if (peer != AllowedPeer) {
        TLog::To(Logger, TLog::WARN, [&](std::ostream &out) {
            out << "Binary data client " << peer << " refused, the port is for " << AllowedPeer;
        });
        return true;
    }
    auto *forwarder = new TUnixClientDataForwarderHandlee(configuration->CreateIECDaemon(), socket.release(),
                                                          Specifications, Repeating);
    // Must follow the handover: the destructor would otherwise delete the specifications and
    // savers the forwarder now uses.
    Specifications.clear();
    TAddHandlee add(forwarder);
    IHandler *binary = configuration->GetHandler("binary");
    if (binary == nullptr || !binary->ExecuteCommand(&add))
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "The binary data forwarder was not taken"; });
    // The port served its one client: it closes.
    return false;
}
