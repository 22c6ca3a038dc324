// The digital-input choice panel ("DIG", panel 3 of "EvalSet_.uir") and the
// time graphs of the chosen inputs (module trigaus).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvi_bitmap.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/info_buffer.h"
#include "evaluation/selection_table.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "trigaus.h"
#include "trigger_choice.h"
#include "views/graph_prep_series.h"

namespace {

// Offers the digital inputs in a table with a row per input and turns the chosen rows into graph
// entries. load_digipanel opens the panel, or raises the one already open, and fills it from the
// definition or from the online display. Both a fresh opening and a refresh call digital_ausw
// directly, as if the table had been clicked. That rebuilds the entry list behind trg_digital,
// which dig_xt later hands to the graph preparation. dig_panel holds the open panel's handle, and
// the evaluation record travels as the panel's callback data.
enum { kChoicePanel = 3, kDigitalState = 8, kInputsPerBank = 12, kBanks = 3, kDigitalWaveform = 2 };
enum { kNameSize = 100, kDefinitionNameSize = 201, kCellTextSize = 1024 };
// The online digital-input display: banks in rows 1 - 3 (in-use flag in
// column 3), inputs 1 - 36 in rows 4 - 39 (name in column 2).
enum { kOnlineTable = 2, kOnlineFlagColumn = 3, kOnlineNameColumn = 2, kOnlineFirstInputRow = 4 };
const char kStateFile[] = "statevlm.dat";

int digg_hcheckBmp = 0, digg_hxBmp = 0;
char dig_online_names[kTrgDigitalInputs][kNameSize];

// Inputs count from 1, banks from 0: input 12 gives 11 / 12 = 0, input 13 gives 1 and input 36
// gives 2.
int bank_of(int input) { return (input - 1) / kInputsPerBank; }

// The panel resource holds the table without cells: a picture, a name and a
// value column with a row per input.
void ensure_layout(int panel) {
  int columns = 0, rows = 0;
  GetNumTableColumns(panel, kTrgChoiceTable, &columns);
  if (columns < 3) {
    InsertTableColumns(panel, kTrgChoiceTable, -1, 1, VAL_CELL_PICTURE);
    InsertTableColumns(panel, kTrgChoiceTable, -1, 1, VAL_CELL_STRING);
    InsertTableColumns(panel, kTrgChoiceTable, -1, 1, VAL_CELL_NUMERIC);
  }
  GetNumTableRows(panel, kTrgChoiceTable, &rows);
  // Only the missing rows are appended, so a table that is already complete stays as it is. New
  // rows arrive as text cells, hence the loop below sets the picture and value cells again.
  if (rows < kTrgDigitalInputs) InsertTableRows(panel, kTrgChoiceTable, -1, kTrgDigitalInputs - rows, VAL_CELL_STRING);
  for (int r = 1; r <= kTrgDigitalInputs; r++) {
    SetTableCellAttribute(panel, kTrgChoiceTable, MakePoint(kTrgIconColumn, r), ATTR_CELL_TYPE, VAL_CELL_PICTURE);
    SetTableCellAttribute(panel, kTrgChoiceTable, MakePoint(kTrgValueColumn, r), ATTR_CELL_TYPE, VAL_CELL_NUMERIC);
  }
}

// A recorded record: the banks of "DIConfig" (a bank the definition does not
// give counts as in use) and the names of "DIName<i>".
void fill_recorded(int panel) {
  int banks[kBanks] = {1, 1, 1};
  get_int("DIConfig", kBanks, banks);  // the values not read stay 1
  for (int input = 1; input <= kTrgDigitalInputs; input++) {
    char key[16];
    std::snprintf(key, sizeof key, "DIName%d", input);
    char name[kDefinitionNameSize] = "";
    // An input without a name is skipped before its bank is looked at, so its row is left
    // untouched.
    if (get_string(key, 0, name, sizeof name) != 0) continue;
    name[sizeof name - 1] = '\0';
    SetTableCellVal(panel, kTrgChoiceTable, MakePoint(kTrgNameColumn, input), name);
    if (banks[bank_of(input)] == 0) trg_offer_row(panel, input, false, digg_hxBmp);
  }
}

// Reads the cell as a number first and, when that reports an error, as text. Text that does not
// start with a number gives 0, which the caller takes as a bank not in use.
int cell_int(int panel, Point at) {
  int value = 0;
  if (GetTableCellVal(panel, kOnlineTable, at, &value) >= 0) return value;
  char text[kCellTextSize] = "";
  GetTableCellVal(panel, kOnlineTable, at, text);
  return std::atoi(text);
}

// Online data: banks and names as the online display shows them; the names
// are kept for the graphs' labels.
void fill_online(int panel) {
  // Without an online display the handle is not positive; then every bank counts as unused and
  // every name is written empty.
  const int online = EvalForward_Panel(0, "get_dig_handle", 0);
  for (int bank = 0; bank < kBanks; bank++) {
    const bool used = online > 0 && cell_int(online, MakePoint(kOnlineFlagColumn, bank + 1)) != 0;
    // Bank index 1 covers inputs 13 to 24; input 13 is read from display row 4 + 13 - 1 = 16.
    for (int input = bank * kInputsPerBank + 1; input <= (bank + 1) * kInputsPerBank; input++) {
      char text[kCellTextSize] = "";
      if (online > 0)
        GetTableCellVal(online, kOnlineTable, MakePoint(kOnlineNameColumn, kOnlineFirstInputRow + input - 1), text);
      // Cuts the name to 99 characters; the table gets this same copy, so panel and graph labels
      // agree.
      std::snprintf(dig_online_names[input - 1], kNameSize, "%s", text);
      SetTableCellVal(panel, kTrgChoiceTable, MakePoint(kTrgNameColumn, input), dig_online_names[input - 1]);
      trg_offer_row(panel, input, used, digg_hxBmp);
    }
  }
}

int open_panel(InfoBuffer *info) {
  trg_discard(&oszi_panel);
  const int panel = MyLoadPanel(0, "EvalSet_.uir", kChoicePanel, 0);
  if (panel <= 0) return 0;
  dig_panel = panel;
  ensure_layout(panel);
  // Recalled before the title, labels and rows are set, so that the values written below win over
  // recalled ones.
  RecallPanelState(panel, kStateFile, kDigitalState);
  SetPanelAttribute(panel, ATTR_TITLE, LRST(11.002f));
  SetTableColumnAttribute(panel, kTrgChoiceTable, kTrgIconColumn, ATTR_LABEL_TEXT, LRST(11.030f));
  SetTableColumnAttribute(panel, kTrgChoiceTable, kTrgNameColumn, ATTR_LABEL_TEXT, LRST(11.031f));
  SetCtrlAttribute(panel, kTrgChoiceClose, ATTR_LABEL_TEXT, LRST(11.032f));
  // Must precede the filling, which passes digg_hxBmp on to the rows.
  trg_load_icons(&digg_hcheckBmp, &digg_hxBmp);
  if (trg_online(info)) fill_online(panel);
  else fill_recorded(panel);
  // Must be set before the call below: digital_ausw takes the record from the panel and, finding
  // none, returns without collecting entries.
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(info));
  digital_ausw(panel, kTrgChoiceTable, EVENT_LEFT_CLICK, info, -100, 0);
  MyDisplayPanel(panel, 0, 0, 0);
  return 0;
}

}  // namespace

int load_digipanel(int panel, int control, int event, void *callbackData, int eventData1, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *info = static_cast<InfoBuffer *>(callbackData);
  // An eventData1 of -1 asks for a refresh: an open panel evaluates its choice again, but none is
  // opened.
  const bool refresh = eventData1 == -1;
  set_controls_trig_off(info ? info->eval_panel : panel, refresh ? 0 : control);
  if (refresh) {
    if (dig_panel > 0) digital_ausw(dig_panel, kTrgChoiceTable, EVENT_LEFT_CLICK, info, -100, 0);
    return -1;
  }
  if (dig_panel > 0) {
    SetPanelAttribute(dig_panel, ATTR_ZPLANE_TO_FRONT, 1);
    return -1;
  }
  return open_panel(info);
}

int digital_ausw(int panel, int control, int event, void *, int eventData1, int eventData2) {
  if (event != EVENT_LEFT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK && event != EVENT_MOUSE_MOVE &&
      event != EVENT_LEFT_MOUSE_UP)
    return 0;
  const int result =
      ChannelAndDaySelectionTable(panel, control, event, eventData1, eventData2, nullptr, kDigitalState);
  // Mouse moves reach the table handling but leave the collected choice alone.
  if (event == EVENT_MOUSE_MOVE) return result;
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  InfoBuffer *info = static_cast<InfoBuffer *>(data);
  // The old choice is cleared first, so a row no longer chosen drops out instead of keeping its
  // entry.
  reset_buf(dig_sel_trg, dig_sel_rto, kTrgDigitalInputs);
  trig_choice_mode = kTrgChoiceChannels;
  if (!info) return result;
  // Dims first; the loop enables the waveform control again once a chosen input has an entry in
  // the record.
  trig_dimm(info->eval_panel);
  uint16_t *inputs = trg_digital(info);
  for (int r = 1; r <= kTrgDigitalInputs; r++) {
    if (!trg_row_chosen(panel, r)) continue;
    // "DIGKanal1 " with its blank: input 1 is not taken for input 10.
    char text[16];
    std::snprintf(text, sizeof text, "DIGKanal%-2d", r);
    const uint16_t entry = trg_find_entry(info, text, 10);
    // Entry 0 means not found; the input's slot then keeps what the reset left there.
    if (entry == 0) continue;
    inputs[r - 1] = entry;
    if (info->eval_panel > 0) SetCtrlAttribute(info->eval_panel, kDigitalWaveform, ATTR_DIMMED, 0);
  }
  return result;
}

int dig_xt(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *info = static_cast<InfoBuffer *>(callbackData);
  if (trg_ready(info) < 0) return -1;
  trg_gather(gr_prepDIG_Xt, info, trg_digital(info), kTrgDigitalInputs, false);
  return 0;
}

// Counts from 0, unlike the table rows: index 0 is input 1. The text lies in the shared name
// buffer and changes when the panel is next filled online.
const char *TrigAus_OnlineInputName(int input) {
  return input >= 0 && input < kTrgDigitalInputs ? dig_online_names[input] : "";
}

int Dig_Schlieszen(int panel, int, int event, void *, int, int) {
  if (event != EVENT_LEFT_CLICK) return 0;
  // Cleared before the discard, so that a discard event for this panel no longer matches dig_panel
  // and DigChannelSelectPanel does not discard it a second time.
  if (panel == dig_panel) dig_panel = -1;
  MyDiscardPanel(panel);
  return 0;
}

int DigChannelSelectPanel(int panel, int event, void *, int, int) {
  if (event != EVENT_DISCARD || panel != dig_panel) return 0;
  trg_discard(&dig_panel);
  return 0;
}
