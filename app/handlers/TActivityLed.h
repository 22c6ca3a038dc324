// LED 3's activity state while command connections are served. A download
// sends a request per record group, hundreds a second, each on a connection
// of its own: shown and cleared per connection the LED would flicker faster
// than anyone sees, and each change costs a request to the control device.
// The state begins with the first connection and ends once none has been
// open for the hold time, on a thread of its own; deleting the object ends
// a state still shown.
#ifndef CV2APP_HANDLERS_TACTIVITYLED_H
#define CV2APP_HANDLERS_TACTIVITYLED_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "protocol/client/TLedState.h"

class ILED;
class TLedStateToken;

class TActivityLed {
public:
    using TClock = std::chrono::steady_clock;
    // Asked at the start of each shown state: the LED controller, or null
    // when there is none.
    using TLedSource = std::function<ILED *()>;

    TActivityLed(TLedState state, TClock::duration hold, TLedSource source);
    ~TActivityLed();
    TActivityLed(const TActivityLed &) = delete;
    TActivityLed &operator=(const TActivityLed &) = delete;

    // A connection begins and ends being served.
    void Begin();
    void End();

private:
    void Run();
    // Expects the lock.
    void EndShown();

    const TLedState State;
    const TClock::duration Hold;
    TLedSource Source;
    std::mutex Lock;
    std::condition_variable Changed;
    unsigned Open = 0;
    TClock::time_point LastEnd;
    ILED *Led = nullptr;
    TLedStateToken *Token = nullptr;
    bool Stopping = false;
    // The thread waits without a time (for a state to count down).
    bool Untimed = false;
    // Last: started when everything it reads stands.
    std::thread Thread;
};

#endif
