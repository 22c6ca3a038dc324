// Serves command sets over TCP: the handler "server" polls its listening
// socket; each accepted client gets a thread of its own that reads the whole
// request, hands it with the client's address to a data protocol object and
// sends what that writes. Deleting the handlee shuts every open connection
// down and waits for their threads, so nothing they use goes away under them.
#ifndef CV2APP_HANDLERS_TTCPSERVERHANDLEE_H
#define CV2APP_HANDLERS_TTCPSERVERHANDLEE_H

#include <condition_variable>
#include <mutex>
#include <set>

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

    // The body of a connection thread; owns the connection.
    void ProcessIncommingConnection(TInetServerSocket *connection);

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

    TInetServerSocket Listening;
    IDataProtocolFactory *Factory;
    TConnectionPolicy Policy;
    std::mutex ConnectionsLock;
    std::condition_variable ConnectionsEnded;
    // Open connections (the count the policy limits), and connection
    // threads that still use the handlee.
    std::set<TInetServerSocket *> Connections;
    unsigned Running = 0;
    bool Closing = false;
};

#endif
