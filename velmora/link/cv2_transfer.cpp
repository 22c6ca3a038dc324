// The variants of the exchange: upload through a data port (update_cv2), the
// split pair send_to_cv2 / read_from_cv2, and the streamed trio.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "cv2_exchange.h"
#include "cv2_exchange_parts.h"
#include "cv2_trace.h"
#include "cvi_clock.h"
#include "cvi_toolbox.h"
#include "nlk.h"

int Stream = 0;

namespace {

// The step by which update_cv2 grows its block, and also the least room that must remain after a
// read, both there and in read_from_cv2.
const int kGrowStep = 65536;
const int kUploadBlock = 20000;
const int kDataPortAttempts = 3;

// Ports of the connections handed out by send_to_cv2 and kept in Stream.
std::map<int, int> g_ports;
// Decides, while Stream is open, whether a piece gets a NUL; reset together with Stream.
int g_streamPort = 0;

// Reads a file whole; -2 when it cannot be opened, -12 without memory.
int read_upload(const char *path, char **bytes, long *count) {
  FILE *f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return -2;
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  std::rewind(f);
  // The extra byte keeps the request above zero for an empty file, where malloc(0) might return
  // null and look like missing memory. A length that cannot be determined also ends as -12.
  char *buffer = length >= 0 ? static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1)) : nullptr;
  if (!buffer) {
    std::fclose(f);
    return -12;
  }
  *count = static_cast<long>(std::fread(buffer, 1, static_cast<size_t>(length), f));
  std::fclose(f);
  *bytes = buffer;
  return 0;
}

void push_upload(const char *host, int dataPort, const char *bytes, long count) {
  int data = 0;
  // Each failed attempt is followed by a one-second wait, so giving up takes at least three
  // seconds. The function returns nothing: update_cv2 goes on to read the command port's reply
  // either way.
  for (int attempt = 0; attempt < kDataPortAttempts && !data; attempt++) {
    data = nlk_connect(host, static_cast<unsigned short>(dataPort));
    if (!data) Delay(1.0);
  }
  if (!data) {
    cv2_popup("Unable to connect to data port");
    return;
  }
  int dialog = 0;
  long sent = 0;
  // The comparison leaves the last block, at most 20000 bytes, to the write after the loop. A file
  // of 45000 bytes goes out as 20000, 20000 and 5000 with 44, 88 and 100 percent shown; one of
  // 20000 bytes or less needs no dialog.
  while (count - sent > kUploadBlock) {
    if (!dialog) {
      dialog = CreateProgressDialog("Transfer", "[ % ]", 1, VAL_FULL_MARKERS, nullptr);
      if (dialog < 0) dialog = 0;
    }
    nlk_write(data, bytes + sent, kUploadBlock);
    sent += kUploadBlock;
    // The product is formed in 64 bits because sent * 100 would overflow a 32-bit long beyond
    // about 21 million bytes.
    if (dialog) cv2_progress(dialog, "Transfer", static_cast<int>(static_cast<long long>(sent) * 100 / count), 0);
  }
  nlk_write(data, bytes + sent, static_cast<int>(count - sent));
  if (dialog) {
    cv2_progress(dialog, "Transfer", 100, 0);
    DiscardProgressDialog(dialog);
  }
  nlk_close_write(data);
  nlk_disconnect(data);
}

// Reads until the end of the stream, the piece is complete or the room is
// used up; the bytes read, or a negative code. *ended tells the stream's end.
int read_piece(int handle, char *destination, int room, int minimumPiece, bool *ended) {
  int total = 0;
  *ended = false;
  // The minimum is where reading stops, not a limit on the piece, since each read offers the whole
  // remaining room: with a minimum of 10000, two reads of 6000 return 12000. A minimum of 0
  // returns 0 without reading and without *ended set.
  while (total < room && total < minimumPiece) {
    int n = nlk_read(handle, destination + total, room - total);
    if (n < 0) return n;
    if (n == 0) {
      *ended = true;
      break;
    }
    total += n;
  }
  return total;
}

}  // namespace

int update_cv2(const char *host, int port, char **block, int requestLength, int blockSize, int dataPort,
               const char *path) {
  Trace_Enabled();
  if (!block || !*block || blockSize <= 0 || requestLength < 0 || requestLength > blockSize) return -1;
  char *upload = nullptr;
  long uploadSize = 0;
  // The file is loaded before connecting, so an unreadable one costs the recorder no connection.
  int opened = read_upload(path, &upload, &uploadSize);
  if (opened == -2) cv2_popup("Unable to open file");
  if (opened < 0) return opened;
  const bool commandPort = port == Cv2_RecorderPort();
  int handle = nlk_connect(host, static_cast<unsigned short>(port));
  if (!handle) {
    std::free(upload);
    cv2_popup("Unable to connect");
    return 0;
  }
  cv2_trace_request(*block, requestLength, kTraceSend);
  // The half-close marks the end of the request. With an empty request nothing is sent and the
  // sending side stays open.
  if (requestLength > 0) {
    nlk_write(handle, *block, requestLength);
    nlk_close_write(handle);
  }
  push_upload(host, dataPort, upload, uploadSize);
  std::free(upload);

  // Sizes are kept in 64 bits so that adding a growth step near the limit cannot overflow an int.
  const long long maxSize = Cv2_MaxReplySize();
  long long size = blockSize;
  int total = 0, result = 0;
  for (;;) {
    int n = nlk_read(handle, *block + total, static_cast<int>(size - total));
    if (n < 1) {
      result = n == 0 ? total : n;
      break;
    }
    total += n;
    // Growing before the next read keeps room for the NUL below and avoids a read with no room,
    // whose 0 would pass for the end of the stream. A block of 100000 bytes holding 40000 has
    // 60000 left and grows to 165536.
    if (size - total < kGrowStep) {
      char *grown = size + kGrowStep <= maxSize
                        ? static_cast<char *>(std::realloc(*block, static_cast<size_t>(size + kGrowStep)))
                        : nullptr;
      if (!grown) {
        // Reached when the limit or the memory is exhausted, even if the reply happened to be
        // complete. *block has not been replaced then, so the caller still owns a valid block.
        result = NLK_COMMUNICATION_FAILURE;
        break;
      }
      *block = grown;
      size += kGrowStep;
    }
    (*block)[total] = '\0';
  }
  if (result < 0)
    cv2_report_failure(result);
  else
    cv2_trace_reply(*block, total, result, port, commandPort, kTraceReceive);
  nlk_disconnect(handle);
  return cv2_nul_rule(*block, result, size, commandPort);
}

int send_to_cv2(const char *host, int port, const char *request, int requestLength, int, int *handle) {
  Trace_Enabled();
  if (!handle) return 0;
  *handle = 0;
  if (requestLength < 0 || (requestLength > 0 && !request)) return 0;
  if (cv2_simulating()) {
    // The result is 1 even when the reply file is missing; the handle 0 alone tells that.
    cv2_simulated_send(request, requestLength, handle);
    return 1;
  }
  int h = nlk_connect(host, static_cast<unsigned short>(port));
  if (!h) return 0;  // the caller tells the failure by the handle 0
  cv2_trace_request(request, requestLength, kTraceSendOptimized);
  if (requestLength > 0) {
    nlk_write(h, request, requestLength);
    nlk_close_write(h);
  }
  // Remembered because read_from_cv2 gets just the handle, yet the port decides how the reply is
  // traced and terminated.
  g_ports[h] = port;
  *handle = h;
  return 1;
}

int read_from_cv2(int handle, char *buffer, int bufferSize) {
  if (cv2_simulating()) return cv2_simulated_read(handle, buffer, bufferSize);
  if (!handle) return 0;
  auto known = g_ports.find(handle);
  // A handle without a recorded port is treated as a command-port connection.
  const bool commandPort = known == g_ports.end() || known->second == Cv2_RecorderPort();
  const int port = known == g_ports.end() ? Cv2_RecorderPort() : known->second;
  if (known != g_ports.end()) g_ports.erase(known);
  int total = 0, result = 0;
  if (!buffer || bufferSize < 1) {
    result = NLK_SOCKET_EXCEPTION;
  } else {
    for (;;) {
      int n = nlk_read(handle, buffer + total, bufferSize - total);
      if (n < 1) {
        result = n == 0 ? total : n;
        break;
      }
      total += n;
      // The test follows each read, so even a complete reply fails if it leaves too little room: a
      // buffer of 100000 bytes accepts 34464 bytes, but not 34465. Callers need 65536 bytes more
      // than the longest reply.
      if (bufferSize - total < kGrowStep) {  // no growth here: too little room for what may follow
        result = NLK_SOCKET_EXCEPTION;
        break;
      }
    }
  }
  if (result < 0)
    cv2_report_failure(result);
  else
    cv2_trace_reply(buffer, total, result, port, commandPort, kTraceReceiveOptimized);
  nlk_disconnect(handle);
  return cv2_nul_rule(buffer, result, bufferSize, commandPort);
}

int talk_to_cv2_stream_init(const char *host, int port, char **block, int requestLength, int blockSize,
                            int minimumPiece) {
  Trace_Enabled();
  // Runs before the arguments are checked, so even a refused call ends the previous stream.
  talk_to_cv2_stream_deinit();
  if (!block || !*block || blockSize <= 0 || requestLength < 0 || requestLength > blockSize) return -1;
  if (cv2_simulating()) return cv2_simulated_stream_init(*block, requestLength, blockSize);
  int handle = nlk_connect(host, static_cast<unsigned short>(port));
  if (!handle) {
    cv2_popup("Unable to connect");
    return 0;
  }
  cv2_trace_request(*block, requestLength, kTraceSend);
  if (requestLength > 0) {
    nlk_write(handle, *block, requestLength);
    nlk_close_write(handle);
  }
  bool ended = false;
  // The block is used at its given size and is not moved or grown here, unlike in update_cv2.
  int result = read_piece(handle, *block, blockSize, minimumPiece, &ended);
  if (result < 0) {
    cv2_report_failure(result);
    // The connection is not in Stream yet, so talk_to_cv2_stream_deinit could not close it.
    nlk_disconnect(handle);
    return result;
  }
  // This NUL is not counted in the result and is left out when the piece fills the block.
  if (port == Cv2_RecorderPort() && result < blockSize) (*block)[result] = '\0';
  if (Trace_IsOpen()) {
    Trace_Record(kTraceReceive, result);
    Trace_Mark();
    Trace_Flush();
  }
  // A reply that ended within the first piece leaves Stream at 0, so the next
  // talk_to_cv2_stream_read returns 0 at once.
  if (ended) {
    nlk_disconnect(handle);
  } else {
    Stream = handle;
    g_streamPort = port;
  }
  return result;
}

int talk_to_cv2_stream_read(char *destination, int room, int minimumPiece) {
  if (cv2_simulating()) return cv2_simulated_stream_read(destination, room, minimumPiece);
  if (!Stream) return 0;
  if (!destination || room <= 0) return 0;
  bool ended = false;
  int result = read_piece(Stream, destination, room, minimumPiece, &ended);
  if (result < 0) {
    cv2_report_failure(result);
    // An error ends the stream for good: later reads return 0, not the code again.
    talk_to_cv2_stream_deinit();
    return result;
  }
  if (g_streamPort == Cv2_RecorderPort() && result < room) destination[result] = '\0';
  if (Trace_IsOpen()) {
    Trace_Record(kTraceReceive, result);
    Trace_Mark();
    Trace_Flush();
  }
  if (ended) talk_to_cv2_stream_deinit();
  return result;
}

// May be called at any time, also twice, since it does nothing for a stream that is not open.
void talk_to_cv2_stream_deinit(void) {
  cv2_simulated_stream_close();
  if (Stream) nlk_disconnect(Stream);
  Stream = 0;
  g_streamPort = 0;
}
