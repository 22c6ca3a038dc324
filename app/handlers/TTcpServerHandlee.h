// Serves command sets over TCP: the handler "server" polls its listening
// socket; each accepted client's request is read by the request reader,
// side by side with the others, and only a whole request is queued for a
// fixed pool of worker threads (the policy's size), one of which hands it
// with the client's address to a data protocol object and sends what that
// writes; slow clients hold no worker. Every connection is served, however
// many are open; one counts against the limit per client address and the
// server's own from its accept until its socket is closed, being read,
// queued or served (one that ends without a request is closed as its end
// is read). At either limit a new connection takes the place of the one,
// still without its whole request, that has waited longest for a byte (of
// its address, at the address's limit); one being served is never closed.
// The server's limit comes from the descriptor limit, so the server never
// runs out of descriptors under a flood of idle clients; if it does all the
// same, a spare descriptor takes the waiting client (the listener would
// stay readable and the poll turn without end) and the limit comes down to
// what is open. Deleting the handlee shuts every open connection down and
// joins the reader and the workers, so nothing they use goes away under
// them.
#ifndef CV2APP_HANDLERS_TTCPSERVERHANDLEE_H
#define CV2APP_HANDLERS_TTCPSERVERHANDLEE_H

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/TInetServerSocket.h"
#include "core/TLog.h"
#include "core/TLogFold.h"
#include "handlers/IHandlee.h"
#include "handlers/TActivityLed.h"
#include "handlers/TConnectionPolicy.h"
#include "handlers/TDelayedReplies.h"
#include "handlers/TRequestReader.h"

class IDataProtocolFactory;
class TSocketResponse;
class TSubject;

class TTcpServerHandlee : public IHandlee {
public:
    // Bound and listening, or TSocketException. The factory is borrowed.
    TTcpServerHandlee(const char *address, int port, IDataProtocolFactory *factory,
                      const TConnectionPolicy &policy = TConnectionPolicy());
    ~TTcpServerHandlee() override;
    TTcpServerHandlee(const TTcpServerHandlee &) = delete;
    TTcpServerHandlee &operator=(const TTcpServerHandlee &) = delete;

    // Accepts one client; always true.
    bool Action(short revents) override;
    int GetFileDescriptor() override;
    short GetWatchedEvents() override;
    int GetId(int query) override;
    bool Active(IHandlee *other) override;
    bool Initialize() override;

    // Serves one connection's request on the calling worker; owns the
    // connection.
    void ProcessIncommingConnection(TInetServerSocket *connection, const std::string &document);
    // The pool's size after its rules (at least two).
    unsigned GetWorkerCount() const { return static_cast<unsigned>(Workers.size()); }
    // Connections open at once before new ones take the place of idle ones.
    unsigned GetCapacity();
    // Descriptors the process holds now.
    static long long OpenDescriptors();

    // "CONN": 0 when a connection begins, 1 when it ends.
    static TSubject &Subject;
    // How long LED 3 stays lit after the last connection ended: the
    // requests of a download keep it lit instead of flickering.
    static constexpr std::chrono::milliseconds ActivityHold{100};

private:
    // Counts the connection in, unless its address or the server is full
    // of connections being served (an idle one gives way instead); the
    // reason goes to the refusal's log line.
    bool Admit(TInetServerSocket *connection, std::string &refusal);
    // At a limit: the longest idle request still being read (of the peer,
    // when one is given) ends and is counted out; false when none is.
    bool MakeRoom(const std::string *peer, const std::string &newcomer, const std::string &limit);
    // Accepts the next client; false when none was taken.
    bool Accept(TInetServerSocket *connection);
    // The connections the descriptors allow, and the start's line on it.
    unsigned SizeFromDescriptors(const char *address, int port);
    // Reopens the spare descriptor when it was used.
    void KeepSpare();
    // Takes the connection off the list the destructor shuts down.
    void Release(TInetServerSocket *connection);
    // Counts a connection out; its thread touches the handlee no more.
    void Finish();
    // Closes a connection whose request is not served.
    void End(TInetServerSocket *connection);
    // The reader's end of a request: logged, then queued or ended.
    void Read(TInetServerSocket *connection, std::string &&document, TRequestReader::TEnd end, std::size_t held);
    // The reply to a request that found no room in the memory budget, and
    // to one cut at its deadline.
    std::string BusyText() const;
    std::string LateText() const;
    // A short answer sent as far as the connection takes it at once, then
    // the connection closed: no thread waits on a client that reads
    // nothing.
    void AnswerAndEnd(TInetServerSocket *connection, const std::string &text);
    // The protocol's reply goes to the response; when it was delayed, the
    // rest is in the response for later.
    void Serve(TInetServerSocket *connection, const std::string &document, TSocketResponse &response);
    bool IsClosing();
    // A warning (or an error) of its kind, folded when many come in a
    // minute.
    void Warn(const char *kind, const std::string &line, TLog::Level level = TLog::WARN);
    void WriteFolded(bool all);
    // A worker: serves queued connections until the handlee closes and
    // the queue is empty.
    void Work();

    TInetServerSocket Listening;
    IDataProtocolFactory *Factory;
    TConnectionPolicy Policy;
    std::mutex ConnectionsLock;
    std::condition_variable ConnectionsEnded;
    std::condition_variable Queued;
    // Open connections (those the destructor shuts down), those not yet taken
    // by a worker, and connections that still use the handlee.
    std::set<TInetServerSocket *> Connections;
    struct TQueued {
        TInetServerSocket *Socket = nullptr;
        std::string Document;
        // The reader's budget bytes it holds.
        std::size_t Held = 0;
    };
    std::deque<TQueued> Waiting;
    // Queues a request for the next free worker.
    void Hand(TQueued &&request);
    // Open connections by the client address they came from.
    std::map<std::string, unsigned> PerAddress;
    unsigned Running = 0;
    // Connections ended so far: a server out of descriptors waits for one.
    unsigned long long Ended = 0;
    bool Closing = false;
    // Connections open at once (under the lock), and a descriptor kept for
    // the moment there is none: it takes the waiting client.
    unsigned Capacity = 0;
    int Spare = -1;
    std::vector<std::thread> Workers;
    TDelayedReplies Replies;
    TActivityLed Activity;
    TLogFold Fold;
    TLogFold ErrorFold;
    // Last: made when everything it calls back into stands.
    std::unique_ptr<TRequestReader> Reader;
};

#endif
