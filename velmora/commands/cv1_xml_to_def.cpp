// The way back from a stored measurement's data text to the definition file
// the PC stored with it (the translator proper may replace this one).
#include <cstdlib>
#include <cstring>

#include "base64_codec.h"
#include "cv1_measurement_commands.h"

__attribute__((weak)) int cv1_xml_to_def(char *text, int size) {
  static const char open[] = "\n<original_def_file>\n", close[] = "\n</original_def_file>\n";
  if (!text || size <= 0) return 0;
  char *begin = std::strstr(text, open);
  char *end = std::strstr(text, close);
  if (!begin || !end) return 0;
  *end = '\0';
  begin += sizeof open - 1;
  if (begin > end) return 0;
  char *decoded = nullptr;
  int length = 0;
  if (!base64_decode_to_string(begin, static_cast<int>(end - begin), &decoded, &length)) {
    std::free(decoded);
    return 0;
  }
  int result = 0;
  if (length < size) {
    std::memcpy(text, decoded, static_cast<size_t>(length) + 1);
    result = length + 1;
  }
  std::free(decoded);
  return result;
}
