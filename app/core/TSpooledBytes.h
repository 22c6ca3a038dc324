// Bytes sent after a reply's closing tag, which may be far larger than the
// memory of the recorder: the first MemoryLimit bytes stay in memory, the
// rest goes to an unlinked temporary file in the directory given (so that
// nothing is left behind when the program dies, and a download is bounded by
// the disk instead of the memory). WriteTo sends everything in order.
// The memory part and the pieces on their way to the file live in areas of
// fixed size that a finished spool hands back for the next one: a download
// of many replies writes into pages the process already has, instead of
// growing a fresh buffer (and faulting its pages in) for every reply.
#ifndef CV2APP_CORE_TSPOOLEDBYTES_H
#define CV2APP_CORE_TSPOOLEDBYTES_H

#include <cstddef>
#include <memory>
#include <string>

class IResponse;

class TSpooledBytes {
public:
    static constexpr std::size_t MemoryLimit = 1024u * 1024u;
    // The largest piece handed to IResponse::Write.
    static constexpr std::size_t BlockSize = 1024u * 1024u;

    explicit TSpooledBytes(const std::string &directory = "/tmp");
    ~TSpooledBytes();
    TSpooledBytes(const TSpooledBytes &) = delete;
    TSpooledBytes &operator=(const TSpooledBytes &) = delete;

    // Where the next spool file is made; the current one stays.
    void SetDirectory(const std::string &directory) { Directory = directory; }
    const std::string &GetDirectory() const { return Directory; }

    // False, keeping nothing of these bytes, when the spool file cannot be
    // made or written (a full disk); the bytes before them stay.
    bool Append(const char *data, std::size_t length);
    // Room for at most length bytes at the end of the memory part, which
    // the caller fills and keeps with Commit: bytes written in place, not
    // copied in. Null, with length 0, once the memory part is full or bytes
    // went past it (Append takes them then).
    char *Room(std::size_t &length);
    // Keeps length bytes of the last Room (at most what it gave).
    void Commit(std::size_t length);
    std::size_t Size() const { return MemorySize + FileSize + PendingSize; }
    // Drops every byte from the position on; false when the file cannot be
    // cut (then the object is empty).
    bool Truncate(std::size_t size);
    // Empties the object and closes the spool file.
    void Clear();
    // Every byte in order, in writes of at most BlockSize; false when a
    // write or a read of the spool file failed.
    bool WriteTo(IResponse *response);

private:
    bool OpenFile();
    bool Flush();
    void CloseFile();
    bool AppendToFile(const char *data, std::size_t length);

    std::string Directory;
    std::unique_ptr<char[]> Memory;
    std::size_t MemorySize = 0;
    // Bytes on their way to the file, written in large pieces.
    std::unique_ptr<char[]> Pending;
    std::size_t PendingSize = 0;
    int File = -1;
    std::size_t FileSize = 0;
};

#endif
