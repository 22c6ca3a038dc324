/*
 * Default bodies for responses that supply only Write: file ranges and raw bytes both end up there
 * as strings.
 */
#include "core/IResponse.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// The largest piece read from the file and handed to Write.
const std::size_t PieceSize = 1024u * 1024u;

}  // namespace

bool IResponse::WriteFile(int file, off_t offset, std::size_t length)
{
    bool ok = true;
    std::string piece;
    while (length > 0) {
        piece.resize(std::min(PieceSize, length));
        const ssize_t got = ::pread(file, &piece[0], piece.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before length bytes were read, so fail instead of looping
        // forever.
        if (got <= 0)
            return false;
        piece.resize(static_cast<std::size_t>(got));
        // A failed piece is remembered, yet later pieces are still offered.
        ok = Write(piece) && ok;
        offset += got;
        length -= static_cast<std::size_t>(got);
    }
    return ok;
}

bool IResponse::WriteBytes(const char *data, std::size_t length)
{
    return Write(std::string(data, length));
}

void IResponse::Delay(int) {}
