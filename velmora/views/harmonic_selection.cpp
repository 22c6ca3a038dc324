/*
 * Runs a modal table in which harmonic orders are marked and then drawn one after the other.
 * Opening it stores the menu item and fills the rows; the add button walks the marked rows, makes
 * each the active cell and has it drawn. The stored menu item picks the quantity toggle and the
 * diagram from a table, and the drawing itself is forwarded to the routines of the current
 * evaluation set. The order reaches them twice, as text on the set panel and as the remembered
 * list value.
 */
#include "harmonic_selection.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cvi_bitmap.h"
#include "cvi_callbacks.h"
#include "cvi_table.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/feeder_sum_popup.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/harmonic_list.h"
#include "evaluation/info_buffer.h"
#include "evaluation/selection_table.h"
#include "graph/graph_control.h"
#include "shell/custom_strings.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

int harm_select_panel = -1;

namespace {
enum {
  kSelectPanel = 7,
  kTable = 2,
  kClose = 3,
  kAdd = 4,
  kPictureColumn = 1,
  kTextColumn = 2,
  kChosenColumn = 3,
  kValueColumn = 4,
  kPictureWidth = 40,
  kSelectState = 15,
  kLabelSize = 300,
};
const char kStateFile[] = "statevlm.dat";
// The harmonics front end searches the order text for the same run of blanks to find the value, so
// both literals have to stay equal.
const char kOrderGap[] = "                                       ";  // 39 blanks between label and value
const char kGraphPanelName[] = "GRPANEL";

int check_bitmap = 0;
int x_bitmap = 0;

// Called for every inserted row, but a file is read only while its handle is 0 or below. A picture
// that failed to load is therefore tried again with the next row.
void load_pictures(void) {
  if (check_bitmap <= 0) GetBitmapFromFile("check.ico", &check_bitmap);
  if (x_bitmap <= 0) GetBitmapFromFile("x.ico", &x_bitmap);
}

// The value rows a menu asks for, in table order, with their texts.
struct FlagRow {
  int value;
  float message;
};
// The order has to match the flags array in insertharm_without_var, which pairs flag and row by
// index.
const FlagRow kFlagRows[] = {{-4, 4.415f}, {-3, 4.416f}, {-2, 4.417f}, {-1, 4.418f}, {0, 4.419f}, {1, 4.420f}};

// What a menu item draws: the quantity toggle (voltage and current by the
// measuring system's layout) and the diagram.
enum Toggle { kVoltage = -1, kCurrent = -2 };
enum Diagram { kLevelTime, kProbability, kVoltageCurrent };
// Two menu items can lead to the same diagram; where there is one, its number stands twice. A
// negative toggle is a placeholder for toggle_control to resolve, a positive one is the control
// itself.
struct DrawRow {
  int items[2];
  int toggle;
  Diagram diagram;
};
const DrawRow kDrawRows[] = {
    {{22, 91}, kVoltage, kLevelTime},      {{23, 92}, kVoltage, kProbability},
    {{42, 101}, kCurrent, kLevelTime},     {{43, 102}, kCurrent, kProbability},
    {{62, 62}, 10, kLevelTime},            {{63, 63}, 10, kProbability},
    {{72, 72}, 9, kLevelTime},             {{73, 73}, 9, kProbability},
    {{82, 82}, 3, kLevelTime},             {{83, 83}, 3, kProbability},
    {{84, 109}, 14, kVoltageCurrent},      {{85, 110}, 13, kVoltageCurrent},
    {{86, 111}, 2, kVoltageCurrent},
};
const int kTriggerItems[] = {329, 334};
// The two controls numbered 21 are used on different evaluations' panels: as the probability
// button on the record's panel, as the order control on the trigger evaluation's set panel.
enum { kLevelTimeButton = 24, kProbabilityButton = 21, kTriggerOrder = 21 };

// Null for an item without a row, which includes the trigger items; the caller tests for those
// first.
const DrawRow *draw_row(int item) {
  for (const DrawRow &row : kDrawRows)
    if (row.items[0] == item || row.items[1] == item) return &row;
  return nullptr;
}

bool trigger_item(int item) { return item == kTriggerItems[0] || item == kTriggerItems[1]; }

// With messystemflag 1 or 3 voltage is control 20 and current 19, otherwise 18 and 17. Fixed
// toggles such as 10 pass through unchanged.
int toggle_control(int toggle) {
  const bool variant = messystemflag == 1 || messystemflag == 3;
  if (toggle == kVoltage) return variant ? 20 : 18;
  if (toggle == kCurrent) return variant ? 19 : 17;
  return toggle;
}

// Recognises a graph panel by its constant name. The active panel is written to the argument even
// when the result is false, so it may be used as a graph panel only after true.
bool graph_panel_active(int *panel) {
  *panel = GetActivePanel();
  char name[64] = "";
  return *panel > 0 && GetPanelAttribute(*panel, ATTR_CONSTANT_NAME, name) >= 0 &&
         std::strcmp(name, kGraphPanelName) == 0;
}

// Null when there is no panel or nothing is chained under the type name.
void *chained(int panel, const char *typeName) {
  void *data = nullptr;
  if (panel > 0) GetChainedPanelCallbackData(panel, typeName, &data);
  return data;
}

// Table points are column first, then row. The result stays 0 when the read delivers nothing.
int int_cell(int panel, int row, int column) {
  int value = 0;
  GetTableCellVal(panel, kTable, MakePoint(column, row), &value);
  return value;
}

// The order text has to be on the panel first, because find_d reads the order back from it. The
// toggle comes next, since the entry names are derived from the pressed quantity button; only then
// can the diagram routine draw the selected entry. The drawn flag is left alone for time and
// probability diagrams, which lets the next order join their graph.
void draw_order(int evaluation, const DrawRow &row, InfoBuffer *record, const char *orderText, int *drawn) {
  const int panel = record->eval_panel;
  const int toggle = toggle_control(row.toggle);
  SetSelectedHarmonicText(panel, orderText);
  if (row.diagram == kVoltageCurrent) {
    SetCtrlVal(panel, toggle, 1);
    EvalForward_Ctrl(evaluation, "find_ui", panel, toggle, EVENT_COMMIT, record);
    EvalForward_Ctrl(evaluation, "ui", panel, toggle, EVENT_COMMIT, record);
    *drawn = 1;
    return;
  }
  EvalForward_List(evaluation, "set_controls_ober_off", panel, toggle, 1);
  EvalForward_Ctrl(evaluation, "find_d", panel, toggle, EVENT_COMMIT, record);
  if (row.diagram == kLevelTime)
    EvalForward_Ctrl(evaluation, "OBER_PegelZeitDiagramm", panel, kLevelTimeButton, EVENT_COMMIT, record);
  else
    EvalForward_Ctrl(evaluation, "OBER_Wahrscheinlichkeit", panel, kProbabilityButton, EVENT_COMMIT, record);
}
}  // namespace

// The row is inserted as strings, so the picture and the two number cells have to change type
// before they get their values; only the text cell keeps the row's type.
int HarmSelectTable_InsertItem(int panel, int control, int row, const char *text, int value) {
  load_pictures();
  InsertTableRows(panel, control, row, 1, VAL_CELL_STRING);
  SetTableCellAttribute(panel, control, MakePoint(kPictureColumn, row), ATTR_CELL_TYPE, VAL_CELL_PICTURE);
  SetTableCellAttribute(panel, control, MakePoint(kChosenColumn, row), ATTR_CELL_TYPE, VAL_CELL_INTEGER);
  SetTableCellAttribute(panel, control, MakePoint(kValueColumn, row), ATTR_CELL_TYPE, VAL_CELL_INTEGER);
  if (x_bitmap > 0) SetTableCellVal(panel, control, MakePoint(kPictureColumn, row), x_bitmap);
  char cell[kLabelSize];
  std::snprintf(cell, sizeof cell, "  %s", text ? text : "");
  SetTableCellVal(panel, control, MakePoint(kTextColumn, row), cell);
  SetTableCellVal(panel, control, MakePoint(kChosenColumn, row), 0);
  SetTableCellVal(panel, control, MakePoint(kValueColumn, row), value);
  return 0;
}

int insertharm_without_var(int, int, InfoBuffer *record, int menuItem, int flagMinus4, int flagMinus3, int flagMinus2,
                           int flagMinus1, int flag0, int flag1, int kind) {
  // Kept for AddSelectedHarmToGraph, which decides by it what to draw long after this call has
  // returned.
  popup_menu_item = menuItem;
  if (harm_select_panel <= 0) {
    harm_select_panel = LoadPanel(0, "EvalSet_.uir", kSelectPanel);
    if (harm_select_panel <= 0) {
      // An error code from the load is brought back to -1, so the next opening tries again.
      harm_select_panel = -1;
      return 0;
    }
    ReadPanelPositionFromIniFile(harm_select_panel);
  }
  const int panel = harm_select_panel;
  // Set at every opening: a panel that is still loaded may carry the record of an earlier one.
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(record));
  SetCtrlAttribute(panel, kAdd, ATTR_CALLBACK_DATA, static_cast<void *>(record));
  SetPanelAttribute(panel, ATTR_TITLE, LRST(4.413f));
  SetCtrlAttribute(panel, kClose, ATTR_LABEL_TEXT, LRST(4.412f));
  SetCtrlAttribute(panel, kAdd, ATTR_LABEL_TEXT, LRST(4.414f));

  // The table is rebuilt from nothing. Columns are then appended at the end, so this order of
  // insertion yields the column numbers 1 to 4 used throughout.
  DeleteTableRows(panel, kTable, 1, -1);
  DeleteTableColumns(panel, kTable, 1, -1);
  InsertTableColumns(panel, kTable, -1, 1, VAL_CELL_PICTURE);
  InsertTableColumns(panel, kTable, -1, 1, VAL_CELL_STRING);
  InsertTableColumns(panel, kTable, -1, 2, VAL_CELL_INTEGER);
  int width = 0;
  GetCtrlAttribute(panel, kTable, ATTR_WIDTH, &width);
  SetTableColumnAttribute(panel, kTable, kPictureColumn, ATTR_COLUMN_WIDTH, kPictureWidth);
  // Picture and text together fill the control, 40 and 360 for a width of 400, which leaves the
  // chosen and value columns beyond its visible width. At least 1 remains for the text.
  SetTableColumnAttribute(panel, kTable, kTextColumn, ATTR_COLUMN_WIDTH, width > kPictureWidth ? width - kPictureWidth : 1);

  const int flags[] = {flagMinus4, flagMinus3, flagMinus2, flagMinus1, flag0, flag1};
  int row = 1;
  for (int i = 0; i < 6; i++)
    if (flags[i]) HarmSelectTable_InsertItem(panel, kTable, row++, LRST(kFlagRows[i].message), kFlagRows[i].value);
  char text[kLabelSize];
  if (kind == 1) {
    // Starts at 2 because order 1 has its own flag row with the value 1.
    for (int order = 2; order <= 50; order++) {
      std::snprintf(text, sizeof text, "h%02d %s", order, LRST(4.421f));
      HarmSelectTable_InsertItem(panel, kTable, row++, text, order);
    }
  } else if (kind == 2) {
    // The offset of 100 keeps the two kinds apart: h05 has the value 5, ih05 has 105.
    for (int order = 0; order <= 50; order++) {
      std::snprintf(text, sizeof text, "ih%02d %s", order, LRST(4.422f));
      HarmSelectTable_InsertItem(panel, kTable, row++, text, order + 100);
    }
  }
  SetActiveTableCell(panel, kTable, MakePoint(1, 1));
  InstallPopup(panel);
  return 0;
}

int HarmSelect_HarmTable(int panel, int control, int event, void *, int eventData1, int eventData2) {
  return ChannelAndDaySelectionTable(panel, control, event, eventData1, eventData2, nullptr, kSelectionStateNone);
}

int HarmSelect_Add(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int rows = 0;
  GetNumTableRows(panel, kTable, &rows);
  std::vector<int> chosen;
  for (int row = 1; row <= rows; row++)
    if (int_cell(panel, row, kChosenColumn) != 0) chosen.push_back(row);
  // The marked rows are collected before the popup goes. It has to be gone while drawing, because
  // the graph panel is recognised by being the active one; afterwards it is put back at the saved
  // position.
  SavePanelPositionInIniFile(panel);
  RemovePopup(0);

  int drawn = 0;
  int graph = 0;
  for (size_t i = 0; i < chosen.size(); i++) {
    // The orders after the first go onto the graph panel the first one
    // opened; voltage-current diagrams take a panel each.
    if (i > 0 && !drawn && graph_panel_active(&graph)) Set_AddPlotsToGraph(graph);
    SetTableSelection(panel, kTable, MakeRect(chosen[i], 1, 1, 2));
    // This cell is how AddSelectedHarmToGraph learns which row to draw.
    SetActiveTableCell(panel, kTable, MakePoint(1, chosen[i]));
    ProcessDrawEvents();
    AddSelectedHarmToGraph(panel, &drawn);
  }
  // Ends the adding mode, so that a later diagram is not put onto this graph.
  if (graph_panel_active(&graph)) Reset_AddPlotsToGraph(graph);

  ReadPanelPositionFromIniFile(panel);
  InstallPopup(panel);
  return 0;
}

int AddSelectedHarmToGraph(int tablePanel, int *drawn) {
  const int evaluation = get_evaluation_set_actual();
  const int setPanel = get_eval_set_handle(evaluation);
  InfoBuffer *record = static_cast<InfoBuffer *>(chained(setPanel, "dimm_data"));

  Point cell = MakePoint(1, 1);
  GetActiveTableCell(tablePanel, kTable, &cell);
  char label[kLabelSize] = "";
  GetTableCellVal(tablePanel, kTable, MakePoint(kTextColumn, cell.y), label);
  const int value = int_cell(tablePanel, cell.y, kValueColumn);
  // Large enough for the longest parts: 299 characters of label, 39 blanks, 11 of a number and the
  // terminator make 350 of 364 bytes.
  char orderText[kLabelSize + 64];
  std::snprintf(orderText, sizeof orderText, "%s%s%d", label, kOrderGap, value);
  // The table's text column begins with two blanks; the order text of the
  // set panel does not. The value is kept for the decoding even while the
  // list popup is not loaded.
  Trim(orderText);
  HarmonicList_SetSelectedValue(value);

  SetWaitCursor(1);
  const int item = popup_menu_item;
  if (trigger_item(item)) {
    // The trigger evaluation works on the record chained as "data", the harmonics on the one
    // chained as "dimm_data".
    InfoBuffer *display = static_cast<InfoBuffer *>(chained(setPanel, "data"));
    if (setPanel > 0) SetCtrlVal(setPanel, kTriggerOrder, value);
    SetWaitCursor(0);
    EvalForward_Ctrl(evaluation, "trigphasor_inside", setPanel, kTriggerOrder, EVENT_COMMIT, display);
  } else if (const DrawRow *row = draw_row(item); row && record && record->eval_panel > 0) {
    // A local flag lets the caller pass null. The caller's flag is only ever raised, so one
    // voltage-current diagram ends the adding for all later rows of the run.
    int drawnNow = 0;
    draw_order(evaluation, *row, record, orderText, &drawnNow);
    if (drawnNow && drawn) *drawn = 1;
  }
  SetWaitCursor(0);
  return 0;
}

int HarmSelect_Close(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Position and state are read from the panel, so both are saved before it is discarded.
  SavePanelPositionInIniFile(panel);
  SavePanelState(panel, kStateFile, kSelectState);
  RemovePopup(0);
  // Loaded anew at the next opening.
  DiscardPanel(panel);
  if (panel == harm_select_panel) harm_select_panel = -1;
  return 0;
}

int HarmSelect_Panel(int, int, void *, int, int) { return 0; }

void HarmonicSelection_Register(void) {
  static const CviCallbackEntry callbacks[] = {CVI_CTRL_CALLBACK(HarmSelect_HarmTable), CVI_CTRL_CALLBACK(HarmSelect_Add),
                                               CVI_CTRL_CALLBACK(HarmSelect_Close),
                                               CVI_PANEL_CALLBACK(HarmSelect_Panel)};
  // The count is the length of the table above and has to grow with it.
  cvi_register_callbacks(callbacks, 4);
}

void HarmonicSelection_ResetForTests(void) {
  harm_select_panel = -1;
  check_bitmap = x_bitmap = 0;
}
