#include "handlers/TTcpServerHandlee.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <malloc.h>

#include <algorithm>
#include <memory>

#include "configuration/TConfiguration.h"
#include "core/TLog.h"
#include "core/TNamedSubjects.h"
#include "core/TSocketException.h"
#include "core/TSocketResponse.h"
#include "protocol/server/xml/IDataProtocol.h"
#include "protocol/server/xml/IDataProtocolFactory.h"

namespace {

const char *const Logger = "cv2app.handlers.tcp_server_handlee";

// A request whose bytes make trimming the allocator worth its time.
const std::size_t LargeRequest = 1024 * 1024;

// The most of a reply held back to go out in one send: a record group's
// reply mostly fits whole.
const std::size_t GatheredReply = 64 * 1024;

void SetCork(int descriptor, bool on)
{
    const int value = on ? 1 : 0;
    setsockopt(descriptor, IPPROTO_TCP, TCP_CORK, &value, sizeof value);
}

}  // namespace

TSubject &TTcpServerHandlee::Subject = TNamedSubjects::Conn;

TTcpServerHandlee::TTcpServerHandlee(const char *address, int port, IDataProtocolFactory *factory,
                                     const TConnectionPolicy &policy)
    : Listening(address, port), Factory(factory), Policy(policy),
      Activity(TLedState(3, 0, 1), ActivityHold, [] { return TConfiguration::Instance()->GetLED(); })
{
    unsigned count = Policy.Workers != 0 ? Policy.Workers : std::thread::hardware_concurrency();
    count = std::max(count, 2u);
    for (unsigned i = 0; i < count; ++i)
        Workers.emplace_back(&TTcpServerHandlee::Work, this);
    TRequestReader::TLimits limits;
    limits.ReceiveTimeout = Policy.ReceiveTimeout;
    limits.Deadline = Policy.RequestDeadline;
    limits.MaxBytes = Policy.MaxBytes;
    limits.Budget = Policy.MemoryBudget;
    Reader = std::make_unique<TRequestReader>(limits, [this](TInetServerSocket *connection, std::string &&document,
                                                             TRequestReader::TEnd end, std::size_t held) {
        Read(connection, std::move(document), end, held);
    });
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
    }
    // The requests still being read end first: nothing is queued after.
    Reader->Stop();
    {
        std::unique_lock<std::mutex> hold(ConnectionsLock);
        Queued.notify_all();
    }
    for (std::thread &worker : Workers)
        worker.join();
    // The replies still waiting end their connections now.
    Replies.Stop();
    std::unique_lock<std::mutex> hold(ConnectionsLock);
    ConnectionsEnded.wait(hold, [this] { return Running == 0; });
    WriteFolded(true);
}

void TTcpServerHandlee::Work()
{
    for (;;) {
        TQueued request;
        {
            std::unique_lock<std::mutex> hold(ConnectionsLock);
            Queued.wait(hold, [this] { return Closing || !Waiting.empty(); });
            if (Waiting.empty())
                return;
            request = std::move(Waiting.front());
            Waiting.pop_front();
        }
        try {
            ProcessIncommingConnection(request.Socket, request.Document, request.Busy);
        } catch (const std::exception &error) {
            // One failed request must not take a worker out of the pool.
            TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) { out << error.what(); });
        }
        std::string().swap(request.Document);
        Reader->Release(request.Held);
        // The allocator keeps the pages of a large request for the process;
        // given back, a burst of large requests leaves no lasting mark.
        if (request.Held >= LargeRequest)
            malloc_trim(0);
    }
}

std::string TTcpServerHandlee::BusyText() const
{
    return "command set refused: requests in flight hold limits/command_set/memory_budget (" +
           std::to_string(Policy.MemoryBudget) + " bytes); try again later";
}

void TTcpServerHandlee::Read(TInetServerSocket *connection, std::string &&document, TRequestReader::TEnd end,
                             std::size_t held)
{
    using TEnd = TRequestReader::TEnd;
    // Shut down by the server's end: nothing to report, no partial request
    // is run.
    if (end == TEnd::Stopped || IsClosing()) {
        std::string().swap(document);
        Reader->Release(held);
        End(connection);
        return;
    }
    const std::string peer = connection->GetPeerAddress();
    if (end == TEnd::NoRoom) {
        // What arrived is dropped at once: the room is what is short.
        std::string().swap(document);
        Reader->Release(held);
        Warn("busy", "Request from " + peer + " refused: no room within limits/command_set/memory_budget");
        Hand(TQueued{connection, std::string(), 0, true});
        return;
    }
    // A client that connected and closed without a word (a reachability
    // check) has nothing to serve: its slot is free at once, not once a
    // worker gets to it, so the command set it announces finds room.
    if (end == TEnd::Complete && document.empty()) {
        Warn("empty", "Empty data on incomming connection.");
        Reader->Release(held);
        End(connection);
        return;
    }
    if (end != TEnd::Complete && end != TEnd::TooLarge) {
        const std::string head = "Request from " + peer + " given up: ";
        if (end == TEnd::Silent)
            Warn("silent", head + "no data for " + std::to_string(Policy.ReceiveTimeout) + " ms");
        else if (end == TEnd::Late)
            Warn("late", head + "not complete within " + std::to_string(Policy.RequestDeadline) +
                             " ms of its first byte");
        else
            Warn("reset", head + "connection reset by the client");
        std::string().swap(document);
        Reader->Release(held);
        End(connection);
        return;
    }
    // Over the size limit: the protocol answers its fixed text without
    // parsing anything.
    if (end == TEnd::TooLarge)
        Warn("large", "Request from " + peer + " longer than " + std::to_string(Policy.MaxBytes) + " bytes");
    Hand(TQueued{connection, std::move(document), held, false});
}

void TTcpServerHandlee::Hand(TQueued &&request)
{
    {
        std::lock_guard<std::mutex> hold(ConnectionsLock);
        Waiting.push_back(std::move(request));
    }
    // Woken after the lock is free, the worker does not wake only to wait
    // for it.
    Queued.notify_one();
}

void TTcpServerHandlee::Warn(const char *kind, const std::string &line)
{
    for (const std::string &text : Fold.Take(kind, line))
        TLog::To(Logger, TLog::WARN, [&](std::ostream &out) { out << text; });
}

void TTcpServerHandlee::WriteFolded(bool all)
{
    for (const std::string &text : Fold.Due(all))
        TLog::To(Logger, TLog::WARN, [&](std::ostream &out) { out << text; });
}

bool TTcpServerHandlee::Action(short)
{
    // A storm's summary is written once its minute is over and the next
    // client comes (or the server stops).
    WriteFolded(false);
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
        Warn("not allowed", "Connection from " + peer + " closed: not an allowed client");
        delete connection;
        return true;
    }
    std::string refusal;
    if (!Admit(connection, refusal)) {
        Warn("full", "Connection from " + peer + " closed: " + refusal);
        delete connection;
        return true;
    }
    connection->SetTimeouts(Policy.ReceiveTimeout, -1);
    Subject.Notify(0);
    Reader->Add(connection);
    return true;
}

bool TTcpServerHandlee::Admit(TInetServerSocket *connection, std::string &refusal)
{
    std::lock_guard<std::mutex> hold(ConnectionsLock);
    // A connection counts until its socket is closed, so a client that saw
    // its reply end finds its slot free.
    unsigned &fromPeer = PerAddress[connection->GetPeerAddress()];
    if (Policy.MaxPerAddress != 0 && fromPeer >= Policy.MaxPerAddress) {
        refusal = std::to_string(Policy.MaxPerAddress) + " connections from this address are served already";
        return false;
    }
    ++fromPeer;
    ++Running;
    Connections.insert(connection);
    return true;
}

void TTcpServerHandlee::Release(TInetServerSocket *connection)
{
    std::lock_guard<std::mutex> hold(ConnectionsLock);
    if (Connections.erase(connection) == 0)
        return;
    auto peer = PerAddress.find(connection->GetPeerAddress());
    if (peer != PerAddress.end() && --peer->second == 0)
        PerAddress.erase(peer);
}

void TTcpServerHandlee::Finish()
{
    // The last touch of the handlee by a connection: its destructor may
    // go on as soon as the lock is free.
    std::lock_guard<std::mutex> hold(ConnectionsLock);
    --Running;
    ConnectionsEnded.notify_all();
}

void TTcpServerHandlee::End(TInetServerSocket *connection)
{
    Release(connection);
    delete connection;
    Subject.Notify(1);
    Finish();
}

void TTcpServerHandlee::ProcessIncommingConnection(TInetServerSocket *connection, const std::string &document,
                                                   bool busy)
{
    // Steps that run however the request ends, also by an exception.
    class TEnd {
    public:
        TEnd(TTcpServerHandlee *server, TInetServerSocket *socket) : Server(server), Socket(socket)
        {
            Server->Activity.Begin();
        }
        ~TEnd()
        {
            Server->Activity.End();
            if (!Kept)
                Server->End(Socket);
        }
        // The connection outlives the worker's part: a delayed reply ends it.
        void Keep() { Kept = true; }

    private:
        TTcpServerHandlee *Server;
        TInetServerSocket *Socket;
        bool Kept = false;
    } end(this, connection);
    TSocketResponse response(connection);
    // A reply's head, each command's answer and its tail are small pieces:
    // gathered, a reply leaves in one or a few sends.
    response.Gather(GatheredReply);
    if (busy) {
        response.Write(BusyText());
        response.Flush();
        return;
    }
    Serve(connection, document, response);
    if (!response.IsDelayed())
        return;
    end.Keep();
    Replies.Schedule(response.Due(), [this, connection, rest = std::move(response.Kept())] {
        if (!IsClosing())
            connection->Write(rest);
        End(connection);
    });
}

void TTcpServerHandlee::Serve(TInetServerSocket *connection, const std::string &document, TSocketResponse &response)
{
    // Taken at accept: a peer that reset the connection has no address left.
    const std::string peer = connection->GetPeerAddress();
    // Shut down by the server's end: no request is run.
    if (IsClosing())
        return;
    if (document.empty()) {
        Warn("empty", "Empty data on incomming connection.");
        return;
    }
    std::unique_ptr<IDataProtocol> protocol(Factory->CreateDataProtocol());
    // The reply is written in pieces (head, each command's answer, tail);
    // corked, they leave in full segments instead of each small one waiting
    // for the client's acknowledgement of the one before. Uncorking sends
    // the rest at once.
    SetCork(connection->GetDescriptor(), true);
    protocol->Process(document, &response, peer);
    response.Flush();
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
