#include "handlers/TTcpServerHandlee.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "configuration/TConfiguration.h"
#include "core/TNamedSubjects.h"
#include "core/TSocketException.h"
#include "core/TSocketResponse.h"
#include "protocol/server/xml/IDataProtocol.h"
#include "protocol/server/xml/IDataProtocolFactory.h"

namespace {

const char *const Logger = "cv2app.handlers.tcp_server_handlee";

// The most of a reply held back to go out in one send: a record group's
// reply mostly fits whole.
const std::size_t GatheredReply = 64 * 1024;

// Descriptors a worker may open while it serves a request: a daemon
// connection, a spool file, a database journal, a binary data port.
const unsigned DescriptorsPerWorker = 4;

// However few descriptors are left, the administrator gets in: a new
// connection takes an idle one's place.
const unsigned FewestConnections = 2;

// How long a server out of descriptors, without its spare, waits for a
// connection to end before it tries the next client.
const std::chrono::seconds OutOfDescriptorsWait(1);

void SetCork(int descriptor, bool on)
{
    const int value = on ? 1 : 0;
    setsockopt(descriptor, IPPROTO_TCP, TCP_CORK, &value, sizeof value);
}

// "10 s", "1.5 s": a limit in milliseconds as a client reads it.
std::string Seconds(int milliseconds)
{
    std::string text = std::to_string(milliseconds / 1000);
    if (milliseconds % 1000 != 0) {
        std::string fraction = std::to_string(1000 + milliseconds % 1000).substr(1);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += "." + fraction;
    }
    return text + " s";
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
    KeepSpare();
    Capacity = SizeFromDescriptors(address, port);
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
    if (Spare >= 0)
        close(Spare);
}

unsigned TTcpServerHandlee::SizeFromDescriptors(const char *address, int port)
{
    if (Policy.MaxConnections != 0)
        return Policy.MaxConnections;
    rlimit limit{};
    long long descriptors = 1024;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0)
        descriptors = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > static_cast<rlim_t>(INT_MAX)
                          ? INT_MAX
                          : static_cast<long long>(limit.rlim_cur);
    // What is open now (the spare among it), what the rest of the process
    // may open, and each worker's own.
    const long long kept = OpenDescriptors() + Policy.ReservedDescriptors +
                           static_cast<long long>(Workers.size()) * DescriptorsPerWorker;
    const long long connections = std::max<long long>(descriptors - kept, FewestConnections);
    const unsigned capacity = static_cast<unsigned>(std::min<long long>(connections, INT_MAX));
    TLog::To(Logger, TLog::INFO, [&](std::ostream &out) {
        out << "TCP server on " << address << ":" << port << " serves up to " << capacity
            << " connections at once (descriptor limit " << descriptors << ", " << kept
            << " kept for storage, the daemon and the workers)";
    });
    return capacity;
}

long long TTcpServerHandlee::OpenDescriptors()
{
    DIR *folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return 0;
    long long count = 0;
    while (dirent *entry = readdir(folder))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(folder);
    // The folder's own.
    return count - 1;
}

unsigned TTcpServerHandlee::GetCapacity()
{
    std::lock_guard<std::mutex> hold(ConnectionsLock);
    return Capacity;
}

void TTcpServerHandlee::KeepSpare()
{
    if (Spare < 0)
        Spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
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
            ProcessIncommingConnection(request.Socket, request.Document);
        } catch (const std::exception &error) {
            // One failed request must not take a worker out of the pool.
            TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) { out << error.what(); });
        }
        std::string().swap(request.Document);
        Reader->Release(request.Held);
    }
}

std::string TTcpServerHandlee::BusyText() const
{
    return "command set refused: requests in flight hold limits/command_set/memory_budget (" +
           std::to_string(Policy.MemoryBudget) + " bytes); try again later";
}

std::string TTcpServerHandlee::LateText() const
{
    return "request not complete within " + Seconds(Policy.RequestDeadline);
}

void TTcpServerHandlee::AnswerAndEnd(TInetServerSocket *connection, const std::string &text)
{
    // One try: a client that stopped reading does not hold this thread, nor
    // does the rest of what it sends.
    (void)!send(connection->GetDescriptor(), text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    connection->CloseUnread();
    End(connection);
}

void TTcpServerHandlee::Read(TInetServerSocket *connection, std::string &&document, TRequestReader::TEnd end,
                             std::size_t held)
{
    using TEnd = TRequestReader::TEnd;
    // Shut down by the server's end: nothing to report, no partial request
    // is run. One that gave way was logged as its place was taken.
    if (end == TEnd::Stopped || end == TEnd::GaveWay || IsClosing()) {
        std::string().swap(document);
        Reader->Release(held);
        End(connection);
        return;
    }
    const std::string peer = connection->GetPeerAddress();
    if (end == TEnd::NoRoom) {
        // What arrived is dropped at once: the room is what is short. The
        // refusal needs no worker.
        std::string().swap(document);
        Reader->Release(held);
        Warn("busy", "Request from " + peer + " refused: no room within limits/command_set/memory_budget");
        AnswerAndEnd(connection, BusyText());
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
        std::string().swap(document);
        Reader->Release(held);
        if (end == TEnd::Late) {
            Warn("late", head + "not complete within " + std::to_string(Policy.RequestDeadline) +
                             " ms of its first byte");
            // Still sending, the client may still read: it hears why.
            AnswerAndEnd(connection, LateText());
            return;
        }
        if (end == TEnd::Silent)
            Warn("silent", head + "no data for " + std::to_string(Policy.ReceiveTimeout) + " ms");
        else
            Warn("reset", head + "connection reset by the client");
        End(connection);
        return;
    }
    // Over the size limit: the protocol answers its fixed text without
    // parsing anything.
    if (end == TEnd::TooLarge)
        Warn("large", "Request from " + peer + " longer than " + std::to_string(Policy.MaxBytes) + " bytes");
    Hand(TQueued{connection, std::move(document), held});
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

void TTcpServerHandlee::Warn(const char *kind, const std::string &line, TLog::Level level)
{
    for (const std::string &text : (level == TLog::ERROR ? ErrorFold : Fold).Take(kind, line))
        TLog::To(Logger, level, [&](std::ostream &out) { out << text; });
}

void TTcpServerHandlee::WriteFolded(bool all)
{
    for (const std::string &text : Fold.Due(all))
        TLog::To(Logger, TLog::WARN, [&](std::ostream &out) { out << text; });
    for (const std::string &text : ErrorFold.Due(all))
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) { out << text; });
}

bool TTcpServerHandlee::Accept(TInetServerSocket *connection)
{
    int error = 0;
    try {
        Listening.AcceptConnection(connection);
        return true;
    } catch (const TSocketException &failure) {
        error = failure.GetError();
        Warn("accept", std::string(failure.what()) + " (" + std::strerror(error) + ")", TLog::ERROR);
    }
    if (error != EMFILE && error != ENFILE)
        return false;
    // Out of descriptors: the client stays in the backlog and the listener
    // readable, so the poll would turn at once, for ever. The spare takes
    // the client, whose connection then takes an idle one's place, and the
    // server holds no more connections than it now has.
    {
        // One less than now, so that the next client finds a descriptor
        // free while an idle one gives way to it.
        std::lock_guard<std::mutex> hold(ConnectionsLock);
        const unsigned open = static_cast<unsigned>(Connections.size());
        if (open <= Capacity && Capacity > FewestConnections) {
            Capacity = std::max(open, FewestConnections + 1) - 1;
            Warn("capacity", "Out of descriptors: the TCP server now serves up to " + std::to_string(Capacity) +
                                 " connections at once");
        }
    }
    if (Spare >= 0) {
        close(Spare);
        Spare = -1;
        try {
            Listening.AcceptConnection(connection);
            return true;
        } catch (const TSocketException &) {
        }
    }
    // Not even the spare: the next try waits for a connection to end.
    std::unique_lock<std::mutex> hold(ConnectionsLock);
    const unsigned long long ended = Ended;
    ConnectionsEnded.wait_for(hold, OutOfDescriptorsWait, [&] { return Ended != ended || Closing; });
    return false;
}

bool TTcpServerHandlee::Action(short)
{
    // A storm's summary is written once its minute is over and the next
    // client comes (or the server stops).
    WriteFolded(false);
    KeepSpare();
    auto *connection = new TInetServerSocket();
    if (!Accept(connection)) {
        delete connection;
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

bool TTcpServerHandlee::MakeRoom(const std::string *peer, const std::string &newcomer, const std::string &limit)
{
    const TRequestReader::TGivenWay given = Reader->GiveWay(peer);
    if (given.Socket == nullptr)
        return false;
    // Counted out now: its end comes on the reader's thread.
    Release(given.Socket);
    Warn("gave way", "Request from " + given.Peer + " given up after " + std::to_string(given.IdleMs) +
                         " ms without data: its place went to a connection from " + newcomer + " (" + limit + ")");
    return true;
}

bool TTcpServerHandlee::Admit(TInetServerSocket *connection, std::string &refusal)
{
    const std::string peer = connection->GetPeerAddress();
    unsigned fromPeer = 0;
    unsigned open = 0;
    unsigned capacity = 0;
    {
        std::lock_guard<std::mutex> hold(ConnectionsLock);
        auto found = PerAddress.find(peer);
        fromPeer = found == PerAddress.end() ? 0 : found->second;
        open = static_cast<unsigned>(Connections.size());
        capacity = Capacity;
    }
    // Only this thread counts connections in; others only count them out,
    // so what was read above can only have fallen since.
    if (Policy.MaxPerAddress != 0 && fromPeer >= Policy.MaxPerAddress) {
        const std::string limit = std::to_string(Policy.MaxPerAddress) + " from one address at once";
        if (!MakeRoom(&peer, peer, limit)) {
            refusal = std::to_string(Policy.MaxPerAddress) + " connections from this address are served already";
            return false;
        }
        --open;
    }
    // (Past the limit when it came down: more than one gives way.)
    for (; open >= capacity; --open) {
        const std::string limit = std::to_string(capacity) + " connections at once";
        if (!MakeRoom(nullptr, peer, limit)) {
            refusal = std::to_string(capacity) + " connections are served already";
            return false;
        }
    }
    std::lock_guard<std::mutex> hold(ConnectionsLock);
    // A connection counts until its socket is closed, so a client that saw
    // its reply end finds its slot free.
    ++PerAddress[peer];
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
    ++Ended;
    ConnectionsEnded.notify_all();
}

void TTcpServerHandlee::End(TInetServerSocket *connection)
{
    Release(connection);
    delete connection;
    Subject.Notify(1);
    Finish();
}

void TTcpServerHandlee::ProcessIncommingConnection(TInetServerSocket *connection, const std::string &document)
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
