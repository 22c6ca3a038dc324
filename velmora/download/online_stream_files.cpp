/*
 * Builds an online stream file over one or more calls, with separate state for the oscilloscope
 * and transient kinds. The first pass makes a temporary file, reads samples, derives the channel
 * scales and writes the header; later passes append samples with those scales, and the pass that
 * reaches pointstodisc adds a closing byte and rewinds. What survives between calls is the slot's
 * file, the stream's points_read and g_scales, so the file position must stay at the end while the
 * stream is incomplete.
 */
#include "online_stream_files.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "commands/online_data.h"
#include "commands/online_stream.h"
#include "link/link_logs.h"
#include "link/pq_tmpfile.h"

namespace {

enum { kLabelBytes = 128 };
const double kSampleMax = 32767, kSampleMin = -32768;

// The channel scales the first pass wrote into the header; later passes
// write with them.
float g_scales[2][kOnlineStreamSlots];

// The flag is only ever cleared, so a whole run of writes can be checked once at the end.
void put(FILE *file, const void *data, size_t size, bool *ok) {
  if (std::fwrite(data, 1, size, file) != size) *ok = false;
}

void answer(char *buffer, int *length, const char *text) {
  std::strcpy(buffer, text);
  *length = static_cast<int>(std::strlen(text));
}

void answer_kind(char *buffer, int *length, int kind) { *length = std::snprintf(buffer, 16, "O%d", kind); }

std::int16_t sample_of(double value, float scale) {
  // A later pass may bring values beyond what the first pass scaled for:
  // they are held at the ends rather than wrapping to the other sign.
  double s = std::floor(value / scale + 0.5);
  // The negated test lets NaN land here too, where it becomes 0. With scale 0.002 a value of 64
  // gives 32000, while 70 would give 35000 and is held at 32767.
  if (!(s <= kSampleMax)) return s != s ? 0 : 32767;
  if (s < kSampleMin) return -32768;
  return static_cast<std::int16_t>(s);
}

// Fields are written one by one, without padding: two oscilloscope channels take 139 bytes each
// and the tail 21, 299 in all. The total is the count aimed at, not the count read, so later
// passes need not rewrite the header.
void write_header(FILE *file, bool osc, const OnlineStream &stream, const int *used, int count, const float *scales,
                  std::int32_t startSeconds, std::uint32_t startFraction, double interval, bool *ok) {
  for (int c = 0; c < count; c++) {
    char label[kLabelBytes] = {};
    std::snprintf(label, sizeof label, "%s default 1.00000", stream.channels[used[c]].label);
    put(file, label, sizeof label, ok);
    if (osc) {
      const float zero = 0.0f;
      const std::int16_t none = 0;
      const std::uint8_t end = 0;
      put(file, &zero, 4, ok);
      put(file, &none, 2, ok);
      put(file, &scales[c], 4, ok);
      put(file, &end, 1, ok);
    } else {
      const std::uint8_t end = 0x40;
      put(file, &scales[c], 4, ok);
      put(file, &end, 1, ok);
    }
  }
  const std::int32_t total = stream.pointstodisc, one = 1;
  put(file, &startSeconds, 4, ok);
  put(file, &startFraction, 4, ok);
  if (osc) {
    const float step = static_cast<float>(interval);
    const std::uint8_t end = 0;
    put(file, &step, 4, ok);
    put(file, &total, 4, ok);
    put(file, &one, 4, ok);
    put(file, &end, 1, ok);
  } else {
    const float zero = 0.0f;
    const std::int32_t none = 0;
    const std::uint8_t end = 0x40;
    put(file, &interval, 8, ok);
    put(file, &total, 4, ok);
    put(file, &one, 4, ok);
    put(file, &zero, 4, ok);
    put(file, &none, 4, ok);
    put(file, &end, 1, ok);
  }
}

}  // namespace

int cv1_online_stream_pass(EmulSlot *slot, int kind, const char *host, char *buffer, int *length) {
  const bool osc = kind == kOnlineOscKind;
  OnlineStream &stream = osc ? emul_rt : emul_rtn;
  const int slots = osc ? kOnlineRtSlots : kOnlineRtnSlots;
  float *scales = g_scales[osc ? 0 : 1];
  int handles[kOnlineStreamSlots + 1], used[kOnlineStreamSlots], count = 0;
  for (int i = 0; i < slots; i++)
    if (stream.channels[i].label[0]) {
      used[count] = i;
      handles[count++] = static_cast<int>(stream.channels[i].handle);
    }
  // Zero ends the handle list, so the array has one place more than there are slots.
  handles[count] = 0;

  // A slot left without its file by a pass that read nothing starts afresh.
  const bool first = !slot->open || !slot->file;
  if (first) {
    if (slot->file) std::fclose(slot->file);
    slot->file = PQtmpfile(osc ? "onl_osc" : "onl_tn");
    if (!slot->file) {
      popup_log("Internal error", "Could not create temporary file.\nPlease restart the application.");
      slot->open = 0;
      answer(buffer, length, "N");
      return 1;
    }
    stream.points_read = 0;
    slot->open = 1;
    slot->position = 0;
    slot->length = 0;
  }
  FILE *file = slot->file;
  // With 1000 points wanted and 600 read, this pass asks for 400.
  const int n = stream.pointstodisc - stream.points_read;
  double *values = nullptr, *times = nullptr;
  if (n > 0) {
    size_t cells = static_cast<size_t>(n) * kOnlineStreamSlots;
    values = static_cast<double *>(std::calloc(cells, sizeof(double)));
    times = values ? static_cast<double *>(std::calloc(cells, sizeof(double))) : nullptr;
    if (!times) {
      std::free(values);
      std::fclose(file);
      slot->file = nullptr;
      slot->open = 0;
      answer(buffer, length, "N");
      return 1;
    }
  }
  int r = 0;
  if (n > 0) {
    if (first && osc) {
      // The newest sample is read first and the stream starts 0.1 s after it, or at start_seconds
      // when that read does not return 1.
      double newest[kOnlineStreamSlots] = {}, newestTime[kOnlineStreamSlots] = {};
      double start = online_get_stream_data(host, 2, 1, 0, handles, newest, newestTime) == 1
                         ? newestTime[0] + 0.1
                         : static_cast<double>(stream.start_seconds);
      r = online_get_stream_data(host, 0, n, start, handles, values, times);
    } else if (first) {
      r = online_get_stream_data(host, 1, n, 0, handles, values, times);
    } else {
      r = online_get_stream_data(host, 3, n, 0, handles, values, nullptr);
    }
    if (r < 0) r = 0;
  }
  bool ok = true;
  if (first) {
    double interval = osc ? 9.765625e-05 : 2e-06;
    // The mean spacing: 4 samples from 10.0 to 10.3 s give 0.1. With fewer than two the preset
    // stays.
    if (r > 1) interval = (times[r - 1] - times[0]) / (r - 1);
    std::int32_t startSeconds = static_cast<std::int32_t>(stream.start_seconds);
    std::uint32_t startFraction = 0;
    if (r > 0) {
      double whole = std::floor(times[0]);
      startSeconds = static_cast<std::int32_t>(whole);
      // A quarter second gives 1073741824; the factor, one below 2^32, keeps the rounded result
      // within 32 bits.
      startFraction = static_cast<std::uint32_t>(std::floor(4294967295.0 * (times[0] - whole) + 0.5));
    }
    for (int c = 0; c < count; c++) {
      double largest = 0;
      for (int j = 0; j < r; j++) largest = std::fmax(largest, std::fabs(values[static_cast<size_t>(c) * n + j]));
      // The peak maps to 32000, which leaves room up to 32767 for larger values in later passes. A
      // channel of zeros gets 1, so sample_of never divides by zero.
      scales[c] = largest != 0 ? static_cast<float>(largest / 32000.0) : 1.0f;
    }
    write_header(file, osc, stream, used, count, scales, startSeconds, startFraction, interval, &ok);
  }
  // The arrays hold one row of n values per channel; the file takes one value from each channel in
  // turn.
  for (int j = 0; j < r; j++)
    for (int c = 0; c < count; c++) {
      std::int16_t s = sample_of(values[static_cast<size_t>(c) * n + j], scales[c]);
      put(file, &s, 2, &ok);
    }
  std::free(values);
  std::free(times);
  if (!ok) {
    // A file the display would misread is no stream file.
    std::fclose(file);
    slot->file = nullptr;
    slot->open = 0;
    answer(buffer, length, "N");
    return 1;
  }
  // The kind is answered although no sample came. With its file gone the slot counts as new, so
  // the next pass starts over with points_read at 0.
  if (r < 1) {
    std::fclose(file);
    slot->file = nullptr;
    answer_kind(buffer, length, kind);
    return 0;
  }
  stream.points_read += r;
  // N with result 0 means more passes are needed; the failures above return 1 with the same N.
  if (stream.points_read < stream.pointstodisc) {
    answer(buffer, length, "N");
    return 0;
  }
  const std::uint8_t end = osc ? 0 : 0x40;
  put(file, &end, 1, &ok);
  std::fflush(file);
  std::fseek(file, 0, SEEK_END);
  slot->length = static_cast<std::int32_t>(std::ftell(file));
  std::rewind(file);
  answer_kind(buffer, length, kind);
  return 0;
}
