/*
 * Turns a variable list and the data loaded for a time span into the entries of an info buffer.
 * PrepFrame_Begin reads the list, calls the loader and hands both to the common step, which builds
 * entries in three passes and moves the time stamps; the caller then adds its own derivations and
 * finishes with PrepFrame_End. Loaded arrays belong to the frame until an entry takes them, and a
 * pointer set to null in the loaded list marks that change of owner. The measuring system selects
 * the rows and the wording of their units, while the device type decides about the stamps.
 */
#include "prep_frame.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "file_damage.h"
#include "file_type_chooser.h"
#include "interval_length.h"
#include "shell/custom_memory.h"
#include "shell/custom_time.h"
#include "shell/messages.h"
#include "shell/version_info.h"
#include "signal_frequency.h"
#include "var_list.h"
#include "var_reader.h"

namespace {
PrepLoaderFn g_loader = nullptr;

enum {
  // Room for three names of kVarListText bytes in each list row, the same three that
  // kLoadedRowNames allows.
  kNamesSize = kVarListRows * 3 * kVarListText,
  kSecondGeneration = 4,
  kLoadedRowNames = 3,  // the list reader appends a row's name at most three times
};
const char kDropFourthBefore[] = "20040101";

// A failed lookup gives 0, which matches none of the device types tested in this file.
int device_type() {
  int device = 0;
  if (get_int("DeviceType", 1, &device) != 0) device = 0;
  return device;
}

// Bit of the measuring system in the rows' column 17; 0 outside 0-4.
int system_mask() { return messystemflag >= 0 && messystemflag <= 4 ? 1 << messystemflag : 0; }

// Word `which` (0 or 1) of a column holding one or two words separated by a
// comma or blanks; with one word both alternatives are that word.
void alternative(const char *column, int which, char *out, size_t size) {
  // The scan below stores up to 50 characters and a terminator, so kVarListText must be at least
  // 51.
  char words[2][kVarListText] = {"", ""};
  char text[kVarListText];
  std::snprintf(text, sizeof text, "%s", column);
  for (char *c = text; *c; c++)
    if (*c == ',') *c = ' ';
  // For "V,kV" n is 2 and which = 1 picks "kV"; for "A" alone both choices give "A". A blank
  // column gives EOF, which falls through to the empty word.
  int n = std::sscanf(text, "%50s %50s", words[0], words[1]);
  const char *word = n >= 2 ? words[which] : n == 1 ? words[0] : "";
  std::snprintf(out, size, "%s", word);
}

// Systems 1 and 3 use the second word of the message id and unit columns, the other systems the
// first.
bool second_alternative() { return messystemflag == 1 || messystemflag == 3; }

// The message id of column 6 as the decimal text of its message number; empty
// for ids that name no message.
void message_text(const char *column, char *out, size_t size) {
  char word[kVarListText];
  alternative(column, second_alternative() ? 1 : 0, word, sizeof word);
  // Text that is not a number becomes 0 in atof; a resulting message number up to 1000 leaves the
  // text empty.
  int number = LRSTi(static_cast<float>(std::atof(word)));
  if (number > 1000)
    std::snprintf(out, size, "%d", number);
  else if (size)
    out[0] = '\0';
}

// With a mask of 0, from a measuring system outside 0 to 4, no row passes and the buffer gets no
// entries.
bool taken_in_pass(const VarListEntry &row, int pass, int mask) {
  return row.pass == pass && row.eval_name[0] && static_cast<unsigned char>(row.eval_name[0]) < 128 &&
         row.channels != 0 && (row.system_mask & mask) != 0;
}

// Whether a loaded buffer of the loader's size holds what the slot counts
// (values of unit bytes): a record variable when each record is as wide as
// its row's values; a header variable (negative size) holds its one value,
// so the slot keeps no more values than that value's bytes make.
bool fits(InfoBufferSlot &slot, int held, long long unit, long long rowBytes) {
  // Example for a header variable: held = -8 with 4-byte values makes 2 values, so a slot count of
  // 100 drops to 2. A slot count that is already smaller stays.
  if (held >= 0) return held >= rowBytes;
  const long long values = unit > 0 ? -static_cast<long long>(held) / unit : 0;
  if (values <= 0) return false;
  if (slot.count > values) slot.count = static_cast<int32_t>(values);
  return true;
}

// The first buffer refused for being narrower than its row, and how many.
struct Refusals {
  std::string first;
  int count = 0;
  void add(const VarListEntry &row, int channel, int held) {
    if (count++ == 0)
      first = "\"" + std::string(row.var_name) + "\" (channel " + std::to_string(channel) + ") " +
              FileDamage_Holds(held) + ", its evaluation reads " + std::to_string(PrepFrame_RowBytes(row)) +
              " bytes a record";
  }
  // One message covers the whole preparation: after three refusals it describes the first and
  // mentions 2 more.
  void tell(int kind) const {
    if (count == 0) return;
    std::string what = first;
    if (count > 1) what += ", and " + std::to_string(count - 1) + " more variables are as narrow";
    FileDamage_TellOfKind(kind, what + "; they are not evaluated");
  }
};

// One entry from one row; the loaded buffers it takes become null, and so
// do those it refuses (freed).
void build_entry(InfoBufferEntry &entry, const VarListEntry &row, void **loaded, const int *sizes, int loadedCount,
                 int records, bool dropFourth, const char *frequency, Refusals &refusals) {
  // Only a row of exactly four channels loses one. The clamps that follow keep the loop within
  // entry.slots whatever the list says.
  int subValues = row.channels;
  if (subValues == 4 && dropFourth) subValues = 3;
  if (subValues > kInfoBufferSlots) subValues = kInfoBufferSlots;
  if (subValues < 0) subValues = 0;
  const int evalType = GetEvalTypFromEvalTypName(row.eval_type_name);
  const int elementSize = row.element_size > 0 ? row.element_size : 0;
  // A day vector counts its single values, so 2 records with a group size of 96 give 192; the
  // other types count records and leave the group size to values_per_record.
  const int count = EvalTypeSpreadsOverDay(evalType) ? records * row.group_size : records;
  const bool fromFile = row.var_name[0] != '\0';
  // The bytes of one counted value: a day vector counts each of its values.
  const long long valueBytes = EvalTypeSpreadsOverDay(evalType) ? elementSize : PrepFrame_RowBytes(row);
  bool missing = false;
  std::memset(&entry, 0, sizeof entry);
  for (int k = 0; k < subValues; k++) {
    InfoBufferSlot &slot = entry.slots[k];
    slot.count = count;
    slot.element_size = elementSize;
    // Bit k of the mask marks sub-value k as computed, so mask 4 computes the third one. The limit
    // on k keeps the shift within an int, and a negative mask has no computed bits.
    const bool computed = k < 31 && row.channel_mask >= 0 && (row.channel_mask >> k & 1);
    // A negative mask on a row with a variable name leaves the slots without data but does not
    // hide the entry. Its loaded arrays stay in the list for the caller to use or free.
    if (fromFile && row.channel_mask < 0) continue;
    if (computed || !fromFile) {
      // A computed sub-value gets an array of its own and takes nothing from the loaded list. A
      // row without a variable name and without the bit keeps a null pointer and is not counted as
      // missing.
      if (computed && records > 0 && count > 0 && elementSize > 0)
        slot.data = callocmy(static_cast<unsigned>(count), static_cast<unsigned>(elementSize));
      continue;
    }
    // Sub-value k belongs to the k-th name after the row's first. From k = 3 on, that place would
    // be the name of another row, so the test below treats it as missing.
    const int at = row.name_index + k;
    if (row.name_index < 0 || k >= kLoadedRowNames || at >= loadedCount || !loaded[at]) {
      missing = true;
      continue;
    }
    const int held = sizes ? sizes[at] : 0;
    if (sizes && records > 0 && !fits(slot, held, valueBytes, PrepFrame_RowBytes(row))) {
      refusals.add(row, k + 1, held);
      // The refused array is freed at once and its place nulled, so that free_loaded does not free
      // it a second time.
      std::free(loaded[at]);
      loaded[at] = nullptr;
      missing = true;
      continue;
    }
    // The entry owns the array from here on; without the null below, free_loaded would release
    // data that the buffer still uses.
    slot.data = loaded[at];
    loaded[at] = nullptr;
  }
  char id[16], unit[kVarListText], yUnit[kVarListText];
  message_text(row.value_texts, id, sizeof id);
  alternative(row.units, second_alternative() ? 1 : 0, unit, sizeof unit);
  alternative(row.y_unit_names, second_alternative() ? 1 : 0, yUnit, sizeof yUnit);
  char text[256];
  // A null frequency leaves the field out. An empty one, as in the first pass with rippleHeader 1,
  // still writes the blank before "#[".
  if (frequency)
    std::snprintf(text, sizeof text, "%-25s%s %s#[%s]#%d#", row.eval_name, id, frequency, unit, row.info_code);
  else
    std::snprintf(text, sizeof text, "%-25s%s#[%s]#%d#", row.eval_name, id, unit, row.info_code);
  // At most 88 characters are stored.
  std::memcpy(entry.text, text, kEntryHeaderText);
  // The terminator goes to index 88, so entry.text needs at least 89 bytes.
  entry.text[kEntryHeaderText] = '\0';
  // Must follow the copy of the text, which would otherwise overwrite the blanks. One missing
  // sub-value hides the whole entry, yet the arrays already taken stay in its slots.
  update_auswertname(entry.text, missing ? 1 : 0);
  std::snprintf(entry.unit_group, sizeof entry.unit_group, "%-3.3s", row.channel_tag);
  entry.data_type = static_cast<int16_t>(GetDatTypeFromDataTypName(row.data_type_name));
  entry.eval_type = static_cast<int16_t>(evalType);
  entry.y_unit = GetYUnitMembershipFromYUnitMembershipName(yUnit);
  entry.values_per_record = static_cast<uint16_t>(row.group_size);
  entry.header_kind = static_cast<int16_t>(row.header_kind);
  entry.slot_count = static_cast<uint16_t>(subValues);
}

// Works on a half-filled frame as well, and a second call does nothing because the pointers and
// counts are cleared. Places taken by entries are null, which free ignores.
void free_loaded(PrepFrame *frame) {
  if (frame->loaded)
    for (int i = 0; i < frame->nameCount; i++) std::free(frame->loaded[i]);
  std::free(frame->loaded);
  std::free(frame->sizes);
  std::free(frame->rows);
  frame->loaded = nullptr;
  frame->sizes = nullptr;
  frame->rows = nullptr;
  frame->nameCount = frame->rowCount = 0;
}

void wait_cursor_off(const PrepFrame *frame) {
  if (frame->waitCursor) SetWaitCursor(0);
}
}  // namespace

void PrepFrame_SetLoader(PrepLoaderFn loader) { g_loader = loader; }
PrepLoaderFn PrepFrame_Loader(void) { return g_loader ? g_loader : fgetvarname_sized; }

// An element size of 4 with a group size of 3 gives 12 bytes, and with a group size of 0 still 4;
// a negative element size counts as 0.
long long PrepFrame_RowBytes(const VarListEntry &row) {
  return static_cast<long long>(std::max(0, row.element_size)) * std::max(1, row.group_size);
}

void PrepFrame_DropNarrow(int kind, const char *names, void **loaded, const int *sizes, int count, int records,
                          int (*width)(int place)) {
  if (!loaded || !sizes || records <= 0) return;
  std::istringstream words(names ? names : "");
  std::string name, first;
  int dropped = 0;
  // A name is read for each place, including those skipped below, so that name and array stay in
  // step. The loop ends early when the names run out.
  for (int p = 0; p < count && words >> name; p++) {
    const int needed = width(p);
    // The loader gives header variables a negative size, which is below any positive width; width
    // must return 0 for them or they are dropped.
    if (!loaded[p] || needed <= 0 || sizes[p] >= needed) continue;
    if (dropped++ == 0)
      first = "\"" + name + "\" " + FileDamage_Holds(sizes[p]) + ", its evaluation reads " +
              std::to_string(needed) + " bytes a record";
    std::free(loaded[p]);
    loaded[p] = nullptr;
  }
  if (dropped == 0) return;
  if (dropped > 1) first += ", and " + std::to_string(dropped - 1) + " more variables are as narrow";
  FileDamage_TellOfKind(kind, first + "; they are not evaluated");
}

// The text must have room for 36 bytes, the blanks and the terminator, whatever its present
// length.
void update_auswertname(char *text, int flag) {
  if (!text || !flag) return;
  std::memset(text, ' ', kHiddenNameBlanks);
  text[kHiddenNameBlanks] = '\0';
}

int PrepareDataAccordingDataPreparation(InfoBuffer *buffer, const VarListEntry *rows, void **loaded, int rowCount,
                                        int dropFourth, int records, int secondDropFourth, int rippleHeader,
                                        int loadedCount, const int *sizes) {
  if (!buffer) return 0;
  // On a device of type 4 the second flag has no effect; dropFourth still counts.
  if (device_type() == kSecondGeneration) secondDropFourth = 0;
  const bool drop = dropFourth != 0 || secondDropFourth != 0;
  const int mask = system_mask();
  if (!rows || rowCount < 0) rowCount = 0;
  if (records < 0) records = 0;
  char frequency[16] = "";
  Refusals refusals;
  int n = 0;
  // The passes set the order of the entries: all rows of pass 1 come first, then those of pass 2
  // and 3, each in list order. A row with another pass number is never taken.
  for (int pass = 1; pass <= 3; pass++) {
    if (pass == 2 && rippleHeader == 1) {
      // The estimate reads the auxiliary entries of the first pass.
      buffer->entry_count = n;
      SignallingVoltageFrequency(buffer, frequency);
    }
    // When the buffer is full the remaining rows are passed over, and their arrays stay in loaded
    // for the caller to free.
    for (int r = 0; r < rowCount && n < kInfoBufferEntries; r++) {
      if (!taken_in_pass(rows[r], pass, mask)) continue;
      build_entry(buffer->entries[n], rows[r], loaded, sizes, loadedCount, records, drop,
                  rippleHeader == 1 ? frequency : nullptr, refusals);
      n++;
    }
  }
  refusals.tell(buffer->file_type_kind);
  // The count must be in place before AdjustTimeStamp, which looks up "Time" among the entries.
  buffer->entry_count = n;
  AdjustTimeStamp(buffer);
  return 0;
}

// Each call adds the interval again, so it must run once per buffer; the common step already does
// so.
int AdjustTimeStamp(InfoBuffer *buffer) {
  if (!buffer) return 0;
  const int device = device_type();
  if (device != 1 && device != 3) return 0;
  const int e = GetInfoBufferFromEvaluationName(buffer, "Time");
  if (e < 0) return 0;
  InfoBufferSlot &slot = buffer->entries[e].slots[0];
  if (!slot.data || slot.count <= 0 || slot.element_size < 4) return 0;
  const double interval = GetIntervalLength(buffer->file_type_kind);
  if (interval == 0.0) return 0;
  // Stamps are 32-bit words at the slot's element stride.
  char *base = static_cast<char *>(slot.data);
  for (int i = 0; i < slot.count; i++) {
    uint32_t stamp;
    // Copying through a local word keeps the access valid for strides that do not align the
    // stamps.
    std::memcpy(&stamp, base + static_cast<size_t>(i) * slot.element_size, sizeof stamp);
    const double moved = static_cast<double>(stamp) + interval;
    // The sum passes through 64 bits so that it wraps: 4294967290 + 900 = 4294968190 becomes 894.
    // A direct conversion of a double that large to 32 bits would be undefined.
    stamp = static_cast<uint32_t>(static_cast<uint64_t>(moved));
    std::memcpy(base + static_cast<size_t>(i) * slot.element_size, &stamp, sizeof stamp);
  }
  return 0;
}

// The frame is cleared without freeing, so one still holding arrays must go through PrepFrame_End
// first. The old contents of the buffer are released even when this call then fails.
int PrepFrame_Begin(PrepFrame *frame, InfoBuffer *buffer, const PrepFrameOptions *options, int kind, double begin,
                    double end, int mode) {
  std::memset(frame, 0, sizeof *frame);
  frame->waitCursor = options->waitCursor;
  if (frame->waitCursor) SetWaitCursor(1);
  int loaderMode = 0;
  // The loader gets -2 for mode -2 with the event link, -1 for mode 0, and 0 for the rest,
  // including -2 when noEventLink is set. In that last case frame->mode also keeps -2.
  if (mode == -2 && !options->noEventLink) {
    loaderMode = -2;
    mode = 0;
  } else if (mode == 0) {
    loaderMode = -1;
  }
  frame->mode = mode;
  dealloc_data_buf(buffer);

  char *names = static_cast<char *>(callocmy(kNamesSize, 1));
  unsigned short channels[kVarListRows] = {0};
  int result = GetVarListForDataPreparation(options->listFile, names, kNamesSize, &frame->nameCount, &frame->rows,
                                            nullptr, &frame->rowCount, channels, kVarListRows, 0);
  if (result == -1) {
    std::free(names);
    free_loaded(frame);
    wait_cursor_off(frame);
    return -1;
  }
  // The extra place keeps the request above zero bytes when the list holds no names.
  frame->loaded = static_cast<void **>(callocmy(static_cast<unsigned>(frame->nameCount + 1), sizeof(void *)));
  frame->sizes = static_cast<int *>(callocmy(static_cast<unsigned>(frame->nameCount + 1), sizeof(int)));
  char version[kVersionTextSize + 8] = "";
  int read = 0;
  if (frame->nameCount > 0)
    read = PrepFrame_Loader()(get_src_index_struct(), names, channels, frame->loaded, begin, end, kind,
                              &frame->records, loaderMode, version, frame->sizes);
  std::free(names);
  if (frame->records < 0) frame->records = 0;
  // With no names the loader is not called and read stays 0, so such a list ends here too. Mode 1
  // may go on with no records; the common step then allocates no computed arrays.
  if (read <= 0 || (frame->records == 0 && mode != 1)) {
    buffer->entry_count = 0;
    free_loaded(frame);
    wait_cursor_off(frame);
    return -1;
  }

  // Set before the common step, which uses the kind for the refusal message and for the interval
  // of the stamps.
  buffer->file_type_kind = static_cast<int16_t>(kind);
  buffer->span_start = begin;
  buffer->span_end = end;
  std::snprintf(buffer->file_version, sizeof buffer->file_version, "%.8s", version);
  if (options->testVersion) {
    // The test below receives only the cut-off date, so the version has to be saved first.
    DataFile_SaveVersion(buffer->file_version);
    frame->dropFourth =
        DataFile_TestVersion(kDropFourthBefore) == 1 &&
                (messystemflag == 2 || messystemflag == 4 || (options->dropFourthSystem3 && messystemflag == 3))
            ? 1
            : 0;
  }
  // One group read as one record (mode 1) has the group's bytes, not the
  // list's, and the trigger and transient lists give a record's largest
  // blocks: those preparations check their blocks against what was read.
  PrepareDataAccordingDataPreparation(buffer, frame->rows, frame->loaded, frame->rowCount, frame->dropFourth,
                                      frame->records, options->secondDropFourth, options->rippleHeader,
                                      frame->nameCount,
                                      mode == 1 || options->ownBlockChecks ? nullptr : frame->sizes);
  // The interval text needs the data of both entries; without them that step is skipped and the
  // result is still 0.
  const int time = GetInfoBufferFromEvaluationName(buffer, "Time ");
  const int fraction = GetInfoBufferFromEvaluationName(buffer, "timelo ");
  if (time >= 0 && fraction >= 0 && buffer->entries[time].slots[0].data && buffer->entries[fraction].slots[0].data)
    compute_interval_from_time(buffer->entries[time].slots[0].data,
                               static_cast<const unsigned *>(buffer->entries[fraction].slots[0].data), frame->records,
                               buffer->diagram_text);
  return 0;
}

// Call it after the derivations, since rows, sizes and untaken arrays are gone afterwards. The
// arrays in the entries survive because their places in loaded are null.
int PrepFrame_End(PrepFrame *frame, InfoBuffer *buffer) {
  free_loaded(frame);
  if (buffer) buffer->buffers_freed = 0;
  wait_cursor_off(frame);
  return 0;
}
