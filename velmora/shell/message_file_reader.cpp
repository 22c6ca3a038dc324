// Every position, count and length read from a message file is checked
// against the file's size before it is followed.
#include "message_file_reader.h"

#include <cstdint>
#include <cstring>

// Reads little-endian integers and follows a chain of positions through a message file: section
// table, entry count, entry position, length, text. MessageFile_ReadEntry measures the file once
// and sends its steps through CheckedFile, which refuses a span that does not fit. The two integer
// readers return 0 on a short read, just as for a stored 0, so the bounds are tested before they
// are called.
int ReadLongIntegerFromFile(std::FILE *file) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, file) != 4) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

int ReadIntegerFromFile(std::FILE *file) {
  unsigned char b[2];
  if (std::fread(b, 1, 2, file) != 2) return 0;
  return b[0] | b[1] << 8;
}

namespace {
struct CheckedFile {
  std::FILE *file;
  long long size;
  // The sum is formed in long long, so a position near the int32 limit cannot overflow it.
  bool seek(long long offset, long long width) {
    return offset >= 0 && offset + width <= size && std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
  }
  bool readInt32(long long offset, long long *value) {
    if (!seek(offset, 4)) return false;
    *value = ReadLongIntegerFromFile(file);
    return true;
  }
  bool readUint16(long long offset, long long *value) {
    if (!seek(offset, 2)) return false;
    *value = ReadIntegerFromFile(file);
    return true;
  }
};

long long file_size(std::FILE *file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return 0;
  long size = std::ftell(file);
  return size < 0 ? 0 : size;
}
}  // namespace

void MessageFile_ReadHeader(std::FILE *file, char *text, size_t textSize) {
  if (!text || textSize == 0) return;
  text[0] = '\0';
  std::fseek(file, 0, SEEK_SET);
  const size_t headerLength = kMessageHeaderLength;
  size_t room = textSize - 1 < headerLength ? textSize - 1 : headerLength;
  size_t n = 0;
  for (int c; n < room && (c = std::fgetc(file)) != EOF && c != '\n' && c != '\r';) text[n++] = static_cast<char>(c);
  text[n] = '\0';
}

bool MessageFile_ReadEntry(std::FILE *file, int section, int index, char *text, size_t textSize,
                           long long *position, long long *length) {
  CheckedFile f{file, file_size(file)};
  // Starting from 0, the outputs of a failed lookup hold what was read before the failing step.
  long long p = 0, n = 0, q = 0, l = 0;
  // Each term needs the value the one before it read, so the order matters. For section 2, index
  // 3: p is read at 44; with p = 401, n is at 400 and q at 416; with q = 501, the length is at 500
  // and the text at 502, where the last seek leaves the file.
  bool found = section >= 0 && section < kMessageSectionCount && index >= 1 &&
               f.readInt32(kMessageSectionTableOffset + 4LL * section, &p) && f.readInt32(p - 1, &n) && index <= n &&
               f.readInt32(p - 1 + 4LL * (index + 1), &q) && f.readUint16(q - 1, &l) && l > 0 &&
               f.seek(q + 1, l);
  *position = q;
  *length = l;
  if (textSize > 0) text[0] = '\0';
  if (!found || textSize == 0) return false;
  size_t wanted = static_cast<size_t>(l) < textSize - 1 ? static_cast<size_t>(l) : textSize - 1;
  size_t got = std::fread(text, 1, wanted, file);
  text[got] = '\0';
  if (char *lf = static_cast<char *>(std::memchr(text, '\n', got))) lf[1] = '\0';  // a text ends at its line feed
  return true;
}
