#include "core/TSocketResponse.h"

#include "core/ASocket.h"

TSocketResponse::TSocketResponse(ASocket *socket) : Socket(socket) {}

bool TSocketResponse::Write(const std::string &text)
{
    if (Delayed) {
        Rest += text;
        return true;
    }
    return Socket->Write(text);
}

bool TSocketResponse::WriteBytes(const char *data, std::size_t length)
{
    if (Delayed) {
        Rest.append(data, length);
        return true;
    }
    return Socket->Write(data, length);
}

bool TSocketResponse::WriteTo(std::ostream &)
{
    return false;
}

bool TSocketResponse::WriteFile(int file, off_t offset, std::size_t length)
{
    if (Delayed)
        return IResponse::WriteFile(file, offset, length);
    return Socket->WriteFile(file, offset, length);
}

void TSocketResponse::Delay(int milliseconds)
{
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    if (!Delayed || due > DueTime)
        DueTime = due;
    Delayed = true;
}
