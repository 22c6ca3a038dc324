// A GPS receiver played by the test on the far side of a pseudo-terminal.
// The receiver under test reads the near side through a TSerial that runs
// the next script of the peer each time the receiver flushes the port, so
// nothing the peer sends is lost to that flush. What a script sends without
// a pause is in the line before the flush returns: a loaded machine that is
// slow to run the peer's writer never turns it into silence.
#ifndef CV2APP_GPS_TESTS_TGPSPEER_H
#define CV2APP_GPS_TESTS_TGPSPEER_H

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/TSerial.h"

// One piece of what the peer sends, and how long it waits before it.
struct TPeerStep {
    std::string Bytes;
    int PauseBeforeMs = 0;
};
using TPeerScript = std::vector<TPeerStep>;

class TGpsPeer {
public:
    TGpsPeer();
    ~TGpsPeer();
    TGpsPeer(const TGpsPeer &) = delete;
    TGpsPeer &operator=(const TGpsPeer &) = delete;

    const std::string &Device() const { return SlaveName; }
    // Scripts are played one per flush, in the order given.
    void Queue(TPeerScript script);
    void Queue(const std::string &bytes) { Queue(TPeerScript{{bytes, 0}}); }
    // Sends one byte every intervalMs until the peer stops.
    void QueueTrickle(char byte, int intervalMs);
    // A port for a receiver, with a short time-out for each byte.
    TSerial *OpenPort(const TSerialSettings &settings, int readTimeoutMs = 200);
    // Ends the current script early and waits for the writer.
    void Stop();

private:
    class TScriptedSerial;
    struct TPending {
        TPeerScript Script;
        std::function<void()> Trickle;
    };
    // True when it put bytes into the line before returning.
    bool PlayNext();
    void Write(const std::string &bytes);
    std::size_t WriteWhatFits(const std::string &bytes);

    int Master = -1;
    std::string SlaveName;
    std::mutex Lock;
    std::deque<TPending> Scripts;
    std::thread Writer;
    std::atomic<bool> Stopping{false};
};

#endif
