/*
 * Stores a growing byte sequence in memory up to a limit and the rest in an unnamed or unlinked
 * file, then replays it into a response. The order of the bytes is memory, file, pending: Append
 * fills memory first, then gathers pieces in Pending, which Flush writes at the end of the file.
 * Truncate and the error paths keep the three sizes in step with that order. The memory areas come
 * from a pool shared by all spools under one lock.
 */
#include "core/TSpooledBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/IResponse.h"
#include "core/TLog.h"

namespace {

// The command set owns the spool and sends it.
const char *const Logger = "cv2app.protocol.server.xml.commands.command_set";
// Pieces gathered before one write to the spool file.
const std::size_t PendingLimit = 1024u * 1024u;
// One area holds the memory part or the pending pieces.
const std::size_t AreaSize = std::max(TSpooledBytes::MemoryLimit, PendingLimit);
// Areas kept for later spools: the request workers' replies at once.
const std::size_t KeptAreas = 8;

std::mutex PoolLock;
std::vector<std::unique_ptr<char[]>> Pool;

// An area of AreaSize bytes, its content undefined.
std::unique_ptr<char[]> TakeArea()
{
    {
        std::lock_guard<std::mutex> hold(PoolLock);
        if (!Pool.empty()) {
            std::unique_ptr<char[]> area = std::move(Pool.back());
            Pool.pop_back();
            return area;
        }
    }
    // Allocated outside the lock, so other threads do not wait for it.
    return std::unique_ptr<char[]>(new char[AreaSize]);
}

void GiveArea(std::unique_ptr<char[]> &area)
{
    if (!area)
        return;
    std::lock_guard<std::mutex> hold(PoolLock);
    // A full pool takes nothing, and the reset below then frees the area.
    if (Pool.size() < KeptAreas)
        Pool.push_back(std::move(area));
    area.reset();
}

// Writes at explicit offsets, so the file's own position plays no part. Short writes continue
// where they stopped; a write of 0 bytes counts as failure and cannot loop forever.
bool WriteAll(int file, const char *data, std::size_t length, off_t offset)
{
    while (length > 0) {
        const ssize_t written = ::pwrite(file, data, length, offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

}  // namespace

TSpooledBytes::TSpooledBytes(const std::string &directory) : Directory(directory) {}

TSpooledBytes::~TSpooledBytes()
{
    Clear();
}

bool TSpooledBytes::OpenFile()
{
    const std::string directory = Directory.empty() ? "." : Directory;
    File = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (File < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string path = directory + "/spool-XXXXXX";
        // mkostemp writes the chosen name over the X characters, so it needs a writable,
        // terminated copy.
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        File = ::mkostemp(name.data(), O_CLOEXEC);
        if (File >= 0)
            ::unlink(name.data());
    }
    if (File < 0) {
        // Copied at once, since building the log line may change errno.
        const int error = errno;
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &text) {
            text << "Unable to make a spool file in " << directory << ": " << std::strerror(error);
        });
        return false;
    }
    FileSize = 0;
    return true;
}

// Moves the pending bytes to the file. FileSize grows only after a whole write, so a failed one
// leaves it at the last good end, and the bytes stay pending.
bool TSpooledBytes::Flush()
{
    if (PendingSize == 0)
        return true;
    if (File < 0 && !OpenFile())
        return false;
    if (!WriteAll(File, Pending.get(), PendingSize, static_cast<off_t>(FileSize))) {
        const int error = errno;
        TLog::To(Logger, TLog::ERROR,
                 [&](std::ostream &text) { text << "Unable to write the spool file: " << std::strerror(error); });
        // What was written of the piece does not count.
        if (::ftruncate(File, static_cast<off_t>(FileSize)) != 0)
            CloseFile();
        return false;
    }
    FileSize += PendingSize;
    PendingSize = 0;
    return true;
}

// Lends free space in the memory part, shortening length to what fits; Commit then makes the
// filled bytes count. Once anything lies in the file or is pending, it returns null, because bytes
// added to memory would land before those.
char *TSpooledBytes::Room(std::size_t &length)
{
    if (File >= 0 || PendingSize > 0 || MemorySize >= MemoryLimit) {
        length = 0;
        return nullptr;
    }
    if (!Memory)
        Memory = TakeArea();
    length = std::min(length, MemoryLimit - MemorySize);
    return Memory.get() + MemorySize;
}

void TSpooledBytes::Commit(std::size_t length)
{
    MemorySize = std::min(MemorySize + length, MemoryLimit);
}

bool TSpooledBytes::Append(const char *data, std::size_t length)
{
    std::size_t room = length;
    char *to = Room(room);
    if (to != nullptr) {
        std::memcpy(to, data, room);
        Commit(room);
        if (room == length)
            return true;
        // All or nothing: if the rest cannot be stored, the share just copied to memory is taken
        // back.
        if (!AppendToFile(data + room, length - room)) {
            MemorySize -= room;
            return false;
        }
        return true;
    }
    return AppendToFile(data, length);
}

bool TSpooledBytes::AppendToFile(const char *data, std::size_t length)
{
    // The file is there as soon as a byte goes past the memory part.
    if (File < 0 && !OpenFile())
        return false;
    const std::size_t before = Size();
    if (!Pending)
        Pending = TakeArea();
    while (length > 0) {
        // A full area is written only when another byte needs room: 2.5 MiB added to an empty
        // Pending cause two writes of 1 MiB and leave 0.5 MiB pending.
        if (PendingSize == PendingLimit && !Flush()) {
            // The earlier pending bytes could not be written either.
            const std::size_t keep = std::min(before, MemorySize + FileSize);
            PendingSize = 0;
            Truncate(keep);
            return false;
        }
        const std::size_t piece = std::min(length, PendingLimit - PendingSize);
        std::memcpy(Pending.get() + PendingSize, data, piece);
        PendingSize += piece;
        data += piece;
        length -= piece;
    }
    return true;
}

bool TSpooledBytes::Truncate(std::size_t size)
{
    if (size >= Size())
        return true;
    // The cut falls in the memory part, so the file goes too, and Room can lend memory again.
    if (size <= MemorySize) {
        MemorySize = size;
        PendingSize = 0;
        CloseFile();
        return true;
    }
    const std::size_t inFile = size - MemorySize;
    // With 100 bytes in memory, 50 in the file and 20 pending, a cut to 160 gives inFile 60 and
    // leaves 10 pending. A cut to 130 gives inFile 30, drops the pending bytes and shortens the
    // file.
    if (inFile >= FileSize) {
        PendingSize = inFile - FileSize;
        return true;
    }
    PendingSize = 0;
    if (::ftruncate(File, static_cast<off_t>(inFile)) != 0) {
        // The file's length no longer fits the sizes, so the whole spool is emptied.
        Clear();
        return false;
    }
    FileSize = inFile;
    return true;
}

void TSpooledBytes::CloseFile()
{
    if (File >= 0)
        ::close(File);
    File = -1;
    FileSize = 0;
}

void TSpooledBytes::Clear()
{
    MemorySize = 0;
    PendingSize = 0;
    GiveArea(Memory);
    GiveArea(Pending);
    CloseFile();
}

bool TSpooledBytes::WriteTo(IResponse *response)
{
    bool ok = true;
    // WriteBytes comes before && so that each block is still offered after one has failed.
    for (std::size_t at = 0; at < MemorySize; at += BlockSize)
        ok = response->WriteBytes(Memory.get() + at, std::min(BlockSize, MemorySize - at)) && ok;
    // Pending bytes must reach the file first, since only the file is sent below. If that fails,
    // the part already in the file is still sent, but the result is false.
    if (!Flush())
        ok = false;
    if (File < 0 || FileSize == 0)
        return ok;
    if (!response->WriteFile(File, 0, FileSize)) {
        TLog::To(Logger, TLog::ERROR,
                 [](std::ostream &text) { text << "Unable to send the spool file"; });
        return false;
    }
    return ok;
}
