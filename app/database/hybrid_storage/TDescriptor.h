// One open binary data file of the hybrid storage: 20-byte little-endian
// sample records and nothing else, appended at the end and read at 64-bit
// byte offsets (a file at 100 samples/s passes 2 GiB after about 12 days).
// The process-wide count of open data files is kept here, below a maximum
// derived from the open-file limit, and every open and close is reported to
// the "BFDS" subject. Descriptors are used under the file storage's mutex.
#ifndef CV2APP_DATABASE_HYBRID_STORAGE_TDESCRIPTOR_H
#define CV2APP_DATABASE_HYBRID_STORAGE_TDESCRIPTOR_H

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "protocol/client/TCapabilityDataIdentity.h"

class TSubject;

class TDescriptor {
public:
    static constexpr const char *LoggerName = "cv2app.database.hybrid_storage.descriptor";
    static constexpr int RecordSize = 20;
    static constexpr int DefaultMaximumOpenedFiles = 724;
    // Descriptors kept free for everything else the process opens.
    static constexpr int ReservedDescriptors = 300;

    // Opens the file at once (creating it when create is set); whether that
    // worked tells GetFileDescriptor.
    TDescriptor(const TDataSpec &spec, const char *directory, bool create);
    ~TDescriptor();
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;

    bool Open();
    bool Close();
    // Appends whole records. A partial record left at the end by an earlier
    // writer that died is cut off first; a failed or short write is cut back
    // to the length before it. False whenever the bytes are not all there.
    bool Append(const void *data, int length);
    // Appends several blocks of whole records in one write, as Append does
    // one; after a failed or short write the blocks written whole stay and
    // the rest is cut back. At most IOV_MAX pieces.
    bool AppendBlocks(const struct iovec *blocks, int count);
    // Up to size bytes from offset in one positioned read; bytesRead is 0 at
    // the end of the file and -1 on a read error. False only when the
    // position cannot be reached (a negative offset).
    bool Read(void *buffer, int size, off_t offset, int *bytesRead);

    int GetFileDescriptor() const { return FileDescriptor; }
    // The errno of the failed open (EMFILE when the maximum was reached).
    int GetOpenError() const { return OpenError; }
    bool LimitReached() const;
    // -1 on failure.
    off_t GetFileSize();
    const char *GetFileName() const { return FileName.c_str(); }
    const TDataSpec &GetSpec() const { return Spec; }
    bool GetCreate() const { return Create; }

    static int GetOpenedFiles() { return OpenedFiles; }
    static int GetMaximumOpenedFiles() { return MaximumOpenedFiles; }
    // Clamps the request to 1 .. (soft open-file limit - 300).
    static void SetMaximumOpenedFiles(int requested);
    // The clamping alone: the largest allowed maximum for a soft limit
    // (RLIM_INFINITY counts as the largest int) and the request clamped to it.
    static int UpperBound(rlim_t softLimit);
    static int Clamp(int requested, int upperBound);

    static TSubject &Subject;

private:
    TDataSpec Spec;
    int FileDescriptor = -1;
    std::string Directory;
    std::string FileName;
    bool Create;
    int OpenError = 0;

    static std::atomic<int> MaximumOpenedFiles;
    static std::atomic<int> OpenedFiles;
};

// "[file(name), fd(7), create(true)]"
std::ostream &operator<<(std::ostream &out, const TDescriptor &descriptor);
// Every spec in its text form followed by one blank.
std::ostream &operator<<(std::ostream &out, const std::vector<TDataSpec> &specs);

#endif
