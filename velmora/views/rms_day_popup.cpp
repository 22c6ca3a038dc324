/*
 * Asks for weekdays in a popup and then draws the chosen entry's 24-hour graph for them. The
 * diagram control's commit builds the table, recalls its saved state and copies the value column
 * into the shared day flags. The display record travels to the OK callback as the popup panel's
 * callback data. OK saves the state, discards the popup, brings the buffer up to date and draws
 * the variants; Escape or closing only discards the popup.
 */
#include "rms_day_popup.h"

#include <cstdlib>

#include "cvi_table.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/selection_table.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_format.h"
#include "graph_prep_series.h"
#include "rms_front_end.h"
#include "shell/messages.h"

// One flag per table row, 1 for a day to take; row r of the table belongs to element r - 1.
int16_t rms_day_selection[7] = {0, 0, 0, 0, 0, 0, 0};

namespace {
enum { kPopup = 1, kTable = 2, kOk = 3, kDays = 7, kDayState = 13, kAddPlots = 8, kEscape = 768 };
const char kStateFile[] = "statevlm.dat";
const float kDayTexts[kDays] = {23.005f, 23.006f, 23.007f, 23.008f, 23.009f, 23.010f, 23.011f};
const int kVariants[] = {0, 2, 1};

// The panel resource holds the table without cells: picture, text and value
// columns with a row per weekday.
void ensure_layout(int popup) {
  int columns = 0, rows = 0;
  GetNumTableColumns(popup, kTable, &columns);
  if (columns < 3) {
    InsertTableColumns(popup, kTable, -1, 1, VAL_CELL_PICTURE);
    InsertTableColumns(popup, kTable, -1, 1, VAL_CELL_STRING);
    InsertTableColumns(popup, kTable, -1, 1, VAL_CELL_NUMERIC);
  }
  // Neither message file nor panel file names the value column: headed by
  // its number it read "3". It holds 1 for a day chosen for the diagram.
  SetTableColumnAttribute(popup, kTable, 3, ATTR_LABEL_TEXT, "Chosen");
  GetNumTableRows(popup, kTable, &rows);
  // Only the missing rows are added: 5 rows present means 2 more, and 7 means none.
  if (rows < kDays) InsertTableRows(popup, kTable, -1, kDays - rows, VAL_CELL_STRING);
  for (int r = 1; r <= kDays; r++) {
    // New rows come in as string cells, so columns 1 and 3 are retyped in each row.
    SetTableCellAttribute(popup, kTable, MakePoint(1, r), ATTR_CELL_TYPE, VAL_CELL_PICTURE);
    SetTableCellAttribute(popup, kTable, MakePoint(3, r), ATTR_CELL_TYPE, VAL_CELL_NUMERIC);
  }
}
}  // namespace

int RMS_TagesExtremWert(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  const char *file = messystemflag == 1 || messystemflag == 3 ? "EvalSe2_.uir" : "EvalSet_.uir";
  // A popup is a window of its own: loaded into the main window's child
  // area it could not be installed as one and never showed.
  const int popup = LoadPanel(0, file, kPopup);
  if (popup <= 0) return 0;
  // The cells have to exist before the saved state is recalled and the loop below reads column 3.
  ensure_layout(popup);
  RecallPanelState(popup, kStateFile, kDayState);
  SetPanelAttribute(popup, ATTR_TITLE, LRST(23.001f));
  SetTableColumnAttribute(popup, kTable, 1, ATTR_LABEL_TEXT, LRST(23.002f));
  SetTableColumnAttribute(popup, kTable, 2, ATTR_LABEL_TEXT, LRST(23.003f));
  SetCtrlAttribute(popup, kOk, ATTR_LABEL_TEXT, LRST(23.004f));
  for (int r = 1; r <= kDays; r++) {
    for (int c = 1; c <= 3; c++) SetTableCellAttribute(popup, kTable, MakePoint(c, r), ATTR_CELL_DIMMED, 0);
    SetTableCellVal(popup, kTable, MakePoint(2, r), LRST(kDayTexts[r - 1]));
    SetActiveTableCell(popup, kTable, MakePoint(1, r));
    // Starting from 0 leaves the day unchosen when the read writes nothing.
    double value = 0;
    GetTableCellVal(popup, kTable, MakePoint(3, r), &value);
    rms_day_selection[r - 1] = static_cast<int16_t>(value != 0 ? 1 : 0);
  }
  // rmsday() fetches the display record from here, so it must be set before the popup can be
  // operated.
  SetPanelAttribute(popup, ATTR_CALLBACK_DATA, callbackData);
  SetActiveTableCell(popup, kTable, MakePoint(1, 1));
  SetCtrlAttribute(popup, kOk, ATTR_CALLBACK_FUNCTION_POINTER, rmsday);
  SetCtrlAttribute(popup, kTable, ATTR_CALLBACK_FUNCTION_POINTER, rms_change_day);
  InstallPopup(popup);
  return 0;
}

void DayPopup_DrawVariants(InfoBuffer *buffer, const uint16_t *selection, const int16_t *weekdays) {
  int graph = 0, remembered = 0;
  bool locked = false;
  for (int i = 0; i < 3; i++) {
    // The absolute value is the graph panel. A result of 0 ends the loop, but graph still holds
    // the panel of the variant before it, which is then shown.
    const int result = std::abs(gr_prep24h_Rms(0, buffer, selection, weekdays, kVariants[i]));
    if (result <= 0) break;
    graph = result;
    // A locked add-plots switch takes no further curves.
    if (GraphPanel_OnOFF_Control_GRPANEL_ADD(graph, kAddPlots, -1) == 1) {
      locked = true;
      break;
    }
    if (i == 0) {
      // The next variants are added to this panel.
      GetCtrlVal(graph, kAddPlots, &remembered);
      SetCtrlVal(graph, kAddPlots, 1);
      // SetCtrlVal() raises no event, so the switch's callback is called by hand to make the new
      // value take effect.
      add_plot(graph, kAddPlots, EVENT_COMMIT, nullptr, 0, 0);
    }
  }
  if (graph > 0) {
    GraphPanelFormatierenUndAnzeigen(graph);
    if (!locked) {
      SetCtrlVal(graph, kAddPlots, remembered);
      add_plot(graph, kAddPlots, EVENT_COMMIT, nullptr, 0, 0);
    }
  }
}

int rmsday(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetWaitCursor(1);
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  InfoBuffer *buffer = static_cast<InfoBuffer *>(data);
  // The record is fetched and the state saved while the panel still exists; after DiscardPanel()
  // its handle is no longer valid.
  SavePanelState(panel, kStateFile, kDayState);
  RemovePopup(0);
  DiscardPanel(panel);
  // A null record or a failed preparation gives -1 and nothing is drawn, yet the wait cursor is
  // still taken back below.
  if (Rms_actual(buffer) >= 0) DayPopup_DrawVariants(buffer, rms_selected_entry, rms_day_selection);
  SetWaitCursor(0);
  return 0;
}

int rms_change_day(int panel, int control, int event, void *, int eventData1, int eventData2) {
  return ChannelAndDaySelectionTable(panel, control, event, eventData1, eventData2, rms_day_selection, kDayState);
}

int DaySelect_Panel(int panel, int event, void *, int eventData1, int) {
  // This way out saves no state itself and draws nothing.
  if ((event == EVENT_KEYPRESS && eventData1 == kEscape) || event == EVENT_CLOSE) {
    RemovePopup(0);
    DiscardPanel(panel);
  }
  return 0;
}
