/*
 * Edits the trigger levels of the harmonics h02 to h50, for voltage or current, in a popup table
 * with a live preview in the trigger page's graph. LoadHarmonicsTriggerLevelEditor remembers the
 * page's switch and THD field and copies the page's levels into the table. The table is the
 * working copy: the buttons and edits change it, then it is read back and plotted. HarTrgLev_OK
 * writes it to the page's arrays, HarTrgLev_Cancel plots those arrays again and restores what was
 * remembered. Default levels and the factors of the TorD2 calculation come from comma lists in a
 * parameter file. The state is file-wide, so one editor is open at a time.
 */
#include "harmonic_level_editor.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "cvi_bitmap.h"
#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_registry.h"
#include "evaluation/selection_table.h"
#include "graph/axis_rounding.h"
#include "shell/control_layout.h"
#include "shell/custom_files.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/vlm695.h"
#include "trigger_harmonics.h"

const char kHarmonicsParameterFile[] = "HarmonicsTriggerDefaultParameter.ini";
static const char kParameterFolder[] = "vdf_31";
static const char kSection[] = "HarmonicsTriggerLevel";
static const char kRatedCurrent[] = "RatedCurrent";
static const char kRatedPower[] = "RatedApparentPower";
static const char kShortCircuitPower[] = "ShortCircuitApparentPower";
// Keys are looked up as written here, so the spelling and the blanks must stay as they are in the
// parameter file.
static const char kVoltageList[] = "Voltage_h02_To h50_DefaultParamter";
static const char kCurrentList[] = "Current_h02_To h50_DefaultParamter";
static const char kTorD2List[] = "Current_h02_To h50_TorD2Paramter";
// A list has 49 items, one for each order from 2 to 50. The enum also keeps the order used when
// the graph has no usable cursor, and the part of the axis height given to the state bars.
enum { kListItems = 49, kListTextMax = 499, kFirstVisibleOffset = 5, kNoCursorOrder = 5, kStateBarFraction = 30 };

// While the editor is open.
static int g_panel = 0;
// Held to one of the two kinds at opening, because it indexes the arrays of the trigger page.
static int g_kind = kHarmonicVoltage;
// With 1 the default voltage levels are converted to absolute values, otherwise they stay
// percentages.
static int g_absolute = 0;
// THD in percent from the latest TorD2 calculation; 0 after opening.
static double g_thd = 0.0;
static char g_path[MAX_PATHNAME_LEN] = "";
// What Cancel gives back to the trigger panel.
static int g_savedAbs = 0;
static int g_savedThdOn = 0;
static double g_savedThdShown = 0.0;
static float g_savedThdRecord = 0.0f;
static int g_checkBitmap = 0, g_xBitmap = 0;

int HarTrgLev_Panel(void) { return g_panel; }
double HarTrgLev_ComputedTHD(void) { return g_thd; }

// ---- Parameter file.

static void parameter_path(char *path) {
  // The caller's buffer must hold MAX_PATHNAME_LEN bytes, the limit the result is cut to.
  char dir[MAX_PATHNAME_LEN] = "";
  GetProjectDir(dir);
  std::snprintf(path, MAX_PATHNAME_LEN, "%s/%s/%s", dir, kParameterFolder, kHarmonicsParameterFile);
}

// One item of a list; false when it is no number.
static bool parse_item(const std::string &item, float *value) {
  const char *text = item.c_str();
  while (*text == ' ' || *text == '\t') text++;
  char *end = nullptr;
  // strtod sets errno on a range error but never clears it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  double v = std::strtod(text, &end);
  // Refuses an empty item, where nothing was converted, and a number beyond the range of double
  // such as 1e400.
  if (end == text || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') end++;
  // Blanks around the number are fine, other text is not: " 5.0 " passes, "5 %" is refused.
  if (*end != '\0') return false;
  *value = static_cast<float>(v);
  return true;
}

// Needs room in values for the orders 0 to 50. The items are collected in a local array first, so
// values stays untouched whenever -1 is returned.
int HarTrgLev_ParseList(const char *text, float *values) {
  std::string list(text, strnlen(text, kListTextMax));
  if (list.empty()) return -1;
  float read[kListItems];
  size_t start = 0;
  int count = 0;
  // The count is checked before an item is parsed, so a 50th item is refused before it could be
  // written past the array. A comma at the end leaves an empty last item, which is refused too.
  for (;;) {
    size_t comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // A list with a non-number is refused as a whole, like one of the wrong length.
    if (count >= kListItems || !parse_item(item, &read[count])) return -1;
    count++;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (count != kListItems) return -1;
  // Orders 0 and 1 have no item in the list: item 0 belongs to order 2 and item 48 to order 50.
  values[0] = values[1] = 0.0f;
  for (int order = kFirstHarmonicOrder; order <= kLastHarmonicOrder; order++) values[order] = read[order - kFirstHarmonicOrder];
  return 0;
}

int HarTrgLev_ReadParameterFromFile(float *values, int kind, int torD2) {
  char path[MAX_PATHNAME_LEN];
  parameter_path(path);
  // torD2 matters for currents alone; a voltage request takes the voltage list whatever it says.
  const char *key = kind == kHarmonicVoltage ? kVoltageList : torD2 == 1 ? kTorD2List : kCurrentList;
  char text[kIniValueMax + 1] = "";
  ReadIniFile(path, kSection, key, text, "", 0);
  return HarTrgLev_ParseList(text, values);
}

static float read_network_value(const char *key) {
  char text[kIniValueMax + 1] = "";
  ReadIniFile(g_path, kSection, key, text, "1", 0);
  // Stays 1 when the text does not begin with a number. g_path must have been set by the opening
  // of the editor.
  float v = 1.0f;
  std::sscanf(text, "%f", &v);
  return v;
}

static void write_network_value(const char *key, int control) {
  double v = 0;
  GetCtrlVal(g_panel, control, &v);
  char text[64];
  // Six decimals are kept: 0.1234567 is stored as 0.123457.
  std::snprintf(text, sizeof text, "%f", v);
  WriteIniFile(g_path, kSection, key, text, 0);
}

// ---- Table.

static void load_bitmaps(void) {
  // Loaded once and kept for later openings; a handle still at 0 is tried again next time.
  if (g_checkBitmap <= 0) GetBitmapFromFile("check.ico", &g_checkBitmap);
  if (g_xBitmap <= 0) GetBitmapFromFile("x.ico", &g_xBitmap);
}

// With insert 0 the row must exist and the label is not used, which is why sweep_states passes an
// empty one. Icon and flag are written together, so that the picture matches the state read back
// later.
int HarTrgLev_Tabel_InsertItem(int panel, int table, int row, const char *label, float level, int state, int insert) {
  if (insert) {
    // The new row starts out numeric, so the icon and flag cells get their own types before values
    // are written to them.
    InsertTableRows(panel, table, row, 1, VAL_CELL_NUMERIC);
    SetTableCellAttribute(panel, table, MakePoint(kLevelIconColumn, row), ATTR_CELL_TYPE, VAL_CELL_PICTURE);
    SetTableCellAttribute(panel, table, MakePoint(kLevelFlagColumn, row), ATTR_CELL_TYPE, VAL_CELL_INTEGER);
    SetTableRowAttribute(panel, table, row, ATTR_USE_LABEL_TEXT, 1);
    SetTableRowAttribute(panel, table, row, ATTR_LABEL_TEXT, label);
  }
  int picture = state != 0 ? g_checkBitmap : g_xBitmap;
  if (picture > 0) SetTableCellVal(panel, table, MakePoint(kLevelIconColumn, row), picture);
  SetTableCellVal(panel, table, MakePoint(kLevelValueColumn, row), static_cast<double>(level));
  SetTableCellVal(panel, table, MakePoint(kLevelFlagColumn, row), state != 0 ? 1 : 0);
  return 0;
}

int HarTrgLev_Tabel_FillTableWithData(int panel, int table, const float *levels, const int *states, int insert) {
  for (int order = kFirstHarmonicOrder; order <= kLastHarmonicOrder; order++) {
    char label[8];
    std::snprintf(label, sizeof label, "h%02d", order);
    // Row 1 is h02 and row 49 is h50, so the row is always the order less one. A stored state of
    // -1 becomes a flag of 1 in the table.
    HarTrgLev_Tabel_InsertItem(panel, table, order - 1, label, levels[order], states[order], insert);
  }
  ProcessDrawEvents();
  return 0;
}

static int row_flag(int panel, int table, int row) {
  int flag = 0;
  GetTableCellVal(panel, table, MakePoint(kLevelFlagColumn, row), &flag);
  return flag;
}

static double row_level(int panel, int table, int row) {
  double level = 0;
  GetTableCellVal(panel, table, MakePoint(kLevelValueColumn, row), &level);
  return level;
}

int HarTrgLev_FillArrayWithTableData(int panel, int table, float *levels, int *states) {
  levels[0] = levels[1] = 0.0f;
  states[0] = states[1] = 0;
  for (int order = kFirstHarmonicOrder; order <= kLastHarmonicOrder; order++) {
    int row = order - 1;
    double level = row_level(panel, table, row);
    // An order counts as active only with its flag set and a level above 0. Otherwise level and
    // state both become 0, so the level of a row switched off is not carried over.
    bool active = row_flag(panel, table, row) == 1 && level > 0.0;
    // The arrays use -1 for an active order where the table uses 1.
    states[order] = active ? -1 : 0;
    levels[order] = active ? static_cast<float>(level) : 0.0f;
  }
  return 0;
}

// ---- Graph.

double HarTrgLev_SetScalingRangeLeftY(int panel, int graph, int count, const float *levels) {
  double largest = 0.0;
  for (int k = 0; k < count; k++) largest = std::max(largest, static_cast<double>(levels[k]));
  // Leaves a tenth of headroom before rounding: a largest level of 5 is passed on as 5.5. Negative
  // levels have no effect, as the search starts at 0.
  largest *= 1.1;
  double step = 1.0, top = 1.0;
  int exponent = 0;
  round_inc(largest, &step, &exponent, -3);
  round_minmax(largest, step, &top, exponent, 0);
  SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, top);
  // Wider axis labels push the plot area right: the graph gives way so
  // that its plot area stays in line with the voltage graph's. The shift
  // already given is kept per graph of the page the trigger panel opened.
  static std::map<std::pair<int, int>, int> given;
  // A newly opened page has its graphs back in their loaded places, so the shifts noted for the
  // former page must be dropped.
  static int givenForPage = 0;
  if (givenForPage != g_triggerHarmonicsPage.panel) {
    given.clear();
    givenForPage = g_triggerHarmonicsPage.panel;
  }
  int reference = g_triggerHarmonicsPage.plotAreaLeftReference;
  int offset = 0;
  GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_LEFT, &offset);
  int &shifted = given[{panel, graph}];
  // Only the part not yet given is applied. With reference 40 and offset 52 the first call shifts
  // by 12; the next finds 52 - 40 - 12 = 0 and moves nothing. A smaller offset gives a negative
  // shift and takes some back. Without a reference the graph stays put.
  int shift = reference > 0 ? offset - reference - shifted : 0;
  if (shift != 0) {
    int left = 0, width = 0, labelLeft = 0;
    GetCtrlAttribute(panel, graph, ATTR_LEFT, &left);
    GetCtrlAttribute(panel, graph, ATTR_WIDTH, &width);
    GetCtrlAttribute(panel, graph, ATTR_LABEL_LEFT, &labelLeft);
    // Left edge and width change by the same amount, so the right edge stays where it is.
    SetCtrlAttribute(panel, graph, ATTR_LEFT, left - shift);
    SetCtrlAttribute(panel, graph, ATTR_WIDTH, width + shift);
    // The label position was read before the move and is written back, so the label does not
    // travel with the graph.
    SetCtrlAttribute(panel, graph, ATTR_LABEL_LEFT, labelLeft);
    shifted += shift;
  }
  return top;
}

int HarTrgLev_PlotTriggerLevels(int panel, int graph, float *levels, int *states, int *levelPlot,
                                int *statePlot, int kind) {
  double top = HarTrgLev_SetScalingRangeLeftY(panel, graph, kHarmonicSlots, levels);
  // A thirtieth of the axis height: a top of 6 gives bars of 0.2, so the marks look equally tall
  // at any scale.
  float bar = static_cast<float>(top / static_cast<double>(kStateBarFraction));
  float bars[kHarmonicSlots] = {};
  // The axis starts at 0, so the negative bar of an active order falls below it, and the grey mark
  // shows for the inactive orders.
  for (int order = kFirstHarmonicOrder; order <= kLastHarmonicOrder; order++) bars[order] = states[order] != 0 ? -bar : bar;
  int plot = 0, index = kNoCursorOrder;
  // The cursor's order is read while its plot still exists. If there is no usable one, order 5 is
  // taken.
  if (GetGraphCursorIndex(panel, graph, 1, &plot, &index) < 0 || plot <= 0 || index < 0) index = kNoCursorOrder;
  // Both plot handles are in and out: the old plots are removed here and the new handles stored
  // for the next call. Losing one would leave its plot in the graph.
  if (*levelPlot > 0) DeleteGraphPlot(panel, graph, *levelPlot, VAL_DELAYED_DRAW);
  if (*statePlot > 0) DeleteGraphPlot(panel, graph, *statePlot, VAL_DELAYED_DRAW);
  *levelPlot = PlotY(panel, graph, levels, kHarmonicSlots, VAL_FLOAT, VAL_VERTICAL_BAR, VAL_NO_POINT, VAL_SOLID, 1, VAL_RED);
  *statePlot = PlotY(panel, graph, bars, kHarmonicSlots, VAL_FLOAT, VAL_VERTICAL_BAR, VAL_NO_POINT, VAL_SOLID, 1, VAL_LT_GRAY);
  // The cursor was tied to the deleted plot, so it is set on the new one at the same order.
  if (*levelPlot > 0) SetGraphCursorIndex(panel, graph, 1, *levelPlot, index);
  DisplayCurrentHarm(index, kind);
  RefreshGraph(panel, graph);
  return 0;
}

// Draws the table's content through local arrays. The page's stored levels are not touched, which
// is what lets HarTrgLev_Cancel go back to them.
int HarTrgLev_WriteTempDataToGraph(int panel, int table) {
  const TriggerHarmonicsPage_t &page = g_triggerHarmonicsPage;
  if (page.panel <= 0) return 0;
  float levels[kHarmonicSlots];
  int states[kHarmonicSlots];
  HarTrgLev_FillArrayWithTableData(panel, table, levels, states);
  return HarTrgLev_PlotTriggerLevels(page.panel, page.graph[g_kind], levels, states, HarmonicLevelPlot(g_kind),
                                     HarmonicMaskPlot(g_kind), g_kind);
}

static void redraw_stored(void) {
  const TriggerHarmonicsPage_t &page = g_triggerHarmonicsPage;
  if (page.panel <= 0) return;
  HarTrgLev_PlotTriggerLevels(page.panel, page.graph[g_kind], HarmonicLevels(g_kind), HarmonicMasks(g_kind),
                              HarmonicLevelPlot(g_kind), HarmonicMaskPlot(g_kind), g_kind);
}

// ---- Calculations.

int HarTrgLev_DefaultValuesCalculation(int, int *states, float *levels) {
  // With 100 as the nominal value the absolute formula returns the list value itself, which is
  // what currents get. For voltages the setting replaces it: 5 percent of 230 gives 11.5.
  float nominal = 100.0f;
  if (g_kind == kHarmonicVoltage) get_float("nominalVoltage", 1, &nominal);
  float list[kHarmonicSlots];
  if (HarTrgLev_ReadParameterFromFile(list, g_kind, 0) != 0) return -1;
  for (int order = 0; order < kHarmonicSlots; order++) {
    float p = order >= kFirstHarmonicOrder ? list[order] : 0.0f;
    // A list value of 0 means the order is not watched, so it is switched off as well.
    states[order] = p != 0.0f ? -1 : 0;
    levels[order] = p == 0.0f ? 0.0f : g_absolute == 1 ? p / 100.0f * nominal : p;
  }
  return 0;
}

static double field_value(int panel, int control) {
  double v = 0;
  GetCtrlVal(panel, control, &v);
  return v;
}

int HarTrgLev_TorD2Calculation(int panel, int *states, float *levels) {
  // The levels worked out below are absolute, so a later use of the default button must calculate
  // in the same way.
  g_absolute = 1;
  double ratedCurrent = field_value(panel, kLevelRatedCurrent);
  double ratedPower = field_value(panel, kLevelRatedPower);
  double shortCircuitPower = field_value(panel, kLevelShortCircuitPower);
  // Avoids a division by zero when the field is empty or 0.
  if (ratedPower == 0.0) ratedPower = 1.0;
  double ratio = std::sqrt(shortCircuitPower / ratedPower);
  // Set before the list is read, so HarTrgLev_TorD2 has the THD even if the list is refused. A
  // short-circuit power of 100 and a rated power of 1 give a ratio of 10 and a THD of 20.
  g_thd = ratio * 0.02 * 100.0;
  float factors[kHarmonicSlots];
  if (HarTrgLev_ReadParameterFromFile(factors, kHarmonicCurrent, 1) != 0) return -1;
  for (int order = 0; order < kHarmonicSlots; order++) {
    float p = order >= kFirstHarmonicOrder ? factors[order] : 0.0f;
    states[order] = p != 0.0f ? -1 : 0;
    // With that ratio of 10, a factor of 4 and a rated current of 100, the level is 10 * 4 / 1000
    // * 100 = 4.
    levels[order] = p == 0.0f ? 0.0f : static_cast<float>(ratio * p / 1000.0 * ratedCurrent);
  }
  return 0;
}

// ---- Layout.

static int attr(int panel, int control, int attribute) {
  int v = 0;
  GetCtrlAttribute(panel, control, attribute, &v);
  return v;
}

// Cuts the panel off below a chosen control: the table for voltages, the option box for currents,
// or the network fields once the option is on. If that control has top 300 and height 20, the
// panel becomes 335 high.
int HarTrgLev_TORD2_SetControls(int panel, int optionOn) {
  int reference = kLevelTable;
  int front = kLevelDefault;
  if (g_kind == kHarmonicCurrent) {
    reference = optionOn ? kLevelNetworkBottom : kLevelTorD2Option;
    front = optionOn ? kLevelTorD2 : kLevelDefault;
  }
  // The default and TorD2 buttons share one place, so one is brought forward and the other hidden.
  SetCtrlAttribute(panel, front, ATTR_ZPLANE_POSITION, 0);
  // Only the button in front takes clicks.
  SetCtrlAttribute(panel, front == kLevelDefault ? kLevelTorD2 : kLevelDefault, ATTR_VISIBLE, 0);
  SetCtrlAttribute(panel, front, ATTR_VISIBLE, 1);
  SetPanelAttribute(panel, ATTR_HEIGHT, attr(panel, reference, ATTR_TOP) + attr(panel, reference, ATTR_HEIGHT) + 15);
  return 0;
}

// ---- Opening.

struct Text {
  int control;
  float message;
  // True sets the control's label; false writes the text as the control's value, as the plain text
  // controls need.
  bool label;
};
static const Text kTexts[] = {
    {kLevelOK, 69.193f, true},          {kLevelCancel, 69.194f, true},         {kLevelReset, 69.195f, true},
    {kLevelDefault, 69.204f, true},     {kLevelTorD2, 69.203f, true},          {kLevelTorD2Option, 69.205f, true},
    {kLevelRatedCurrent, 69.206f, true}, {kLevelRatedPower, 69.207f, true},    {kLevelShortCircuitPower, 69.208f, true},
    {kLevelText1, 69.209f, false},      {kLevelText1 + 1, 69.210f, false},     {kLevelText1 + 2, 69.211f, false},
};

static void save_trigger_panel_state(void) {
  const TriggerHarmonicsPage_t &page = g_triggerHarmonicsPage;
  // Cleared first, so nothing from an earlier opening is left when no trigger page is open.
  g_savedAbs = 0;
  g_savedThdOn = 0;
  g_savedThdShown = 0.0;
  g_savedThdRecord = 0.0f;
  if (page.panel <= 0) return;
  // Indexed by g_kind, so the kind must be set before this function is called.
  GetCtrlVal(page.panel, page.absSwitch[g_kind], &g_savedAbs);
  int thd = page.thdField[g_kind];
  g_savedThdOn = TriggerField_IsOn(page.panel, thd);
  GetCtrlVal(page.panel, thd, &g_savedThdShown);
  if (page.fieldRecord) g_savedThdRecord = page.fieldRecord(page.panel, thd);
}

static void build_table(int panel) {
  // Each column is appended, so the order of the three calls must match the numbers in
  // kLevelIconColumn, kLevelValueColumn and kLevelFlagColumn.
  InsertTableColumns(panel, kLevelTable, -1, 1, VAL_CELL_PICTURE);
  InsertTableColumns(panel, kLevelTable, -1, 1, VAL_CELL_NUMERIC);
  InsertTableColumns(panel, kLevelTable, -1, 1, VAL_CELL_INTEGER);
  SetTableColumnAttribute(panel, kLevelTable, kLevelIconColumn, ATTR_LABEL_TEXT, LRST(69.199f));
  SetTableColumnAttribute(panel, kLevelTable, kLevelValueColumn, ATTR_LABEL_TEXT, LRST(69.200f));
  SetTableColumnAttribute(panel, kLevelTable, -1, ATTR_USE_LABEL_TEXT, 1);
  int width = attr(panel, kLevelTable, ATTR_WIDTH), labels = attr(panel, kLevelTable, ATTR_ROW_LABELS_WIDTH);
  SetTableColumnAttribute(panel, kLevelTable, kLevelIconColumn, ATTR_COLUMN_WIDTH, 40);
  // The flag column merely carries the state for the code, so it is kept one unit wide.
  SetTableColumnAttribute(panel, kLevelTable, kLevelFlagColumn, ATTR_COLUMN_WIDTH, 1);
  // The value column takes what is left: a table of 300 with row labels of 50 gives 189. It never
  // gets narrower than 40.
  SetTableColumnAttribute(panel, kLevelTable, kLevelValueColumn, ATTR_COLUMN_WIDTH, std::max(40, width - labels - 40 - 1 - 20));
  SetTableColumnAttribute(panel, kLevelTable, kLevelValueColumn, ATTR_CELL_PRECISION, 3);
}

int LoadHarmonicsTriggerLevelEditor(int kind, int absolute) {
  char path[MAX_PATHNAME_LEN];
  parameter_path(path);
  // The call also returns 0 when this check ends it, so 0 does not prove that a panel was opened;
  // HarTrgLev_Panel tells.
  if (IstFileVorhanden(path, 0) != 0) return 0;
  std::snprintf(g_path, sizeof g_path, "%s", path);
  // Any other number counts as voltage, which keeps the later array indexes valid.
  g_kind = kind == kHarmonicCurrent ? kHarmonicCurrent : kHarmonicVoltage;
  g_absolute = absolute;
  save_trigger_panel_state();
  g_thd = 0.0;

  int panel = LoadPanel(0, "trigger.uir", kLevelEditorPanel);
  // g_panel is set after this test, so a failed load does not leave a negative handle behind.
  if (panel < 0) return panel;
  g_panel = panel;
  ReadPanelPositionFromIniFile(panel);
  SetPanelAttribute(panel, ATTR_TITLE, LRST(g_kind == kHarmonicVoltage ? 69.197f : 69.198f));
  for (const Text &t : kTexts) {
    if (t.label)
      SetCtrlAttribute(panel, t.control, ATTR_LABEL_TEXT, LRST(t.message));
    else
      SetCtrlVal(panel, t.control, LRST(t.message));
  }
  load_bitmaps();
  build_table(panel);
  // The table has no rows yet, hence insert 1; the later fills pass 0 and reuse these rows.
  HarTrgLev_Tabel_FillTableWithData(panel, kLevelTable, HarmonicLevels(g_kind), HarmonicMasks(g_kind), 1);

  ControlsUebereinanderPositionieren(panel, kLevelDefault, kLevelTorD2, 1, 0);
  SetCtrlVal(panel, kLevelTorD2Option, 0);
  HarTrgLev_TORD2_SetControls(panel, 0);
  SetCtrlAttribute(panel, kLevelTorD2Option, ATTR_VISIBLE, g_kind == kHarmonicCurrent ? 1 : 0);

  int order = kNoCursorOrder;
  const TriggerHarmonicsPage_t &page = g_triggerHarmonicsPage;
  if (page.panel > 0) {
    int plot = 0, index = kNoCursorOrder;
    if (GetGraphCursorIndex(page.panel, page.graph[g_kind], 1, &plot, &index) >= 0 && plot > 0) order = index;
  }
  // Brings the cursor's order into 2 to 50, since the table has no rows for 0 and 1.
  order = std::min(std::max(order, static_cast<int>(kFirstHarmonicOrder)), static_cast<int>(kLastHarmonicOrder));
  // Keeps five rows visible above the chosen one: order 20 is row 19 and the view starts at row
  // 14. For order 5 the result would be -1, so it starts at row 1.
  SetCtrlAttribute(panel, kLevelTable, ATTR_FIRST_VISIBLE_ROW, std::max(1, order - 1 - kFirstVisibleOffset));
  SetActiveTableCell(panel, kLevelTable, MakePoint(kLevelValueColumn, order - 1));

  SetCtrlVal(panel, kLevelRatedCurrent, static_cast<double>(read_network_value(kRatedCurrent)));
  SetCtrlVal(panel, kLevelRatedPower, static_cast<double>(read_network_value(kRatedPower)));
  SetCtrlVal(panel, kLevelShortCircuitPower, static_cast<double>(read_network_value(kShortCircuitPower)));
  // The popup holds the input until close_editor removes it. This call returns at once, and the
  // callbacks do the rest.
  InstallPopup(panel);
  return 0;
}

// ---- Callbacks.

static void close_editor(void) {
  // The position can be read only while the panel exists, so it is saved before the popup is
  // removed and the panel discarded.
  SavePanelPositionInIniFile(g_panel);
  RemovePopup(0);
  DiscardPanel(g_panel);
  g_panel = 0;
}

// Brings flags in line with typed levels: 3.5 in an inactive row switches it on, 0 or less in an
// active row switches it off and stores 0.
static void sweep_states(int panel, int table) {
  // Rows 1 to 49 hold the orders 2 to 50; kHarmonicSlots also counts the orders 0 and 1.
  for (int row = 1; row < kHarmonicSlots - 1; row++) {
    int flag = row_flag(panel, table, row);
    double level = row_level(panel, table, row);
    if (flag == 1 && level <= 0.0)
      HarTrgLev_Tabel_InsertItem(panel, table, row, "", 0.0f, 0, 0);
    else if (flag == 0 && level > 0.0)
      HarTrgLev_Tabel_InsertItem(panel, table, row, "", static_cast<float>(level), 1, 0);
  }
}

int HarTrgLev_TabelTriggerLevel(int panel, int control, int event, void *, int eventData1, int eventData2) {
  switch (event) {
    case EVENT_LEFT_CLICK:
    case EVENT_LEFT_DOUBLE_CLICK:
    case EVENT_MOUSE_MOVE:
    case EVENT_LEFT_MOUSE_UP: {
      int result = ChannelSelectionTable(panel, control, event, eventData1, eventData2, nullptr, 0, kLevelIconColumn,
                                         kLevelFlagColumn);
      if (event == EVENT_LEFT_DOUBLE_CLICK) return result;
      if (event == EVENT_LEFT_MOUSE_UP) {
        // Clears the level of each row that is off. A positive level left there would make
        // sweep_states switch the row on again at the next typed value.
        for (int row = 1; row < kHarmonicSlots - 1; row++)
          if (row_flag(panel, control, row) == 0) SetTableCellVal(panel, control, MakePoint(kLevelValueColumn, row), 0.0);
        HarTrgLev_WriteTempDataToGraph(panel, control);
      } else if (event == EVENT_LEFT_CLICK) {
        Point cell = MakePoint(-1, -1);
        const TriggerHarmonicsPage_t &page = g_triggerHarmonicsPage;
        // The event gives the vertical position first, while MakePoint wants the horizontal one,
        // hence the swap. A row of 0 is the heading and -1 means no cell was hit; both are
        // ignored.
        if (GetTableCellFromPoint(panel, control, MakePoint(eventData2, eventData1), &cell) >= 0 && cell.y > 0 &&
            page.panel > 0) {
          // Row and order differ by one, so a click in row 4 moves the graph's cursor to h05.
          int order = cell.y + 1;
          int plot = *HarmonicLevelPlot(g_kind);
          if (plot > 0) SetGraphCursorIndex(page.panel, page.graph[g_kind], 1, plot, order);
          DisplayCurrentHarm(order, g_kind);
        }
      }
      return 0;
    }
    case EVENT_VAL_CHANGED:
      // The flags are corrected before the preview, because an order with its flag off is plotted
      // as 0.
      sweep_states(panel, control);
      HarTrgLev_WriteTempDataToGraph(panel, control);
      return 0;
    default:
      return 0;
  }
}

int HarTrgLev_OK(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // The page's own arrays are the target here, so from this line on the edit can no longer be
  // cancelled. The network fields are read further down and need the panel until close_editor.
  HarTrgLev_FillArrayWithTableData(panel, kLevelTable, HarmonicLevels(g_kind), HarmonicMasks(g_kind));
  redraw_stored();
  write_network_value(kRatedCurrent, kLevelRatedCurrent);
  write_network_value(kRatedPower, kLevelRatedPower);
  write_network_value(kShortCircuitPower, kLevelShortCircuitPower);
  close_editor();
  return 0;
}

static void apply_abs_switch(int value) {
  const TriggerHarmonicsPage_t &page = g_triggerHarmonicsPage;
  SetCtrlVal(page.panel, page.absSwitch[g_kind], value);
  // Setting the value does not raise an event, so the page's handler is called as if the user had
  // committed the switch. Callers check beforehand that a page is open.
  if (page.switchRelAbs[g_kind]) page.switchRelAbs[g_kind](page.panel, page.absSwitch[g_kind], EVENT_COMMIT, nullptr, 0, 0);
}

int HarTrgLev_Cancel(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  const TriggerHarmonicsPage_t &page = g_triggerHarmonicsPage;
  if (page.panel > 0) {
    // The switch goes back first because its handler runs with it; the THD field and the graph are
    // restored afterwards and so have the last word.
    apply_abs_switch(g_savedAbs);
    int thd = page.thdField[g_kind];
    // The THD field comes back as it was, with the value it would store.
    if (g_savedThdOn) {
      SetCtrlAttribute(page.panel, thd, ATTR_CTRL_MODE, VAL_HOT);
      SetCtrlAttribute(page.panel, thd, ATTR_TEXT_COLOR, VAL_BLACK);
      SetCtrlVal(page.panel, thd, g_savedThdShown);
    } else if (page.fieldOff) {
      page.fieldOff(page.panel, thd);
    }
    if (page.setFieldRecord) page.setFieldRecord(page.panel, thd, g_savedThdRecord);
    // The preview went to the graph alone, so plotting the page's arrays again removes it.
    redraw_stored();
  }
  close_editor();
  return 0;
}

int HarTrgLev_Reset(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  float levels[kHarmonicSlots] = {};
  int states[kHarmonicSlots] = {};
  // Empties the table and the preview only; the page's levels follow when OK is pressed.
  HarTrgLev_Tabel_FillTableWithData(panel, kLevelTable, levels, states, 0);
  HarTrgLev_WriteTempDataToGraph(panel, kLevelTable);
  return 0;
}

int HarTrgLev_Default(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  float levels[kHarmonicSlots];
  int states[kHarmonicSlots];
  // An unusable list leaves the table as it is.
  if (HarTrgLev_DefaultValuesCalculation(panel, states, levels) != 0) return 0;
  HarTrgLev_Tabel_FillTableWithData(panel, kLevelTable, levels, states, 0);
  HarTrgLev_WriteTempDataToGraph(panel, kLevelTable);
  return 0;
}

int HarTrgLev_TorD2(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  float levels[kHarmonicSlots];
  int states[kHarmonicSlots];
  // A refused list leaves the table alone, but the switch and the THD field below are still set.
  if (HarTrgLev_TorD2Calculation(panel, states, levels) == 0) {
    HarTrgLev_Tabel_FillTableWithData(panel, kLevelTable, levels, states, 0);
    HarTrgLev_WriteTempDataToGraph(panel, kLevelTable);
  }
  const TriggerHarmonicsPage_t &page = g_triggerHarmonicsPage;
  if (page.panel <= 0) return 0;
  // These changes reach the trigger page at once and do not wait for OK, which is why the former
  // state is remembered at opening.
  apply_abs_switch(1);
  int thd = page.thdField[kHarmonicCurrent];
  // Switched off first, so that the simulated right click, which toggles, ends with the field on
  // whatever its state was.
  if (page.fieldOff) page.fieldOff(page.panel, thd);
  if (page.toggleField) page.toggleField(page.panel, thd, EVENT_RIGHT_CLICK, nullptr, 0, 0);
  // The computed level is what the field shows and what the panel stores.
  SetCtrlVal(page.panel, thd, g_thd);
  if (page.setFieldRecord) page.setFieldRecord(page.panel, thd, static_cast<float>(g_thd));
  return 0;
}

int HarTrgLev_TorD2_Option(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int on = 0;
  GetCtrlVal(panel, control, &on);
  HarTrgLev_TORD2_SetControls(panel, on);
  return 0;
}

int HarTrgLev_PanelCallback(int panel, int event, void *, int eventData1, int) {
  if (event != EVENT_KEYPRESS || eventData1 != VAL_ENTER_VKEY) return 0;
  int active = GetActiveCtrl(panel);
  // Enter acts as Tab in the three network fields and moves to the next one; elsewhere the key
  // keeps its usual effect.
  if (active != kLevelRatedCurrent && active != kLevelRatedPower && active != kLevelShortCircuitPower) return 0;
  FakeKeystroke(VAL_TAB_VKEY);
  return -1;
}

void HarmonicLevelEditor_ResetForTests(void) {
  // Drops the handles without discarding anything; the path and the remembered page state are
  // kept.
  g_panel = 0;
  g_kind = kHarmonicVoltage;
  g_absolute = 0;
  g_thd = 0.0;
  g_checkBitmap = g_xBitmap = 0;
}

void HarmonicLevelEditor_RegisterCallbacks(void) {
  // A new callback of this editor must be added to this table.
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(HarTrgLev_TabelTriggerLevel), CVI_CTRL_CALLBACK(HarTrgLev_OK),
      CVI_CTRL_CALLBACK(HarTrgLev_Cancel),            CVI_CTRL_CALLBACK(HarTrgLev_Reset),
      CVI_CTRL_CALLBACK(HarTrgLev_Default),           CVI_CTRL_CALLBACK(HarTrgLev_TorD2),
      CVI_CTRL_CALLBACK(HarTrgLev_TorD2_Option),      CVI_PANEL_CALLBACK(HarTrgLev_PanelCallback),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
