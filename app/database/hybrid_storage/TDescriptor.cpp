#include "database/hybrid_storage/TDescriptor.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "core/TLog.h"
#include "core/TNamedSubjects.h"
#include "core/TStorageFull.h"
#include "core/TSubjectChanges.h"
#include "database/hybrid_storage/TDataFileName.h"

TSubject &TDescriptor::Subject = TNamedSubjects::Bfds;
std::atomic<int> TDescriptor::MaximumOpenedFiles{TDescriptor::DefaultMaximumOpenedFiles};
std::atomic<int> TDescriptor::OpenedFiles{0};

namespace {

template <class Build>
void Log(TLog::Level level, Build &&build)
{
    TLog::To(TDescriptor::LoggerName, level, std::forward<Build>(build));
}

}  // namespace

TDescriptor::TDescriptor(const TDataSpec &spec, const char *directory, bool create)
    : Spec(spec), Directory(directory == nullptr ? "" : directory), Create(create)
{
    FileName = TDataFileName::Of(Directory, Spec);
    Open();
    Log(TLog::DEBUG, [](std::ostream &text) { text << "Descriptor constructed."; });
}

TDescriptor::~TDescriptor()
{
    Close();
}

bool TDescriptor::LimitReached() const
{
    return OpenError == EMFILE || OpenError == ENFILE;
}

bool TDescriptor::Open()
{
    bool belowMaximum = OpenedFiles < MaximumOpenedFiles;
    if (!TDataFileName::Fits(Directory, Spec)) {
        // The same check the commands make before they store a name.
        OpenError = ENAMETOOLONG;
    } else if (belowMaximum) {
        FileDescriptor = open(FileName.c_str(), Create ? O_RDWR | O_CREAT | O_CLOEXEC : O_RDWR | O_CLOEXEC, 0600);
        OpenError = FileDescriptor == -1 ? errno : 0;
    } else {
        OpenError = EMFILE;
    }
    if (FileDescriptor == -1) {
        Log(TLog::DEBUG, [&](std::ostream &text) {
            text << "File " << FileName << " cannot be opened/created: " << std::strerror(OpenError);
        });
        if (OpenError == EMFILE && !belowMaximum)
            Log(TLog::DEBUG, [&](std::ostream &text) {
                text << "Maximum opened files count " << MaximumOpenedFiles << " reached";
            });
        return false;
    }
    ++OpenedFiles;
    Subject.Notify(TSubjectChanges::Created);
    Log(TLog::DEBUG, [&](std::ostream &text) { text << "Opened/Created: " << FileName; });
    return true;
}

bool TDescriptor::Close()
{
    if (FileDescriptor == -1) {
        Log(TLog::DEBUG, [](std::ostream &text) { text << "File descriptor set to -1, nothing to close then"; });
        return true;
    }
    if (close(FileDescriptor) == -1) {
        Log(TLog::ERROR, [&](std::ostream &text) { text << "File " << FileName << " cannot be closed"; });
        return false;
    }
    FileDescriptor = -1;
    --OpenedFiles;
    Subject.Notify(TSubjectChanges::Destroyed);
    Log(TLog::DEBUG, [&](std::ostream &text) { text << "File " << FileName << " closed"; });
    return true;
}

bool TDescriptor::Append(const void *data, int length)
{
    struct iovec block = {const_cast<void *>(data), length > 0 ? static_cast<size_t>(length) : 0};
    return AppendBlocks(&block, length > 0 ? 1 : 0) && length >= 0;
}

bool TDescriptor::AppendBlocks(const struct iovec *blocks, int count)
{
    off_t end = lseek(FileDescriptor, 0, SEEK_END);
    if (end == -1) {
        Log(TLog::ERROR, [&](std::ostream &text) { text << "Unable to seek to the end of the file: " << FileName; });
        return false;
    }
    Log(TLog::DEBUG, [&](std::ostream &text) { text << "Seek to the end of the file " << FileName << " was successful"; });
    // A writer killed in the middle of a record left part of it behind;
    // new records must start on a record boundary.
    off_t partial = end % RecordSize;
    if (partial != 0) {
        if (ftruncate(FileDescriptor, end - partial) == -1) {
            Log(TLog::ERROR, [&](std::ostream &text) {
                text << "Unable to cut the partial last record off " << FileName << ": " << std::strerror(errno);
            });
            return false;
        }
        Log(TLog::WARN, [&](std::ostream &text) {
            text << "Partial last record of " << partial << " bytes dropped from " << FileName;
        });
        end -= partial;
        if (lseek(FileDescriptor, end, SEEK_SET) == -1)
            return false;
    }
    size_t length = 0;
    for (int i = 0; i < count; ++i)
        length += blocks[i].iov_len;
    if (length == 0)
        return true;
    ssize_t written = writev(FileDescriptor, blocks, count);
    if (written >= 0 && static_cast<size_t>(written) >= length) {
        Log(TLog::DEBUG, [](std::ostream &text) { text << "Write was successful"; });
        return true;
    }
    int error = errno;
    size_t done = written > 0 ? static_cast<size_t>(written) : 0;
    if (written >= 0) {
        // A short write says nothing of why: the rest, tried once, either
        // completes the blocks or tells whether the room ran out.
        std::vector<struct iovec> rest;
        size_t skip = done;
        for (int i = 0; i < count; ++i) {
            if (skip >= blocks[i].iov_len) {
                skip -= blocks[i].iov_len;
                continue;
            }
            rest.push_back({static_cast<char *>(blocks[i].iov_base) + skip, blocks[i].iov_len - skip});
            skip = 0;
        }
        const ssize_t more = writev(FileDescriptor, rest.data(), static_cast<int>(rest.size()));
        if (more >= 0 && static_cast<size_t>(more) == length - done)
            return true;
        error = more == -1 ? errno : 0;
        if (more > 0)
            done += static_cast<size_t>(more);
    }
    if (error != 0)
        Log(TLog::ERROR, [&](std::ostream &text) {
            text << "Unable to write data to: " << FileName << ": " << std::strerror(error);
        });
    else
        Log(TLog::ERROR, [&](std::ostream &text) { text << "Unable to write data at once to file: " << FileName; });
    TStorageFull::ReportErrno(error);
    // Half a block would shift every later record: only the blocks written
    // whole stay.
    size_t keep = 0;
    for (int i = 0; i < count && keep + blocks[i].iov_len <= done; ++i)
        keep += blocks[i].iov_len;
    if (ftruncate(FileDescriptor, end + static_cast<off_t>(keep)) == -1)
        Log(TLog::ERROR, [&](std::ostream &text) {
            text << "Unable to cut " << FileName << " back to " << end + static_cast<off_t>(keep)
                 << " bytes: " << std::strerror(errno);
        });
    return false;
}

bool TDescriptor::Read(void *buffer, int size, off_t offset, int *bytesRead)
{
    // One positioned read: no seek before it, and the shared file position
    // stays where appends put it.
    if (offset < 0) {
        Log(TLog::ERROR, [&](std::ostream &text) {
            text << "Unable to read at the position " << offset << " in the file: " << FileName;
        });
        return false;
    }
    ssize_t got;
    do
        got = pread(FileDescriptor, buffer, static_cast<size_t>(size), offset);
    while (got < 0 && errno == EINTR);
    *bytesRead = static_cast<int>(got);
    return true;
}

off_t TDescriptor::GetFileSize()
{
    return FileDescriptor == -1 ? -1 : lseek(FileDescriptor, 0, SEEK_END);
}

int TDescriptor::UpperBound(rlim_t softLimit)
{
    long long limit = softLimit == RLIM_INFINITY || softLimit > static_cast<rlim_t>(INT_MAX)
                          ? INT_MAX
                          : static_cast<long long>(softLimit);
    long long bound = limit - ReservedDescriptors;
    return bound < 1 ? 1 : static_cast<int>(bound);
}

int TDescriptor::Clamp(int requested, int upperBound)
{
    if (requested < 1)
        return 1;
    return requested > upperBound ? upperBound : requested;
}

void TDescriptor::SetMaximumOpenedFiles(int requested)
{
    rlim_t soft = 1024;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        Log(TLog::WARN, [](std::ostream &text) {
            text << "Unable to get current limit for opened files, using " << 1024 - ReservedDescriptors;
        });
    } else {
        soft = limit.rlim_cur;
        Log(TLog::DEBUG, [&](std::ostream &text) {
            text << "Current system limit for opened files: ";
            if (soft == RLIM_INFINITY)
                text << "unlimited";
            else
                text << soft;
        });
    }
    int bound = UpperBound(soft);
    MaximumOpenedFiles = Clamp(requested, bound);
    Log(TLog::DEBUG, [&](std::ostream &text) {
        text << "Minimum opened descriptors: " << 1 << "; Maximum opened descriptors: " << bound
             << "; Set: " << MaximumOpenedFiles;
    });
}

std::ostream &operator<<(std::ostream &out, const TDescriptor &descriptor)
{
    return out << "[file(" << descriptor.GetFileName() << "), fd(" << descriptor.GetFileDescriptor() << "), create("
               << (descriptor.GetCreate() ? "true" : "false") << ")]";
}

std::ostream &operator<<(std::ostream &out, const std::vector<TDataSpec> &specs)
{
    for (const TDataSpec &spec : specs)
        out << spec << ' ';
    return out;
}
