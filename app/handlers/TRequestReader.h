// Reads the requests of accepted connections side by side on one thread of
// its own, so a client that trickles its bytes holds no worker: a worker
// gets a connection only with its whole request. A request ends at the
// client's end of sending, at one byte past the size limit, after the
// receive time-out without data, at the deadline counted from its first
// byte, or at a reset; each end goes to the owner's callback once, on the
// reader's thread, or on the adding thread for a request that arrived
// whole before it was added. The bytes of all requests in flight stay within a
// budget: a request whose next piece finds no room waits for room (its
// deadline then runs from the wait, if no byte came before), and fails
// with TEnd::NoRoom when none comes in time. The owner gives a request's
// bytes back (Release) when it no longer holds its text.
#ifndef CV2APP_HANDLERS_TREQUESTREADER_H
#define CV2APP_HANDLERS_TREQUESTREADER_H

#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TInetServerSocket;

class TRequestReader {
public:
    enum class TEnd {
        Complete,  // the client ended its sending
        TooLarge,  // one byte past the size limit arrived
        Silent,    // no data for the receive time-out
        Late,      // not complete at the deadline
        Reset,     // reset by the client, or a failed receive
        Stopped,   // the reader stops
        NoRoom,    // no room in the budget before the deadline
    };
    struct TLimits {
        // Longest silence in milliseconds; -1 waits for ever.
        int ReceiveTimeout = -1;
        // Milliseconds from the first byte to the end; -1: none.
        int Deadline = -1;
        // Longest request in bytes; 0: unlimited.
        unsigned long long MaxBytes = 0;
        // Bytes of all requests in flight (their buffers' capacity); 0:
        // unlimited.
        unsigned long long Budget = 0;
    };
    // The connection, what arrived of its request, how it ended and the
    // budget's bytes it holds; the callback owns the connection from then
    // on and gives the bytes back with Release.
    using TDone = std::function<void(TInetServerSocket *, std::string &&, TEnd, std::size_t)>;

    TRequestReader(const TLimits &limits, TDone done);
    // Stops, if Stop was not called.
    ~TRequestReader();
    TRequestReader(const TRequestReader &) = delete;
    TRequestReader &operator=(const TRequestReader &) = delete;

    // Reads the connection's request from now on (what is there already
    // at once).
    void Add(TInetServerSocket *connection);
    // Ends every request still being read (TEnd::Stopped) and the thread.
    void Stop();
    // Gives a finished request's bytes back to the budget.
    void Release(std::size_t bytes);
    unsigned long long InFlight();

private:
    using TClock = std::chrono::steady_clock;
    struct TReading {
        TInetServerSocket *Socket;
        std::string Text;
        TClock::time_point LastData;
        TClock::time_point Deadline;
        bool HasDeadline = false;
        // Budget bytes held, and whether the next piece waits for room.
        std::size_t Held = 0;
        bool WaitingForRoom = false;
    };
    // Room for the next piece, taken from the budget; false when there is
    // none (the request then waits).
    bool Grow(TReading &reading, TClock::time_point now, std::size_t room);
    std::size_t PieceRoom(const TReading &reading) const;
    void Run();
    void Wake();
    // Receives what is there; true when the request ended (how in end).
    bool Receive(TReading &reading, TEnd &end);
    // When the request runs out of time; false while it may still wait.
    bool OutOfTime(const TReading &reading, TClock::time_point now, TEnd &end) const;
    int WaitMs(const TReading &reading, TClock::time_point now) const;

    TLimits Limits;
    TDone Done;
    std::mutex Lock;
    std::vector<TReading> Arriving;
    bool Stopping = false;
    unsigned long long Used = 0;
    // A request was refused room since the last release: the next release
    // wakes the reader's thread.
    bool RoomWanted = false;
    int WakeDescriptor = -1;
    std::list<TReading> Reading;
    std::thread Thread;
};

#endif
