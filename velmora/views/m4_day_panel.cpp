// The feeder panel's daily extreme values: the weekday panel (panel 1 of
// the set panel files, its marks kept in "statevlm.dat" state 13), shown as
// an ordinary panel, and the 24-hour graph of the chosen entry in its three
// variants on one graph panel unless the add-plots switch is locked.

#include "cvi_table.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/selection_table.h"
#include "graph/graph_control.h"
#include "m4_front_end.h"
#include "rms_day_popup.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

namespace {
enum { kDayPanel = 1, kTable = 2, kOk = 3, kDayState = 13 };
const char kStateFile[] = "statevlm.dat";

void ensure_layout(int panel) {
  int columns = 0, rows = 0;
  GetNumTableColumns(panel, kTable, &columns);
  if (columns < 3) {
    InsertTableColumns(panel, kTable, -1, 1, VAL_CELL_PICTURE);
    InsertTableColumns(panel, kTable, -1, 1, VAL_CELL_STRING);
    InsertTableColumns(panel, kTable, -1, 1, VAL_CELL_NUMERIC);
  }
  // Neither message file nor panel file names the value column: headed by
  // its number it read "3". It holds 1 for a day chosen for the diagram.
  SetTableColumnAttribute(panel, kTable, 3, ATTR_LABEL_TEXT, "Chosen");
  GetNumTableRows(panel, kTable, &rows);
  if (rows < kM4Days) InsertTableRows(panel, kTable, -1, kM4Days - rows, VAL_CELL_STRING);
  for (int r = 1; r <= kM4Days; r++) {
    SetTableCellAttribute(panel, kTable, MakePoint(1, r), ATTR_CELL_TYPE, VAL_CELL_PICTURE);
    SetTableCellAttribute(panel, kTable, MakePoint(3, r), ATTR_CELL_TYPE, VAL_CELL_NUMERIC);
  }
}
}  // namespace

int M4_TagesExtremWert(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  const char *file = messystemflag == 1 || messystemflag == 3 ? "EvalSe2_.uir" : "EvalSet_.uir";
  const int panel = MyLoadPanel(0, file, kDayPanel, 0);
  if (panel <= 0) return 0;
  ensure_layout(panel);
  RecallPanelState(panel, kStateFile, kDayState);
  SetPanelAttribute(panel, ATTR_TITLE, LRST(37.021f));
  SetCtrlAttribute(panel, kOk, ATTR_LABEL_TEXT, LRST(37.022f));
  SetTableColumnAttribute(panel, kTable, 1, ATTR_LABEL_TEXT, LRST(37.023f));
  SetTableColumnAttribute(panel, kTable, 2, ATTR_LABEL_TEXT, LRST(37.024f));
  for (int r = 1; r <= kM4Days; r++) {
    SetTableCellVal(panel, kTable, MakePoint(2, r), LRST(37.024f + 0.001f * r));
    double value = 0;
    GetTableCellVal(panel, kTable, MakePoint(3, r), &value);
    m4_day_selection[r - 1] = value != 0 ? 1 : 0;
  }
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, callbackData);
  SetCtrlAttribute(panel, kOk, ATTR_CALLBACK_FUNCTION_POINTER, m4day);
  SetCtrlAttribute(panel, kTable, ATTR_CALLBACK_FUNCTION_POINTER, change_day);
  DisplayPanel(panel);
  return 0;
}

int m4day(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  InfoBuffer *buffer = static_cast<InfoBuffer *>(data);
  SavePanelState(panel, kStateFile, kDayState);
  DiscardPanel(panel);
  SetWaitCursor(1);
  if (g_CosPhiSkalierung == -1) g_CosPhiSkalierung = g_CosPhiScaleCompareFlag;
  if (M4_actual(buffer) >= 0)
    DayPopup_DrawVariants(buffer, m4_selected_entry, reinterpret_cast<const int16_t *>(m4_day_selection));
  SetWaitCursor(0);
  return 0;
}

int change_day(int panel, int control, int event, void *, int eventData1, int eventData2) {
  return ChannelAndDaySelectionTable(panel, control, event, eventData1, eventData2,
                                     reinterpret_cast<int16_t *>(m4_day_selection), kDayState);
}
