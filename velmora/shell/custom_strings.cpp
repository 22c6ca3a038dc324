// Text helpers with 1-based positions, as the whole program counts them.
#include "custom_strings.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// Edits and searches zero-terminated texts, mostly directly in the caller's buffer, and supplies
// comparators for qsort. Split overwrites separators with terminators and returns pointers into
// the same text, so that text must outlive the pieces. Trim and Convert_String are sequences of
// the simpler in-place functions, and their order of calls matters. Replace can lengthen a text
// without knowing the buffer's size, while CopyText is bounded by a size and ReplaceAllText works
// on a std::string that grows by itself.
int Split(char *text, const char *separator, char ***pieces) {
  size_t length = std::strlen(text);
  size_t sepLength = separator ? std::strlen(separator) : 0;
  // A separator takes at least one byte, so length + 1 pointers hold the worst case. Neighbouring
  // separators give empty pieces: "a;;b" cut at ";" gives three.
  char **list = static_cast<char **>(std::calloc(length + 1, sizeof(char *)));
  if (!list) {
    *pieces = nullptr;
    return 0;
  }
  int count = 0;
  char *start = text;
  // With a null or empty separator the whole text comes back as one piece.
  if (sepLength > 0) {
    for (size_t pos = 0; pos < length;) {
      if (std::strncmp(text + pos, separator, sepLength) == 0) {
        text[pos] = '\0';
        list[count++] = start;
        pos += sepLength;
        start = text + pos;
      } else {
        pos++;
      }
    }
  }
  list[count++] = start;
  // If shrinking fails, the old block is still valid and is handed out instead.
  char **shrunk = static_cast<char **>(std::realloc(list, count * sizeof(char *)));
  *pieces = shrunk ? shrunk : list;
  return count;
}

int LTrim(char *text) {
  size_t skip = 0;
  while (text[skip] == ' ') skip++;
  size_t length = std::strlen(text + skip);
  // Source and target overlap, hence memmove; the extra byte carries the terminator along.
  std::memmove(text, text + skip, length + 1);
  return static_cast<int>(length);
}

int RTrim(char *text) {
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
  return static_cast<int>(length);
}

int Trim(char *text) {
  // Cutting the right end first means that LTrim returns the final length.
  RTrim(text);
  return LTrim(text);
}

int Replace(char *text, const char *search, const char *replacement) {
  size_t searchLength = std::strlen(search);
  size_t replacementLength = std::strlen(replacement);
  // An empty search text would match everywhere without moving forward.
  if (searchLength == 0) return static_cast<int>(std::strlen(text));
  if (searchLength == 1 && replacementLength == 1) {
    for (char *p = text; *p; p++)
      if (*p == search[0]) *p = replacement[0];
    return static_cast<int>(std::strlen(text));
  }
  // Matches are counted first so that the result can be built in a block of the exact size.
  // Replacing "-" by "--" in "a-b-c" gives 5 - 2 + 4 = 7 characters.
  size_t occurrences = 0;
  for (const char *p = std::strstr(text, search); p; p = std::strstr(p + searchLength, search)) occurrences++;
  if (occurrences == 0) return static_cast<int>(std::strlen(text));
  size_t length = std::strlen(text) - occurrences * searchLength + occurrences * replacementLength;
  char *joined = static_cast<char *>(std::malloc(length + 1));
  // Without memory the text stays unchanged and its old length is returned.
  if (!joined) return static_cast<int>(std::strlen(text));
  char *out = joined;
  const char *in = text;
  // The search runs on the untouched source, so a replacement that contains the search text is not
  // replaced again.
  for (const char *p = std::strstr(in, search); p; p = std::strstr(in, search)) {
    std::memcpy(out, in, p - in);
    out += p - in;
    std::memcpy(out, replacement, replacementLength);
    out += replacementLength;
    in = p + searchLength;
  }
  std::strcpy(out, in);
  std::memcpy(text, joined, length + 1);
  std::free(joined);
  return static_cast<int>(length);
}

int Instr(int start, const char *text, const char *search) {
  int length = static_cast<int>(std::strlen(text));
  size_t searchLength = std::strlen(search);
  // A start below 1 counts as 1. An empty search text matches at the start position if that lies
  // within the text.
  for (int i = start > 1 ? start - 1 : 0; i < length; i++)
    if (std::strncmp(text + i, search, searchLength) == 0) return i + 1;
  return 0;
}

int InstrRev(const char *text, const char *search, int start) {
  int length = static_cast<int>(std::strlen(text));
  size_t searchLength = std::strlen(search);
  // Positions past the end would compare bytes beyond the text.
  int from = start - 1 < length ? start - 1 : length - 1;
  // The start limits where a match begins, not where it ends: "bc" in "abcabc" is found at 5 from
  // start 5, but at 2 from start 4.
  for (int i = from; i >= 0; i--)
    if (std::strncmp(text + i, search, searchLength) == 0) return i + 1;
  return 0;
}

void Convert_String(char *text, int direction) {
  if (direction == 0) {
    // The form with blanks on both sides must go first; replacing the bare escape earlier would
    // leave its blanks around the line feed.
    Replace(text, " \\n ", "\n");
    Replace(text, "\\n ", "\n");
    Replace(text, " \\n", "\n");
    Replace(text, "\\n", "\n");
  } else {
    // CR LF goes before the single LF, or the CR would be left behind. Each lone LF lengthens the
    // text by one byte, which the buffer must have room for.
    Replace(text, "\r\n", "\\n");
    Replace(text, "\n", "\\n");
  }
}

int convertchar(const char *text) {
  unsigned char c = static_cast<unsigned char>(*text);
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return 0;
  return 1;
}

char *get_file_ext(char *text, char separator) {
  // Searching from the end finds the last separator: "a.tar.gz" gives "gz". Without a separator
  // the whole text is returned.
  for (size_t i = std::strlen(text); i > 1; i--)
    if (text[i - 1] == separator) return text + i;
  return text;
}

template <typename T>
static int compare_values(const void *a, const void *b) {
  T x = *static_cast<const T *>(a), y = *static_cast<const T *>(b);
  // Comparing instead of subtracting avoids overflow for integers far apart.
  return x > y ? 1 : (x < y ? -1 : 0);
}

int compare_int(const void *a, const void *b) { return compare_values<int>(a, b); }
int compare_unsigned(const void *a, const void *b) { return compare_values<unsigned>(a, b); }
int compare_float(const void *a, const void *b) { return compare_values<float>(a, b); }
int compare_double(const void *a, const void *b) { return compare_values<double>(a, b); }

int compare_string(const void *a, const void *b) {
  // The arguments are the characters themselves, not pointers to strings, so sorted elements must
  // begin with their text. Unsigned bytes keep toupper within its defined range.
  const unsigned char *x = static_cast<const unsigned char *>(a), *y = static_cast<const unsigned char *>(b);
  for (int i = 0; i < 6 && x[i] && y[i]; i++) {
    int cx = std::toupper(x[i]), cy = std::toupper(y[i]);
    if (cx != cy) return cx > cy ? 1 : -1;
  }
  return 0;
}

size_t CopyText(char *destination, size_t size, const char *source) {
  if (!destination || size == 0) return 0;
  size_t n = source ? std::strlen(source) : 0;
  // One byte is kept for the terminator; a result shorter than the source means that the text was
  // cut.
  if (n > size - 1) n = size - 1;
  if (n) std::memcpy(destination, source, n);
  destination[n] = '\0';
  return n;
}

void ReplaceAllText(std::string *text, const std::string &search, const std::string &replacement) {
  if (search.empty()) return;
  // The search resumes behind the inserted text, so a replacement containing the search text
  // cannot loop forever.
  for (size_t at = text->find(search); at != std::string::npos; at = text->find(search, at + replacement.size()))
    text->replace(at, search.size(), replacement);
}
