// The block transfers of the serial link. A FREADS block is checked sub-block
// by sub-block as it arrives; a bad sub-block is asked for again at once
// (its number + 128) and found again in the stream, so a long block survives
// line noise without being sent whole again. Whole blocks are acknowledged
// (ACK blank, NAK tab); the recorder repeats a block whose ACK it missed.
#include "serial_blocks.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cvi_clock.h"
#include "cvi_rs232.h"
#include "cvi_settings.h"
#include "cvi_userint.h"
#include "serial_link.h"
#include "shell/progress_text_dialog.h"

namespace {

const double kReadTimeout = 2.0;
const double kCancelTimeout = 5.0;
const double kAckWaitTimeout = 0.2;
const int kTries = 5;
const int kFreadTries = 4;  // after five unanswered FREADS
const int kErrorLimit = 5;
const int kReceiveBuffer = 20000;
const int kDrain = 19000;
const int kSmallWrite = 1024;

unsigned le16(const unsigned char *p) { return p[0] | (p[1] << 8); }
std::int32_t le32(const unsigned char *p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}
unsigned sum_of(const unsigned char *p, int n) {
  unsigned s = 0;
  for (int i = 0; i < n; i++) s += p[i];
  return s;
}

double silence_limit(void) { return cvi::scaled_timeout(2.0); }

// Transfer state shared by the steps of one read.
struct Read_t {
  int port;
  char *buffer;
  long count;
  long total;
  int retries;
  int dialog;
  double begin;
  double lastShown;
  long lineBytes;  // bytes on the line so far, for the rate
};

// Shows the rate once 2 s have passed; true when the user cancelled.
bool read_progress(Read_t *r) {
  if (r->dialog <= 0) return false;
  double now = Timer(), elapsed = now - r->begin;
  if (elapsed <= 2.0 || now - r->lastShown < 0.25) return false;
  r->lastShown = now;
  char text[160];
  std::snprintf(text, sizeof text, "%5.1f kB/Sec       %5.1f kB of %5.1f kB       %d retries",
                r->lineBytes / 1000.0 / elapsed, r->lineBytes / 1000.0, r->count / 1000.0, r->retries);
  if (UpdateProgressTextDialog(r->dialog, text, 1) != 1) return false;
  Delay(0.6);
  SetComTime(r->port, kCancelTimeout);
  return true;
}

// Swallows the rest of a rejected block, up to 19000 bytes or until ComRd times out, so that its
// tail is not read as the next header.
void drain(int port) {
  std::vector<char> sink(kDrain);
  SetComTime(port, kReadTimeout);
  ComRd(port, sink.data(), kDrain);
}

// Bytes that already arrived behind what was used are taken first.
struct Leftover_t {
  unsigned char bytes[kReceiveBuffer + 8];
  int length = 0;
};

// Moves the kept bytes it did not use to the front and reads just the shortfall from the port. A
// result below want means that the port timed out or failed.
int take(int port, Leftover_t *left, unsigned char *out, int want) {
  int got = left->length < want ? left->length : want;
  std::memcpy(out, left->bytes, static_cast<size_t>(got));
  std::memmove(left->bytes, left->bytes + got, static_cast<size_t>(left->length - got));
  left->length -= got;
  if (got < want) {
    int more = ComRd(port, reinterpret_cast<char *>(out + got), want - got);
    if (more > 0) got += more;
  }
  return got;
}

bool send_request(int port, const char *word, long count, unsigned handle) {
  char line[96];
  std::snprintf(line, sizeof line, "%s %ld %u\r\n", word, count, handle);
  // Text, blank, check byte (which may be zero), blank, CR, LF.
  int length = static_cast<int>(std::strlen(line)) - 2 + 5;
  // The length had to be taken before this call, as a check byte of zero would end strlen early.
  // FREADS 100 3 has 12 characters of text, so 17 bytes go out.
  addCRC(line);
  return ComWrt(port, line, length) == length;
}

enum BodyResult { kBodyGood, kBodyBad, kBodyFail };

// Receives one FREADS body of L bytes and its block sum; the data are copied
// to the caller behind the total. *data gets the block's data count.
BodyResult receive_body(Read_t *r, int L, Leftover_t *left, int *data) {
  // rx holds the body from its first byte on: bytes before start have passed their check, bytes
  // from start to received are still unchecked. The checked part stays in place because the block
  // sum covers the whole body. The buffer is static, so two reads cannot run at once.
  static unsigned char rx[kReceiveBuffer + 8];
  std::memset(rx, 0xFF, sizeof rx);
  int received = 0, start = 0, k = 0, subErrors = 0, dataCount = 0;
  bool pending = false;
  double lastArrival = Timer();
  // Bytes that came with the header belong to the body.
  if (left->length > 0) {
    received = left->length < kReceiveBuffer ? left->length : kReceiveBuffer;
    std::memcpy(rx, left->bytes, static_cast<size_t>(received));
    left->length = 0;
  }
  // Requests sub-block k again, so number 3 goes out as 131, and forgets the unchecked bytes. The
  // checked part before start is kept.
  auto ask_again = [&]() {
    ComWrtByte(r->port, (k + 128) & 0xFF);
    subErrors++;
    r->retries++;
    received = start;
  };
  for (;;) {
    // Works off the complete sub-blocks in rx. With L = 600 they start at 0, 260 and 520, and the
    // last has 80 bytes, 76 of them data.
    while (!pending && start < L) {
      int end = start + kFreadsSubBlock < L ? start + kFreadsSubBlock : L;
      if (received < end) break;
      int n = SerialBlocks_SubBlock(rx, L, start, k);
      if (n < 0) {
        // Data sent before the request may still be on its way, so the bytes that follow are
        // searched for the repeat instead of being taken as sub-block k.
        pending = true;
        if (subErrors > kErrorLimit) return kBodyFail;
        ask_again();
        break;
      }
      dataCount += n;
      // Tested before the copy, so that a block with more data than the caller's buffer has left
      // cannot write past its end.
      if (dataCount > kFreadsDataMax || r->total + dataCount > r->count) return kBodyBad;
      // dataCount already includes n, hence the subtraction. The data land here before the block
      // sum is known; r->total moves later and just for a good block, so a repeat overwrites the
      // rejected copy.
      std::memcpy(r->buffer + r->total + dataCount - n, rx + start, static_cast<size_t>(n));
      r->lineBytes += n + 4;
      subErrors = 0;
      k = (k + 1) & 0xFF;
      start += kFreadsSubBlock;
    }
    if (start >= L) break;
    if (read_progress(r)) return kBodyFail;
    int queued = GetInQLen(r->port);
    bool full = received >= kReceiveBuffer;
    if (queued > 0 && !full) {
      int room = kReceiveBuffer - received;
      int got = ComRd(r->port, reinterpret_cast<char *>(rx + received), queued < room ? queued : room);
      if (got > 0) {
        received += got;
        lastArrival = Timer();
        if (pending) {
          // The data count the awaited sub-block must have: 256, or for L = 600 and start = 520
          // the remaining 600 - 520 - 4 = 76.
          int n = L - start - 4 < kFreadsSubBlockData ? L - start - 4 : kFreadsSubBlockData;
          int p = SerialBlocks_FindRestart(rx, start, received, n, k);
          if (p >= 0) {
            // Moves the repeat down to start, over the stale bytes. With start 260 and p 300,
            // received drops by 40, and the loop above then checks the sub-block in the usual way.
            std::memmove(rx + start, rx + p, static_cast<size_t>(received - p));
            received -= p - start;
            pending = false;
          }
        }
        continue;
      }
    }
    // After silence or with a full buffer the sub-block is requested again. Clearing pending makes
    // the next bytes count as its start; if they are not, the check fails and the search begins
    // again.
    if (full || Timer() - lastArrival >= silence_limit()) {
      ask_again();
      pending = false;
      lastArrival = Timer();
      if (subErrors > kErrorLimit) return kBodyFail;
      continue;
    }
    Delay(0.001);
  }
  // The block sum behind the body.
  unsigned char sum[2];
  // Bytes beyond the two sum bytes belong to the next header. With L = 600 and received = 610,
  // have is 10 and 8 bytes go to the leftover.
  int have = received - L;
  if (have > 2) {
    left->length = have - 2;
    std::memcpy(left->bytes, rx + L + 2, static_cast<size_t>(left->length));
    have = 2;
  }
  if (have > 0) std::memcpy(sum, rx + L, static_cast<size_t>(have));
  if (have < 2) {
    SetComTime(r->port, kReadTimeout);
    int more = ComRd(r->port, reinterpret_cast<char *>(sum + have), 2 - have);
    if (more > 0) have += more;
  }
  *data = dataCount;
  // The sum runs over the whole body, trailers included, and its low byte alone is compared. The
  // second byte is read so that it does not end up in front of the next header.
  return have == 2 && sum[0] == (sum_of(rx, L) & 0xFF) ? kBodyGood : kBodyBad;
}

int read_freads(Read_t *r, const unsigned char *firstHeader) {
  static Leftover_t left;
  left.length = 0;
  unsigned char header[8];
  std::memcpy(header, firstHeader, 8);
  int expected = 0, blockErrors = 0;
  for (;;) {
    int L = 0, data = 0;
    bool good = false;
    if (SerialBlocks_Header(header, 8, expected, &L) != 0) {
      drain(r->port);
    } else {
      BodyResult result = receive_body(r, L, &left, &data);
      if (result == kBodyFail) return 0;
      good = result == kBodyGood;
    }
    int answer = kSerialNak;
    if (good) {
      r->total += data;
      blockErrors = 0;
      answer = kSerialAck;
      expected++;
    } else {
      blockErrors++;
      r->retries++;
    }
    bool started = false;
    while (!started && blockErrors < kErrorLimit) {
      if (read_progress(r)) return 0;
      SetComTime(r->port, kReadTimeout);
      // A NAK asks for the block anew, so leftover and queue are emptied first; otherwise remains
      // of the bad block would be read as its header.
      if (answer == kSerialNak) {
        left.length = 0;
        FlushInQ(r->port);
        drain(r->port);
      }
      ComWrtByte(r->port, answer);
      // Four bytes are read first because the end marker has no more; waiting for eight would run
      // into the time-out at the end of the file.
      int got = take(r->port, &left, header, 4);
      answer = kSerialNak;
      if (got == 4) {
        if (SerialBlocks_Header(header, 4, expected, &L) == 1) {
          Delay(0.05);
          return static_cast<int>(r->total);
        }
        if (take(r->port, &left, header + 4, 4) == 4) {
          if (SerialBlocks_Header(header, 8, expected, &L) == 0) {
            started = true;
            blockErrors = 0;
            break;
          }
          // The recorder repeats a block whose ACK it missed.
          if (SerialBlocks_Header(header, 8, expected - 1, &L) == 0) answer = kSerialAck;
        }
      }
      blockErrors++;
      r->retries++;
    }
    if (!started) return 0;
  }
}

// Reads the blocks of the older protocol: a 2-byte length, the data, a sum byte and one more byte.
// A block of length 0 ends the file. A length from 0x8000 up turns negative through the 16-bit
// cast and is refused.
int read_fread(Read_t *r, const unsigned char *firstLength) {
  int L = static_cast<std::int16_t>(le16(firstLength));
  int errors = 0;
  for (;;) {
    int answer = kSerialNak;
    // A length the caller has no room for is refused before any byte is read.
    bool bad = L < 0 || L > r->count - r->total;
    if (!bad) {
      double lastGrowth = Timer();
      int queued = -1;
      for (;;) {
        int now = GetInQLen(r->port);
        if (now >= L + 2) break;
        // The silence is measured from the last growth of the queue, so a slow line may take as
        // long as it needs while bytes keep coming.
        if (now != queued) {
          queued = now;
          lastGrowth = Timer();
        } else if (Timer() - lastGrowth >= silence_limit()) {
          bad = true;
          break;
        }
        if (read_progress(r)) return 0;
        Delay(0.001);
      }
    }
    if (!bad) {
      SetComTime(r->port, kReadTimeout);
      if (L > 0 && ComRd(r->port, r->buffer + r->total, L) < L) return 0;
      unsigned char trailer[2];
      if (ComRd(r->port, reinterpret_cast<char *>(trailer), 2) < 2) return 0;
      if (trailer[0] == (sum_of(reinterpret_cast<unsigned char *>(r->buffer + r->total), L) & 0xFF)) {
        r->total += L;
        r->lineBytes += L;
        errors = 0;
        answer = kSerialAck;
        if (L == 0) {
          Delay(0.05);
          return static_cast<int>(r->total);
        }
      } else {
        bad = true;
      }
    }
    if (bad) {
      errors++;
      r->retries++;
    }
    bool next = false;
    while (!next && errors < kErrorLimit) {
      if (read_progress(r)) return 0;
      if (answer == kSerialNak) FlushInQ(r->port);
      SetComTime(r->port, kReadTimeout);
      ComWrtByte(r->port, answer);
      unsigned char length[2];
      if (ComRd(r->port, reinterpret_cast<char *>(length), 2) == 2) {
        // A NAKed block keeps its error count, so a block that goes on failing reaches the limit
        // even though its length arrives each time.
        if (answer == kSerialAck) errors = 0;
        L = static_cast<std::int16_t>(le16(length));
        next = true;
      } else {
        errors++;
        r->retries++;
      }
    }
    if (!next) return 0;
  }
}

}  // namespace

// A length is accepted if its complement follows: 516 is sent as 04 02 FB FD, then the block
// number in 4 bytes. The end marker has the same form with length 0 and is tested first, as it
// comes without a number.
int SerialBlocks_Header(const unsigned char *header, int available, int expectedNumber, int *length) {
  if (available < 4) return -1;
  if (header[0] == 0 && header[1] == 0 && header[2] == 0xFF && header[3] == 0xFF) return 1;
  if (available < 8) return -1;
  unsigned L = le16(header), complement = le16(header + 2);
  if (L != (~complement & 0xFFFF) || L > kFreadsLineMax || L == 0) return -1;
  if (le32(header + 4) != expectedNumber) return -1;
  if (length) *length = static_cast<int>(L);
  return 0;
}

// The trailer is located from the end: with length 600 and start 520, n is 76 and the trailer
// begins at 596. A body that leaves fewer than 4 bytes for its last sub-block, such as 262, makes
// n negative and is refused.
int SerialBlocks_SubBlock(const unsigned char *body, int length, int start, int sequence) {
  int end = start + kFreadsSubBlock < length ? start + kFreadsSubBlock : length;
  int n = end - start - 4;
  if (start < 0 || n < 0) return -1;
  const unsigned char *t = body + start + n;
  if (t[0] != (sequence & 0xFF) || t[1] != (~sequence & 0xFF)) return -1;
  if (le16(t + 2) != (sum_of(body + start, n) & 0xFFFF)) return -1;
  return n;
}

// p runs over possible trailer positions, the first being from + n, and the data are taken to be
// the n bytes before it. The sum is worked out just where number and complement match, and it
// rejects chance matches inside the data.
int SerialBlocks_FindRestart(const unsigned char *bytes, int from, int received, int n, int sequence) {
  if (n < 0) return -1;
  for (int p = from + n; p + 4 <= received; p++) {
    if (bytes[p] != (sequence & 0xFF) || bytes[p + 1] != (~sequence & 0xFF)) continue;
    if (le16(bytes + p + 2) == (sum_of(bytes + p - n, n) & 0xFFFF)) return p - n;
  }
  return -1;
}

int SerialBlocks_Read(char *buffer, long count, unsigned handle, int progressDialog) {
  int port = currentcom;
  if (!buffer || count <= 0 || port == 0) return 0;
  Read_t r = {port, buffer, count, 0, 0, progressDialog, Timer(), 0, 0};
  FlushInQ(port);
  FlushOutQ(port);
  SetComTime(port, kReadTimeout);
  unsigned char header[8];
  int limit = kTries;
  bool answered = false;
  // The protocol is read anew on each pass, as the fifth failed FREADS switches it and adds four
  // passes for FREAD. The choice outlives the call, so later reads start with FREAD.
  for (int attempt = 0; attempt < limit; attempt++) {
    bool freads = serial_read_protocol == 0;
    if (!send_request(port, freads ? "FREADS" : "FREAD", count, handle)) return 0;
    int want = freads ? 8 : 2;
    int got = ComRd(port, reinterpret_cast<char *>(header), want);
    if (got == want) {
      answered = true;
      break;
    }
    // An empty file ends at once.
    if (freads && got >= 4 && SerialBlocks_Header(header, 4, 0, nullptr) == 1) {
      Delay(0.05);
      return 0;
    }
    if (freads && attempt == kTries - 1) {
      serial_read_protocol = 1;
      limit += kFreadTries;
    }
  }
  if (!answered) {
    // No request was answered, which says nothing about the protocol, so the next read starts with
    // FREADS again.
    serial_read_protocol = 0;
    return 0;
  }
  return serial_read_protocol == 0 ? read_freads(&r, header) : read_fread(&r, header);
}

int SerialBlocks_Write(const char *data, long count, unsigned handle, int progressDialog) {
  int port = currentcom;
  if (!data || count <= 0 || port == 0) return 0;
  FlushInQ(port);
  FlushOutQ(port);
  if (!send_request(port, "FWRITE", count, handle)) return 0;
  if (ComRdByte(port) != kSerialAck) return 0;
  long done = 0;
  int naks = 0;
  double begin = Timer(), lastShown = 0;
  std::vector<char> frame(kFwriteBlockMax + 4);
  while (done < count) {
    // A frame is the length (low byte first), the data, a sum byte and a zero. 300 bytes give the
    // length 2C 01 and a frame of 304 bytes.
    int L = count - done < kFwriteBlockMax ? static_cast<int>(count - done) : kFwriteBlockMax;
    frame[0] = static_cast<char>(L & 0xFF);
    frame[1] = static_cast<char>(L >> 8);
    std::memcpy(frame.data() + 2, data + done, static_cast<size_t>(L));
    frame[static_cast<size_t>(L) + 2] =
        static_cast<char>(sum_of(reinterpret_cast<const unsigned char *>(data + done), L) & 0xFF);
    frame[static_cast<size_t>(L) + 3] = 0;
    if (ComWrt(port, frame.data(), L + 4) != L + 4) break;
    int answer = -1;
    // A small write waits once for its answer with the time-out in force. A larger one polls at
    // 0.2 s so that events and the progress dialog are served.
    if (count <= kSmallWrite) {
      answer = ComRdByte(port);
      if (answer < 0) break;
    } else {
      SetComTime(port, kAckWaitTimeout);
      for (;;) {
        answer = ComRdByte(port);
        if (answer >= 0) break;
        ProcessSystemEvents();
        double now = Timer(), elapsed = now - begin;
        if (progressDialog > 0 && elapsed > 2.0 && now - lastShown >= 0.25) {
          lastShown = now;
          int waiting = GetOutQLen(port);
          double onLine = static_cast<double>(done + L - (waiting > 0 ? waiting : 0));
          char text[128];
          std::snprintf(text, sizeof text, "%5.1f kB/Sec       %5.1f kB of %5.1f kB", onLine / 1000.0 / elapsed,
                        onLine / 1000.0, count / 1000.0);
          if (UpdateProgressTextDialog(progressDialog, text, 1) == 1) {
            FlushOutQ(port);
            SetComTime(port, kCancelTimeout);
            DiscardProgressTextDialog(progressDialog);
            errno = kSerialCancelErrno;
            return 0;
          }
        }
      }
      SetComTime(port, kCancelTimeout);
    }
    if (answer == kSerialNak) {
      // done has not moved, so the next pass sends the same block again. An ACK does not reset the
      // count: the sixth NAK of the whole write ends it.
      if (++naks <= kErrorLimit) continue;
      break;
    }
    if (answer != kSerialAck) break;
    done += L;
  }
  return static_cast<int>(done);
}
