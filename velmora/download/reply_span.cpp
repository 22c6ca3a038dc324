/*
 * Finds a text by jumping with memchr to each candidate first byte and comparing the whole text
 * only where it still fits.
 */
#include "reply_span.h"

#include <cstring>

const char *find_in_span(ReplySpan span, const char *what) {
  size_t n = std::strlen(what);
  for (const char *p = span.begin; p && p + n <= span.end; ++p) {
    p = static_cast<const char *>(std::memchr(p, what[0], static_cast<size_t>(span.end - p)));
    if (!p || p + n > span.end) return nullptr;
    if (std::memcmp(p, what, n) == 0) return p;
  }
  return nullptr;
}
