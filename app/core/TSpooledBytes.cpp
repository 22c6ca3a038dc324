#include "core/TSpooledBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/IResponse.h"
#include "core/TLog.h"

namespace {

// The command set owns the spool and sends it.
const char *const Logger = "cv2app.protocol.server.xml.commands.command_set";
// Pieces gathered before one write to the spool file.
const std::size_t PendingLimit = 1024u * 1024u;

bool WriteAll(int file, const char *data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(file, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

TSpooledBytes::TSpooledBytes(const std::string &directory) : Directory(directory) {}

TSpooledBytes::~TSpooledBytes()
{
    CloseFile();
}

bool TSpooledBytes::OpenFile()
{
    const std::string directory = Directory.empty() ? "." : Directory;
    File = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (File < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string path = directory + "/spool-XXXXXX";
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        File = ::mkostemp(name.data(), O_CLOEXEC);
        if (File >= 0)
            ::unlink(name.data());
    }
    if (File < 0) {
        const int error = errno;
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &text) {
            text << "Unable to make a spool file in " << directory << ": " << std::strerror(error);
        });
        return false;
    }
    FileSize = 0;
    return true;
}

bool TSpooledBytes::Flush()
{
    if (Pending.empty())
        return true;
    if (File < 0 && !OpenFile())
        return false;
    if (::lseek(File, static_cast<off_t>(FileSize), SEEK_SET) < 0 || !WriteAll(File, Pending.data(), Pending.size())) {
        const int error = errno;
        TLog::To(Logger, TLog::ERROR,
                 [&](std::ostream &text) { text << "Unable to write the spool file: " << std::strerror(error); });
        // What was written of the piece does not count.
        if (::ftruncate(File, static_cast<off_t>(FileSize)) != 0)
            CloseFile();
        return false;
    }
    FileSize += Pending.size();
    Pending.clear();
    return true;
}

bool TSpooledBytes::Append(const char *data, std::size_t length)
{
    if (File < 0 && Pending.empty() && Memory.size() + length <= MemoryLimit) {
        Memory.append(data, length);
        return true;
    }
    if (Memory.size() < MemoryLimit) {
        const std::size_t room = MemoryLimit - Memory.size();
        const std::size_t before = Memory.size();
        Memory.append(data, room);
        if (!Append(data + room, length - room)) {
            Memory.resize(before);
            return false;
        }
        return true;
    }
    // The file is there as soon as a byte goes past the memory part.
    if (File < 0 && !OpenFile())
        return false;
    const std::size_t before = Pending.size();
    Pending.append(data, length);
    if (Pending.size() < PendingLimit)
        return true;
    if (Flush())
        return true;
    Pending.resize(before);
    // The earlier pending bytes could not be written either.
    const std::size_t keep = Memory.size() + FileSize;
    Pending.clear();
    Truncate(keep);
    return false;
}

bool TSpooledBytes::Truncate(std::size_t size)
{
    if (size >= Size())
        return true;
    if (size <= Memory.size()) {
        Memory.resize(size);
        Pending.clear();
        CloseFile();
        return true;
    }
    const std::size_t inFile = size - Memory.size();
    if (inFile >= FileSize) {
        Pending.resize(inFile - FileSize);
        return true;
    }
    Pending.clear();
    if (::ftruncate(File, static_cast<off_t>(inFile)) != 0) {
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
    std::string().swap(Memory);
    std::string().swap(Pending);
    CloseFile();
}

bool TSpooledBytes::WriteTo(IResponse *response)
{
    bool ok = true;
    if (Memory.size() <= BlockSize)
        ok = Memory.empty() || response->Write(Memory);
    else
        for (std::size_t at = 0; at < Memory.size(); at += BlockSize)
            ok = response->Write(Memory.substr(at, BlockSize)) && ok;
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
