// Times come from the run-time's seconds timer.
#include "cv2_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cvi_clock.h"
#include "pq_tmpfile.h"
#include "shell/vlm695.h"

namespace {

const char kTraceFile[] = "./trace_comm.xml";
const char kClosing[] = "</trace>\r\n";
// Must equal the length of kClosing, 8 characters of tag plus CR and LF; Trace_Flush steps back by
// this much.
const int kClosingLength = 10;

// -1 until the switch has been asked for, then 0 or 1 for the rest of the run.
int g_switch = -1;
FILE *g_buffer = nullptr;
bool g_firstFlush = true;
// Both are set when Trace_Begin opens a buffer. Trace_Flush reopens the buffer itself and leaves
// them alone, so times run on across flushes.
double g_start = 0, g_mark = 0;

}  // namespace

int Trace_Enabled(void) {
  if (g_switch < 0) g_switch = IsTraceCommEnabled() ? 1 : 0;
  return g_switch;
}

bool Trace_Begin(void) {
  if (!g_buffer && Trace_Enabled()) {
    g_buffer = PQtmpfile("trc_log");
    if (g_buffer) g_start = g_mark = Timer();
  }
  return g_buffer != nullptr;
}

bool Trace_IsOpen(void) { return g_buffer != nullptr; }

void Trace_Write(const std::string &text) {
  if (g_buffer) std::fwrite(text.data(), 1, text.size(), g_buffer);
}

void Trace_Printf(const char *format, ...) {
  if (!g_buffer) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(g_buffer, format, args);
  va_end(args);
}

double Trace_SinceStart(void) { return Timer() - g_start; }
double Trace_SinceMark(void) { return Timer() - g_mark; }
void Trace_Mark(void) { g_mark = Timer(); }

void Trace_Record(int kind, int count) {
  static const char *const kFormats[] = {
      "\r\n<!-- *** Send[%d] completed (at %7.3f / after %+7.3f sec). *** -->\r\n\r\n",
      "\r\n<!-- *** Send[%d] (optimized query) completed (at %7.3f / after %+7.3f sec). *** -->\r\n\r\n",
      "\r\n<!-- *** Receive[%d] completed (at %7.3f / after %+7.3f sec). *** -->\r\n\r\n",
      "\r\n<!-- *** Receive[%d] (optimized query) completed (at %7.3f / after %+7.3f sec). *** -->\r\n\r\n",
  };
  // The kind is used as an index without a check, so the order of kFormats must follow the enum in
  // the header.
  Trace_Printf(kFormats[kind], count, Trace_SinceStart(), Trace_SinceMark());
}

void Trace_Flush(void) {
  if (!g_buffer) return;
  // "rb+" keeps the existing content and allows overwriting at a position, which "ab" would not.
  // g_firstFlush is cleared after a successful open, so a failed first flush is tried again with
  // "wb".
  FILE *out = std::fopen(kTraceFile, g_firstFlush ? "wb" : "rb+");
  if (!out) return;
  g_firstFlush = false;
  std::fseek(out, 0, SEEK_END);
  long size = std::ftell(out);
  if (size <= 0) {
    std::fputs("<trace>\r\n", out);
  } else if (size >= kClosingLength) {
    char tail[kClosingLength];
    std::fseek(out, size - kClosingLength, SEEK_SET);
    bool closed = std::fread(tail, 1, kClosingLength, out) == kClosingLength &&
                  std::memcmp(tail, kClosing, kClosingLength) == 0;
    // In a file of 500 bytes that ends with the closing tag, writing resumes at 490 and covers the
    // tag; otherwise it resumes at 500. The seek is also required between reading and writing the
    // same stream.
    std::fseek(out, closed ? size - kClosingLength : size, SEEK_SET);
  }
  std::fflush(g_buffer);
  std::rewind(g_buffer);
  char block[1024];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, g_buffer)) > 0) std::fwrite(block, 1, n, out);
  std::fputs(kClosing, out);
  std::fclose(out);
  std::fclose(g_buffer);
  // A new buffer is opened at once, so Trace_IsOpen stays true for callers that do not call
  // Trace_Begin again.
  g_buffer = PQtmpfile("trc_log");
}

void Trace_ResetForTests(void) {
  if (g_buffer) std::fclose(g_buffer);
  g_buffer = nullptr;
  g_switch = -1;
  g_firstFlush = true;
  g_start = g_mark = 0;
}
