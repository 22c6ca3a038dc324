#include "handlers/TRequestReader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "core/TInetServerSocket.h"

namespace {

// One receive's share; a request of many MiB arrives in few passes.
const std::size_t PieceSize = 64 * 1024;

}  // namespace

TRequestReader::TRequestReader(const TLimits &limits, TDone done) : Limits(limits), Done(std::move(done))
{
    WakeDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    Thread = std::thread(&TRequestReader::Run, this);
}

TRequestReader::~TRequestReader()
{
    Stop();
    if (WakeDescriptor >= 0)
        close(WakeDescriptor);
}

void TRequestReader::Add(TInetServerSocket *connection)
{
    {
        std::lock_guard<std::mutex> hold(Lock);
        Arriving.push_back(connection);
    }
    Wake();
}

void TRequestReader::Stop()
{
    {
        std::lock_guard<std::mutex> hold(Lock);
        Stopping = true;
    }
    Wake();
    if (Thread.joinable())
        Thread.join();
}

void TRequestReader::Wake()
{
    const uint64_t one = 1;
    (void)!write(WakeDescriptor, &one, sizeof one);
}

int TRequestReader::WaitMs(const TReading &reading, TClock::time_point now) const
{
    long long wait = -1;
    auto until = [&](TClock::time_point end) {
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1;
        wait = wait < 0 ? left : std::min(wait, left);
    };
    if (Limits.ReceiveTimeout >= 0)
        until(reading.LastData + std::chrono::milliseconds(Limits.ReceiveTimeout));
    if (Limits.Deadline >= 0 && !reading.Text.empty())
        until(reading.Deadline);
    return wait < 0 ? -1 : static_cast<int>(std::min<long long>(std::max(wait, 0LL), INT_MAX));
}

bool TRequestReader::OutOfTime(const TReading &reading, TClock::time_point now, TEnd &end) const
{
    if (Limits.Deadline >= 0 && !reading.Text.empty() && now >= reading.Deadline) {
        end = TEnd::Late;
        return true;
    }
    if (Limits.ReceiveTimeout >= 0 && now >= reading.LastData + std::chrono::milliseconds(Limits.ReceiveTimeout)) {
        end = TEnd::Silent;
        return true;
    }
    return false;
}

bool TRequestReader::Receive(TReading &reading, TEnd &end)
{
    std::size_t room = PieceSize;
    if (Limits.MaxBytes != 0)
        // One byte more than allowed tells an over-size request apart.
        room = static_cast<std::size_t>(
            std::min<unsigned long long>(room, Limits.MaxBytes + 1 - reading.Text.size()));
    const std::size_t had = reading.Text.size();
    reading.Text.resize(had + room);
    const ssize_t received = recv(reading.Socket->GetDescriptor(), &reading.Text[had], room, MSG_DONTWAIT);
    reading.Text.resize(had + static_cast<std::size_t>(std::max<ssize_t>(received, 0)));
    if (received < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return false;
        end = TEnd::Reset;
        return true;
    }
    if (received == 0) {
        end = TEnd::Complete;
        return true;
    }
    const TClock::time_point now = TClock::now();
    if (had == 0 && Limits.Deadline >= 0)
        reading.Deadline = now + std::chrono::milliseconds(Limits.Deadline);
    reading.LastData = now;
    if (Limits.MaxBytes != 0 && reading.Text.size() > Limits.MaxBytes) {
        end = TEnd::TooLarge;
        return true;
    }
    return false;
}

void TRequestReader::Run()
{
    std::vector<pollfd> watched;
    std::vector<std::list<TReading>::iterator> order;
    for (;;) {
        bool stopping = false;
        {
            std::lock_guard<std::mutex> hold(Lock);
            stopping = Stopping;
            for (TInetServerSocket *socket : Arriving)
                Reading.push_back(TReading{socket, std::string(), TClock::now(), TClock::time_point()});
            Arriving.clear();
        }
        if (stopping) {
            for (TReading &reading : Reading)
                Done(reading.Socket, std::move(reading.Text), TEnd::Stopped);
            Reading.clear();
            return;
        }
        TClock::time_point now = TClock::now();
        watched.assign(1, pollfd{WakeDescriptor, POLLIN, 0});
        order.clear();
        int wait = -1;
        for (auto it = Reading.begin(); it != Reading.end(); ++it) {
            watched.push_back(pollfd{it->Socket->GetDescriptor(), POLLIN, 0});
            order.push_back(it);
            const int mine = WaitMs(*it, now);
            if (mine >= 0)
                wait = wait < 0 ? mine : std::min(wait, mine);
        }
        if (poll(watched.data(), watched.size(), wait) < 0 && errno != EINTR)
            continue;
        if (watched[0].revents != 0) {
            uint64_t count = 0;
            (void)!read(WakeDescriptor, &count, sizeof count);
        }
        now = TClock::now();
        for (std::size_t i = 0; i < order.size(); ++i) {
            TReading &reading = *order[i];
            TEnd end = TEnd::Complete;
            const bool ended = (watched[i + 1].revents != 0 && Receive(reading, end)) || OutOfTime(reading, now, end);
            if (!ended)
                continue;
            TInetServerSocket *socket = reading.Socket;
            std::string text = std::move(reading.Text);
            Reading.erase(order[i]);
            Done(socket, std::move(text), end);
        }
    }
}
