#include "handlers/TRequestReader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "core/TInetServerSocket.h"

namespace {

// One receive's share; a request of many MiB arrives in few passes.
const std::size_t PieceSize = 64 * 1024;

// Receives tried as a connection is added: a request and its end, with a
// pass to spare; a longer one goes on on the reader's thread.
const int FirstPasses = 3;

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
    TReading reading{connection, std::string(), TClock::now(), TClock::time_point()};
    // A short request has mostly arrived whole, its end included, by the
    // time it is accepted: it goes on from here, without a pass through the
    // reader's thread. What is already there is all this reads.
    for (int pass = 0; pass < FirstPasses; ++pass) {
        const std::size_t had = reading.Text.size();
        TEnd end = TEnd::Complete;
        if (Receive(reading, end)) {
            Done(connection, std::move(reading.Text), end, reading.Held);
            return;
        }
        if (reading.Text.size() == had)
            break;
    }
    {
        std::lock_guard<std::mutex> hold(Lock);
        Arriving.push_back(std::move(reading));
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

void TRequestReader::Release(std::size_t bytes)
{
    bool wanted = false;
    {
        std::lock_guard<std::mutex> hold(Lock);
        Used -= std::min<unsigned long long>(Used, bytes);
        wanted = RoomWanted;
        RoomWanted = false;
    }
    // A request waiting for room may go on; with none waiting the reader's
    // thread sleeps on, instead of waking once for every request served.
    if (wanted)
        Wake();
}

unsigned long long TRequestReader::InFlight()
{
    std::lock_guard<std::mutex> hold(Lock);
    return Used;
}

std::size_t TRequestReader::PieceRoom(const TReading &reading) const
{
    // What the kernel holds for us, so a buffer grows by what arrived and
    // not by a whole piece; at least one byte, to see the end.
    int waiting = 0;
    if (ioctl(reading.Socket->GetDescriptor(), FIONREAD, &waiting) != 0 || waiting < 1)
        waiting = 1;
    std::size_t room = std::min(PieceSize, static_cast<std::size_t>(waiting));
    if (Limits.MaxBytes != 0)
        // One byte more than allowed tells an over-size request apart.
        room = static_cast<std::size_t>(
            std::min<unsigned long long>(room, Limits.MaxBytes + 1 - reading.Text.size()));
    return room;
}

bool TRequestReader::Grow(TReading &reading, TClock::time_point now, std::size_t room)
{
    const std::size_t needed = reading.Text.size() + room;
    const std::size_t capacity = reading.Text.capacity();
    if (capacity >= needed) {
        reading.WaitingForRoom = false;
        return true;
    }
    // The string may double its buffer: take the most it can take, give
    // back what it did not.
    const std::size_t most = std::max(2 * capacity, needed) - capacity;
    {
        std::lock_guard<std::mutex> hold(Lock);
        if (Limits.Budget != 0 && Used + most > Limits.Budget) {
            RoomWanted = true;
            if (!reading.WaitingForRoom && !reading.HasDeadline && Limits.Deadline >= 0) {
                reading.Deadline = now + std::chrono::milliseconds(Limits.Deadline);
                reading.HasDeadline = true;
            }
            reading.WaitingForRoom = true;
            return false;
        }
        Used += most;
    }
    reading.Text.reserve(needed);
    const std::size_t grown = reading.Text.capacity() - capacity;
    reading.Held += grown;
    if (grown < most) {
        std::lock_guard<std::mutex> hold(Lock);
        Used -= most - grown;
    }
    reading.WaitingForRoom = false;
    return true;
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
    if (reading.HasDeadline)
        until(reading.Deadline);
    return wait < 0 ? -1 : static_cast<int>(std::min<long long>(std::max(wait, 0LL), INT_MAX));
}

bool TRequestReader::OutOfTime(const TReading &reading, TClock::time_point now, TEnd &end) const
{
    // Waiting for room is the server's doing, not the client's.
    if (reading.HasDeadline && now >= reading.Deadline) {
        end = reading.WaitingForRoom ? TEnd::NoRoom : TEnd::Late;
        return true;
    }
    if (Limits.ReceiveTimeout >= 0 && now >= reading.LastData + std::chrono::milliseconds(Limits.ReceiveTimeout)) {
        end = reading.WaitingForRoom ? TEnd::NoRoom : TEnd::Silent;
        return true;
    }
    return false;
}

bool TRequestReader::Receive(TReading &reading, TEnd &end)
{
    if (reading.WaitingForRoom)
        return false;
    // Room for what arrived if the budget has it, else for what fits.
    const std::size_t wanted = PieceRoom(reading);
    Grow(reading, TClock::now(), wanted);
    reading.WaitingForRoom = false;
    const std::size_t had = reading.Text.size();
    const std::size_t room = std::min(wanted, reading.Text.capacity() - had);
    if (room == 0) {
        reading.WaitingForRoom = !Grow(reading, TClock::now(), 1);
        return false;
    }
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
    if (!reading.HasDeadline && Limits.Deadline >= 0) {
        reading.Deadline = now + std::chrono::milliseconds(Limits.Deadline);
        reading.HasDeadline = true;
    }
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
            for (TReading &reading : Arriving)
                Reading.push_back(std::move(reading));
            Arriving.clear();
        }
        if (stopping) {
            for (TReading &reading : Reading)
                Done(reading.Socket, std::move(reading.Text), TEnd::Stopped, reading.Held);
            Reading.clear();
            return;
        }
        TClock::time_point now = TClock::now();
        watched.assign(1, pollfd{WakeDescriptor, POLLIN, 0});
        order.clear();
        int wait = -1;
        for (auto it = Reading.begin(); it != Reading.end(); ++it) {
            // A request without room is not read: its bytes wait in the
            // kernel, where they cost this process nothing.
            Grow(*it, now, 1);
            // (poll skips a negative descriptor, even for a hang-up)
            watched.push_back(pollfd{it->WaitingForRoom ? -1 : it->Socket->GetDescriptor(), POLLIN, 0});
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
            const std::size_t held = reading.Held;
            Reading.erase(order[i]);
            Done(socket, std::move(text), end, held);
        }
    }
}
