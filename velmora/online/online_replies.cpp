// The reply readers. A recorder's text is outside input: words and lines are
// copied into fixed fields only as far as they fit.
#include "online_replies.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "shell/custom_strings.h"

namespace {

const char *const kTypesKey = "analogchanneltype";
const char *const kNamesKey = "DINames";
const int kNamesOffset = 9;  // the names start at the tenth character of the key

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Copies the next blank-separated word into field; the position after it,
// or null at the end of the text.
const char *next_word(const char *text, char *field, size_t size) {
  while (*text && blank(*text)) text++;
  if (!*text) return nullptr;
  const char *end = text;
  while (*end && !blank(*end)) end++;
  size_t length = static_cast<size_t>(end - text);
  if (length >= size) std::fprintf(stderr, "online: reply word \"%.*s\" cut to %zu characters\n", static_cast<int>(length), text, size - 1);
  size_t copied = length < size ? length : size - 1;
  std::memcpy(field, text, copied);
  field[copied] = '\0';
  return end;
}

}  // namespace

OnlineChannelTypes OnlineReply_ChannelTypes(const char *reply, int wanted) {
  OnlineChannelTypes types{};
  if (!reply) return types;
  const char *found = std::strstr(reply, kTypesKey);
  if (!found) return types;
  // The key must stand as a word of its own.
  const size_t keyLength = std::strlen(kTypesKey);
  if (found[keyLength] && !blank(found[keyLength])) return types;
  const char *at = found + keyLength;
  if (wanted > kOnlineMaxTypeWords) wanted = kOnlineMaxTypeWords;
  while (types.count < wanted) {
    at = next_word(at, types.words[types.count], kOnlineTypeWordSize);
    if (!at) break;
    types.count++;
  }
  return types;
}

bool OnlineReply_DigitalNames(const char *reply, std::vector<std::string> *names) {
  names->clear();
  if (!reply) return false;
  const char *found = std::strstr(reply, kNamesKey);
  if (!found) return false;
  if (std::strlen(found) <= static_cast<size_t>(kNamesOffset)) return true;
  const char *line = found + kNamesOffset;
  while (*line && static_cast<int>(names->size()) < kOnlineMaxNameLines) {
    const char *end = std::strchr(line, '\n');
    size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
    const char *next = end ? end + 1 : line + length;
    if (length > 0 && line[length - 1] == '\r') length--;
    if (length >= kOnlineNameLineSize) {
      std::fprintf(stderr, "online: digital-input name of %zu characters cut to %d\n", length, kOnlineNameLineSize - 1);
      length = kOnlineNameLineSize - 1;
    }
    names->emplace_back(line, length);
    line = next;
  }
  return true;
}

int OnlineReply_StatusDigit(const char *reply, int which) {
  if (!reply || which < 1 || which > 4) return 0;
  int p = Instr(1, reply, "\r\nB ");
  if (p <= 0) return 0;
  int digits[4] = {0, 0, 0, 0};
  std::sscanf(reply + p + 3, "%1d %1d %1d %1d", &digits[0], &digits[1], &digits[2], &digits[3]);
  return digits[which - 1];
}
