// Info buffers and preparation records built by the loading, time-axis and
// derived-quantity tests: named entries and slots filled with typed values.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "evaluation/info_buffer.h"
#include "shell/custom_memory.h"

namespace evalfix {

// Frees every slot, not only those below the counts: a test may lower
// the entry count to show an empty buffer after filling it.
struct BufferDeleter {
  void operator()(InfoBuffer *b) const {
    if (!b) return;
    for (InfoBufferEntry &entry : b->entries)
      for (InfoBufferSlot &slot : entry.slots) {
        std::free(slot.data);
        slot.data = nullptr;
      }
    std::free(b);
  }
};
using BufferPtr = std::unique_ptr<InfoBuffer, BufferDeleter>;

inline BufferPtr new_buffer() { return BufferPtr(static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer)))); }

// The name padded to 25 characters, then the info text.
inline InfoBufferEntry &name_entry(InfoBuffer *b, int e, const char *name, const char *info = "1234 50.0#[V]#1#") {
  std::snprintf(b->entries[e].text, sizeof b->entries[e].text, "%-25s%s", name, info);
  if (b->entry_count <= e) b->entry_count = e + 1;
  return b->entries[e];
}

// Slot s (from 0) of entry e holds the values as `records` records (all
// values one record each when negative).
template <typename T>
void set_slot(InfoBuffer *b, int e, int s, const std::vector<T> &values, int records = -1,
              int elementSize = sizeof(T)) {
  InfoBufferEntry &entry = b->entries[e];
  std::free(entry.slots[s].data);
  void *data = callocmy(values.empty() ? 1 : static_cast<unsigned>(values.size()), sizeof(T));
  if (!values.empty()) std::memcpy(data, values.data(), values.size() * sizeof(T));
  entry.slots[s] = {records < 0 ? static_cast<int32_t>(values.size()) : records, elementSize, data};
  if (entry.slot_count < s + 1) entry.slot_count = static_cast<uint16_t>(s + 1);
}

// (time word, float value) records.
struct Pair {
  uint32_t time;
  float value;
};

template <typename T>
std::vector<T> slot_values(const InfoBuffer *b, int e, int s, size_t n) {
  std::vector<T> out(n);
  const InfoBufferSlot &slot = b->entries[e].slots[s];
  if (slot.data) std::memcpy(out.data(), slot.data, n * sizeof(T));
  return out;
}

struct RecordDeleter {
  void operator()(gr_prep_data *r) const { Free_gr_prep_data(r); }
};
using RecordPtr = std::unique_ptr<gr_prep_data, RecordDeleter>;

inline RecordPtr new_record(int curves = kPrepCurves) {
  gr_prep_data *r = static_cast<gr_prep_data *>(callocmy(1, sizeof(gr_prep_data)));
  ini_gr_prep_data(r);
  r->curve_count = curves;
  return RecordPtr(r);
}

// Curve 0 of the record as a zero-filled x array of n doubles.
inline double *x_axis(gr_prep_data *r, int n) {
  std::free(r->values[0]);
  r->values[0] = callocmy(static_cast<unsigned>(n), sizeof(double));
  r->count[0] = n;
  r->element_size[0] = 8;
  return static_cast<double *>(r->values[0]);
}

}  // namespace evalfix
