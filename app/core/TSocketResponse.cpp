#include "core/TSocketResponse.h"

#include "core/ASocket.h"

TSocketResponse::TSocketResponse(ASocket *socket) : Socket(socket) {}

bool TSocketResponse::Write(const std::string &text)
{
    return Socket->Write(text);
}

bool TSocketResponse::WriteTo(std::ostream &)
{
    return false;
}

bool TSocketResponse::WriteFile(int file, off_t offset, std::size_t length)
{
    return Socket->WriteFile(file, offset, length);
}
