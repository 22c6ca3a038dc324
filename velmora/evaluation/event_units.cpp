/*
 * Supplies the texts that describe event data: short column captions looked up for the measuring
 * system, and the coded name line that identifies an event entry. The two functions share no
 * state, and both cut their output to the fixed sizes in the header.
 */
#include "event_units.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "definition/def_registry.h"
#include "shell/messages.h"

namespace {
// Cuts to 7 characters plus terminator; a null buffer is skipped, so callers may leave out
// captions.
void put(char *buffer, const std::string &text) {
  if (buffer) std::snprintf(buffer, kCutUnitSize, "%s", text.c_str());
}
}  // namespace

int cut_units(int, char *c1, char *c2, char *c3, char *c4, char *c5, char *) {
  const std::string t1 = LRST(26.053f), t2 = LRST(26.054f), t3 = LRST(26.055f);
  const std::string t4 = LRST(26.056f), t5 = LRST(26.057f);
  // Systems 1 and 3 repeat the first caption in c2 and leave c3 untouched; the other systems leave
  // c4 and c5 untouched.
  if (messystemflag == 1 || messystemflag == 3) {
    put(c1, t1);
    put(c2, t1);
    put(c4, " " + t4);
    put(c5, " " + t5);
  } else {
    put(c1, t1);
    put(c2, t2);
    put(c3, t3);
  }
  return 0;
}

int event_variable_header(char *out, size_t size, const char *kindTag, int order, int textNumber,
                          const char *const units[6], int yKind) {
  if (!out || size == 0) return 0;
  char name[32];
  if (order > 0)
    std::snprintf(name, sizeof name, "event_ID_%s%2d", kindTag ? kindTag : "", order);
  else
    std::snprintf(name, sizeof name, "event_ID_%s", kindTag ? kindTag : "");
  char line[256];
  int n = std::snprintf(line, sizeof line, "%-25.25s%d", name, textNumber);
  if (order > 0) n += std::snprintf(line + n, sizeof line - n, " %d", order);
  n += std::snprintf(line + n, sizeof line - n, "#");
  for (int k = 0; k < 6; k++)
    n += std::snprintf(line + n, sizeof line - n, "[%.9s]%d", units && units[k] ? units[k] : "", k + 1);
  std::snprintf(line + n, sizeof line - n, "#%d#", yKind);
  // The smaller of the caller's size and 89 decides where the line is cut, so a small buffer loses
  // the trailing fields. A size of 1 yields an empty string.
  const size_t limit = size < static_cast<size_t>(kEventHeaderSize) ? size : static_cast<size_t>(kEventHeaderSize);
  line[limit - 1] = '\0';
  std::memcpy(out, line, std::strlen(line) + 1);
  return static_cast<int>(std::strlen(out));
}
