// The channel choice panel of the oscilloscope evaluation ("OSZI") and the
// phase choice (module trigaus).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_bitmap.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/info_buffer.h"
#include "evaluation/selection_table.h"
#include "graph/graph_first_plot.h"
#include "shell/custom_strings.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "trigaus.h"
#include "trigger_choice.h"

namespace {

// Lets the engineer pick measured channels from a table, and handles the three phase buttons that
// replace that choice. load_oszipanel opens the panel, raises it or refreshes the selection;
// open_panel fills the rows and calls kanal1, which turns the checked rows into entry numbers of
// the evaluation record. A phase button discards the panel, because trig_choice_mode holds one
// kind of choice at a time. The record travels as the panel's callback data.
enum { kChoicePanel = 11, kChoiceButton = 5 };
// Indexed by channel minus 1: channel 5 is control 3 of the evaluation panel.
const int kChannelButtons[8] = {11, 10, 9, 8, 3, 4, 6, 7};
const char kStateFile[] = "statevlm.dat";
int oszi_hcheckBmp = 0, oszi_hxBmp = 0;

// Decides the panel resource, the row names and the state number together, so a state saved for
// one layout is not recalled into the other.
bool two_systems(void) { return messystemflag == 1 || messystemflag == 3; }
int row_count(void) { return trg_row_count(); }
int state_number(void) { return two_systems() ? 11 : 7; }

// The panel resource holds the table without cells: a picture, a name and a
// value column with a row per channel.
void ensure_layout(int panel, int rows) {
  int columns = 0, have = 0;
  GetNumTableColumns(panel, kTrgChoiceTable, &columns);
  if (columns < 3) {
    InsertTableColumns(panel, kTrgChoiceTable, -1, 1, VAL_CELL_PICTURE);
    InsertTableColumns(panel, kTrgChoiceTable, -1, 1, VAL_CELL_STRING);
    InsertTableColumns(panel, kTrgChoiceTable, -1, 1, VAL_CELL_NUMERIC);
  }
  GetNumTableRows(panel, kTrgChoiceTable, &have);
  // Only the missing rows are added, and as string rows, so the loop below has to type the icon
  // and value cells itself.
  if (have < rows) InsertTableRows(panel, kTrgChoiceTable, -1, rows - have, VAL_CELL_STRING);
  for (int r = 1; r <= rows; r++) {
    SetTableCellAttribute(panel, kTrgChoiceTable, MakePoint(kTrgIconColumn, r), ATTR_CELL_TYPE, VAL_CELL_PICTURE);
    SetTableCellAttribute(panel, kTrgChoiceTable, MakePoint(kTrgValueColumn, r), ATTR_CELL_TYPE, VAL_CELL_NUMERIC);
  }
}

// Channels 1 .. 8 whose button on the evaluation panel has a caption.
void present_channels(int evalPanel, bool present[9]) {
  for (int k = 1; k <= 8; k++) {
    char caption[64] = "";
    if (evalPanel > 0) GetCtrlAttribute(evalPanel, kChannelButtons[k - 1], ATTR_ON_TEXT, caption);
    present[k] = caption[0] != '\0';
  }
}

// Rows 9 to 11 depend on channel 1 and later rows on channel 5; row 10, for example, is offered
// when control 11 has a caption.
bool offered(int row, const bool present[9]) {
  if (row <= 8) return present[row];
  if (row <= 11) return present[1];
  return present[5];
}

void fill_rows(int panel, int evalPanel) {
  // One name per row; a shorter text leaves the rows after it without one.
  std::string text = LRST(two_systems() ? 11.024f : 11.023f);
  char **names = nullptr;
  const int count = Split(&text[0], ";", &names);
  bool present[9] = {};
  present_channels(evalPanel, present);
  for (int r = 1; r <= row_count(); r++) {
    const bool offer = offered(r, present);
    trg_offer_row(panel, r, offer, oszi_hxBmp);
    if (!offer) continue;
    SetTableCellVal(panel, kTrgChoiceTable, MakePoint(kTrgNameColumn, r), r <= count ? names[r - 1] : "");
    SetActiveTableCell(panel, kTrgChoiceTable, MakePoint(kTrgIconColumn, r));
  }
  std::free(names);
}

int open_panel(InfoBuffer *info) {
  trg_discard(&dig_panel);
  const int panel = MyLoadPanel(0, two_systems() ? "EvalSe2_.uir" : "EvalSet_.uir", kChoicePanel, 0);
  if (panel <= 0) return 0;
  oszi_panel = panel;
  ensure_layout(panel, row_count());
  RecallPanelState(panel, kStateFile, state_number());
  SetPanelAttribute(panel, ATTR_TITLE, LRST(11.001f));
  SetTableColumnAttribute(panel, kTrgChoiceTable, kTrgIconColumn, ATTR_LABEL_TEXT, LRST(11.026f));
  SetTableColumnAttribute(panel, kTrgChoiceTable, kTrgNameColumn, ATTR_LABEL_TEXT, LRST(11.027f));
  SetCtrlAttribute(panel, kTrgChoiceClose, ATTR_LABEL_TEXT, LRST(11.028f));
  trg_load_icons(&oszi_hcheckBmp, &oszi_hxBmp);
  // Must follow the recall, so that rows without a channel are withdrawn even if the saved state
  // had them checked, and the loading of the icons it passes on.
  fill_rows(panel, info ? info->eval_panel : 0);
  // kanal1 takes the record from here and ignores its own callback argument, so this must precede
  // the call below.
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(info));
  SetActiveTableCell(panel, kTrgChoiceTable, MakePoint(kTrgIconColumn, 1));
  // A click made up here turns the recalled check marks into a selection before the panel is
  // shown.
  kanal1(panel, kTrgChoiceTable, EVENT_LEFT_CLICK, info, -100, 0);
  MyDisplayPanel(panel, 0, 0, 0);
  return 0;
}

// The phase choice: the phase's voltage and current entries ("Kanal1 UL1":
// the label at the eighth character).
int choose_phase(int panel, int control, int event, void *callbackData, const char *voltage, const char *current) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *info = static_cast<InfoBuffer *>(callbackData);
  trg_discard(&oszi_panel);
  trg_discard(&dig_panel);
  reset_phasebuf(phase_sel_trg, phase_sel_rto, kTrgPhaseSlots);
  trig_choice_mode = kTrgChoicePhase;
  set_controls_trig_off(panel, control);
  trig_dimm(panel);
  if (!info) return 0;
  uint16_t *phase = trg_phase(info);
  const int count = info->entry_count < kInfoBufferEntries ? info->entry_count : kInfoBufferEntries;
  // Entry 0 is skipped because 0 in a slot means nothing found; a filled slot is not overwritten,
  // so the first match wins.
  for (int e = 1; e < count; e++) {
    const char *name = info->entries[e].text;
    // Three characters are compared from offset 7, so a usable name has at least 10: in "Kanal2
    // IL1" offset 7 is the I.
    if (std::strlen(name) < 10) continue;
    if (phase[0] == 0 && std::strncmp(name + 7, voltage, 3) == 0) phase[0] = static_cast<uint16_t>(e);
    if (phase[1] == 0 && std::strncmp(name + 7, current, 3) == 0) phase[1] = static_cast<uint16_t>(e);
  }
  if (phase[0] != 0 && phase[1] != 0) trig_undimm(info, panel, kTrgChoicePhase, 0, phase_sel_trg, phase_sel_rto);
  return 0;
}

}  // namespace

int load_oszipanel(int panel, int, int event, void *callbackData, int eventData1, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *info = static_cast<InfoBuffer *>(callbackData);
  // An eventData1 of -1 asks for the selection to be worked out again without opening or raising a
  // panel; the result is then -1 whether or not one is open.
  const bool refresh = eventData1 == -1;
  if (refresh && oszi_panel <= 0) set_controls_trig_off(info ? info->eval_panel : 0, 0);
  else if (panel > 0) SetCtrlVal(panel, kChoiceButton, 1);
  reset_phasebuf(phase_sel_trg, phase_sel_rto, kTrgPhaseSlots);
  if (trg_online(info)) reset_online_trg_count_buffer();
  if (refresh) {
    if (oszi_panel > 0) kanal1(oszi_panel, kTrgChoiceTable, EVENT_LEFT_CLICK, info, -100, 0);
    return -1;
  }
  if (oszi_panel > 0) {
    SetPanelAttribute(oszi_panel, ATTR_ZPLANE_TO_FRONT, 1);
    return -1;
  }
  return open_panel(info);
}

int kanal1(int panel, int control, int event, void *, int eventData1, int eventData2) {
  if (event != EVENT_LEFT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK && event != EVENT_MOUSE_MOVE &&
      event != EVENT_LEFT_MOUSE_UP)
    return 0;
  const int result =
      ChannelAndDaySelectionTable(panel, control, event, eventData1, eventData2, nullptr, state_number());
  // Pointer moves stop here, so they neither clear the buffers nor dim the buttons.
  if (event == EVENT_MOUSE_MOVE) return result;
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  InfoBuffer *info = static_cast<InfoBuffer *>(data);
  // The selection is rebuilt from nothing each time, so a row that was just unchecked drops out by
  // itself.
  reset_buf(kanal_sel_trg, kanal_sel_rto, kTrgChannelRows);
  trig_choice_mode = kTrgChoiceChannels;
  if (!info) return result;
  trig_dimm(info->eval_panel);
  uint16_t *channels = trg_channels(info);
  for (int r = 1; r <= row_count(); r++) {
    if (!trg_row_chosen(panel, r)) continue;
    // "Kanal1" compared over its own length finds channel 1 before channel
    // 10: the preparation writes the channels in order.
    char text[16];
    std::snprintf(text, sizeof text, "Kanal%d", r);
    const uint16_t entry = trg_find_entry(info, text, std::strlen(text));
    // A checked row whose channel is not in the record is passed over. With row 3 checked and
    // "Kanal3" at entry 7, channels[2] becomes 7.
    if (entry == 0) continue;
    channels[r - 1] = entry;
    trig_undimm(info, info->eval_panel, kTrgChoiceChannels, r, kanal_sel_trg, kanal_sel_rto);
  }
  return result;
}

int phase1(int panel, int control, int event, void *data, int, int) {
  return choose_phase(panel, control, event, data, "UL1", "IL1");
}
int phase2(int panel, int control, int event, void *data, int, int) {
  return choose_phase(panel, control, event, data, "UL2", "IL2");
}
int phase3(int panel, int control, int event, void *data, int, int) {
  return choose_phase(panel, control, event, data, "UL3", "IL3");
}

int Oszi_Schlieszen(int panel, int, int event, void *, int, int) {
  if (event != EVENT_LEFT_CLICK) return 0;
  // Cleared before the discard, so that OsziChannelSelectPanel no longer recognises the panel if
  // the discard event reaches it, and does not discard again.
  if (panel == oszi_panel) oszi_panel = -1;
  MyDiscardPanel(panel);
  return 0;
}

int OsziChannelSelectPanel(int panel, int event, void *, int, int) {
  // Covers a panel destroyed by another route than Oszi_Schlieszen, so that the handle does not
  // outlive it.
  if (event != EVENT_DISCARD || panel != oszi_panel) return 0;
  trg_discard(&oszi_panel);
  return 0;
}
