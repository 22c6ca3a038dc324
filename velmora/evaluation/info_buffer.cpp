/*
 * Fills, copies, searches and releases the info buffer, whose slots own their arrays. Infobuf_fill
 * hands loaded pointers over to the slots, while Infobuf_fill_ober leaves the load alone and
 * copies chosen orders into arrays of its own; both release what a slot held before. PQflag is a
 * request for one call of Infobuf_fill_ober, so it has to be set again before each call that needs
 * a sum channel. dealloc_data_buf goes by entry_count and slot_count: Infobuf_fill_ober raises
 * slot_count itself, but after Infobuf_fill the caller must see that the count covers the new
 * slots.
 */
#include "info_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/custom_memory.h"

int PQflag = 0;

int dealloc_data_buf(InfoBuffer *buffer) {
  if (!buffer) return 0;
  // Both counts are capped at the array sizes, so a count above 500 entries or 15 slots cannot
  // lead the loops outside the buffer; a negative entry_count releases nothing.
  int entries = std::min(buffer->entry_count, static_cast<int>(kInfoBufferEntries));
  for (int e = 0; e < entries; e++) {
    InfoBufferEntry &entry = buffer->entries[e];
    int slots = std::min(static_cast<int>(entry.slot_count), static_cast<int>(kInfoBufferSlots));
    for (int s = 0; s < slots; s++) freeNULL(&entry.slots[s].data);
  }
  buffer->buffers_freed = 1;
  return 0;
}

static bool entry_valid(const InfoBuffer *buffer, int entry) {
  return buffer && entry >= 0 && entry < kInfoBufferEntries;
}

int Infobuf_fill(InfoBuffer *buffer, void **loaded, char *taken, int entry, int n, int first, int elementSize,
                 int count, int *missing, int bufferCount) {
  // The range is tested as first > bufferCount - n because first + n could overflow. With n = 15
  // and bufferCount = 10 the right side is -5, so no first passes.
  if (!entry_valid(buffer, entry) || !loaded || n < 0 || n > kInfoBufferSlots || first < 0 ||
      first > bufferCount - n)
    return -1;
  if (missing) *missing = 0;
  InfoBufferEntry &target = buffer->entries[entry];
  for (int i = 0; i < n; i++) {
    InfoBufferSlot &slot = target.slots[i];
    // The slot owns what it held; a new buffer must not leave it behind.
    if (slot.data != loaded[first + i]) freeNULL(&slot.data);
    // When the slot already holds this very pointer the release above is skipped, as it would free
    // the array being stored.
    slot.data = loaded[first + i];
    slot.element_size = elementSize;
    slot.count = count;
    if (taken) taken[first + i] = 1;
    // A null source is still stored with its size and count, so a reader has to test data and not
    // count.
    if (!slot.data && missing) *missing = 1;
  }
  return 0;
}

namespace {
const int kOrders = 51;

// Values travel as double, so float and double records share the same loops. Any other element
// size reads as 0 here and is ignored by write_value.
double read_value(const void *records, int elementSize, long index) {
  if (elementSize == 4) return static_cast<const float *>(records)[index];
  if (elementSize == 8) return static_cast<const double *>(records)[index];
  return 0.0;
}

void write_value(void *array, int elementSize, long index, double value) {
  if (elementSize == 4) static_cast<float *>(array)[index] = static_cast<float>(value);
  else if (elementSize == 8) static_cast<double *>(array)[index] = value;
}

// The result 0 marks an unknown mode, which Infobuf_fill_ober rejects before it touches a slot.
long values_per_record(int mode) {
  switch (mode) {
    case 0: case 1: return 1;
    case 49: return 49;
    case 51: return 51;
    default: return 0;
  }
}

// Takes a new array for a slot, releasing the one it owned.
void *renew(InfoBufferSlot &slot, long count, int size) {
  // The old array goes first, so a failed allocation or a count of 0 leaves the slot null and not
  // pointing at stale data.
  freeNULL(&slot.data);
  slot.data = count > 0 ? callocmy(static_cast<unsigned>(count), static_cast<unsigned>(size)) : nullptr;
  return slot.data;
}
}  // namespace

int Infobuf_fill_ober(InfoBuffer *buffer, void **loaded, int valueIndex, int statusIndex, int valueEntry,
                      int statusEntry, int channels, int mode, int elementSize, int records, int *flag,
                      int bufferCount, const int *sizes) {
  // The flag is taken and cleared ahead of the argument checks, so a rejected call uses it up too.
  const int pq = PQflag;
  PQflag = 0;
  if (flag) *flag = 0;
  const long perRecord = values_per_record(mode);
  // No more than three status arrays are read from the load; a fourth status slot can only come
  // from the sum channel.
  const int statusChannels = channels < 3 ? channels : 3;
  if (!entry_valid(buffer, valueEntry) || !loaded || perRecord == 0 || channels < 0 ||
      channels > kInfoBufferSlots || records < 0 || valueIndex < 0 || valueIndex > bufferCount - channels)
    return -1;
  if (statusEntry >= 0 && (statusEntry >= kInfoBufferEntries || statusIndex < 0 ||
                           statusIndex > bufferCount - statusChannels))
    return -1;
  // With PQflag three or four channels end with their sum channel.
  const int sumChannel = pq && (channels == 3 || channels == 4) ? channels - 1 : -1;
  // The sum channel has no array of its own in the load (the one after the
  // phases is another name's), so it is built from the phases in every mode.
  const bool sumBuilt = sumChannel >= 0;
  // Position of the first copied order within the 51 of a record: mode 49 starts at 2 and so ends
  // at 50, modes 0 and 1 start at their own order.
  const long firstOrder = mode == 49 ? 2 : mode == 51 ? 0 : mode;
  int result = 0;
  // Records hold all 51 orders whichever are copied; an array the file made
  // narrower counts as missing rather than being read past.
  const long long recordBytes = static_cast<long long>(kOrders) * std::max(0, elementSize);
  // A float record of 51 orders needs 204 bytes, a double record 408. An array with 200 bytes per
  // record is therefore refused whole, even if only order 0 is wanted. With no records the width
  // does not matter.
  auto held = [&](int index, long long bytes) -> const void * {
    if (!loaded[index] || (records > 0 && (!sizes || sizes[index] < bytes))) return nullptr;
    return loaded[index];
  };

  if (statusEntry >= 0) {
    InfoBufferEntry &status = buffer->entries[statusEntry];
    // Four channels with a sum get four status slots, the last combining three phases; three
    // channels with a sum keep three, the last combining two.
    const int slots = sumBuilt && sumChannel == 3 ? 4 : statusChannels;
    for (int c = 0; c < slots; c++) {
      uint32_t *words = static_cast<uint32_t *>(renew(status.slots[c], records, sizeof(uint32_t)));
      status.slots[c].count = records;
      status.slots[c].element_size = sizeof(uint32_t);
      if (records > 0 && !words) { result = -1; continue; }
      if (sumBuilt && c == sumChannel) {
        // The sum's word collects the bits of its phases and relies on renew handing out zeroed
        // memory. A missing phase is skipped: the others still count, and the result becomes -1.
        for (int other = 0; other < c; other++) {
          const uint32_t *source = static_cast<const uint32_t *>(held(statusIndex + other, sizeof(uint32_t)));
          if (!source) { result = -1; continue; }
          for (int r = 0; r < records; r++) words[r] |= source[r];
        }
        continue;
      }
      const uint32_t *source = static_cast<const uint32_t *>(held(statusIndex + c, sizeof(uint32_t)));
      if (!source) { result = -1; continue; }
      if (records > 0) std::memcpy(words, source, sizeof(uint32_t) * static_cast<size_t>(records));
    }
    // The count is only raised, so slots above the ones filled here stay within reach of
    // dealloc_data_buf.
    if (status.slot_count < slots) status.slot_count = static_cast<uint16_t>(slots);
  }

  InfoBufferEntry &entry = buffer->entries[valueEntry];
  for (int c = 0; c < channels; c++) {
    InfoBufferSlot &slot = entry.slots[c];
    slot.element_size = elementSize;
    slot.count = records;
    // The extra element keeps the size above 0: without it renew would return null for zero
    // records and the call would report a failure. Four records in mode 49 take 4 * 49 + 1 = 197
    // elements.
    void *array = renew(slot, records * perRecord + 1, elementSize > 0 ? elementSize : 1);
    if (!array) { result = -1; continue; }
    const bool sum = sumBuilt && c == sumChannel;
    // Beyond the three phases only order 0 is copied, unless it is the sum.
    if (mode != 0 && c >= 3 && !sum) continue;
    if (sum) {
      for (int other = 0; other < c; other++) {
        const void *source = held(valueIndex + other, recordBytes);
        if (!source) { result = -1; continue; }
        for (long r = 0; r < records; r++)
          for (long j = 0; j < perRecord; j++) {
            // The target is packed while the source keeps its stride of 51. In mode 49, record 2
            // and j = 0 go to element 98 and come from element 2 * 51 + 2 = 104.
            long at = r * perRecord + j;
            double add = read_value(source, elementSize, r * kOrders + firstOrder + j);
            write_value(array, elementSize, at, read_value(array, elementSize, at) + add);
          }
      }
      continue;
    }
    const void *source = held(valueIndex + c, recordBytes);
    if (!source) { result = -1; continue; }
    if (mode == 51) {
      if (elementSize == 4 || elementSize == 8)
        std::memcpy(array, source, static_cast<size_t>(elementSize) * kOrders * static_cast<size_t>(records));
      continue;
    }
    for (long r = 0; r < records; r++)
      for (long j = 0; j < perRecord; j++)
        write_value(array, elementSize, r * perRecord + j, read_value(source, elementSize, r * kOrders + firstOrder + j));
  }
  // The slots filled here are released by dealloc_data_buf, which frees
  // only the slots below the count.
  if (entry.slot_count < channels) entry.slot_count = static_cast<uint16_t>(channels);
  return result;
}

// The target's slot pointers are neither freed nor cleared, and the zeroed slot_count hides them
// from dealloc_data_buf, so a target that still owns data has to be released before the copy.
int CopyContents_of_Datastruct(InfoBuffer *target, const InfoBuffer *source) {
  if (!target || !source) return 0;
  target->eval_panel = source->eval_panel;
  target->file_type_kind = source->file_type_kind;
  std::memcpy(target->file_version, source->file_version, 8);
  target->file_version[8] = '\0';
  target->entry_count = source->entry_count;
  target->buffers_freed = source->buffers_freed;
  target->span_start = source->span_start;
  target->span_end = source->span_end;
  int entries = std::min(source->entry_count, static_cast<int>(kInfoBufferEntries));
  for (int e = 0; e < entries; e++) {
    const InfoBufferEntry &from = source->entries[e];
    InfoBufferEntry &to = target->entries[e];
    std::memcpy(to.text, from.text, sizeof to.text);
    std::memcpy(to.unit_group, from.unit_group, sizeof to.unit_group);
    to.data_type = from.data_type;
    to.eval_type = from.eval_type;
    to.values_per_record = from.values_per_record;
    to.header_kind = from.header_kind;
    to.y_unit = from.y_unit;
    to.slot_count = 0;
  }
  return 0;
}

int ini_gr_prep_data(gr_prep_data *record) {
  if (!record) return -1;
  // curve_count and the pointers are not set here; the record must arrive zero-filled, or
  // Free_gr_prep_data would free arbitrary addresses.
  record->file_type_kind = 0xFFFF;
  record->x_start = 0.0;
  record->x_end = 0.0;
  record->scale_min = -1.0;
  record->scale_max = -1.0;
  record->harmonic_number = -1;
  return 0;
}

void Free_gr_prep_data(gr_prep_data *record) {
  if (!record) return;
  int curves = record->curve_count;
  if (curves < 0) curves = 0;
  if (curves > kPrepCurves) curves = kPrepCurves;
  for (int k = 0; k < curves; k++) {
    freeNULL(&record->values[k]);
    freeNULL(&record->times[k]);
    freeNULL(&record->status[k]);
  }
  // The record itself must come from the malloc family and must not be used after this call.
  std::free(record);
}

int GetInfoBufferFromEvaluationName(const InfoBuffer *buffer, const char *name) {
  if (!buffer || !name || !*name) return -1;
  // Names are at most 250 characters; the working text keeps no more.
  std::string key(name, strnlen(name, 250));
  // The blank stays in the key so that only a whole first word matches: "U" becomes "U " and does
  // not find an entry starting with "U1 ".
  size_t blank = key.find(' ');
  key = blank == std::string::npos ? key + ' ' : key.substr(0, blank + 1);
  // A name that starts with a blank is refused, since its key would match any entry whose text was
  // blanked out.
  if (key == " ") return -1;
  int entries = std::min(buffer->entry_count, static_cast<int>(kInfoBufferEntries));
  for (int e = 0; e < entries; e++)
    if (std::strncmp(buffer->entries[e].text, key.c_str(), key.size()) == 0) return e;
  return -1;
}

int GetInfoBufferStatusFromEvaluationName(const InfoBuffer *buffer, const char *name) {
  // The prefix takes 7 of the 51 characters, which leaves 44 for the name. If the cut drops the
  // name's blank, the search appends one again.
  if (!name) return -1;
  // The status name is built in a text of 51 characters.
  return GetInfoBufferFromEvaluationName(buffer, (std::string("Status_") + name).substr(0, 51).c_str());
}
