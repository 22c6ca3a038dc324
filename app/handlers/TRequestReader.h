// Reads the requests of accepted connections side by side on one thread of
// its own, so a client that trickles its bytes holds no worker: a worker
// gets a connection only with its whole request. A request ends at the
// client's end of sending, at one byte past the size limit, after the
// receive time-out without data, at the deadline counted from its first
// byte, at a reset, or when it gives way to a new connection (GiveWay: the
// one that has waited longest for its next byte); each end goes to the
// owner's callback once, on the reader's thread, or on the adding thread
// for a request that arrived whole before it was added.
//
// The bytes of all requests in flight stay within a budget, which goes to
// the requests in the order they came: one that needs room the budget
// lacks takes it from requests still being read that came after it (they
// end at once, TEnd::NoRoom); when those hold too little, it waits unread
// (its bytes wait in the kernel, its deadline then runs from the wait, if
// no byte came before) until room is given back, and one whose bytes alone
// pass the budget ends at once. So the requests never hold the budget
// between them waiting for each other: the oldest always goes on. The
// owner gives a request's bytes back (Release) when it no longer holds its
// text.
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
        NoRoom,    // no room in the budget for it
        GaveWay,   // its place went to a new connection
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
    // A request that gives way: its connection (null when no request fits),
    // the address it came from and how long it has waited for its next byte.
    struct TGivenWay {
        TInetServerSocket *Socket = nullptr;
        std::string Peer;
        long long IdleMs = 0;
    };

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
    // Picks the request, still being read, that has waited longest for its
    // next byte (from that peer address only, when one is given); it ends
    // with TEnd::GaveWay on the reader's thread, which may delete it at
    // once: the caller does not touch the connection.
    TGivenWay GiveWay(const std::string *peer = nullptr);

private:
    using TClock = std::chrono::steady_clock;
    struct TReading {
        TInetServerSocket *Socket;
        std::string Text;
        // Written under the lock: GiveWay reads it.
        TClock::time_point LastData;
        TClock::time_point Deadline;
        bool HasDeadline = false;
        // Budget bytes held, and whether the next piece waits for room.
        std::size_t Held = 0;
        bool WaitingForRoom = false;
        // Its place in the order of arrival.
        unsigned long long Arrival = 0;
        // Ends at the reader's next look: set under the lock, by GiveWay,
        // or by an older request that needed its room.
        bool GivenWay = false;
        bool Refused = false;
    };
    // Room for the next piece, taken from the budget (and from younger
    // requests, when the request is listed); false when there is none (the
    // request then waits, or is refused when nothing else holds room).
    bool Grow(TReading &reading, TClock::time_point now, std::size_t room, bool listed);
    // Under the lock: whether the budget has the bytes for the request,
    // taking them from younger requests still being read when that is
    // enough; Never when its own bytes alone would pass it.
    enum class TRoom { Granted, Wait, Never };
    TRoom Room(TReading &reading, std::size_t bytes, bool listed);
    std::size_t PieceRoom(const TReading &reading) const;
    void Run();
    void Wake();
    // Receives what is there; true when the request ended (how in end).
    bool Receive(TReading &reading, TEnd &end, bool listed);
    // When the request runs out of time; false while it may still wait.
    bool OutOfTime(const TReading &reading, TClock::time_point now, TEnd &end) const;
    int WaitMs(const TReading &reading, TClock::time_point now) const;
    // Ends the requests that gave way or were refused room.
    void EndMarked();
    // Takes a request off the list and hands its end on.
    void Finish(std::list<TReading>::iterator reading, TEnd end);

    TLimits Limits;
    TDone Done;
    std::mutex Lock;
    // Added, not yet taken by the reader's thread; then being read. Both
    // change only under the lock, and only the reader's thread changes
    // Reading.
    std::list<TReading> Arriving;
    std::list<TReading> Reading;
    unsigned long long Arrivals = 0;
    bool Stopping = false;
    unsigned long long Used = 0;
    // A request was refused room since the last release: the next release
    // wakes the reader's thread.
    bool RoomWanted = false;
    int WakeDescriptor = -1;
    std::thread Thread;
};

#endif
