// talk_to_cv2 and the steps its variants share. The program has one thread:
// the exchange blocks the user interface; only the start-up progress dialog
// processes events while a measurement's reply comes in.
#include "cv2_exchange.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cv2_exchange_parts.h"
#include "cv2_trace.h"
#include "cvi_toolbox.h"
#include "link_logs.h"
#include "nlk.h"
#include "shell/messages.h"
#include "shell/vlm695.h"
#include "trace_xml.h"

namespace {

const char kPopupTitle[] = "TCP/IP communication";
// Both the amount by which the reply block grows and the free room kept in it before each further
// read.
const int kGrowStep = 65536;

// Ids announced by the last set_measurement request; 0 means that no start-up dialog is opened.
int g_expectedIds = 0;
int g_startupDialog = 0;
std::string g_startupTitle;
std::vector<Cv2ProgressStep> g_steps;

// The port and size values that the getters return while at least one hold is open, in place of
// reading the settings each time.
struct HeldSettings {
  int holds = 0;
  int port = 0, uploadPort = 0, maxReplySize = 0;
} g_held;

int ini_int(const char *key, int defaultValue) {
  int value = defaultValue;
  ReadAppIniFile_Integer("PROGRAM", key, &value, defaultValue);
  return value;
}

// Sum of the ids that a set_measurement request announces.
void note_request(std::string_view request) {
  size_t at = request.find("set_measurement");
  // Other requests leave the earlier sum alone, so it is still there when a later exchange brings
  // the "start_measurement" reply.
  if (at == std::string_view::npos) return;
  const std::string_view tag = "<total_ids>";
  long long sum = 0;
  for (at = request.find(tag, at); at != std::string_view::npos; at = request.find(tag, at + 1)) {
    // strtol needs a terminated string, which a piece of the request is not, so a few characters
    // are copied out.
    std::string digits(request.substr(at + tag.size(), 16));
    char *end = nullptr;
    long v = std::strtol(digits.c_str(), &end, 10);
    if (end != digits.c_str()) sum += v;
  }
  g_expectedIds = sum < 0 ? 0 : sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

// Follows a command-port reply while a measurement starts: once the reply
// says "start_measurement", a dialog shows the ids that came back against
// those announced. Scans only what arrived since the last read.
struct StartupProgress {
  // How far the reply was scanned for the marker and for the ids. Both begin at 0 with each
  // exchange.
  size_t searched = 0, counted = 0;
  long long ids = 0;

  void update(const char *reply, size_t total) {
    std::string_view text(reply, total);
    if (!g_startupDialog && g_expectedIds != 0) {
      const std::string_view marker = "start_measurement";
      // Steps back by one character less than the marker, so that a marker split between two reads
      // is still found. With 17 characters and 100 searched, the search resumes at 84.
      size_t from = searched > marker.size() ? searched - marker.size() + 1 : 0;
      searched = total;
      if (text.find(marker, from) == std::string_view::npos) return;
      g_startupTitle = LRST(3.054f);
      g_startupDialog = CreateProgressDialog(g_startupTitle.c_str(), "[ % ]", 1, VAL_FULL_MARKERS, nullptr);
      if (g_startupDialog < 0) g_startupDialog = 0;
    }
    if (!g_startupDialog) return;
    // On the call that opens the dialog this begins at the start of the reply, so ids that came
    // before the marker was seen count too.
    for (size_t at = text.find("id=", counted); at != std::string_view::npos; at = text.find("id=", at + 1)) ids++;
    // The last two characters may be the start of a split "id=". Going back by only two cannot
    // count a whole one twice.
    counted = total >= 2 ? total - 2 : 0;
    // With 30 of 120 ids back this shows 25 percent.
    if (g_expectedIds > 0) cv2_progress(g_startupDialog, g_startupTitle.c_str(), static_cast<int>(ids * 100 / g_expectedIds), 1);
  }
};

}  // namespace

int Cv2_RecorderPort(void) { return g_held.holds ? g_held.port : ini_int("RecorderPort", 30000); }
int Cv2_RecorderUploadPort(void) {
  return g_held.holds ? g_held.uploadPort : ini_int("RecorderUploadPort", 30001);
}
int Cv2_MaxReplySize(void) { return g_held.holds ? g_held.maxReplySize : ini_int("MaxReplySize", 1 << 30); }

void Cv2_HoldSettings(void) {
  // Only the outermost hold reads the settings; nested ones just count. The values therefore stay
  // the same until the last release.
  if (g_held.holds == 0) {
    g_held.port = ini_int("RecorderPort", 30000);
    g_held.uploadPort = ini_int("RecorderUploadPort", 30001);
    g_held.maxReplySize = ini_int("MaxReplySize", 1 << 30);
  }
  g_held.holds++;
}

void Cv2_ReleaseSettings(void) {
  if (g_held.holds > 0) g_held.holds--;
}
int Cv2_ExpectedIds(void) { return g_expectedIds; }
const std::vector<Cv2ProgressStep> &Cv2_ProgressSteps(void) { return g_steps; }

void cv2_popup(const char *text) { popup_log(kPopupTitle, text); }

void cv2_report_failure(int code) {
  cv2_popup(code == NLK_SOCKET_EXCEPTION         ? "Socket exception"
            : code == NLK_COMMUNICATION_FAILURE ? "Socket / communication failure."
                                                : "Unknown error");
}

void cv2_progress(int dialog, const char *title, int percent, int processEvents) {
  // Each step is also kept in a list, which Cv2_ProgressSteps hands out.
  g_steps.push_back({title, percent});
  UpdateProgressDialog(dialog, percent, processEvents);
}

void cv2_trace_request(const char *request, int length, int sendKind) {
  if (!Trace_Begin()) return;
  Trace_Write(TraceXml_Request(request, length));
  Trace_Record(sendKind, length);
  // The times "from send" in the later trace lines are measured from this mark.
  Trace_Mark();
  Trace_Flush();
}

void cv2_trace_reply(const char *reply, int received, int result, int port, bool commandPort, int receiveKind) {
  if (!Trace_IsOpen()) return;
  if (commandPort)
    Trace_Write(TraceXml_Reply(reply, received));
  else
    Trace_Printf("<!-- %d bytes of binary data received from port %u -->\n", received, static_cast<unsigned>(port));
  Trace_Record(receiveKind, result);
  Trace_Mark();
  Trace_Flush();
}

// A text reply from the command port gets a terminating NUL that is counted in the result: 10
// bytes without one become 11. Errors, empty replies, binary data, replies that already end in NUL
// and a full block pass unchanged.
int cv2_nul_rule(char *block, int result, long long size, bool commandPort) {
  if (!commandPort || result <= 0 || result >= size || block[result - 1] == '\0') return result;
  block[result] = '\0';
  return result + 1;
}

int talk_to_cv2(const char *host, int port, char **block, int requestLength, int blockSize) {
  Trace_Enabled();
  // The request and the reply share the block, so the request has to fit into it. Bad arguments
  // give -1, while a failed connection gives 0 after its popup.
  if (!block || !*block || blockSize <= 0 || requestLength < 0 || requestLength > blockSize) return -1;
  // A simulated exchange is answered here, before any connection is made.
  if (cv2_simulating()) return cv2_simulated_talk(*block, requestLength, blockSize);
  const bool commandPort = port == Cv2_RecorderPort();
  int handle = nlk_connect(host, static_cast<unsigned short>(port));
  if (!handle) {
    cv2_popup("Unable to connect");
    return 0;
  }
  cv2_trace_request(*block, requestLength, kTraceSend);
  if (requestLength > 0) {
    if (g_startupDialog) {
      DiscardProgressDialog(g_startupDialog);
      g_startupDialog = 0;
    }
    note_request(std::string_view(*block, static_cast<size_t>(requestLength)));
    nlk_write(handle, *block, requestLength);
    // Only the sending side is finished; the reply is read over the same handle below.
    nlk_close_write(handle);
  }

  const long long maxSize = Cv2_MaxReplySize();
  long long size = blockSize;
  // The reply is written from the start of the block, over the request, which is why the request
  // is traced and sent before the loop.
  int total = 0, result = 0, last = 0;
  StartupProgress progress;
  for (;;) {
    last = nlk_read(handle, *block + total, static_cast<int>(size - total));
    // 0 means that the other side closed the connection, a negative value is an error code. Both
    // end the loop.
    if (last < 1) {
      result = last;
      break;
    }
    total += last;
    // Keeps at least one step of room free, which also leaves a byte for the NUL set below. A
    // block of 65536 that receives 10 bytes grows to 131072 at once.
    if (size - total < kGrowStep) {
      // Reaching the size limit and running out of memory are treated alike: the exchange ends as
      // a communication failure.
      char *grown = size + kGrowStep <= maxSize
                        ? static_cast<char *>(std::realloc(*block, static_cast<size_t>(size + kGrowStep)))
                        : nullptr;
      if (!grown) {  // the old block stays the caller's
        result = last = NLK_COMMUNICATION_FAILURE;
        break;
      }
      *block = grown;
      size += kGrowStep;
    }
    if (Trace_IsOpen())
      Trace_Printf("<!-- *** Chunk[%d] received (after %+7.3f sec from send). *** -->\r\n", last, Trace_SinceMark());
    (*block)[total] = '\0';
    if (commandPort) progress.update(*block, static_cast<size_t>(total));
  }
  if (g_startupDialog) {
    // The announced ids are used up once their dialog was shown, so the next reply does not open
    // another.
    g_expectedIds = 0;
    DiscardProgressDialog(g_startupDialog);
    g_startupDialog = 0;
  }
  if (last == 0) {
    if (Trace_IsOpen())
      Trace_Printf("<!-- *** Closing packet received (after %+7.3f sec from send). *** -->\r\n\r\n", Trace_SinceMark());
    // Only an orderly close turns the collected bytes into the result. After an error the code
    // stays, and the bytes are at most traced as truncated.
    result = total;
  }
  if (result < 0) {
    cv2_report_failure(result);
    if (Trace_IsOpen()) {
      Trace_Printf("<!-- Socket exception: %d on port# %d-->\n", result, port);
      if (total > 0 && commandPort)
        Trace_Write("<!-- Truncated reply: -->\n<![CDATA[\n" + TraceXml_CdataContent(*block, total) + "\n]]>\n");
      else if (total > 0)
        Trace_Printf("\n<!-- %d bytes of binary data (truncated) received from port %u -->\n", total,
                     static_cast<unsigned>(port));
      Trace_Flush();
    }
  } else {
    cv2_trace_reply(*block, total, result, port, commandPort, kTraceReceive);
  }
  nlk_disconnect(handle);
  // The NUL is added after tracing, so the trace shows the number of bytes really received.
  return cv2_nul_rule(*block, result, size, commandPort);
}

// Reverses the bytes of each element in place: 01 02 03 04 becomes 04 03 02 01, and the middle
// byte of an odd size stays. A null buffer or one-byte elements are left alone, but the count is
// returned all the same.
int swap_end(void *buffer, int elementSize, int count) {
  unsigned char *p = static_cast<unsigned char *>(buffer);
  for (int i = 0; p && elementSize > 1 && i < count; i++, p += elementSize)
    for (int j = 0; j < elementSize / 2; j++) {
      unsigned char t = p[j];
      p[j] = p[elementSize - 1 - j];
      p[elementSize - 1 - j] = t;
    }
  return count;
}

void Cv2Exchange_ResetForTests(void) {
  // The dialog has to go before its handle is cleared, since the handle is kept nowhere else.
  if (g_startupDialog) DiscardProgressDialog(g_startupDialog);
  g_startupDialog = 0;
  g_expectedIds = 0;
  g_steps.clear();
  g_held = HeldSettings{};
  talk_to_cv2_stream_deinit();
  Trace_ResetForTests();
}
