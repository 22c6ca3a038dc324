#include "handlers/TRequestReader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>

#include "core/TInetServerSocket.h"

namespace {

// One receive's share; a request of many MiB arrives in few passes.
const std::size_t PieceSize = 64 * 1024;

// Receives tried as a connection is added: a request and its end, with a
// pass to spare; a longer one goes on on the reader's thread.
const int FirstPasses = 3;

// A request's buffer doubles as it grows, a power of two each time: a
// request is copied about once more in all, and two documents of 30 MB fit
// into 64 MiB (32 MiB each). Where the budget lacks the doubled size, the
// buffer grows by a sixteenth, and at the last by no more than it needs.
std::size_t NextCapacity(std::size_t capacity, std::size_t needed)
{
    return std::bit_ceil(std::max(needed, capacity + 1));
}

std::size_t SmallerStep(std::size_t capacity, std::size_t needed)
{
    return std::max(needed, capacity + capacity / 16);
}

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
    std::list<TReading> added;
    added.push_back(TReading{connection, std::string(), TClock::now(), TClock::time_point()});
    TReading &reading = added.back();
    {
        std::lock_guard<std::mutex> hold(Lock);
        reading.Arrival = ++Arrivals;
    }
    // A short request has mostly arrived whole, its end included, by the
    // time it is accepted: it goes on from here, without a pass through the
    // reader's thread. What is already there is all this reads.
    for (int pass = 0; pass < FirstPasses; ++pass) {
        const std::size_t had = reading.Text.size();
        TEnd end = TEnd::Complete;
        if (Receive(reading, end, false)) {
            Done(connection, std::move(reading.Text), end, reading.Held);
            return;
        }
        if (reading.Text.size() == had)
            break;
    }
    {
        std::lock_guard<std::mutex> hold(Lock);
        Arriving.splice(Arriving.end(), added);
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

TRequestReader::TGivenWay TRequestReader::GiveWay(const std::string *peer)
{
    TGivenWay given;
    {
        std::lock_guard<std::mutex> hold(Lock);
        TReading *longest = nullptr;
        for (std::list<TReading> *list : {&Reading, &Arriving})
            for (TReading &reading : *list)
                if (!reading.GivenWay && !reading.Refused &&
                    (peer == nullptr || reading.Socket->GetPeerAddress() == *peer) &&
                    (longest == nullptr || reading.LastData < longest->LastData))
                    longest = &reading;
        if (longest == nullptr)
            return given;
        longest->GivenWay = true;
        given.Socket = longest->Socket;
        given.Peer = longest->Socket->GetPeerAddress();
        given.IdleMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - longest->LastData).count();
    }
    Wake();
    return given;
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

TRequestReader::TRoom TRequestReader::Room(TReading &reading, std::size_t bytes, bool listed)
{
    if (Limits.Budget == 0 || Used + bytes <= Limits.Budget)
        return TRoom::Granted;
    // A request being added is the youngest: it takes room from nobody.
    // Listed, it may take the room of requests that came after it, still
    // being read, when theirs is enough; the youngest give theirs first.
    unsigned long long younger = 0;
    if (listed)
        for (std::list<TReading> *list : {&Reading, &Arriving})
            for (const TReading &other : *list)
                if (other.Arrival > reading.Arrival && !other.Refused)
                    younger += other.Held;
    if (Used - younger + bytes > Limits.Budget)
        // With no other request holding room, none will come.
        return Used - younger == reading.Held ? TRoom::Never : TRoom::Wait;
    for (std::list<TReading> *list : {&Arriving, &Reading})
        for (auto other = list->rbegin(); other != list->rend() && Used + bytes > Limits.Budget; ++other)
            if (other->Arrival > reading.Arrival && !other->Refused && other->Held > 0) {
                other->Refused = true;
                Used -= other->Held;
                other->Held = 0;
                std::string().swap(other->Text);
            }
    return TRoom::Granted;
}

bool TRequestReader::Grow(TReading &reading, TClock::time_point now, std::size_t room, bool listed)
{
    const std::size_t needed = reading.Text.size() + room;
    const std::size_t capacity = reading.Text.capacity();
    if (capacity >= needed) {
        reading.WaitingForRoom = false;
        return true;
    }
    // The step its growth would take, or where the budget is short, a
    // smaller one.
    std::size_t wanted = 0;
    {
        std::lock_guard<std::mutex> hold(Lock);
        TRoom granted = TRoom::Wait;
        for (const std::size_t step : {NextCapacity(capacity, needed), SmallerStep(capacity, needed), needed}) {
            if (wanted != 0 && step >= wanted)
                continue;
            wanted = step;
            granted = Room(reading, wanted - capacity, listed);
            if (granted == TRoom::Granted)
                break;
        }
        if (granted != TRoom::Granted) {
            reading.Refused = granted == TRoom::Never;
            RoomWanted = true;
            if (!reading.WaitingForRoom && !reading.HasDeadline && Limits.Deadline >= 0) {
                reading.Deadline = now + std::chrono::milliseconds(Limits.Deadline);
                reading.HasDeadline = true;
            }
            reading.WaitingForRoom = true;
            return false;
        }
        Used += wanted - capacity;
    }
    // A string's own growth at least doubles its buffer: this one is made
    // of the size asked for.
    std::string grown;
    grown.reserve(wanted);
    grown.append(reading.Text);
    reading.Text.swap(grown);
    reading.Held += wanted - capacity;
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

bool TRequestReader::Receive(TReading &reading, TEnd &end, bool listed)
{
    if (reading.WaitingForRoom)
        return false;
    // Room for what arrived if the budget has it, else for what fits.
    const std::size_t wanted = PieceRoom(reading);
    Grow(reading, TClock::now(), wanted, listed);
    reading.WaitingForRoom = false;
    const std::size_t had = reading.Text.size();
    const std::size_t room = std::min(wanted, reading.Text.capacity() - had);
    if (room == 0 && !reading.Refused)
        reading.WaitingForRoom = !Grow(reading, TClock::now(), 1, listed);
    if (reading.Refused) {
        end = TEnd::NoRoom;
        return true;
    }
    if (room == 0)
        return false;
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
    {
        std::lock_guard<std::mutex> hold(Lock);
        reading.LastData = now;
    }
    if (Limits.MaxBytes != 0 && reading.Text.size() > Limits.MaxBytes) {
        end = TEnd::TooLarge;
        return true;
    }
    return false;
}

void TRequestReader::Finish(std::list<TReading>::iterator reading, TEnd end)
{
    std::list<TReading> ended;
    {
        std::lock_guard<std::mutex> hold(Lock);
        ended.splice(ended.end(), Reading, reading);
    }
    // Given way while it ended otherwise: its place is taken already.
    if (reading->GivenWay)
        end = TEnd::GaveWay;
    Done(reading->Socket, std::move(reading->Text), end, reading->Held);
}

void TRequestReader::EndMarked()
{
    std::list<TReading> ended;
    {
        std::lock_guard<std::mutex> hold(Lock);
        for (auto reading = Reading.begin(); reading != Reading.end();) {
            const auto next = std::next(reading);
            if (reading->GivenWay || reading->Refused)
                ended.splice(ended.end(), Reading, reading);
            reading = next;
        }
    }
    for (TReading &reading : ended)
        Done(reading.Socket, std::move(reading.Text), reading.GivenWay ? TEnd::GaveWay : TEnd::NoRoom, reading.Held);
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
            Reading.splice(Reading.end(), Arriving);
        }
        if (stopping) {
            std::list<TReading> ended;
            {
                std::lock_guard<std::mutex> hold(Lock);
                ended.swap(Reading);
            }
            for (TReading &reading : ended)
                Done(reading.Socket, std::move(reading.Text), TEnd::Stopped, reading.Held);
            return;
        }
        EndMarked();
        TClock::time_point now = TClock::now();
        watched.assign(1, pollfd{WakeDescriptor, POLLIN, 0});
        order.clear();
        int wait = -1;
        for (auto it = Reading.begin(); it != Reading.end(); ++it) {
            // A request without room is not read: its bytes wait in the
            // kernel, where they cost this process nothing.
            if (!it->Refused)
                Grow(*it, now, 1, true);
            // (poll skips a negative descriptor, even for a hang-up)
            const bool unread = it->WaitingForRoom || it->Refused;
            watched.push_back(pollfd{unread ? -1 : it->Socket->GetDescriptor(), POLLIN, 0});
            order.push_back(it);
            // One refused room ends at once, after the poll.
            const int mine = it->Refused ? 0 : WaitMs(*it, now);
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
            // Refused room by an older request of this pass: ended below.
            if (reading.Refused)
                continue;
            TEnd end = TEnd::Complete;
            const bool ended = (watched[i + 1].revents != 0 && Receive(reading, end, true)) || OutOfTime(reading, now, end);
            if (ended)
                Finish(order[i], end);
        }
        EndMarked();
    }
}
