// Every step appends to the NUL-terminated text already in the buffer and
// leaves that text as it was when it fails. A definition file is never cut to
// the room left: one that does not fit fails the block.
#include "definition_block.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base64_codec.h"

namespace {

DefToXmlTranslator g_translator = nullptr;
const char kOriginalFileElement[] = "original_def_file";
const char kBlockOpen[] = "\n<![CDATA[\n";
const char kBlockClose[] = "\n]]>\n";

// Reads the whole file into dest (room bytes, a NUL after the bytes); the
// byte count, -1 when it cannot be opened or does not fit.
int read_whole(const char *path, char *dest, int room) {
  if (room < 1) return -1;
  FILE *f = std::fopen(path, "rb");
  if (!f) return -1;
  size_t n = std::fread(dest, 1, static_cast<size_t>(room), f);
  bool error = std::ferror(f) != 0;
  std::fclose(f);
  if (error || n >= static_cast<size_t>(room)) return -1;  // room - 1 bytes at most, so the NUL fits
  dest[n] = '\0';
  return static_cast<int>(n);
}

int append(char *buffer, int size, const char *text) {
  size_t used = std::strlen(buffer), add = std::strlen(text);
  if (used + add >= static_cast<size_t>(size)) return 0;
  std::memcpy(buffer + used, text, add + 1);
  return 1;
}

}  // namespace

int add_translated_def_file(const char *path, char *buffer, int size) {
  if (!path || !buffer || size <= 0) return 0;
  int used = static_cast<int>(strnlen(buffer, static_cast<size_t>(size)));
  if (used >= size) return 0;
  int read = read_whole(path, buffer + used, size - used);
  if (read <= 0 || !g_translator || g_translator(buffer + used, size - used) <= 0) {
    buffer[used] = '\0';
    return 0;
  }
  return 1;
}

int add_base64_encoded_file(const char *path, const char *name, char *buffer, int size) {
  if (!path || !name || !buffer || size <= 0) return 0;
  int used = static_cast<int>(strnlen(buffer, static_cast<size_t>(size)));
  if (used >= size) return 0;
  char open[128], close[128];
  if (std::snprintf(open, sizeof open, "\n<%s>\n", name) >= static_cast<int>(sizeof open) ||
      std::snprintf(close, sizeof close, "\n</%s>\n", name) >= static_cast<int>(sizeof close))
    return 0;
  int ok = 0;
  char *text = nullptr;
  int textLength = 0;
  if (append(buffer, size, open)) {
    int start = used + static_cast<int>(std::strlen(open));
    int read = read_whole(path, buffer + start, size - start);
    if (read > 0 && base64_encode(buffer + start, read, &text, &textLength) &&
        static_cast<long long>(start) + textLength + static_cast<long long>(std::strlen(close)) < size) {
      std::memcpy(buffer + start, text, static_cast<size_t>(textLength));
      std::strcpy(buffer + start + textLength, close);
      ok = 1;
    }
  }
  std::free(text);
  if (!ok) buffer[used] = '\0';
  return ok;
}

int prepare_set_change_measurement_xml(const char *path, char *buffer, int *size) {
  if (!path || !buffer || !size || *size <= 0) return 0;
  buffer[0] = '\0';
  if (!append(buffer, *size, kBlockOpen) || !add_translated_def_file(path, buffer, *size) ||
      !add_base64_encoded_file(path, kOriginalFileElement, buffer, *size))
    return 0;
  // The closing lines and the command around the block need these bytes.
  if (static_cast<long long>(std::strlen(buffer)) + 10 >= *size) return 0;
  append(buffer, *size, kBlockClose);
  *size = static_cast<int>(std::strlen(buffer));
  return 1;
}

int retrieve_base64_encoded_file(const char *outputPath, const char *startMarker, const char *endMarker,
                                 const char *text) {
  if (!outputPath || !startMarker || !endMarker || !text || !*startMarker || !*endMarker) return 0;
  const char *start = std::strstr(text, startMarker);
  const char *end = std::strstr(text, endMarker);
  if (!start || !end) return 0;
  start += std::strlen(startMarker);
  if (end < start) return 0;
  char *bytes = nullptr;
  int count = 0;
  if (!base64_decode(start, static_cast<int>(end - start), &bytes, &count)) return 0;
  int ok = 0;
  if (FILE *f = std::fopen(outputPath, "wb")) {
    ok = std::fwrite(bytes, 1, static_cast<size_t>(count), f) == static_cast<size_t>(count);
    if (std::fclose(f) != 0) ok = 0;
  }
  std::free(bytes);
  return ok;
}

void DefinitionBlock_BindTranslator(DefToXmlTranslator translator) { g_translator = translator; }
