// Serves command sets over TCP: the handler "server" polls its listening
// socket; each accepted client is queued for a fixed pool of worker threads
// (the policy's size), one of which reads the whole request, hands it with
// the client's address to a data protocol object and sends what that
// writes. A connection counts against the connection limit from its accept
// until its socket is closed, queued or served. Deleting the handlee shuts
// every open connection down and joins the workers, so nothing they use
// goes away under them.
#ifndef CV2APP_HANDLERS_TTCPSERVERHANDLEE_H
#define CV2APP_HANDLERS_TTCPSERVERHANDLEE_H

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/TInetServerSocket.h"
#include "handlers/IHandlee.h"
#include "handlers/TConnectionPolicy.h"

class IDataProtocolFactory;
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

    // Serves one connection on the calling worker; owns the connection.
    void ProcessIncommingConnection(TInetServerSocket *connection);
    // The pool's size after its rules (at least two).
    unsigned GetWorkerCount() const { return static_cast<unsigned>(Workers.size()); }

    // "CONN": 0 when a connection begins, 1 when it ends.
    static TSubject &Subject;

private:
    // Counts the connection in, unless the server is full.
    bool Admit(TInetServerSocket *connection);
    // Takes the connection off the list the destructor shuts down.
    void Release(TInetServerSocket *connection);
    // Counts a connection out; its thread touches the handlee no more.
    void Finish();
    void Serve(TInetServerSocket *connection);
    bool IsClosing();
    // A worker: serves queued connections until the handlee closes and
    // the queue is empty.
    void Work();

    TInetServerSocket Listening;
    IDataProtocolFactory *Factory;
    TConnectionPolicy Policy;
    std::mutex ConnectionsLock;
    std::condition_variable ConnectionsEnded;
    std::condition_variable Queued;
    // Open connections (the count the policy limits), those not yet taken
    // by a worker, and connections that still use the handlee.
    std::set<TInetServerSocket *> Connections;
    std::deque<TInetServerSocket *> Waiting;
    unsigned Running = 0;
    bool Closing = false;
    std::vector<std::thread> Workers;
};

#endif
