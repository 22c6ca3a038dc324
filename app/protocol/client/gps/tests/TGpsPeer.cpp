#include "TGpsPeer.h"

#include <chrono>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

class TGpsPeer::TScriptedSerial : public TSerial {
public:
    TScriptedSerial(const TSerialSettings &settings, TGpsPeer &peer) : TSerial(settings), Peer(peer) {}
    bool Flush() override
    {
        const bool flushed = TSerial::Flush();
        // The kernel hands what the peer wrote on to this side a moment
        // later, later still on a loaded machine: the read starts once it
        // is here, not on a time-out that assumes a speed.
        if (Peer.PlayNext()) {
            pollfd entry{GetDescriptor(), POLLIN, 0};
            poll(&entry, 1, 30000);
        }
        return flushed;
    }

private:
    TGpsPeer &Peer;
};

TGpsPeer::TGpsPeer()
{
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    SlaveName = ptsname(Master);
    // Writes never block the peer when the receiver has stopped reading.
    fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
}

TGpsPeer::~TGpsPeer()
{
    Stop();
    close(Master);
}

void TGpsPeer::Queue(TPeerScript script)
{
    std::lock_guard<std::mutex> guard(Lock);
    Scripts.push_back(TPending{std::move(script), nullptr});
}

void TGpsPeer::QueueTrickle(char byte, int intervalMs)
{
    std::lock_guard<std::mutex> guard(Lock);
    Scripts.push_back(TPending{{}, [this, byte, intervalMs] {
                                   while (!Stopping) {
                                       Write(std::string(1, byte));
                                       std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
                                   }
                               }});
}

TSerial *TGpsPeer::OpenPort(const TSerialSettings &settings, int readTimeoutMs)
{
    auto *port = new TScriptedSerial(settings, *this);
    port->SetReadTimeout(readTimeoutMs);
    return port;
}

bool TGpsPeer::PlayNext()
{
    TPending next;
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (Scripts.empty())
            return false;
        next = std::move(Scripts.front());
        Scripts.pop_front();
    }
    // The previous script has had its call; it is over now.
    Stop();
    Stopping = false;
    if (next.Trickle) {
        Writer = std::thread(std::move(next.Trickle));
        return false;
    }
    // The steps without a pause go into the line now, as far as it takes
    // them; the writer sends the rest, pauses included.
    TPeerScript rest;
    std::size_t step = 0;
    bool written = false;
    for (; step < next.Script.size() && next.Script[step].PauseBeforeMs <= 0; ++step) {
        const std::string &bytes = next.Script[step].Bytes;
        const std::size_t taken = WriteWhatFits(bytes);
        written = written || taken > 0;
        if (taken < bytes.size()) {
            rest.push_back(TPeerStep{bytes.substr(taken), 0});
            ++step;
            break;
        }
    }
    rest.insert(rest.end(), next.Script.begin() + static_cast<std::ptrdiff_t>(step), next.Script.end());
    if (rest.empty())
        return written;
    Writer = std::thread([this, rest] {
        for (const auto &part : rest) {
            for (int waited = 0; waited < part.PauseBeforeMs && !Stopping; waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (Stopping)
                return;
            Write(part.Bytes);
        }
    });
    return written;
}

void TGpsPeer::Stop()
{
    Stopping = true;
    if (Writer.joinable())
        Writer.join();
}

// The part of the bytes the line takes without waiting.
std::size_t TGpsPeer::WriteWhatFits(const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(Master, bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    return done;
}

void TGpsPeer::Write(const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size() && !Stopping) {
        const ssize_t written = write(Master, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        pollfd entry{Master, POLLOUT, 0};
        poll(&entry, 1, 20);
    }
}
