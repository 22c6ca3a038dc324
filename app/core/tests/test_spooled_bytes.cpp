// The bytes after a reply's closing tag: memory first, then an unlinked
// spool file, sent back in order and in bounded pieces.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/IResponse.h"
#include "core/TSpooledBytes.h"

namespace {

// Running SHA-256 of a byte stream, so that 200 MiB can be compared without keeping either copy in
// memory. Only the bytes and their order count, not how they were cut: 20-byte appends and
// block-sized writes of the same stream give the same digest.
class TDigest {
public:
    TDigest() : Context(EVP_MD_CTX_new()) { EVP_DigestInit_ex(Context, EVP_sha256(), nullptr); }
    ~TDigest() { EVP_MD_CTX_free(Context); }
    // Each object frees its own context, so a copy would free the same one twice.
    TDigest(const TDigest &) = delete;
    TDigest &operator=(const TDigest &) = delete;
    void Add(const char *data, std::size_t length) { EVP_DigestUpdate(Context, data, length); }
    // Ends the digest, so it is called once per object and no Add may follow. Each byte gives two
    // digits, high half first: 0xa5 becomes "a5".
    std::string Hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(Context, digest, &length);
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < length; ++i) {
            text += digits[digest[i] >> 4];
            text += digits[digest[i] & 15];
        }
        return text;
    }

private:
    EVP_MD_CTX *Context;
};

// Resident memory of this process as the kernel reports it. The 6 skips "VmRSS:"; strtoul then
// skips the blanks and stops before the unit. Without such a line the result is 0.
std::size_t ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtoul(line.c_str() + 6, nullptr, 10);
    return 0;
}

// Hashes what it is sent and notes the largest piece and the memory use.
class TRecordingResponse : public IResponse {
public:
    // Takes the memory reading during the send, when a spool that loaded its whole file would show
    // it.
    bool Write(const std::string &text) override
    {
        Digest.Add(text.data(), text.size());
        Bytes += text.size();
        Largest = std::max(Largest, text.size());
        PeakKilobytes = std::max(PeakKilobytes, ResidentKilobytes());
        return true;
    }
    bool WriteTo(std::ostream &) override { return false; }

    TDigest Digest;
    std::size_t Bytes = 0;
    std::size_t Largest = 0;
    std::size_t PeakKilobytes = 0;
};

// Gives each test an empty directory of its own, so the counts of names and open files below see
// only that test's spool.
class SpooledBytes : public ::testing::Test {
protected:
    SpooledBytes()
    {
        char pattern[] = "/tmp/spooled-bytes-XXXXXX";
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        Directory = mkdtemp(pattern);
    }
    // rmdir removes only an empty directory. The spools are locals of the test bodies and are gone
    // before this runs.
    ~SpooledBytes() override { rmdir(Directory.c_str()); }

    // Names in the directory, besides "." and "..".
    int NamesInDirectory()
    {
        int count = 0;
        DIR *folder = opendir(Directory.c_str());
        while (dirent *entry = readdir(folder))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                ++count;
        closedir(folder);
        return count;
    }

    // Open descriptors of this process on files in the directory.
    int OpenFilesInDirectory()
    {
        int count = 0;
        DIR *folder = opendir("/proc/self/fd");
        while (dirent *entry = readdir(folder)) {
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            // readlink adds no terminating zero, so the string below is built from the returned
            // length. Entries that fail, with -1, are passed over.
            const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
            // Comparing the prefix still finds an unlinked file, whose link text keeps the old
            // path with a suffix. The added slash keeps out directories whose names merely begin
            // alike.
            if (length > 0 && std::string(target, length).rfind(Directory + "/", 0) == 0)
                ++count;
        }
        closedir(folder);
        return count;
    }

    std::string Directory;
};

// The cases sit on both sides of the border: exactly 1 MiB opens no file, one byte more opens one.
TEST_F(SpooledBytes, SendsTheAppendedStreamWholeAndSpoolsOnlyPastTheMemoryPart)
{
    const std::size_t MiB = 1024 * 1024;
    const struct {
        std::size_t bytes;
        std::size_t piece;
        bool spooled;
    } cases[] = {
        {0, 20, false},
        {MiB, 1024, false},
        {MiB + 1, 1024, true},
        {200 * MiB, 20, true},
    };
    // Set by the empty case and used by the 200 MiB case, so the empty one has to stay ahead of
    // it.
    std::size_t baseKilobytes = 0;
    for (const auto &item : cases) {
        SCOPED_TRACE(item.bytes);
        TSpooledBytes spool(Directory);
        TDigest expected;
        char piece[1024];
        uint32_t counter = 0;
        for (std::size_t done = 0; done < item.bytes;) {
            // The last piece may be shorter: MiB + 1 in pieces of 1024 makes 1024 full ones and
            // one of a single byte.
            const std::size_t length = std::min(item.piece, item.bytes - done);
            // The counter runs on across pieces, so lost, repeated or swapped pieces change the
            // digest. The top byte of the product is kept: counters 0, 1 and 2 give 0x00, 0x9e and
            // 0x3c. The unsigned product may wrap.
            for (std::size_t i = 0; i < length; ++i)
                piece[i] = static_cast<char>((counter++ * 2654435761u) >> 24);
            expected.Add(piece, length);
            ASSERT_TRUE(spool.Append(piece, length));
            done += length;
        }
        EXPECT_EQ(spool.Size(), item.bytes);
        EXPECT_EQ(OpenFilesInDirectory(), item.spooled ? 1 : 0);
        EXPECT_EQ(NamesInDirectory(), 0) << "the spool file has no name while open";
        TRecordingResponse response;
        EXPECT_TRUE(spool.WriteTo(&response));
        EXPECT_EQ(response.Bytes, item.bytes);
        EXPECT_EQ(response.Digest.Hex(), expected.Hex());
        EXPECT_LE(response.Largest, TSpooledBytes::BlockSize);
        if (item.bytes == 0) {
            baseKilobytes = ResidentKilobytes();
        } else if (item.bytes == 200 * MiB) {
            // Growth of less than 16 MiB while 200 MiB pass through shows that the bytes are not
            // held in memory.
            EXPECT_LT(std::max(response.PeakKilobytes, ResidentKilobytes()), baseKilobytes + 16 * 1024);
        }
        spool.Clear();
        EXPECT_EQ(spool.Size(), 0u);
        EXPECT_EQ(OpenFilesInDirectory(), 0) << "Clear closes the spool file";
    }
}

TEST_F(SpooledBytes, TruncateCutsInMemoryAndInTheFileAndAppendGoesOnAfterIt)
{
    TSpooledBytes spool(Directory);
    const std::string block(TSpooledBytes::MemoryLimit, 'a');
    ASSERT_TRUE(spool.Append(block.data(), block.size()));
    ASSERT_TRUE(spool.Append("bbbbbbbbbb", 10));
    // Cuts inside the file part: four of the ten b's stay, and the next append lands right behind
    // them, giving "bbbbc".
    ASSERT_TRUE(spool.Truncate(block.size() + 4));
    ASSERT_TRUE(spool.Append("c", 1));
    TRecordingResponse response;
    TDigest expected;
    expected.Add(block.data(), block.size());
    expected.Add("bbbbc", 5);
    EXPECT_TRUE(spool.WriteTo(&response));
    EXPECT_EQ(response.Digest.Hex(), expected.Hex());
    ASSERT_TRUE(spool.Truncate(3));
    EXPECT_EQ(OpenFilesInDirectory(), 0) << "a spool cut back into memory keeps no file";
    TRecordingResponse small;
    TDigest three;
    three.Add("aaa", 3);
    // The second send starts again at the first byte, so the earlier WriteTo has not used the
    // bytes up.
    EXPECT_TRUE(spool.WriteTo(&small));
    EXPECT_EQ(small.Digest.Hex(), three.Hex());
}

TEST_F(SpooledBytes, ADirectoryWithoutRoomFailsTheAppendAndKeepsTheEarlierBytes)
{
    // The directory is never created, so no spool file can be opened there. The first append still
    // succeeds because it just fills the memory part.
    TSpooledBytes spool(Directory + "/missing");
    const std::string block(TSpooledBytes::MemoryLimit, 'a');
    ASSERT_TRUE(spool.Append(block.data(), block.size()));
    const std::string more(100 * 1024, 'b');
    EXPECT_FALSE(spool.Append(more.data(), more.size()));
    // The failed append adds nothing to the size, not even in part.
    EXPECT_EQ(spool.Size(), block.size());
}

TEST_F(SpooledBytes, BytesWrittenInPlaceKeepTheirOrderWithAppendsAndStopAtTheMemoryPart)
{
    const std::size_t limit = TSpooledBytes::MemoryLimit;
    const struct {
        const char *name;
        std::size_t before;  // appended first
        std::size_t asked;   // room asked for
        std::size_t given;   // room the spool gives
    } cases[] = {
        {"empty spool", 0, 100, 100},
        {"room up to the memory part's end", limit - 10, 100, 10},
        {"a full memory part gives none", limit, 100, 0},
        {"bytes past the memory part give none", limit + 1, 100, 0},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        for (int round = 0; round < 2; ++round) {  // the second spool takes the first's kept area
            TSpooledBytes spool(Directory);
            const std::string first(item.before, 'a');
            ASSERT_TRUE(spool.Append(first.data(), first.size()));
            std::size_t room = item.asked;
            // Room lowers its argument to what it can give: with 10 bytes left, a request for 100
            // comes back as 10. With nothing left it returns null and sets 0.
            char *to = spool.Room(room);
            EXPECT_EQ(room, item.given);
            EXPECT_EQ(to == nullptr, item.given == 0);
            if (to != nullptr) {
                std::memset(to, 'b', room);
                // Commit is what makes the bytes written through the pointer count as part of the
                // spool.
                spool.Commit(room);
            }
            // In the second case the ten b's fill the memory part, so this byte already goes past
            // it; the order has to hold across that border too.
            ASSERT_TRUE(spool.Append("c", 1));
            TDigest expected;
            expected.Add(first.data(), first.size());
            const std::string placed(item.given, 'b');
            expected.Add(placed.data(), placed.size());
            expected.Add("c", 1);
            TRecordingResponse response;
            EXPECT_TRUE(spool.WriteTo(&response));
            EXPECT_EQ(response.Bytes, item.before + item.given + 1);
            EXPECT_EQ(response.Digest.Hex(), expected.Hex());
        }
    }
}

}  // namespace
