// Simulated exchanges for developing without a recorder: the reply of each
// request is a file named after the request's command type.
#include <cstdio>
#include <map>
#include <string>

#include "cv2_exchange.h"
#include "cv2_exchange_parts.h"
#include "cv2_trace.h"
#include "cvi_utility.h"
#include "kxp.h"
#include "netbios_client.h"
#include "trace_xml.h"
#include "xml/xml_utils.h"

namespace {

const int kStreamFirstPiece = 40000;
const char kBang[] = "\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";
const char kSendDone[] = "\r\n<!-- *** Simulated send complete. *** -->\r\n\r\n";
const char kReceiveDone[] = "\r\n<!-- *** Simulated receive complete. *** -->\r\n\r\n";

FILE *g_streamFile = nullptr;
// Files handed out by the split send, by their handle.
std::map<int, FILE *> g_sent;
// Handles count up from 1073741824, well clear of 0, the value send_to_cv2 leaves when there is no
// reply to read.
int g_nextHandle = 1 << 30;

// A request that yields no command type falls back to "reply.xml". The type array bounds the
// attribute at 129 bytes, NUL included.
std::string reply_path(const char *request, int requestLength) {
  char type[129] = "";
  kxp_handle parser = kxp_initialize();
  if (parser && request && requestLength > 0) kxp_parse_buffer(parser, request, requestLength);
  int found = kxp_util_xpath_attribute(parser, "//command_set/command", "type", type, sizeof type);
  kxp_release(parser);
  std::string name = found > 0 ? std::string(type) + "_reply.xml" : "reply.xml";
  char programDir[MAX_PATHNAME_LEN] = "";
  GetProjectDir(programDir);
  return std::string(programDir) + "/tcpip/TestRep/" + name;
}

void report_missing(const std::string &path) {
  std::fprintf(stderr, "%s", kBang);
  std::fprintf(stderr, "\nTesting reply %s not found.", path.c_str());
  std::fprintf(stderr, "%s", kBang);
}

// Opens the reply file of the request; traces the request when asked.
FILE *open_reply(const char *request, int requestLength, bool trace) {
  // The request has to be traced before the reply is read, because the talk and stream functions
  // pass the same block that read_into then overwrites.
  if (trace && Trace_Begin()) {
    Trace_Write(TraceXml_Request(request, requestLength));
    Trace_Write(kSendDone);
  }
  std::string path = reply_path(request, requestLength);
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) {
    report_missing(path);
    if (trace && Trace_IsOpen()) {
      Trace_Write("<!-- Testing reply not found. -->\n");
      Trace_Write(kReceiveDone);
    }
  }
  return f;
}

// One byte of the room is kept for the NUL: a room of 40001 takes at most 40000 bytes and puts the
// NUL at index 40000. A room of 1 gets just the NUL, a room of 0 is left untouched.
int read_into(FILE *f, char *block, int room) {
  int n = room > 1 ? static_cast<int>(std::fread(block, 1, static_cast<size_t>(room - 1), f)) : 0;
  if (room > 0) block[n] = '\0';
  return n;
}

void trace_received(const char *block, int n) {
  if (!Trace_IsOpen()) return;
  Trace_Write(TraceXml_Reply(block, n));
  Trace_Write(kReceiveDone);
}

}  // namespace

bool cv2_simulating(void) { return UseLocalHost == 1; }

int cv2_simulated_talk(char *block, int requestLength, int blockSize) {
  FILE *f = open_reply(block, requestLength, true);
  int n = 0;
  if (f) {
    n = read_into(f, block, blockSize);
    std::fclose(f);
    trace_received(block, n);
  }
  if (Trace_IsOpen()) Trace_Flush();
  return n;
}

int cv2_simulated_stream_init(char *block, int requestLength, int blockSize) {
  // A stream left open by an earlier call is closed first, since g_streamFile can hold one file
  // and overwriting it would leak the other.
  cv2_simulated_stream_close();
  g_streamFile = open_reply(block, requestLength, true);
  int n = 0;
  if (g_streamFile) {
    // The smaller limit wins: a block of 65536 bytes receives up to 40000, a block of 10000 up to
    // 9999. The file stays open even when this piece already holds all of it.
    n = read_into(g_streamFile, block, blockSize < kStreamFirstPiece + 1 ? blockSize : kStreamFirstPiece + 1);
    trace_received(block, n);
  }
  if (Trace_IsOpen()) Trace_Flush();
  return n;
}

int cv2_simulated_stream_read(char *destination, int room, int minimumPiece) {
  if (!g_streamFile || !destination || room <= 0) return 0;
  // With a room of 20000, a minimum of 5000 asks for 5000 bytes; a minimum of 0, or one of 20000
  // and more, asks for the whole room.
  int want = minimumPiece > 0 && minimumPiece < room ? minimumPiece : room;
  int n = static_cast<int>(std::fread(destination, 1, static_cast<size_t>(want), g_streamFile));
  if (n < room) destination[n] = '\0';
  // A short piece does not close the file; the following call reads 0 bytes and closes it.
  if (n == 0) cv2_simulated_stream_close();
  return n;
}

void cv2_simulated_stream_close(void) {
  if (g_streamFile) std::fclose(g_streamFile);
  g_streamFile = nullptr;
}

void cv2_simulated_send(const char *request, int requestLength, int *handle) {
  FILE *f = open_reply(request, requestLength, false);
  // The handle is not touched when the file is missing, so it keeps the 0 that send_to_cv2 stored
  // beforehand.
  if (!f) return;
  *handle = g_nextHandle++;
  g_sent[*handle] = f;
}

int cv2_simulated_read(int handle, char *buffer, int bufferSize) {
  auto sent = g_sent.find(handle);
  if (sent == g_sent.end()) {
    std::fprintf(stderr, "%s\nForward testing reply not found.%s", kBang, kBang);
    return 0;
  }
  FILE *f = sent->second;
  // The entry goes before the read, so a handle serves one read; a second one finds nothing and
  // returns 0. The file is closed even without a buffer.
  g_sent.erase(sent);
  int n = buffer ? read_into(f, buffer, bufferSize) : 0;
  std::fclose(f);
  return n;
}
