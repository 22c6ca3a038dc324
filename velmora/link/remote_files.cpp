/*
 * Carries out file calls on the recorder over whichever link kommline selects. Mode 0 resolves the
 * path and works on C library streams kept in g_files. The other modes send open, close, seek,
 * tell, remove and rename as text commands and take a number back through file_command; bulk data
 * goes through SerialBlocks in modes 1 and 2 and through FREAD and FWRITE blocks in mode 3. Mode 3
 * uses one NetBIOS buffer for request and answer, so an answer must be copied out before the next
 * exchange. Its block sizes follow the measured rate, and a stored size carries over to the next
 * transfer.
 */
#include "remote_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cvi_clock.h"
#include "netbios_client.h"
#include "serial_blocks.h"
#include "serial_link.h"
#include "share_paths.h"
#include "shell/progress_text_dialog.h"
#include "stations/station_list.h"

enum {
  // read_plain times this first piece to choose between one large read and chunks with a dialog.
  kReadSplit = 1500,
  kBlockMin = 3000,
  kReadBlockMax = 12288,
  kWriteBlockMax = 63000,
  kSecondGenerationBlock = 63000,
  // The FWRITE line spells this offset out as a literal 50, so the two must change together.
  kWriteDataOffset = 50,
  kAnswerMax = 512,
};
static const double kProgressAfterMs = 2000.0;

// Plain-file handles: slot i holds handle i + 1, so 0 is never a handle.
static std::vector<FILE *> g_files;

// Null for 0, for negative or too large numbers, and for a slot that was closed.
static FILE *file_of(int handle) {
  if (handle <= 0 || handle > static_cast<int>(g_files.size())) return nullptr;
  return g_files[static_cast<size_t>(handle - 1)];
}

// Takes the first free slot, so numbers are reused: with 1, 2 and 3 open, closing 2 makes the next
// open return 2. A handle kept after its close may therefore reach another file.
static int new_handle(FILE *file) {
  for (size_t i = 0; i < g_files.size(); i++)
    if (!g_files[i]) {
      g_files[i] = file;
      return static_cast<int>(i + 1);
    }
  g_files.push_back(file);
  return static_cast<int>(g_files.size());
}

// Modes 1 to 3 carry file commands as text lines.
static bool command_link(void) { return kommline != 0; }

// The line exchange with check byte of the serial link (modes 1 and 2); the
// answer's length, or -1 without an open port or an answer.
static int serial_exchange(const char *line, char *answer, int room) {
  if (currentcom == 0) return -1;
  char sent[kSerialLineMax];
  // The copy is writable, cuts an overlong line and leaves three bytes spare behind its
  // terminator.
  std::snprintf(sent, sizeof sent - 3, "%s", line);
  const char *reply = comtalkCRC(currentcom, sent);
  if (!reply[0]) return -1;
  std::snprintf(answer, static_cast<size_t>(room), "%s", reply);
  // Measured on the copy, so a reply cut to room reports its cut length.
  return static_cast<int>(std::strlen(answer));
}

// Exchanges a command through the NetBIOS client; the answer (cut to room,
// zero-terminated) and its length, or -1.
static int netbios_exchange(const char *command, int commandLength, char *answer, int room) {
  char *buffer = get_netbios_buffer();
  if (commandLength > kNetbiosBufferSize) return -1;
  // memmove, since a command may already lie in the exchange buffer.
  std::memmove(buffer, command, static_cast<size_t>(commandLength));
  // Goes in as the command's length and comes back as the answer's.
  int length = commandLength;
  if (netbios_send_receive(&length) != 0 || length < 0) return -1;
  if (length > room - 1) length = room - 1;
  std::memcpy(answer, buffer, static_cast<size_t>(length));
  answer[length] = '\0';
  return length;
}

// One file command; true with the number the peer answered.
static bool file_command(const char *line, long *value) {
  // Mode 3 puts a status letter before the number, so "O5" gives 5; a serial answer is the bare
  // number, "5". Text without a number fails and leaves value untouched, which is why callers
  // initialise it.
  char answer[kAnswerMax];
  if (kommline == 3) {
    if (netbios_exchange(line, static_cast<int>(std::strlen(line)), answer, sizeof answer) < 1 || answer[0] != 'O')
      return false;
    return std::sscanf(answer + 1, "%ld", value) == 1;
  }
  if (serial_exchange(line, answer, sizeof answer) < 0) return false;
  return std::sscanf(answer, "%ld", value) == 1;
}

// File commands have no quoting: the peer would split a path at a blank and
// act on another file.
static bool unquotable(const char *path) { return std::strpbrk(path, " \r\n") != nullptr; }

// Uses the C library's numbers on Linux; anything but 1 or 2 counts as the start of the file.
static const char *origin_word(int whence) {
  return whence == 1 ? "SEEK_CUR" : whence == 2 ? "SEEK_END" : "SEEK_SET";
}

// Two seconds' worth of bytes within the limits: with a maximum of 12288, 1000 bytes/s gives 2000
// and is raised to 3000, 4000 gives 8000, and 20000 gives 40000 and is cut to 12288. A rate of 0
// means the time was too short to measure and selects the maximum.
static int clamp_block(double bytesPerSecond, int maximum) {
  if (bytesPerSecond <= 0) return maximum;
  double block = 2.0 * bytesPerSecond;
  int minimum = kBlockMin;
  return block < minimum ? minimum : block > maximum ? maximum : static_cast<int>(block);
}

static bool second_generation_connected(void) { return get_verbindflag(4) != 0; }

// Blocks sized to what the last exchange's rate moves in 2 s.
static int read_commands(char *buffer, long total, int handle) {
  int block = get_start_noofbytes(), maximum = kReadBlockMax;
  long done = 0;
  while (done < total) {
    // Asked on each pass, so this peer gets the fixed large block whatever the rate calculation
    // below produced.
    if (second_generation_connected()) block = maximum = kSecondGenerationBlock;
    if (block < 1) block = kBlockMin;
    long remaining = total - done;
    int want = remaining < block ? static_cast<int>(remaining) : block;
    char line[64];
    std::snprintf(line, sizeof line, "FREAD %d %u\r\n", want, static_cast<unsigned>(handle));
    char *exchange = get_netbios_buffer();
    int length = static_cast<int>(std::strlen(line));
    std::memcpy(exchange, line, static_cast<size_t>(length));
    double start = Timer();
    // A refused or failed block makes the whole read return 0, even when earlier blocks have
    // already reached the buffer.
    if (netbios_send_receive(&length) != 0 || length < 1 || exchange[0] != 'O') return 0;
    double seconds = Timer() - start;
    // The answer is the letter O followed by the data, so one byte is not payload.
    int got = length - 1;
    if (got > want) got = want;  // never more than asked
    std::memcpy(buffer + done, exchange + 1, static_cast<size_t>(got));
    done += got;
    if (got < want) break;  // end of file
    block = clamp_block(seconds > 0 ? got / seconds : 0, maximum);
    // Remembered as the first block size of a later transfer; the fixed second-generation size is
    // kept out of it.
    if (!second_generation_connected()) set_start_noofbytes(block);
  }
  return static_cast<int>(done);
}

static bool show_rate(int dialog, double kbPerSecond, double doneBytes, double totalBytes);

static int write_commands(const char *data, long total, int handle, int dialog) {
  int chunk = get_start_noofbytes();
  long done = 0;
  double begin = Timer();
  while (done < total) {
    if (chunk > kWriteBlockMax) chunk = kWriteBlockMax;
    if (chunk < 1) chunk = kBlockMin;
    long remaining = total - done;
    if (remaining < chunk) chunk = static_cast<int>(remaining);
    char *exchange = get_netbios_buffer();
    // Clears the header so that the gap between the command text and the data at offset 50 holds
    // zeros.
    std::memset(exchange, 0, kWriteDataOffset);
    std::snprintf(exchange, kWriteDataOffset, "FWRITE %d %u 50\r\n", chunk, static_cast<unsigned>(handle));
    std::memcpy(exchange + kWriteDataOffset, data + done, static_cast<size_t>(chunk));
    int length = chunk + kWriteDataOffset;
    double start = Timer();
    // A good answer has at least five bytes: the letter O and a four-byte count.
    if (netbios_send_receive(&length) != 0 || length < 5 || exchange[0] != 'O') return 0;
    std::uint32_t taken = 0;
    // The count arrives lowest byte first: 0x10 0x27 0x00 0x00 is 0x2710, or 10000 bytes.
    for (int i = 0; i < 4; i++) taken |= static_cast<std::uint32_t>(static_cast<unsigned char>(exchange[1 + i])) << (8 * i);
    // A partly taken block is not resumed; the whole write reports 0.
    if (taken != static_cast<std::uint32_t>(chunk)) return 0;
    double seconds = Timer() - start;
    done += chunk;
    chunk = clamp_block(seconds > 0 ? chunk / seconds : 0, kWriteBlockMax);
    set_start_noofbytes(chunk);
    // The dialog shows the average since the start of the transfer, while the block size follows
    // the last block alone. Cancelling returns 0, but blocks the peer has already acknowledged are
    // not taken back here.
    double sinceBegin = Timer() - begin;
    if (sinceBegin * 1000.0 > kProgressAfterMs && dialog > 0 &&
        show_rate(dialog, done / 1000.0 / sinceBegin, static_cast<double>(done), static_cast<double>(total)))
      return 0;
  }
  return static_cast<int>(done);
}

int gfopen(const char *path, const char *mode) {
  if (!path || !mode) return 0;
  if (command_link()) {
    if (unquotable(path)) return 0;
    char line[1200];
    std::snprintf(line, sizeof line, "fopen %s %s\r\n", path, mode);
    long handle = 0;
    // The peer chooses the handle; zero, a negative number or no answer all become 0.
    return file_command(line, &handle) && handle > 0 ? static_cast<int>(handle) : 0;
  }
  char local[1024];
  if (SharePath_Resolve(path, local, sizeof local) != 0) return 0;
  FILE *file = std::fopen(local, mode);
  // A folder is no file on the recorder's side; here it would open.
  struct stat st;
  // Devices and pipes are refused as well, and so is a stream whose state cannot be read.
  if (file && (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))) {
    std::fclose(file);
    return 0;
  }
  return file ? new_handle(file) : 0;
}

int gfclose(int handle) {
  if (command_link()) {
    char line[64];
    std::snprintf(line, sizeof line, "fclose %u\r\n", static_cast<unsigned>(handle));
    long value = 0;
    // The peer's number is passed on unchanged, whereas plain mode reduces the result to 0 or -1.
    return file_command(line, &value) ? static_cast<int>(value) : -1;
  }
  FILE *file = file_of(handle);
  if (!file) return -1;
  // The slot is freed before fclose, because the stream is unusable afterwards even when closing
  // fails.
  g_files[static_cast<size_t>(handle - 1)] = nullptr;
  return std::fclose(file) == 0 ? 0 : -1;
}

int gfseek(int handle, long offset, int whence) {
  if (command_link()) {
    char line[96];
    std::snprintf(line, sizeof line, "fseek %u %ld %s\r\n", static_cast<unsigned>(handle), offset, origin_word(whence));
    // A first-generation recorder answers the C library's result, the
    // in-process emulation the new position: only a negative one fails.
    long value = 0;
    return file_command(line, &value) && value >= 0 ? 0 : -1;
  }
  FILE *file = file_of(handle);
  return file && std::fseek(file, offset, whence) == 0 ? 0 : -1;
}

long gftell(int handle) {
  if (command_link()) {
    char line[64];
    std::snprintf(line, sizeof line, "ftell %u\r\n", static_cast<unsigned>(handle));
    long value = 0;
    return file_command(line, &value) ? value : -1;
  }
  FILE *file = file_of(handle);
  return file ? std::ftell(file) : -1;
}

// Timer counts in seconds; the progress threshold is in milliseconds.
static double elapsed_ms(double since) { return (Timer() - since) * 1000.0; }

// The transfer rate text; true when the user cancelled.
static bool show_rate(int dialog, double kbPerSecond, double doneBytes, double totalBytes) {
  char text[128];
  std::snprintf(text, sizeof text, "%5.1f kB/Sec       %5.1f kB of %5.1f kB", kbPerSecond, doneBytes / 1000.0,
                totalBytes / 1000.0);
  return UpdateProgressTextDialog(dialog, text, 1) == 1;
}

// Half a second's worth of bytes: 1500 bytes in 3 s gives 250. The lower limit of 1 matters, since
// a request for 0 bytes would never count as short and read_plain would loop forever; the upper
// limit keeps the cast within int. Seconds must be above 0.
static int chunk_for(double bytes, double seconds) {
  double chunk = bytes / seconds / 2.0;
  return chunk < 1.0 ? 1 : chunk > 2e9 ? 2000000000 : static_cast<int>(chunk);
}

// Reads the first 1500 bytes, then the rest in chunks sized to move in about
// half a second each so the dialog's rate and cancel stay live.
static int read_plain(char *buffer, long total, FILE *file, int dialog) {
  double start = Timer();
  if (total < kReadSplit) return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(total), file));
  long done = static_cast<long>(std::fread(buffer, 1, kReadSplit, file));
  double t = elapsed_ms(start);
  // If the first piece took no more than 2 s, or there is no dialog, the rest is read in one call
  // without a chance to cancel.
  if (t <= kProgressAfterMs || dialog <= 0)
    return static_cast<int>(done + static_cast<long>(std::fread(buffer + done, 1, static_cast<size_t>(total - kReadSplit), file)));
  int chunk = chunk_for(static_cast<double>(done), t / 1000.0);
  // Cancelling reports 0 bytes although the buffer already holds the first piece.
  if (show_rate(dialog, done / 1000.0 / (t / 1000.0), static_cast<double>(done), static_cast<double>(total))) return 0;
  while (done < total) {
    long rest = total - done;
    bool last = rest <= chunk;
    long want = last ? rest : chunk;
    double chunkStart = Timer();
    long got = static_cast<long>(std::fread(buffer + done, 1, static_cast<size_t>(want), file));
    done += got;
    double seconds = Timer() - chunkStart;
    // A chunk too quick for the timer gives no rate, so the division and the dialog update are
    // skipped.
    if (seconds > 0) {
      if (!last) chunk = chunk_for(static_cast<double>(done), seconds);
      if (show_rate(dialog, got / 1000.0 / seconds, static_cast<double>(done), static_cast<double>(total))) return 0;
    }
    if (got < want) break;  // end of file
  }
  return static_cast<int>(done);
}

// Counts gfread calls with valid arguments, one per call however many blocks it takes, and
// includes calls that then fail.
static long g_readCount = 0;
long gfread_count(void) { return g_readCount; }

int gfread(void *buffer, int itemSize, int itemCount, int handle, int progressDialog) {
  if (!buffer || itemSize <= 0 || itemCount <= 0) return 0;
  g_readCount++;
  // The cast comes first so that the product is formed in long, not int.
  long total = static_cast<long>(itemSize) * itemCount;
  if (kommline == 3) return read_commands(static_cast<char *>(buffer), total, handle);
  if (command_link()) return SerialBlocks_Read(static_cast<char *>(buffer), total, static_cast<unsigned>(handle), progressDialog);
  FILE *file = file_of(handle);
  if (!file) return 0;
  return read_plain(static_cast<char *>(buffer), total, file, progressDialog);
}

int gfwrite(const void *data, int itemSize, int itemCount, int handle, int progressDialog) {
  if (!data || itemSize <= 0 || itemCount <= 0) return 0;
  long total = static_cast<long>(itemSize) * itemCount;
  if (kommline == 3) return write_commands(static_cast<const char *>(data), total, handle, progressDialog);
  if (command_link()) return SerialBlocks_Write(static_cast<const char *>(data), total, static_cast<unsigned>(handle), progressDialog);
  FILE *file = file_of(handle);
  if (!file) return 0;
  // Returns items, unlike the branches above: ten items of 4 bytes give 10 here and 40 over a
  // command link.
  return static_cast<int>(std::fwrite(data, static_cast<size_t>(itemSize), static_cast<size_t>(itemCount), file));
}

int gremove(const char *path) {
  if (!path) return -1;
  if (command_link()) {
    if (unquotable(path)) return -1;
    char line[1200];
    std::snprintf(line, sizeof line, "remove %s\r\n", path);
    long value = 0;
    return file_command(line, &value) ? static_cast<int>(value) : -1;
  }
  char local[1024];
  if (SharePath_Resolve(path, local, sizeof local) != 0) return -1;
  return std::remove(local) == 0 ? 0 : -1;
}

int grename(const char *oldPath, const char *newPath) {
  if (!oldPath || !newPath) return -1;
  if (command_link()) {
    // A blank in either path would shift the words, so both are checked before anything is sent.
    if (unquotable(oldPath) || unquotable(newPath)) return -1;
    char line[2400];
    std::snprintf(line, sizeof line, "rename %s %s\r\n", oldPath, newPath);
    long value = 0;
    return file_command(line, &value) ? static_cast<int>(value) : -1;
  }
  char from[1024], to[1024];
  if (SharePath_Resolve(oldPath, from, sizeof from) != 0 || SharePath_Resolve(newPath, to, sizeof to) != 0) return -1;
  // As on the recorder's share: a rename never replaces a file, so a command
  // still waiting in do.txt is not overwritten by the next one.
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  // Only these two codes mean that the call or its flag is unsupported; any other error, an
  // existing target included, is final.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the no-replace form: look first.
  if (FILE *existing = std::fopen(to, "rb")) {
    std::fclose(existing);
    return -1;
  }
  return std::rename(from, to) == 0 ? 0 : -1;
}
