#include "handlers/TTcpServerHandlee.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "configuration/TConfiguration.h"
#include "core/TLog.h"
#include "core/TNamedSubjects.h"
#include "core/TSocketException.h"
#include "core/TSocketResponse.h"
#include "protocol/client/TLedState.h"
#include "protocol/client/devices/ILED.h"
#include "protocol/server/xml/IDataProtocol.h"
#include "protocol/server/xml/IDataProtocolFactory.h"

namespace {

const char *const Logger = "cv2app.handlers.tcp_server_handlee";

void SetCork(int descriptor, bool on)
{
    const int value = on ? 1 : 0;
    setsockopt(descriptor, IPPROTO_TCP, TCP_CORK, &value, sizeof value);
}

}  // namespace

TSubject &TTcpServerHandlee::Subject = TNamedSubjects::Conn;

TTcpServerHandlee::TTcpServerHandlee(const char *address, int port, IDataProtocolFactory *factory,
                                     const TConnectionPolicy &policy)
    : Listening(address, port), Factory(factory), Policy(policy)
{
    unsigned count = Policy.Workers != 0 ? Policy.Workers : std::thread::hardware_concurrency();
    count = std::max(count, 2u);
    for (unsigned i = 0; i < count; ++i)
        Workers.emplace_back(&TTcpServerHandlee::Work, this);
}

TTcpServerHandlee::~TTcpServerHandlee()
{
    {
        std::unique_lock<std::mutex> hold(ConnectionsLock);
        Closing = true;
        // Both directions, so reads and writes blocked on a client return;
        // the queued ones are then taken and end at once.
        for (TInetServerSocket *connection : Connections)
            shutdown(connection->GetDescriptor(), SHUT_RDWR);
        Queued.notify_all();
    }
    for (std::thread &worker : Workers)
        worker.join();
    std::unique_lock<std::mutex> hold(ConnectionsLock);
    ConnectionsEnded.wait(hold, [this] { return Running == 0; });
}

void TTcpServerHandlee::Work()
{
    for (;;) {
        TInetServerSocket *connection = nullptr;
        {
            std::unique_lock<std::mutex> hold(ConnectionsLock);
            Queued.wait(hold, [this] { return Closing || !Waiting.empty(); });
            if (Waiting.empty())
                return;
            connection = Waiting.front();
            Waiting.pop_front();
        }
        try {
            ProcessIncommingConnection(connection);
        } catch (const std::exception &error) {
            // One failed request must not take a worker out of the pool.
            TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) { out << error.what(); });
        }
    }
}

bool TTcpServerHandlee::Action(short)
{
    auto *connection = new TInetServerSocket();
    try {
        Listening.AcceptConnection(connection);
    } catch (const TSocketException &error) {
        delete connection;
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) { out << error.what(); });
        return true;
    }
    const std::string peer = connection->GetPeerAddress();
    if (Policy.RestrictClients && Policy.AllowedAddresses.count(peer) == 0) {
        TLog::To(Logger, TLog::WARN, [&](std::ostream &out) {
            out << "Connection from " << peer << " closed: not an allowed client";
        });
        delete connection;
        return true;
    }
    if (!Admit(connection)) {
        TLog::To(Logger, TLog::WARN, [&](std::ostream &out) {
            out << "Connection from " << peer << " closed: " << Policy.MaxConnections
                << " connections are served already";
        });
        delete connection;
        return true;
    }
    connection->SetTimeouts(Policy.ReceiveTimeout, -1);
    if (Policy.MaxBytes != 0)
        // One byte more than allowed tells an over-size request apart.
        connection->SetStreamLimit(Policy.MaxBytes + 1);
    std::lock_guard<std::mutex> hold(ConnectionsLock);
    Waiting.push_back(connection);
    Queued.notify_one();
    return true;
}

bool TTcpServerHandlee::Admit(TInetServerSocket *connection)
{
    std::lock_guard<std::mutex> hold(ConnectionsLock);
    // A connection counts until its socket is closed, so a client that saw
    // its reply end finds its slot free.
    if (Policy.MaxConnections != 0 && Connections.size() >= Policy.MaxConnections)
        return false;
    ++Running;
    Connections.insert(connection);
    return true;
}

void TTcpServerHandlee::Release(TInetServerSocket *connection)
{
    std::lock_guard<std::mutex> hold(ConnectionsLock);
    Connections.erase(connection);
}

void TTcpServerHandlee::Finish()
{
    // The last touch of the handlee by a connection: its destructor may
    // go on as soon as the lock is free.
    std::lock_guard<std::mutex> hold(ConnectionsLock);
    --Running;
    ConnectionsEnded.notify_all();
}

void TTcpServerHandlee::ProcessIncommingConnection(TInetServerSocket *connection)
{
    // Steps that run however the request ends, also by an exception.
    class TEnd {
    public:
        TEnd(TTcpServerHandlee *server, TInetServerSocket *socket) : Server(server), Socket(socket)
        {
            Led = TConfiguration::Instance()->GetLED();
            if (Led != nullptr)
                Led->BeginState(TLedState(3, 0, 1), Token);
            Subject.Notify(0);
        }
        ~TEnd()
        {
            Server->Release(Socket);
            delete Socket;
            Subject.Notify(1);
            if (Led != nullptr)
                Led->EndState(Token);
            Server->Finish();
        }

    private:
        TTcpServerHandlee *Server;
        TInetServerSocket *Socket;
        ILED *Led = nullptr;
        TLedStateToken *Token = nullptr;
    } end(this, connection);
    Serve(connection);
}

void TTcpServerHandlee::Serve(TInetServerSocket *connection)
{
    // Taken at accept: a peer that reset the connection has no address left.
    const std::string peer = connection->GetPeerAddress();
    std::string document;
    if (!connection->Read(document, 0)) {
        const int error = errno;
        // Shut down by the server's end: nothing to report.
        if (IsClosing())
            return;
        if (error == ETIMEDOUT) {
            TLog::To(Logger, TLog::WARN, [&](std::ostream &out) {
                out << "Request from " << peer << " given up: no data for " << Policy.ReceiveTimeout << " ms";
            });
            return;
        }
        if (error == ECONNRESET || error == EPIPE) {
            TLog::To(Logger, TLog::WARN, [&](std::ostream &out) {
                out << "Request from " << peer << " given up: connection reset by the client";
            });
            return;
        }
        // Over the size limit: the protocol answers its fixed text without
        // parsing anything.
        if (error != EMSGSIZE)
            throw TSocketException("Coud not read from socket, whole file.");
        TLog::To(Logger, TLog::WARN, [&](std::ostream &out) {
            out << "Request from " << peer << " longer than " << Policy.MaxBytes << " bytes";
        });
    }
    // Shut down by the server's end: no partial request is run.
    if (IsClosing())
        return;
    if (document.empty()) {
        TLog::To(Logger, TLog::WARN, [](std::ostream &out) { out << "Empty data on incomming connection."; });
        return;
    }
    std::unique_ptr<IDataProtocol> protocol(Factory->CreateDataProtocol());
    TSocketResponse response(connection);
    // The reply is written in pieces (head, each command's answer, tail);
    // corked, they leave in full segments instead of each small one waiting
    // for the client's acknowledgement of the one before. Uncorking sends
    // the rest at once.
    SetCork(connection->GetDescriptor(), true);
    protocol->Process(document, &response, peer);
    SetCork(connection->GetDescriptor(), false);
}

bool TTcpServerHandlee::IsClosing()
{
    std::lock_guard<std::mutex> hold(ConnectionsLock);
    return Closing;
}

int TTcpServerHandlee::GetFileDescriptor()
{
    return Listening.GetDescriptor();
}

short TTcpServerHandlee::GetWatchedEvents()
{
    return 1;  // POLLIN
}

int TTcpServerHandlee::GetId(int)
{
    return Listening.GetDescriptor();
}

bool TTcpServerHandlee::Active(IHandlee *)
{
    TLog::To(Logger, TLog::ERROR,
             [](std::ostream &out) { out << "You should not get here, it's an accident. Check backtrack."; });
    return false;
}

bool TTcpServerHandlee::Initialize()
{
    return true;
}
