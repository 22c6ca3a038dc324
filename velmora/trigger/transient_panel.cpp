// The transient evaluation's controls and channel panel, in the
// user-interface thread. The channel panel exists at most once; its table
// keeps its ticks in "statevlm.dat" (state 9).
#include "transient_panel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cvi_bitmap.h"
#include "cvi_callbacks.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/info_buffer.h"
#include "evaluation/selection_table.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_records.h"
#include "shell/custom_strings.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "transient_prep.h"
#include "views/graph_prep_bars.h"
#include "views/graph_prep_series.h"

// For each table row, the index of the buffer entry to draw. One array serves recorded data and
// the other online data; Transienten_KanalTabelle_Auswerten rewrites both and the draw callbacks
// read them.
uint16_t trans_selected_entry[kTnTableRows] = {1000, 1000, 1000, 1000, 1000, 1000, 1000};
uint16_t trans_online_entry[kTnTableRows] = {1000, 1000, 1000, 1000, 1000, 1000, 1000};

namespace {

enum {
  kChannelPanelId = 18,
  kTable = 2,
  kCloseControl = 3,
  kPanelSwitch = 5,
  kSpectrumButton = 11,
  kWaveformButton = 12,
  kAddPlots = 8,
  kPictureColumn = 1,
  kNameColumn = 2,
  kValueColumn = 3,
  kTransientState = 9,
  kPictureWidth = 24,
};
const int kTableOptionAttributes[] = {ATTR_TABLE_OPTION_1523, ATTR_TABLE_OPTION_1524, ATTR_TABLE_OPTION_1525};
const char kStateFile[] = "statevlm.dat";
const char *const kRowVariables[kTnTableRows] = {"Kanal1",      "Kanal2",      "Kanal3",     "Kanal4",
                                                 "DIFF_Kanal1", "DIFF_Kanal2", "DIFF_Kanal3"};

// Handle of the one channel panel, or -1 while none is open. Each way of closing the panel must
// reset it, or load_transpanel would try to show a panel that is gone.
int g_channelPanel = -1;
// The cross bitmap is loaded with the first channel panel and kept for later ones.
int g_cross = 0;
// Replaces transient_prep in Trans_actual when set; null selects the normal preparation.
TransientPrepareFn g_prepare = nullptr;

// The pointer is borrowed from the panel's callback data; null when the panel is invalid or its
// data cannot be read.
InfoBuffer *panel_buffer(int panel) {
  void *data = nullptr;
  if (panel <= 0 || GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  return static_cast<InfoBuffer *>(data);
}

// Channel k (1 .. 4) is available when its switch carries a label.
bool available(int evalPanel, int k) {
  char text[64] = "";
  if (evalPanel <= 0 || GetCtrlAttribute(evalPanel, kTnSwitch[k - 1], ATTR_ON_TEXT, text) < 0) return false;
  return text[0] != '\0';
}

// The table's three columns and seven rows on a panel just loaded.
void build_table(int panel) {
  // Rows and columns are checked separately, so whatever the panel file already supplies is not
  // inserted twice.
  int rows = 0, columns = 0;
  GetNumTableRows(panel, kTable, &rows);
  GetNumTableColumns(panel, kTable, &columns);
  if (columns == 0) {
    InsertTableColumns(panel, kTable, -1, 1, VAL_CELL_PICTURE);
    InsertTableColumns(panel, kTable, -1, 1, VAL_CELL_STRING);
    InsertTableColumns(panel, kTable, -1, 1, VAL_CELL_INTEGER);
    SetTableColumnAttribute(panel, kTable, kPictureColumn, ATTR_COLUMN_WIDTH, kPictureWidth);
  }
  if (rows == 0) {
    InsertTableRows(panel, kTable, -1, kTnTableRows, VAL_CELL_STRING);
    for (int r = 1; r <= kTnTableRows; r++) {
      SetTableCellAttribute(panel, kTable, MakePoint(kPictureColumn, r), ATTR_CELL_TYPE, VAL_CELL_PICTURE);
      SetTableCellAttribute(panel, kTable, MakePoint(kValueColumn, r), ATTR_CELL_TYPE, VAL_CELL_INTEGER);
    }
  }
}

// A disabled row loses its tick as well as being dimmed, so a tick recalled from the state file
// cannot select a channel that is absent. An enabled row keeps its recalled tick, and the last
// enabled row ends up as the active one.
void set_row(int panel, int row, bool enabled, const char *name) {
  for (int c = kPictureColumn; c <= kValueColumn; c++)
    SetTableCellAttribute(panel, kTable, MakePoint(c, row), ATTR_CELL_DIMMED, enabled ? 0 : 1);
  if (enabled) {
    SetTableCellVal(panel, kTable, MakePoint(kNameColumn, row), name);
    SetActiveTableCell(panel, kTable, MakePoint(1, row));
  } else {
    if (g_cross > 0) SetTableCellVal(panel, kTable, MakePoint(kPictureColumn, row), g_cross);
    SetTableCellVal(panel, kTable, MakePoint(kValueColumn, row), 0);
  }
}

// Draws the chosen rows with one front end into one graph panel: after the
// first diagram the panel's add-plots switch is set, and put back after
// the last one.
void draw_rows(InfoBuffer *info, const uint16_t *chosen, short target,
               int (*front)(short, InfoBuffer *, const uint16_t *)) {
  // With rows 1 and 3 chosen, the first diagram's panel has its old switch value saved and the
  // switch turned on; row 3 is then prepared, the last panel is formatted once, and the saved
  // value goes back.
  int first = 0, last = 0, remembered = 0;
  for (int row = 0; row < kTnTableRows; row++) {
    if (chosen[row] >= kTnNotChosen) continue;
    // The front ends may read a whole channel record after the entry.
    uint16_t selection[kGraphChannels];
    for (uint16_t &s : selection) s = kTnNotChosen;
    selection[0] = chosen[row];
    // The sign of the front end's result is dropped, so only 0 counts as no diagram; such a row is
    // passed over and the next one is tried.
    const int graph = std::abs(front(target, info, selection));
    if (graph <= 0) continue;
    last = graph;
    if (first == 0) {
      first = graph;
      GetCtrlVal(first, kAddPlots, &remembered);
      SetCtrlVal(first, kAddPlots, 1);
      // SetCtrlVal does not run a control's callback, so add_plot is called by hand to make the
      // new switch value take effect.
      add_plot(first, kAddPlots, EVENT_COMMIT, nullptr, 0, 0);
    }
  }
  if (last > 0) GraphPanelFormatierenUndAnzeigen(last);
  if (first > 0) {
    SetCtrlVal(first, kAddPlots, remembered);
    add_plot(first, kAddPlots, EVENT_COMMIT, nullptr, 0, 0);
  }
}

// The buffer's file type decides which selection is drawn. Recorded data is first brought up to
// the current time span, and nothing is drawn if that fails; online data is drawn as captured,
// without a new read. Other kinds draw nothing.
int draw(int event, void *callbackData, int (*front)(short, InfoBuffer *, const uint16_t *), bool waveform) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *info = static_cast<InfoBuffer *>(callbackData);
  if (!info) return 0;
  if (info->file_type_kind == kTnOnlineKind) {
    if (waveform) Property_SetActiveGraphReferenzTime(-1.0);
    draw_rows(info, trans_online_entry, -1, front);
  } else if (info->file_type_kind == kTnRecordedKind) {
    if (Trans_actual(info) != 0) return 0;
    draw_rows(info, trans_selected_entry, 0, front);
  }
  return 0;
}

}  // namespace

int TransientPanel_Handle(void) { return g_channelPanel; }
void TransientPanel_SetPrepare(TransientPrepareFn prepare) { g_prepare = prepare; }

// Serves both the user's click and a refresh, which is a commit with eventData1 of -1. A refresh
// never opens the panel: it re-evaluates an open one or turns the switch off. A click shows the
// existing panel or builds a new one. The result is 0 only when a panel was newly built.
int load_transpanel(int panel, int, int event, void *callbackData, int eventData1, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *info = static_cast<InfoBuffer *>(callbackData);
  const bool refresh = eventData1 == -1;
  if (refresh && g_channelPanel <= 0) set_controls_trans_off(panel, 0);
  else SetCtrlVal(panel, kPanelSwitch, 1);
  if (refresh) {
    if (g_channelPanel > 0) Transienten_KanalTabelle_Auswerten(g_channelPanel, kTable);
    return -1;
  }
  if (g_channelPanel > 0) {
    DisplayPanel(g_channelPanel);
    return -1;
  }
  const int channels = MyLoadPanel(0, "EvalSet_.uir", kChannelPanelId, 0);
  if (channels <= 0) return -1;
  g_channelPanel = channels;
  SetPanelAttribute(channels, ATTR_TITLE, LRST(10.001f));
  build_table(channels);
  SetTableColumnAttribute(channels, kTable, kPictureColumn, ATTR_LABEL_TEXT, LRST(10.004f));
  SetTableColumnAttribute(channels, kTable, kNameColumn, ATTR_LABEL_TEXT, LRST(10.005f));
  SetCtrlAttribute(channels, kCloseControl, ATTR_LABEL_TEXT, LRST(10.006f));
  // Split gets its own modifiable copy of the message text. The copy and the parts are freed only
  // after the rows have been named.
  char *names = strdup(LRST(10.002f));
  char **parts = nullptr;
  const int count = names ? Split(names, ";", &parts) : 0;
  for (int attribute : kTableOptionAttributes) SetCtrlAttribute(channels, kTable, attribute, 0);
  if (g_cross <= 0) GetBitmapFromFile("x.ico", &g_cross);
  // The stored ticks must be recalled before the rows are set, because set_row then clears those
  // of unavailable channels; the other way round they would come back.
  RecallPanelState(channels, kStateFile, kTransientState);

  const int evalPanel = info ? info->eval_panel : panel;
  // Rows 5 to 7 are enabled together, and only if switches 1, 2 and 3 all carry a label.
  const bool differences = available(evalPanel, 1) && available(evalPanel, 2) && available(evalPanel, 3);
  for (int row = 1; row <= kTnTableRows; row++) {
    const bool enabled = row <= kTnChannels ? available(evalPanel, row) : differences;
    // A name text with fewer parts than rows leaves the rest unnamed.
    set_row(channels, row, enabled, row <= count ? parts[row - 1] : "");
  }
  // The buffer has to be attached before the evaluation below, which fetches it from the panel and
  // would otherwise choose nothing.
  SetPanelAttribute(channels, ATTR_CALLBACK_DATA, static_cast<void *>(info));
  Transienten_KanalTabelle_Auswerten(channels, kTable);
  MyDisplayPanel(channels, 0, 0, 0);
  std::free(parts);
  std::free(names);
  return 0;
}

int trans_kanal1(int panel, int control, int event, void *, int eventData1, int eventData2) {
  switch (event) {
    case EVENT_LEFT_CLICK:
    case EVENT_LEFT_DOUBLE_CLICK:
    case 14000:
    case 14002: {
      const int result =
          ChannelAndDaySelectionTable(panel, control, event, eventData1, eventData2, nullptr, kTransientState);
      // The selection helper has updated the ticks by now, so the evaluation reads the new state.
      // Event 14000 goes to the helper too but does not trigger an evaluation.
      if (event != 14000) Transienten_KanalTabelle_Auswerten(panel, control);
      return result;
    }
    default: return 0;
  }
}

// Turns the ticks into entry indices. Both selections are cleared and the draw buttons dimmed
// first; the buttons come back only when a ticked row finds its entry. A tick on row 5, for
// example, looks for "DIFF_Kanal1" and stores the entry's index at position 4.
int Transienten_KanalTabelle_Auswerten(int panel, int table) {
  InfoBuffer *info = panel_buffer(panel);
  for (int r = 0; r < kTnTableRows; r++) trans_selected_entry[r] = trans_online_entry[r] = kTnNotChosen;
  if (!info) return 0;
  trans_dimm(info->eval_panel);
  // The count is capped at the array size so that the search stays inside entries.
  const int entries = info->entry_count < kInfoBufferEntries ? info->entry_count : kInfoBufferEntries;
  for (int row = 1; row <= kTnTableRows; row++) {
    int value = 0;
    GetTableCellVal(panel, table, MakePoint(kValueColumn, row), &value);
    if (value != 1) continue;
    const char *name = kRowVariables[row - 1];
    const size_t length = std::strlen(name);
    for (int e = 1; e < entries; e++) {
      // The comparison starts at the first character, so "Kanal1" does not match an entry named
      // "DIFF_Kanal1". The first match wins.
      if (std::strncmp(info->entries[e].text, name, length) != 0) continue;
      uint16_t *table_of_kind = info->file_type_kind == kTnOnlineKind ? trans_online_entry : trans_selected_entry;
      table_of_kind[row - 1] = static_cast<uint16_t>(e);
      trans_undimm(info, info->eval_panel, row, trans_selected_entry, trans_online_entry);
      break;
    }
  }
  return 0;
}

int transxt(int, int, int event, void *callbackData, int, int) { return draw(event, callbackData, gr_prepXt, true); }

int transfft(int, int, int event, void *callbackData, int, int) {
  return draw(event, callbackData, gr_prepFFTbar, false);
}

// Prepares the buffer again when the time span has changed or its data has been freed, using the
// span that compare_timepan returns. Gives 0 when the data is usable and -1 for a null buffer or a
// negative result of the preparation.
int Trans_actual(InfoBuffer *info) {
  if (!info) return -1;
  double begin = 0.0, end = 0.0;
  const int differs = compare_timepan(info, &begin, &end);
  if (differs == 0 && !info->buffers_freed) return 0;
  TransientPrepareFn prepare = g_prepare ? g_prepare : transient_prep;
  return prepare(info, getActualFileType(), begin, end, 0, 0) < 0 ? -1 : 0;
}

// Enables both draw buttons whichever row was found; only the panel argument is used.
int trans_undimm(InfoBuffer *, int panel, int, const uint16_t *, const uint16_t *) {
  if (panel <= 0) return 0;
  SetCtrlAttribute(panel, kWaveformButton, ATTR_DIMMED, 0);
  SetCtrlAttribute(panel, kSpectrumButton, ATTR_DIMMED, 0);
  return 0;
}

int trans_dimm(int panel) {
  if (panel <= 0) return 0;
  SetCtrlAttribute(panel, kWaveformButton, ATTR_DIMMED, 1);
  SetCtrlAttribute(panel, kSpectrumButton, ATTR_DIMMED, 1);
  return 0;
}

int transient_online_dimm(int panel) { return trans_dimm(panel); }

// A control of 0 or less means that only the panel switch is turned off, which is how
// load_transpanel calls it.
int set_controls_trans_off(int panel, int control) {
  if (panel <= 0) return 0;
  SetCtrlVal(panel, kPanelSwitch, 0);
  if (control > 0) SetCtrlVal(panel, control, 1);
  return 0;
}

int show_onlineicon(int panel, int event, void *callbackData, int, int) {
  if (event != EVENT_GOT_FOCUS) return 0;
  icon_unvisible();
  DisplayPanel(panel);
  InfoBuffer *info = static_cast<InfoBuffer *>(callbackData);
  if (info && info->eval_panel > 0) {
    // Shown after the panel that got the focus and then made active, so the evaluation panel ends
    // up in front.
    DisplayPanel(info->eval_panel);
    SetActivePanel(info->eval_panel);
  }
  return 0;
}

// Acts on the left click, not on the commit event. Resetting the handle lets the next
// load_transpanel build a new panel.
int Transiente_Schlieszen(int, int, int event, void *, int, int) {
  if (event != EVENT_LEFT_CLICK) return 0;
  if (g_channelPanel > 0) DiscardPanel(g_channelPanel);
  g_channelPanel = -1;
  return 0;
}

int TransientsChannelSelectPanel(int panel, int event, void *, int, int) {
  if (event != EVENT_DISCARD) return 0;
  MyDiscardPanel(panel);
  g_channelPanel = -1;
  return 0;
}

// Works in place and keeps the length: each line character becomes one blank, so "a\r\nb" turns
// into "a", two blanks and "b".
void tool_remove_line_characters(char *text) {
  if (!text) return;
  for (char *p = text; *p; p++)
    if (*p == '\r' || *p == '\n') *p = ' ';
}

namespace {

// Fits transient_prep to the forwarding table's signature: mode 1 is passed on as 1, every other
// mode as 0.
int prepare_transient(InfoBuffer *record, int kind, double begin, double end, int mode) {
  return transient_prep(record, kind, begin, end, mode == 1 ? 1 : 0, 0);
}
// The set panels close the channel panel through the control-shaped table.
int close_channels(int panel, int, int event, void *callbackData, int eventData1, int eventData2) {
  return TransientsChannelSelectPanel(panel, event, callbackData, eventData1, eventData2);
}

}  // namespace

// Makes the callbacks known by name and enters them in the forwarding table. Sets 10 and 15 share
// the same functions, because draw tells recorded from online data by the buffer's file type and
// not by the set.
void TransientPanel_Register(void) {
  const CviCallbackEntry callbacks[] = {
      CVI_CTRL_CALLBACK(load_transpanel),      CVI_CTRL_CALLBACK(trans_kanal1),
      CVI_CTRL_CALLBACK(transxt),              CVI_CTRL_CALLBACK(transfft),
      CVI_CTRL_CALLBACK(Transiente_Schlieszen), CVI_PANEL_CALLBACK(TransientsChannelSelectPanel),
      CVI_PANEL_CALLBACK(show_onlineicon),
  };
  cvi_register_callbacks(callbacks, static_cast<int>(sizeof callbacks / sizeof callbacks[0]));
  // Set 10 the stored records, set 15 the online ones. Choosing a TN file
  // type prepares set 10 for its availability, which names the channel
  // switches after the record's channels.
  const EvalForwardRow rows[] = {
      {10, "prepare", nullptr, prepare_transient, nullptr, nullptr, nullptr, nullptr},
      {15, "prepare", nullptr, prepare_transient, nullptr, nullptr, nullptr, nullptr},
      {15, "load_transpanel", load_transpanel, nullptr, nullptr, nullptr, nullptr, nullptr},
      {15, "transxt", transxt, nullptr, nullptr, nullptr, nullptr, nullptr},
      {15, "transfft", transfft, nullptr, nullptr, nullptr, nullptr, nullptr},
      {10, "load_transpanel", load_transpanel, nullptr, nullptr, nullptr, nullptr, nullptr},
      {10, "transxt", transxt, nullptr, nullptr, nullptr, nullptr, nullptr},
      {10, "transfft", transfft, nullptr, nullptr, nullptr, nullptr, nullptr},
      {0, "TransientsChannelSelectPanel", close_channels, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  EvalForward_Register(rows, static_cast<int>(sizeof rows / sizeof rows[0]));
}
