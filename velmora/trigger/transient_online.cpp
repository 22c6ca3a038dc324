// The online half of the transient preparation: the channels named by the
// transient panel and the online settings, the read of the recorder's
// online file behind its progress dialog, and the entries of a capture in
// their order.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/online_data.h"
#include "cvi_clock.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "evaluation/online_transient_file.h"
#include "evaluation/prep_frame.h"
#include "evaluation/transient_captions.h"
#include "evaluation/trigger_entries.h"
#include "shell/custom_time.h"
#include "shell/messages.h"
#include "shell/progress_text_dialog.h"
#include "stations/station_list.h"
#include "transient_record.h"
#include "trigger_record.h"

namespace {

// Called after each wait between two attempts with the seconds elapsed so far; null means no call.
OnlineWaitHook g_waitHook = nullptr;

enum { kDialogText = 200, kSecondGeneration = 4 };

}  // namespace

void TransientPrep_SetOnlineWaitHook(OnlineWaitHook hook) { g_waitHook = hook; }

namespace tn {

// Attempts about every 50 ms while the dialog is served, ended by a read,
// a cancel or 30 s without success. 0 or -5.
int online_read(void **slots, int channels) {
  // The precision of 200 together with buffers of 201 bytes cuts long message texts without losing
  // the terminator.
  char title[kDialogText + 1], cancel[kDialogText + 1];
  std::snprintf(title, sizeof title, "%.200s", LRST(66.001f));
  std::snprintf(cancel, sizeof cancel, "%.200s", LRST(66.002f));
  const bool bar = get_verbindflag(kSecondGeneration) != 0;
  if (bar) {
    TnOnlineProgressHandle = CreateProgressDialog(title, "[%]", 1, VAL_FULL_MARKERS, cancel);
  } else {
    TnOnlineTextDialog = CreateProgressTextDialog(title, "", 0, cancel);
    UpdateProgressTextDialog(TnOnlineTextDialog, LRST(66.003f), 0);
  }
  const double start = Timer();
  int result = -5;
  // Cancel is polled before each attempt, so a cancelled dialog starts no further read. The time
  // limit is tested only after a failed attempt, so a capture that arrives late in the last
  // attempt still counts.
  for (;;) {
    // If the bar dialog could not be created, nothing can cancel the loop and it ends by a read or
    // by the time limit.
    const int cancelled = bar ? (TnOnlineProgressHandle > 0 ? UpdateProgressDialog(TnOnlineProgressHandle, 0, 1) : 0)
                              : UpdateProgressTextDialog(TnOnlineTextDialog, LRST(66.004f), 1);
    if (cancelled == 1) break;
    if (gettransonlinedata(slots, channels) == 0) {
      result = 0;
      break;
    }
    if (Timer() - start >= trg::kOnlineTimeLimit) {
      std::fprintf(stderr, "transient: no online capture within %.0f s\n", trg::kOnlineTimeLimit);
      break;
    }
    Delay(trg::kOnlineAttemptWait);
    if (g_waitHook) g_waitHook(Timer() - start);
  }
  // Both ways out of the loop pass here, so the dialog is closed after success, cancel and timeout
  // alike. The two handles have different idle values, 0 for the bar and -1 for the text dialog.
  if (bar) {
    if (TnOnlineProgressHandle > 0) DiscardProgressDialog(TnOnlineProgressHandle);
    TnOnlineProgressHandle = 0;
  } else {
    if (TnOnlineTextDialog > 0) DiscardProgressTextDialog(TnOnlineTextDialog);
    TnOnlineTextDialog = -1;
  }
  return result;
}

}  // namespace tn

using namespace tn;

namespace {

// Step 2: the labels the stored preparation wrote on the switches, the keys
// from the settings panel's controls 2 .. 5.
void online_channels(int panel, int settings, Record &r) {
  // A channel counts as present only if its label begins with a letter or digit; a blank label, or
  // one that cannot be read, leaves it out and its key unset. The key is padded on the left to
  // three characters, so "U1" is stored as " U1".
  for (int k = 0; k < kTnChannels; k++) {
    Channel &c = r.channel[k];
    char label[64] = "", value[64] = "";
    if (panel > 0) GetCtrlAttribute(panel, kTnSwitch[k], ATTR_ON_TEXT, label);
    if (settings > 0) GetCtrlVal(settings, k + 2, value);
    std::snprintf(c.label, sizeof c.label, "%.7s", label);
    if (!std::isalnum(static_cast<unsigned char>(c.label[0]))) continue;
    add_present(r, k);
    std::snprintf(c.key, sizeof c.key, "%3.3s", value);
  }
}

void free_slots(void **slots, int count) {
  if (!slots) return;
  for (int i = 0; i < count; i++) std::free(slots[i]);
  std::free(slots);
}

// Fills the next free entry and advances the caller's counter. When the buffer is full it returns
// -1 and leaves the counter alone; callers must check for this or pass the result to take_slot,
// which accepts it.
int entry_of(InfoBuffer *info, int &next, const char *line, const TriggerEntryShape &shape) {
  if (next >= kInfoBufferEntries) return -1;
  TriggerEntry_Set(&info->entries[next], line, shape);
  return next++;
}

// A slot handed to an entry; the slot array forgets it.
void take_slot(InfoBuffer *info, int entry, void **slots, int slot, int elementSize, int count) {
  // With no entry the slot stays in the array and free_slots releases it. Otherwise the entry
  // takes over the memory, and clearing the slot below keeps free_slots from freeing it a second
  // time.
  if (entry < 0) return;
  InfoBufferSlot &s = info->entries[entry].slots[0];
  s.data = slots[slot];
  s.element_size = elementSize;
  s.count = s.data ? count : 0;
  info->entries[entry].slot_count = 1;
  slots[slot] = nullptr;
}

// A fresh buffer of `rows` floats for a channel entry.
float *channel_rows(InfoBuffer *info, int entry, int rows) {
  return entry >= 0 ? static_cast<float *>(new_buffer(info, entry, rows, 4)) : nullptr;
}

}  // namespace

// Reads one online capture and rebuilds the buffer's entries from it: time, base time, sample
// time, then three entries for each present channel and, with four channels, the differences.
// Returns 0 after a capture and -5 when the read fails. With header_only set nothing is read, the
// entries are made with zero points and the result is -1.
int TransientPrep_RT_TN(InfoBuffer *info, int file_kind, double span_begin, double span_end, int header_only,
                        int settings_panel) {
  if (!info) return -1;
  const bool loading = header_only == 0;
  const int panel = info->eval_panel;
  SetWaitCursor(1);
  dealloc_data_buf(info);
  Record r;
  online_channels(panel, settings_panel, r);
  // The number of present channels fixes the slot layout, so the same n must go into the TnSlot
  // calls that ask for it.
  const int n = r.present;
  std::snprintf(info->file_version, sizeof info->file_version, "OnLine");
  const int slotCount = TnSlot_Count(n);
  void **slots = static_cast<void **>(std::calloc(static_cast<size_t>(slotCount), sizeof(void *)));
  if (!slots) {
    SetWaitCursor(0);
    return -1;
  }
  // Only the slots before the samples slot are allocated here; the samples slot itself starts out
  // null.
  for (int i = 0; i < TnSlot_Samples(n); i++) slots[i] = std::calloc(1, static_cast<size_t>(TnSlot_Size(n, i)));

  bool captured = false;
  if (loading) {
    captured = online_read(slots, n) == 0;
    // A failed read leaves the buffer marked as empty and freed, and the switches dimmed, so that
    // the old entries are not taken for current ones.
    if (!captured) {
      free_slots(slots, slotCount);
      info->entry_count = 0;
      info->buffers_freed = 1;
      dim_switches(panel, 1);
      SetWaitCursor(0);
      return -5;
    }
  }
  int32_t base = 0, points = 0;
  uint32_t fraction = 0;
  double dt = 0.0;
  if (captured) {
    // These values are copied out before take_slot hands their slots to entries and clears them in
    // the array.
    std::memcpy(&base, slots[TnSlot_BaseTime(n)], 4);
    std::memcpy(&points, slots[TnSlot_Points(n)], 4);
    std::memcpy(&dt, slots[TnSlot_Interval(n)], 8);
    if (get_verbindflag(kSecondGeneration)) std::memcpy(&fraction, slots[TnSlot_Fraction(n)], 4);
  }
  // Borrowed from the slot array, which keeps it until free_slots near the end; the time, channel
  // and difference calculations must all run before that. It is null on a header-only call.
  const void *block = slots[TnSlot_Samples(n)];

  int next = 0;
  char line[kInfoEntryText];
  const TriggerEntryShape timeShape = {kTrgValUnsigned, kTrgScalar, 0, 0, kTrgYNone};
  const int time = entry_of(info, next, "Time                        #[]#0#", timeShape);
  if (time >= 0) {
    new_buffer(info, time, points, 8);
    if (captured) Transient_TimeCalculation(info, time, block, 0, points, &dt, base, fraction, "", n);
  }
  const int baseEntry = entry_of(info, next, "basetime                    #[]#0#", timeShape);
  take_slot(info, baseEntry, slots, TnSlot_BaseTime(n), 4, captured ? 1 : 0);
  const int sampleTime =
      entry_of(info, next, "Sampletime                  #[]#0#", {kTrgValFloat, kTrgNoEvaluation, 0, 0, kTrgYNone});
  take_slot(info, sampleTime, slots, TnSlot_Interval(n), 8, 1);

  for (int k = 0; k < kTnChannels; k++) {
    const Channel &c = r.channel[k];
    if (!c.present) continue;
    // Slots are numbered by the channel's order among the present ones, entries by its switch. If
    // channel 3 has order 2, its header comes from TnSlot_Header(1) but the entry is called
    // Header3.
    const int order = r.order[k] - 1;
    // A channel that is no voltage is shown as a current, as trigger
    // channels are, so its diagram carries a unit.
    const bool u = voltage(c.key);
    const int yUnit = u ? kTrgYVoltageScope : kTrgYCurrentScope;
    std::snprintf(line, sizeof line, "Kanal%1d %3.3s               %d #[%s]#1#", k + 1, c.key,
                  transient_beschriftungen(c.key), u ? "V" : "A");
    const int e = entry_of(info, next, line, {kTrgValFloat, kTrgScalar, 1, 2, yUnit});
    if (e >= 0) {
      TriggerEntry_SetKey(&info->entries[e], k + 1);
      channel_rows(info, e, points);
      if (captured) Transient_Data(info, e, 0, k, 0, points, block, n, r.order);
    }
    std::snprintf(line, sizeof line, "Header%1d                    ", k + 1);
    take_slot(info, entry_of(info, next, line, {kTrgValFloat, kTrgNoEvaluation, 1, 2, yUnit}), slots,
              TnSlot_Header(order), kTnHeaderText, 1);
    std::snprintf(line, sizeof line, "Header_gain%1d                    ", k + 1);
    take_slot(info, entry_of(info, next, line, {kTrgValFloat, kTrgNoEvaluation, 1, 2, yUnit}), slots,
              TnSlot_Gain(n, order), 4, 1);
  }
  // Difference entries exist only when all four channels are present. Their captions are messages
  // 66.005, 66.006 and 66.007.
  for (int d = 0; r.allFour() && d < 3; d++) {
    const char *key = r.channel[d].key;
    const bool u = voltage(key);
    std::snprintf(line, sizeof line, "DIFF_Kanal%1d %3.3s          %d #[%s]#1#", d + 1, key,
                  LRSTi(66.005f + 0.001f * static_cast<float>(d)), u ? "V" : "A");
    const int e = entry_of(info, next, line, {kTrgValFloat, kTrgScalar, 1, 0, u ? kTrgYVoltageScope : kTrgYCurrentScope});
    if (e < 0) continue;
    TriggerEntry_SetKey(&info->entries[e], d + 1);
    channel_rows(info, e, points);
    info->entry_count = next;  // the factors are looked up among the entries made so far
    if (captured) Transient_UppCalculation(info, e, 0, d, 0, points, block, n, r.order);
  }

  if (captured) dim_switches(panel, 0);
  compute_interval_from_time(&dt, nullptr, -1, info->diagram_text);
  free_slots(slots, slotCount);
  info->entry_count = next;
  // Without a capture the flag keeps the value it had after dealloc_data_buf.
  info->buffers_freed = captured ? 0 : info->buffers_freed;
  info->file_type_kind = static_cast<int16_t>(file_kind);
  info->span_start = span_begin;
  info->span_end = span_end;
  SetWaitCursor(0);
  return captured ? 0 : -1;
}
