// Text-mode FILE streams over the C library's binary ones (glibc cookies).
#include "cvi_textfile.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "cvi_ini_doc.h"

namespace {
// Wraps a binary stream so that its reader sees LF for CR LF and its writer's LF goes out as CR
// LF. The opener hands a TextFile to the C library as the cookie, which comes back in each
// callback until closing frees it. Modes containing 'b' bypass all this.
struct TextFile {
  FILE *raw;
  bool pendingCR;  // a CR read at the end of a block, not yet known to precede LF
};

ssize_t text_read(void *cookie, char *buf, size_t size) {
  auto *tf = static_cast<TextFile *>(cookie);
  size_t out = 0;
  while (out < size) {
    int c;
    if (tf->pendingCR) {
      tf->pendingCR = false;
      c = std::fgetc(tf->raw);
      if (c == '\n') {
        buf[out++] = '\n';
        continue;
      }
      buf[out++] = '\r';
      if (c == EOF) break;
      // The byte after a lone CR goes back to be examined afresh, as it may be a CR that starts a
      // pair itself.
      std::ungetc(c, tf->raw);
      continue;
    }
    c = std::fgetc(tf->raw);
    if (c == EOF) break;
    if (c == '\r') {
      tf->pendingCR = true;
      continue;
    }
    buf[out++] = static_cast<char>(c);
  }
  if (out == 0 && tf->pendingCR) {
    tf->pendingCR = false;
    buf[out++] = '\r';
  }
  // Bytes read before an error are delivered first; 0 would mean end of file.
  return std::ferror(tf->raw) && out == 0 ? -1 : static_cast<ssize_t>(out);
}

ssize_t text_write(void *cookie, const char *buf, size_t size) {
  auto *tf = static_cast<TextFile *>(cookie);
  for (size_t k = 0; k < size; k++) {
    if (buf[k] == '\n' && std::fputc('\r', tf->raw) == EOF) return -1;
    if (std::fputc(static_cast<unsigned char>(buf[k]), tf->raw) == EOF) return -1;
  }
  // Counts the caller's bytes: "a\n" puts three in the file but returns 2.
  return static_cast<ssize_t>(size);
}

int text_close(void *cookie) {
  auto *tf = static_cast<TextFile *>(cookie);
  int rc = std::fclose(tf->raw);
  delete tf;
  return rc;
}
}  // namespace

FILE *cvi_fopen_text(const char *path, const char *mode) {
  if (!path || !mode) return nullptr;
  std::string native = cvi::native_path(path);
  if (std::strchr(mode, 'b')) return std::fopen(native.c_str(), mode);
  std::string rawMode = std::string(mode) + "b";
  FILE *raw = std::fopen(native.c_str(), rawMode.c_str());
  if (!raw) return nullptr;
  auto *tf = new (std::nothrow) TextFile{raw, false};
  if (!tf) {
    std::fclose(raw);
    return nullptr;
  }
  cookie_io_functions_t io = {text_read, text_write, nullptr, text_close};
  FILE *f = fopencookie(tf, mode, io);
  // Without a stream nothing would ever call the close callback, so the cookie and raw file are
  // released here.
  if (!f) text_close(tf);
  return f;
}
