/*
 * Passes reply pieces to a borrowed socket in one of three ways: at once, gathered up to a limit,
 * or kept in Rest after a delay. Gone overrides them all and refuses every piece.
 */
#include "core/TSocketResponse.h"

#include "core/ASocket.h"

TSocketResponse::TSocketResponse(ASocket *socket) : Socket(socket) {}

bool TSocketResponse::Write(const std::string &text)
{
    if (!Delayed && !Gone && GatherLimit == 0)
        return Socket->Write(text);
    return WriteBytes(text.data(), text.size());
}

bool TSocketResponse::WriteBytes(const char *data, std::size_t length)
{
    if (Gone)
        return false;
    if (Delayed) {
        Rest.append(data, length);
        return true;
    }
    if (GatherLimit == 0)
        return Socket->Write(data, length);
    // With a limit of 100 and 80 bytes held, a piece of 30 sends the 80 first and is then held
    // itself.
    if (Gathered.size() + length > GatherLimit && !Flush())
        return false;
    // Too big to hold; the flush above has already sent the earlier bytes, so the order is kept.
    if (length > GatherLimit)
        return Socket->Write(data, length);
    Gathered.append(data, length);
    return true;
}

void TSocketResponse::Gather(std::size_t limit)
{
    GatherLimit = limit;
    Gathered.reserve(limit);
}

bool TSocketResponse::Flush()
{
    if (Gathered.empty())
        return true;
    const bool sent = Socket->Write(Gathered);
    // Cleared after a failed send too, so no byte is sent twice.
    Gathered.clear();
    return sent;
}

bool TSocketResponse::WriteTo(std::ostream &)
{
    return false;
}

bool TSocketResponse::WriteFile(int file, off_t offset, std::size_t length)
{
    if (Gone)
        return false;
    // Sending directly would overtake the text kept in Rest.
    if (Delayed)
        return IResponse::WriteFile(file, offset, length);
    return Flush() && Socket->WriteFile(file, offset, length);
}

void TSocketResponse::Delay(int milliseconds)
{
    // What came before the delay leaves now; without a peer to take it,
    // the rest has nobody to wait for.
    if (Gone || (!Delayed && !Flush())) {
        Gone = true;
        Delayed = false;
        Rest.clear();
        return;
    }
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    if (!Delayed || due > DueTime)
        DueTime = due;
    Delayed = true;
}
