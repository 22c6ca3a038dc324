// The type configuration table: alternating key and value lines. A key is
// the beginning of its line (so "Filetype1" also finds "Filetype10" when that
// comes first); values are tokens separated by single blanks.
#include "cfg_table.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cfg.h"
#include "custom_strings.h"

static TypeConfigTable g_typeConfig = {nullptr, nullptr, 0, 0};

void FileTypenDeInitialisieren(void) {
  std::free(g_typeConfig.lines);
  std::free(g_typeConfig.text);
  g_typeConfig.lines = nullptr;
  g_typeConfig.text = nullptr;
  g_typeConfig.lineCount = 0;
}

void TypeConfig_Adopt(char *text) {
  FileTypenDeInitialisieren();
  g_typeConfig.text = text;
  g_typeConfig.lineCount = Split(text, "\n", &g_typeConfig.lines);
}

// The value line after the first line that begins with the key. A key on the
// last line (the empty piece after a final line feed does not count) has none.
static const char *value_of(const char *key) {
  size_t keyLength = std::strlen(key);
  int lines = g_typeConfig.lineCount;
  if (lines > 0 && g_typeConfig.lines[lines - 1][0] == '\0') lines--;
  for (int i = 0; i < lines; i++)
    if (std::strncmp(g_typeConfig.lines[i], key, keyLength) == 0) return i + 1 < lines ? g_typeConfig.lines[i + 1] : nullptr;
  return nullptr;
}

int get_int_cfg(const char *key, int count, int *values) {
  const char *p = value_of(key);
  if (!p) return -1;
  for (int j = 0; j < count; j++) {
    if (std::sscanf(p, "%d", &values[j]) < 1) return 1;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) p++;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
  }
  return 0;
}

int get_string_cfg(const char *key, int count, char *buffer, int stride) {
  const char *p = value_of(key);
  if (!p) return -1;
  if (stride < 1) return 1;
  for (int j = 0; j < count; j++) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
    if (!*p) return 1;
    const char *end = p;
    while (*end && !std::isspace(static_cast<unsigned char>(*end))) end++;
    // Every token stays in its own slot: a longer one is cut there.
    size_t length = static_cast<size_t>(end - p);
    if (length > static_cast<size_t>(stride - 1)) length = static_cast<size_t>(stride - 1);
    std::memcpy(buffer + j * stride, p, length);
    buffer[j * stride + length] = '\0';
    p = *end ? end + 1 : end;
  }
  return 0;
}

int exist_device(const char *countKey, const char *itemKey, const char *tag) {
  int n = 0;
  if (get_int_cfg(countKey, 1, &n) != 0) return 0;
  // Every file type takes a key and a value line: a larger count is damage.
  if (n > g_typeConfig.lineCount / 2) n = g_typeConfig.lineCount / 2;
  for (int i = 1; i <= n; i++) {
    char key[128], tokens[12] = {};
    std::snprintf(key, sizeof key, "%s%d", itemKey, i);
    get_string_cfg(key, 3, tokens, 4);
    if (std::strncmp(tokens + 8, tag, 3) == 0) return 1;
  }
  return 0;
}

int get_add_ini_on(void) { return g_typeConfig.addIni; }
void set_add_ini_on(int flag) { g_typeConfig.addIni = flag; }
