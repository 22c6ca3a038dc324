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
        Peer.PlayNext();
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
    Scripts.push_back([this, script] {
        for (const auto &step : script) {
            for (int waited = 0; waited < step.PauseBeforeMs && !Stopping; waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (Stopping)
                return;
            Write(step.Bytes);
        }
    });
}

void TGpsPeer::QueueTrickle(char byte, int intervalMs)
{
    std::lock_guard<std::mutex> guard(Lock);
    Scripts.push_back([this, byte, intervalMs] {
        while (!Stopping) {
            Write(std::string(1, byte));
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        }
    });
}

TSerial *TGpsPeer::OpenPort(const TSerialSettings &settings, int readTimeoutMs)
{
    auto *port = new TScriptedSerial(settings, *this);
    port->SetReadTimeout(readTimeoutMs);
    return port;
}

void TGpsPeer::PlayNext()
{
    std::function<void()> script;
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (Scripts.empty())
            return;
        script = std::move(Scripts.front());
        Scripts.pop_front();
    }
    // The previous script has had its call; it is over now.
    Stop();
    Stopping = false;
    Writer = std::thread(std::move(script));
}

void TGpsPeer::Stop()
{
    Stopping = true;
    if (Writer.joinable())
        Writer.join();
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
