// The online half of the trigger preparation: the channels named by the
// oscilloscope panel, the read of the recorder's online file behind its
// progress dialog, and the entries of a capture in their order.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/online_data.h"
#include "cvi_clock.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "evaluation/online_scope_file.h"
#include "evaluation/trigger_captions.h"
#include "evaluation/trigger_entries.h"
#include "shell/messages.h"
#include "shell/progress_text_dialog.h"
#include "stations/station_list.h"
#include "trigger_prep.h"
#include "trigger_record.h"

namespace {
// Supplies the online capture to the trigger preparation. A caller first fills the record's
// channels through online_labels, then lets read_online fill the slot array, and then
// online_entries turns channels and slots into the entry list. Buffers change owner on the way: a
// slot handed to an entry is emptied in the array, and free_slots releases what is left. The
// number of active channels fixes the slot positions, so it must not change between these calls.
// The hook kept here is called with the elapsed seconds after an unsuccessful attempt.
OnlineWaitHook g_waitHook = nullptr;
}  // namespace

void TriggerPrep_SetOnlineWaitHook(OnlineWaitHook hook) { g_waitHook = hook; }

namespace trg {

// Kind 12: labels from the panel's toggles, sensors from the settings panel.
void online_labels(int panel, int settings, Record &r) {
  // Counts the recognised sensors across all channels, so it must live outside the loop.
  int matched = 0;
  for (int k = 1; k <= kChannels; k++) {
    char label[64] = "", sensor[64] = "";
    if (panel > 0) GetCtrlAttribute(panel, kToggle[k - 1], ATTR_ON_TEXT, label);
    // The settings panel's controls are shifted by one: channel 1 is read from control 2. Without
    // a panel the texts stay empty, and assign_channel then leaves the channel unconnected.
    if (settings > 0) GetCtrlVal(settings, k + 1, sensor);
    assign_channel(r, k, label, sensor, &matched);
  }
}

// The online read: attempts about every 50 ms while the dialog is served,
// ended by a capture, an empty file, a cancel or 30 s without success.
int read_online(void **slots, int channels, const uint32_t *config) {
  char title[kDialogText + 1], cancel[kDialogText + 1];
  std::snprintf(title, sizeof title, "%.200s", LRST(68.001f));
  std::snprintf(cancel, sizeof cancel, "%.200s", LRST(68.002f));
  // The flag picks one of two dialogs with separate handles; the same flag must steer creation,
  // update and discard.
  const bool bar = get_verbindflag(kSecondGeneration) != 0;
  if (bar) {
    TrgOnlineProgressHandle = CreateProgressDialog(title, "[%]", 1, VAL_FULL_MARKERS, cancel);
  } else {
    TrgOnlineTextDialog = CreateProgressTextDialog(title, "", 0, cancel);
    UpdateProgressTextDialog(TrgOnlineTextDialog, LRST(68.003f), 0);
  }
  const double start = Timer();
  int result = -1;
  for (;;) {
    // The cancel is asked before an attempt, so a press ends the loop before another read starts.
    // Without a valid bar handle 0 is taken, and a read result or the time limit ends the loop.
    const int cancelled = bar ? (TrgOnlineProgressHandle > 0 ? UpdateProgressDialog(TrgOnlineProgressHandle, 0, 1) : 0)
                              : UpdateProgressTextDialog(TrgOnlineTextDialog, LRST(68.004f), 1);
    if (cancelled == 1) {
      result = -5;
      break;
    }
    result = getonlinedata(slots, channels, config);
    // Only 0 and -2 are final; other results are tried again until the limit. The limit is tested
    // after the attempt, so an uncancelled call reads at least once.
    if (result == 0 || result == -2) break;
    if (Timer() - start >= kOnlineTimeLimit) {
      std::fprintf(stderr, "trigger: no online capture within %.0f s\n", kOnlineTimeLimit);
      result = -5;
      break;
    }
    Delay(kOnlineAttemptWait);
    if (g_waitHook) g_waitHook(Timer() - start);
  }
  if (bar) {
    if (TrgOnlineProgressHandle > 0) DiscardProgressDialog(TrgOnlineProgressHandle);
    TrgOnlineProgressHandle = 0;
  } else {
    if (TrgOnlineTextDialog > 0) DiscardProgressTextDialog(TrgOnlineTextDialog);
    TrgOnlineTextDialog = -1;
  }
  // Cancel, time limit and -2 all reach the caller as -5.
  return result == 0 ? 0 : -5;
}

namespace {

int entry_of(InfoBuffer *info, int &next, const char *line, const TriggerEntryShape &shape) {
  // A full list gives -1 and leaves `next` where it was; otherwise the index used is returned and
  // `next` moves on.
  if (next >= kInfoBufferEntries) return -1;
  TriggerEntry_Set(&info->entries[next], line, shape);
  return next++;
}

// A slot handed to an entry (element size, count); the slot array forgets it.
void take_slot(InfoBuffer *info, int entry, void **slots, int slot, int elementSize, int count) {
  // Without an entry the buffer stays in the slot array, and free_slots releases it there.
  if (entry < 0) return;
  InfoBufferSlot &s = info->entries[entry].slots[0];
  s.data = slots ? slots[slot] : nullptr;
  s.element_size = elementSize;
  s.count = s.data ? count : 0;
  info->entries[entry].slot_count = 1;
  // Emptying the slot makes the entry the sole owner; otherwise free_slots would free the buffer a
  // second time.
  if (slots) slots[slot] = nullptr;
}

const TriggerEntryShape kTimeShape = {kTrgValUnsigned, kTrgScalar, 0, 0, kTrgYNone};

}  // namespace

// Kind 12: every entry made here, in the order of the online capture.
void online_entries(InfoBuffer *info, Record &r, void **slots, bool captured, int &next) {
  const int g = r.active;
  char line[kInfoEntryText];
  r.time = entry_of(info, next, "Time                        #[]#0#", kTimeShape);
  r.digitalTime = entry_of(info, next, "DigitalTime                 #[]#0#", kTimeShape);
  const int base = entry_of(info, next, "basetime                    #[]#0#", kTimeShape);
  // The count is 0 without a capture, because the buffer then holds no base time that was read.
  take_slot(info, base, slots, OnlineSlot_BaseTime(g), 4, captured ? 1 : 0);
  r.sampleTime = entry_of(info, next, "Sampletime                  #[]#0#", {kTrgValFloat, kTrgNoEvaluation, 0, 0, kTrgYNone});
  take_slot(info, r.sampleTime, slots, OnlineSlot_Interval(g), 4, 1);
  for (int k = 1; k <= kChannels; k++) {
    const Channel &c = r.channel[k];
    // An unconnected channel gets no entries, and its indices keep the -1 that trigger_prep put
    // there.
    if (!c.position) continue;
    const bool voltage = c.key[0] == 'U' || c.key[0] == 'u';
    const int id = beschriftungen(c.key);
    const int scaling = voltage ? 0 : 2;
    std::snprintf(line, sizeof line, "Kanal%1d %3.3s               %d #[%s]#1#", k, c.key, id, voltage ? "V" : "A");
    // Only the description is set here; trigger_prep gives the entry its sample buffer later. The
    // key starts at character 7, as in "Kanal1 UL1".
    r.entries.kanal[k] = entry_of(info, next, line, {kTrgValFloat, kTrgScalar, 1, scaling, voltage ? kTrgYVoltageScope : kTrgYCurrentScope});
    std::snprintf(line, sizeof line, "Header%1d                    ", k);
    r.entries.header[k] = entry_of(info, next, line, {kTrgValFloat, kTrgNoEvaluation, 1, scaling, voltage ? kTrgYVoltageScope : kTrgYCurrentScope});
    take_slot(info, r.entries.header[k], slots, c.position - 1, kOnlineHeaderText, 1);
    std::snprintf(line, sizeof line, "Header_gain%1d                    ", k);
    r.entries.gain[k] = entry_of(info, next, line, {kTrgValFloat, kTrgNoEvaluation, 1, scaling, voltage ? kTrgYVoltageScope : kTrgYCurrentScope});
    // Slots follow the position among the connected channels, not the channel number. With 3
    // active channels, position 2 has its header in slot 1 and its gain in slot 3 * 3 + 2 - 1 =
    // 10.
    take_slot(info, r.entries.gain[k], slots, 3 * g + c.position - 1, 4, 1);
    std::snprintf(line, sizeof line, "Spect%1d %3.3s               %d #[%s]#1#", k, c.key, id, voltage ? "V" : "A");
    r.spect[k] = entry_of(info, next, line, {kTrgValFloat, kTrgSpectrum, 1, scaling, voltage ? kTrgYVoltage : kTrgYCurrent});
  }
  if (slots && slots[OnlineSlot_DigitalConfig(g)])
    for (int d = 1; d <= kDigitalInputs; d++) {
      std::snprintf(line, sizeof line, "DIGKanal%-2d                 %d #[1]#", d, d);
      r.digital[d] = entry_of(info, next, line, {kTrgValShort, kTrgScalar, 1, 0, kTrgYNone});
    }
  // Line-to-line voltages: channel ids of the first or the two systems.
  auto lines = [&](int a, int firstLine, float firstId) {
    // Line-to-line entries need all three channels of the system; with one missing none of the
    // three is made.
    if (!active3(r, a)) return;
    for (int w = 0; w < 3; w++) {
      const int number = firstLine + w;
      const int id = LRSTi(firstId + 0.001f * static_cast<float>(w));
      const char *key = r.channel[a + w].key;
      // Two-digit numbers take one blank less after the key, so the id stays in the same column.
      if (number < 10) std::snprintf(line, sizeof line, "Kanal%1d %3.3s               %d #[V]#1#", number, key, id);
      else std::snprintf(line, sizeof line, "Kanal%2d %3.3s              %d #[V]#1#", number, key, id);
      r.entries.kanal[number] = entry_of(info, next, line, {kTrgValFloat, kTrgScalar, 1, 0, kTrgYVoltageScope});
      // The line entry takes the key of the channel it starts from: entry 9 belongs to channel 1,
      // entry 10 to channel 2.
      TriggerEntry_SetKey(&info->entries[r.entries.kanal[number]], a + w);
      if (number < 10) std::snprintf(line, sizeof line, "Spect%1d %3.3s               %d #[V]#1#", number, key, id);
      else std::snprintf(line, sizeof line, "Spect%2d %3.3s              %d #[V]#1#", number, key, id);
      r.spect[number] = entry_of(info, next, line, {kTrgValFloat, kTrgSpectrum, 1, 0, kTrgYVoltage});
    }
  };
  // A single system takes the captions from 68.005 to 68.007. Two systems take 68.008 to 68.010
  // for entries 9 to 11 and 68.011 to 68.013 for entries 12 to 14.
  lines(1, 9, two_systems() ? 68.008f : 68.005f);
  if (two_systems()) lines(5, 12, 68.011f);
}

void free_slots(void **slots, int count) {
  if (!slots) return;
  // Slots taken over by entries are null here, and freeing null does nothing. The count must be
  // the one the array was allocated with.
  for (int i = 0; i < count; i++) std::free(slots[i]);
  std::free(slots);
}


}  // namespace trg
