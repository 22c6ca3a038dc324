#include "quantity_day_popup.h"

#include "cvi_table.h"
#include "definition/def_registry.h"
#include "evaluation/selection_table.h"
#include "graph/graph_control.h"
#include "rms_day_popup.h"
#include "shell/messages.h"

namespace {
enum { kPopup = 1, kTable = 2, kOk = 3, kDays = 7, kDayState = 13 };
const char kStateFile[] = "statevlm.dat";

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
  if (rows < kDays) InsertTableRows(popup, kTable, -1, kDays - rows, VAL_CELL_STRING);
  for (int r = 1; r <= kDays; r++) {
    SetTableCellAttribute(popup, kTable, MakePoint(1, r), ATTR_CELL_TYPE, VAL_CELL_PICTURE);
    SetTableCellAttribute(popup, kTable, MakePoint(3, r), ATTR_CELL_TYPE, VAL_CELL_NUMERIC);
  }
}

// Message id n steps of 0.001 after the first.
float text_id(float first, int n) { return first + 0.001f * static_cast<float>(n); }
}  // namespace

int QuantityDayPopup_Open(const QuantityDayPopup *q, void *callbackData, CtrlCallbackPtr ok,
                          CtrlCallbackPtr change) {
  const char *file = messystemflag == 1 || messystemflag == 3 ? "EvalSe2_.uir" : "EvalSet_.uir";
  // A popup is a window of its own: loaded into the main window's child
  // area it could not be installed as one and never showed.
  const int popup = LoadPanel(0, file, kPopup);
  if (popup <= 0) return 0;
  ensure_layout(popup);
  RecallPanelState(popup, kStateFile, kDayState);
  SetPanelAttribute(popup, ATTR_TITLE, LRST(q->firstText));
  SetTableColumnAttribute(popup, kTable, 1, ATTR_LABEL_TEXT, LRST(text_id(q->firstText, 1)));
  SetTableColumnAttribute(popup, kTable, 2, ATTR_LABEL_TEXT, LRST(text_id(q->firstText, 2)));
  SetCtrlAttribute(popup, kOk, ATTR_LABEL_TEXT, LRST(text_id(q->firstText, 3)));
  for (int r = 1; r <= kDays; r++) {
    for (int c = 1; c <= 3; c++) SetTableCellAttribute(popup, kTable, MakePoint(c, r), ATTR_CELL_DIMMED, 0);
    SetTableCellVal(popup, kTable, MakePoint(2, r), LRST(text_id(q->firstText, 3 + r)));
    double value = 0;
    GetTableCellVal(popup, kTable, MakePoint(3, r), &value);
    q->daySelection[r - 1] = static_cast<int16_t>(value != 0 ? 1 : 0);
  }
  SetPanelAttribute(popup, ATTR_CALLBACK_DATA, callbackData);
  SetActiveTableCell(popup, kTable, MakePoint(1, 1));
  SetCtrlAttribute(popup, kOk, ATTR_CALLBACK_FUNCTION_POINTER, ok);
  SetCtrlAttribute(popup, kTable, ATTR_CALLBACK_FUNCTION_POINTER, change);
  InstallPopup(popup);
  return 0;
}

int QuantityDayPopup_Ok(const QuantityDayPopup *q, int panel) {
  SetWaitCursor(1);
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  InfoBuffer *buffer = static_cast<InfoBuffer *>(data);
  SavePanelState(panel, kStateFile, kDayState);
  RemovePopup(0);
  DiscardPanel(panel);
  if (buffer && q->actual(buffer) >= 0 && q->selectedEntry[0] < buffer->entry_count)
    DayPopup_DrawVariants(buffer, q->selectedEntry, q->daySelection);
  SetWaitCursor(0);
  return 0;
}

int QuantityDayPopup_Change(const QuantityDayPopup *q, int panel, int control, int event, int eventData1,
                            int eventData2) {
  return ChannelAndDaySelectionTable(panel, control, event, eventData1, eventData2, q->daySelection, kDayState);
}
