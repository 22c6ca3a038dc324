/*
 * Cuts the base64 text out from between its two markers, decodes it into a separate buffer and
 * copies the result back over the start of the caller's text.
 */
#include "def_recovery.h"

#include <cstdlib>
#include <cstring>

#include "link/base64_codec.h"

int cv1_xml_to_def(char *text, int size) {
  static const char kOpen[] = "\n<original_def_file>\n", kClose[] = "\n</original_def_file>\n";
  if (!text || size <= 0) return 0;
  char *begin = std::strstr(text, kOpen);
  if (!begin) return 0;
  char *end = std::strstr(text, kClose);
  if (!end) return 0;
  *end = '\0';
  begin += sizeof kOpen - 1;
  if (begin > end) return 0;  // the closing marker stood before the opening one
  char *decoded = nullptr;
  int length = 0;
  int result = 0;
  // The length must stay below size because the copy takes the NUL too: 100 bytes hold at most 99
  // characters.
  if (base64_decode_to_string(begin, static_cast<int>(end - begin), &decoded, &length) && length < size) {
    std::memcpy(text, decoded, static_cast<size_t>(length) + 1);
    result = length + 1;
  }
  std::free(decoded);
  return result;
}
