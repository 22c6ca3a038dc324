// The two definition buffers and their key tables. The text of a buffer only
// changes through DefData_Install (the reader) and PutDefData, which keeps
// buffer 0's table in step with the moved text.
#include "def_registry.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int messystemflag = 0;

namespace {

// Each text is a run of entries, a key line followed by its value lines, and ends with a NUL. The
// tables below point into these arrays, so moving text means moving pointers too.
char g_buffers[2][kDefDataBufferSize];
char *m_DefData_VarList[kDefVarListSlots];
char *m_DefData_DefaultVarList[kDefVarListSlots];
// A copy of the current buffer's table, through which the getters search. It holds pointers, not
// text, so it must be updated whenever entries of that buffer move.
char *m_VarList[kDefVarListSlots];
int g_current = 0;

char **table_of(int buffer) { return buffer == 0 ? m_DefData_VarList : m_DefData_DefaultVarList; }

// Length of the key token at p (a run of non-space characters).
size_t token_length(const char *p) {
  size_t n = 0;
  while (p[n] && !std::isspace(static_cast<unsigned char>(p[n]))) n++;
  return n;
}

// Slot of the first entry whose whole key token equals the key, or -1.
int find_slot(char *const *table, const char *key, size_t significant) {
  // Both length and characters must match, so "Xt" does not find "XtTrigvect". The table ends at
  // its first null slot, and the first of duplicate keys wins.
  if (!key) return -1;
  size_t keyLength = std::strlen(key);
  for (int i = 0; i < kDefVarListSlots && table[i]; i++) {
    size_t n = token_length(table[i]);
    if (n > significant) n = significant;
    if (n == keyLength && std::strncmp(table[i], key, n) == 0) return i;
  }
  return -1;
}

// Skips the key and the one separator behind it. A key at the very end of the text gives a pointer
// to the NUL, which reads as no values.
const char *values_of(char *const *table, int slot) {
  const char *p = table[slot] + token_length(table[slot]);
  return *p ? p + 1 : p;
}

// The next white-space-delimited token (at most 250 characters) from *p.
bool next_token(const char **p, std::string *token) {
  const char *s = *p;
  while (*s && std::isspace(static_cast<unsigned char>(*s))) s++;
  if (!*s) return false;
  size_t n = token_length(s);
  if (n > kDefTokenMax) n = kDefTokenMax;
  token->assign(s, n);
  *p = s + n + (s[n] ? 1 : 0);
  return true;
}

enum Kind { kInt, kUint, kFloat };

// The leading number of the token; false when none converts.
bool convert(const std::string &token, Kind kind, void *out) {
  // Text behind the number is ignored, so "12abc" gives 12.
  const char *s = token.c_str();
  char *end = nullptr;
  // Cleared because strtoull sets errno only on failure, and an older ERANGE would be mistaken for
  // a new one.
  errno = 0;
  if (kind == kFloat) {
    // Only a decimal number: "inf", "nan" or a hex form would take a key for a value.
    if (!isdigitpm(static_cast<unsigned char>(s[0]))) return false;
    float v = std::strtof(s, &end);
    if (end == s) return false;
    *static_cast<float *>(out) = v;
  } else if (kind == kInt) {
    // Converted in a wider type and then limited, so with a 32-bit int "3000000000" gives
    // 2147483647.
    long long v = std::strtoll(s, &end, 10);
    if (end == s) return false;
    *static_cast<int *>(out) = static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
  } else {
    unsigned long long v = std::strtoull(s, &end, 10);
    if (end == s) return false;
    *static_cast<std::uint32_t *>(out) = static_cast<std::uint32_t>(v > UINT32_MAX && errno == ERANGE ? UINT32_MAX : v);
  }
  return true;
}

// Returns 2 without the key and 1 when the values run out early. Elements read up to then are
// stored and the rest keep the caller's presets: asked for twelve with five present, the sixth
// token is the next key, which does not convert, and five are set.
int get_values(const char *key, int count, void *values, Kind kind, size_t elementSize) {
  int slot = find_slot(m_VarList, key, kDefTokenMax);
  if (slot < 0) return 2;
  const char *p = values_of(m_VarList, slot);
  for (int i = 0; i < count; i++) {
    std::string token;
    if (!next_token(&p, &token)) return 1;
    if (!convert(token, kind, static_cast<char *>(values) + i * elementSize)) return 1;
  }
  return 0;
}

void log_refusal(const char *key, const char *why) {
  std::fprintf(stderr, "definition: \"%s\" not changed: %s\n", key ? key : "", why);
}

}  // namespace

int get_int(const char *key, int count, int *values) { return get_values(key, count, values, kInt, sizeof(int)); }
int get_uint(const char *key, int count, std::uint32_t *values) {
  return get_values(key, count, values, kUint, sizeof(std::uint32_t));
}
int get_float(const char *key, int count, float *values) {
  return get_values(key, count, values, kFloat, sizeof(float));
}

// The value is the first line behind the key, with line breaks still in their two-character form.
// A longer one is cut to size - 1 characters and still returns 0; without the key the buffer
// becomes empty.
int get_string(const char *key, int, char *buffer, int size) {
  int slot = find_slot(m_VarList, key, kDefValueTextMax);
  if (slot < 0) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 2;
  }
  // Without a buffer the call only tells whether the key exists.
  if (!buffer || size <= 0) return 0;
  const char *p = values_of(m_VarList, slot);
  size_t n = std::strcspn(p, "\n");
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  std::memcpy(buffer, p, n);
  buffer[n] = '\0';
  return 0;
}

// Works on buffer 0 whichever buffer is current. valueText must bring a newline for each value and
// must not point into the buffer, whose tail moves before the text is copied. Refusals come before
// the first change, so they leave the definition as it was.
int PutDefData(const char *key, int n, const char *valueText) {
  char **table = m_DefData_VarList;
  int slot = find_slot(table, key, kDefTokenMax);
  if (slot < 0) return 2;
  if (!valueText || n < 0) return kPutRefused;
  char *text = g_buffers[0];
  size_t textLength = std::strlen(text);
  char *valueStart = const_cast<char *>(values_of(table, slot));
  // The entry ends where the next key starts or, for the last entry, at the terminating NUL.
  const char *entryEnd = slot + 1 < kDefVarListSlots && table[slot + 1] ? table[slot + 1] : text + textLength;
  // Step over n value lines, never into the next entry.
  char *oldEnd = valueStart;
  for (int i = 0; i < n; i++) {
    char *newline = static_cast<char *>(std::memchr(oldEnd, '\n', static_cast<size_t>(entryEnd - oldEnd)));
    if (!newline) {
      log_refusal(key, "fewer values than asked to replace");
      return kPutRefused;
    }
    oldEnd = newline + 1;
  }
  size_t newLength = std::strlen(valueText), oldLength = static_cast<size_t>(oldEnd - valueStart);
  if (newLength >= kDefValueTextMax) {
    log_refusal(key, "the value text reaches 10000 bytes");
    return kPutRefused;
  }
  if (textLength - oldLength + newLength >= kDefDataBufferSize) {
    log_refusal(key, "the definition would pass 100000 bytes");
    return kPutRefused;
  }
  // The tail moves first, or a longer value would overwrite it; the extra byte carries the NUL
  // along.
  std::memmove(valueStart + newLength, oldEnd, static_cast<size_t>(text + textLength + 1 - oldEnd));
  std::memcpy(valueStart, valueText, newLength);
  // Positive when the text shrank: replacing 5 bytes by 3 gives 2, and each later key moves down
  // by 2. The changed entry's own key lies before the value and stays put.
  long d = static_cast<long>(oldLength) - static_cast<long>(newLength);
  for (int i = slot + 1; d != 0 && i < kDefVarListSlots && table[i]; i++) {
    table[i] -= d;
    // With buffer 1 current the working table points into the other text and must not be touched.
    if (g_current == 0) m_VarList[i] = table[i];
  }
  return 0;
}

namespace {

// The format has to suit T, since snprintf cannot check it.
template <typename T>
int put_values(const char *key, int n, const T *values, const char *format) {
  std::string text;
  for (int i = 0; values && i < n; i++) {
    char one[400];
    std::snprintf(one, sizeof one, format, values[i]);
    text += one;
    text += '\n';
  }
  return PutDefData(key, n, text.c_str());
}

}  // namespace

int put_int(const char *key, int n, const int *values) { return put_values(key, n, values, "%d"); }
int put_uint(const char *key, int n, const std::uint32_t *values) { return put_values(key, n, values, "%u"); }
int put_float(const char *key, int n, const float *values) {
  std::string text;
  for (int i = 0; values && i < n; i++) {
    // "%f" writes six decimals, so 0.5 is stored as "0.500000"; even the largest float fits in the
    // array.
    char one[400];
    std::snprintf(one, sizeof one, "%f", static_cast<double>(values[i]));
    text += one;
    text += '\n';
  }
  return PutDefData(key, n, text.c_str());
}

int put_string(const char *key, int n, char *text) {
  if (!text) return PutDefData(key, n, nullptr);
  // Changes the caller's text. A double quote would end the string early when the written file is
  // parsed again.
  for (char *p = text; *p; p++)
    if (*p == '"') *p = '\'';
  return PutDefData(key, n, (std::string(text) + "\n").c_str());
}

// Getters follow this choice, while the put functions stay with buffer 0. Numbers other than 0 and
// 1 are ignored.
void SetDefDataCurrentBuffer(int which) {
  if (which != 0 && which != 1) return;
  std::memcpy(m_VarList, table_of(which), sizeof m_VarList);
  g_current = which;
}

int DefData_CurrentBuffer(void) { return g_current; }

int apply_flagging(void) {
  int value = 0;
  return get_int("ApplyFlagging", 1, &value) == 0 ? value : 0;
}

// Gives 0 only when "ApplyFlagging" is exactly 1; a missing key therefore gives 1.
int use_flagged_data(void) { return apply_flagging() == 1 ? 0 : 1; }

// Tells a value from a key by its first character, so keys must not start with one of these.
int isdigitpm(int c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// The byte at end is read too, so it must be readable, and the line needs room for max + 2 bytes:
// max characters, a newline and the NUL. Null is returned once the position has passed end.
char *bgets(char *line, int max, char **position, const char *end) {
  int n = 0;
  char *p = *position;
  // A newline right after max characters still ends this line.
  while (p <= end && (n < max || (n == max && *p == '\n'))) {
    char c = *p++;
    line[n++] = c;
    if (c == '\n') break;
  }
  line[n] = '\0';
  *position = p;
  return n == 0 ? nullptr : line;
}

char *bgetsNOCRLF(char *line, int max, char **position, const char *end) {
  int n = 0;
  char *p = *position;
  // Tells an empty line, which returns an empty string, from the end of the text, which returns
  // null.
  bool copied = false;
  while (p <= end && (n < max || (n == max && *p == '\n'))) {
    char c = *p++;
    copied = true;
    if (c == '\n') break;
    line[n++] = c;
  }
  line[n] = '\0';
  *position = p;
  for (int i = 0; i < n; i++)
    if (line[i] == '\r' || line[i] == '\n') line[i] = '\0';
  return copied ? line : nullptr;
}

// The offsets must lie inside the text, as they are not checked. Fewer keys than slots are
// accepted, so that a null always ends the table, and a refused call changes nothing.
bool DefData_Install(int buffer, const char *text, const int *keyOffsets, int keyCount) {
  if ((buffer != 0 && buffer != 1) || !text) return false;
  size_t length = std::strlen(text);
  if (length >= kDefDataBufferSize || keyCount >= kDefVarListSlots || keyCount < 0) return false;
  std::memcpy(g_buffers[buffer], text, length + 1);
  char **table = table_of(buffer);
  for (int i = 0; i < kDefVarListSlots; i++)
    table[i] = i < keyCount ? g_buffers[buffer] + keyOffsets[i] : nullptr;
  SetDefDataCurrentBuffer(buffer);
  return true;
}

// The pointer leads into the buffer itself and may no longer fit after a later PutDefData or
// DefData_Install.
const char *DefData_FindValues(const char *key) {
  int slot = find_slot(m_VarList, key, kDefTokenMax);
  return slot < 0 ? nullptr : values_of(m_VarList, slot);
}

const char *DefData_Text(int buffer) { return g_buffers[buffer == 1 ? 1 : 0]; }

void DefData_ResetForTests(void) {
  std::memset(g_buffers, 0, sizeof g_buffers);
  std::memset(m_DefData_VarList, 0, sizeof m_DefData_VarList);
  std::memset(m_DefData_DefaultVarList, 0, sizeof m_DefData_DefaultVarList);
  std::memset(m_VarList, 0, sizeof m_VarList);
  g_current = 0;
  messystemflag = 0;
}
