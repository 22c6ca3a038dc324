// The hide-plots panel. A row names its curve by an index into a table of
// (diagram serial, buffer) pairs kept with the list: the list may outlive
// the diagrams it names (a replaced diagram of the same count), so a pair
// counts only while a current diagram of the active panel carries that
// serial and holds that buffer.
#include "graph_hide_plots.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_bitmap.h"
#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "evaluation/selection_table.h"
#include "graph_panel_ids.h"
#include "graph_panel_window.h"
#include "graph_titles.h"
#include "shell/custom_naming.h"
#include "shell/custom_strings.h"
#include "shell/custom_textbox.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/program_type.h"
#include "shell/shell_services.h"

namespace {
const char kHidePlotsName[] = "HIDEPLOTS";
const char kGraphPanelName[] = "GRPANEL";
// The last two columns carry data rather than something to look at: whether the curve is shown,
// and its index into g_refs. Code that reads or writes cells relies on this order, as do the type
// lists in build_columns and PlotListTable_InsertItem.
enum { kIconColumn = 1, kFlagColumn = 2, kNameColumn = 3, kShownColumn = 4, kReferenceColumn = 5 };
const int kIconWidth = 40, kHiddenWidth = 1;
const int kFlaggingDevice = 4;
const int kVisibleRows = 12;
const int kNarrowestName = 100, kNameMargin = 12;
const int kPanelTop = 30, kPanelLeft = 10;
const int kPhasorPlane = 101;

// The serial guards the address: a buffer's memory may be used again by another diagram, so an
// equal address alone proves nothing.
struct PlotRef {
  int serial;
  const graph_bufstruct *buffer;  // compared, never read, until its serial is found again
};
// Rows hold indices into this vector, so rows and vector must be cleared and filled together, as
// fill_list does.
std::vector<PlotRef> g_refs;
// The list was built for this panel and these diagrams.
int g_cachePanel = -1, g_cacheCount = -1;
// One serial per slot, so a diagram replaced by another is noticed although the count stays the
// same.
std::vector<int> g_cacheSerials;
// Loaded on first need and kept afterwards; 0 means not loaded yet, and a later call tries again.
int g_checkBitmap = 0, g_crossBitmap = 0, g_flagBitmap = 0;

struct Geometry {
  int top = 0, left = 0, height = 0, width = 0;
} g_default;

int ctrl_attr(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}

// An empty slot is entered as 0 rather than left out, so that each serial keeps its slot's
// position when two lists are compared.
std::vector<int> serials_of(const graph_panelstruct *ps) {
  std::vector<int> serials;
  for (int n = 0; n < ps->diagram_count && n < kGraphDiagramSlots; n++)
    serials.push_back(ps->diagrams[n] ? ps->diagrams[n]->serial : 0);
  return serials;
}

// The caption below a curve name: the axis title without its unit.
std::string caption_of(const graph_datastruct *d) {
  // When buffer 0 has id 5 the name comes from the x title instead of the y title. The cut is made
  // at the last bracket: "Voltage [V]" becomes "Voltage".
  std::string caption = d->buffers[0].id == 5 ? d->x_title : d->y_title;
  const size_t bracket = caption.rfind('[');
  if (bracket != std::string::npos) caption.resize(bracket);
  return graph_trimmed(caption);
}

// Copies the trimmed text into a buffer of the fixed size first, because the harmonic suffix is
// appended in place. Text too long for it is cut. Trimming also removes the blanks left where a
// caller had an empty suffix.
std::string with_harmonic(const std::string &text, const graph_datastruct *d) {
  char buffer[kHarmonicTextSize] = "";
  std::snprintf(buffer, sizeof buffer, "%s", graph_trimmed(text).c_str());
  MessGrosse_ZusatzTextHarmonischeAnfugen(d, buffer);
  return buffer;
}

// Builds the name shown for curve m, counted from 1 because buffer 0 holds the x values. Program
// type 2 leaves the wording to Graph_KurvenNamenErmitteln; otherwise the name is put together from
// the axis caption, a suffix or phase label, the system text and the harmonic.
std::string curve_name(const graph_datastruct *d, int m) {
  const bool grouped = d->x_axis_kind == 6 || d->x_axis_kind == 7;
  if (Get_ProgrammType() == 2) {
    char name[kCurveNameSize] = "";
    if (grouped) {
      // Curves 1, 2 and 3 of a grouped diagram take prefixes 2, 0 and 1; a further curve takes 2
      // as well.
      const int prefix = m == 1 ? 2 : m == 2 ? 0 : m == 3 ? 1 : 2;
      Graph_KurvenNamenErmitteln(d, -1, m, prefix, d->x_axis_kind == 7 ? 17 : 29, name);
    } else {
      Graph_KurvenNamenErmitteln(d, -1, m, -1, d->buffer_count > 2 ? 29 : 21, name);
    }
    return name;
  }
  const std::string caption = caption_of(d);
  if (grouped) {
    // The second curve of a group goes by the bare caption; the others are told apart by one of
    // two texts.
    const std::string suffix = m == 1 ? LRS(5, 13) : m == 2 ? "" : LRS(5, 14);
    return with_harmonic(caption + " " + suffix, d);
  }
  // The system is read from the first character of the diagram's name; a name that starts with
  // neither digit gets no system text.
  const std::string system = d->name[0] == '1' ? LRS(5, 11) : d->name[0] == '2' ? LRS(5, 12) : "";
  // With more than one curve the caption alone would not tell them apart, so each gets its phase
  // label. A label number of 0, or a curve beyond the fourth, adds none.
  if (d->buffer_count > 2) {
    int labels[4] = {0, 0, 0, 0};
    get_phase_label(d->buffers[0].aux, d->buffers[0].name, d->name, labels);
    const std::string label = m >= 1 && m <= 4 && labels[m - 1] > 0 ? LRST(static_cast<float>(labels[m - 1])) : "";
    return with_harmonic(caption + " " + label + " " + system, d);
  }
  return with_harmonic(caption + " " + system, d);
}

void build_columns(int panel, int table) {
  // Columns that come with the loaded table are removed first, so that the five inserted ones get
  // the numbers 1 to 5 the enum expects.
  DeleteTableColumns(panel, table, 1, -1);
  const int types[] = {VAL_CELL_PICTURE, VAL_CELL_PICTURE, VAL_CELL_STRING, VAL_CELL_INTEGER, VAL_CELL_INTEGER};
  for (int type : types) InsertTableColumns(panel, table, -1, 1, type);
  SetTableColumnAttribute(panel, table, kIconColumn, ATTR_LABEL_TEXT, LRS(5, 217));
  SetTableColumnAttribute(panel, table, kFlagColumn, ATTR_LABEL_TEXT, FlaggedCaption());
  SetTableColumnAttribute(panel, table, kNameColumn, ATTR_LABEL_TEXT, LRS(5, 218));
  SetCtrlAttribute(panel, table, ATTR_SCROLL_BARS, VAL_NO_SCROLL_BARS);
}

int create_panel(void) {
  // A new panel has an empty table, so whatever the cache says about the old list no longer holds.
  g_cachePanel = g_cacheCount = -1;
  g_cacheSerials.clear();
  const int panel = MyLoadPanel(0, "graph_d.uir", kHidePlotsPanel, 0);
  if (panel < 0) return panel;
  SetPanelPos(panel, kPanelTop, kPanelLeft);
  SetPanelAttribute(panel, ATTR_TITLE, LRS(5, 158));
  SetCtrlAttribute(panel, kHidePlotsClose, ATTR_LABEL_TEXT, LRS(5, 159));
  build_columns(panel, kHidePlotsTable);
  return panel;
}

// Rows shown, the scroll bar, and the panel sized to the longest name.
void fit_panel(int panel, int table, int rows, int longestName) {
  int labelsVisible = 1, labelsHeight = 0;
  GetCtrlAttribute(panel, table, ATTR_COLUMN_LABELS_VISIBLE, &labelsVisible);
  GetCtrlAttribute(panel, table, ATTR_COLUMN_LABELS_HEIGHT, &labelsHeight);
  // Heights are added up row by row, at most twelve; further rows are reached by scrolling.
  int cells = 0;
  for (int row = 1; row <= rows && row <= kVisibleRows; row++) {
    int height = 0;
    GetTableRowAttribute(panel, table, row, ATTR_ROW_HEIGHT, &height);
    cells += height;
  }
  const bool scrolled = rows > kVisibleRows;
  SetCtrlAttribute(panel, table, ATTR_SCROLL_BARS, scrolled ? VAL_VERT_SCROLL_BAR : VAL_NO_SCROLL_BARS);
  // The scroll bar takes its space from the name column, so that the columns still fit the table's
  // width. This must happen before the name width is read again below.
  if (scrolled) {
    int nameWidth = 0;
    GetTableColumnAttribute(panel, table, kNameColumn, ATTR_COLUMN_WIDTH, &nameWidth);
    SetTableColumnAttribute(panel, table, kNameColumn, ATTR_COLUMN_WIDTH, nameWidth - ctrl_attr(panel, table, ATTR_SCROLL_BAR_SIZE));
  }
  const int oldHeight = ctrl_attr(panel, table, ATTR_HEIGHT);
  const int newHeight = (labelsVisible ? labelsHeight : 0) + cells;
  // The same difference goes to the table, the close button and the panel, so the margins between
  // them stay as designed. It is negative when the list has become shorter.
  const int dh = newHeight - oldHeight;
  SetCtrlAttribute(panel, table, ATTR_HEIGHT, newHeight);
  int panelHeight = 0, panelWidth = 0;
  GetPanelAttribute(panel, ATTR_HEIGHT, &panelHeight);
  GetPanelAttribute(panel, ATTR_WIDTH, &panelWidth);
  SetCtrlAttribute(panel, kHidePlotsClose, ATTR_TOP, ctrl_attr(panel, kHidePlotsClose, ATTR_TOP) + dh);
  const int w = longestName < kNarrowestName ? kNarrowestName : longestName;
  int nameWidth = 0;
  GetTableColumnAttribute(panel, table, kNameColumn, ATTR_COLUMN_WIDTH, &nameWidth);
  // Makes the name column as wide as the longest name plus the margin. With a name of 150 and a
  // column of 130, d is 150 - (130 - 12) = 32, and the column becomes 162. Table, panel and close
  // button move by the same amount.
  const int d = w - (nameWidth - kNameMargin);
  SetPanelSize(panel, panelHeight + dh, panelWidth + d);
  SetCtrlAttribute(panel, table, ATTR_WIDTH, ctrl_attr(panel, table, ATTR_WIDTH) + d);
  SetTableColumnAttribute(panel, table, kNameColumn, ATTR_COLUMN_WIDTH, nameWidth + d);
  SetCtrlAttribute(panel, kHidePlotsClose, ATTR_LEFT, ctrl_attr(panel, kHidePlotsClose, ATTR_LEFT) + d);
}

// Rebuilds the rows and g_refs together from the panel's diagrams, then fits the panel to them. It
// does not touch the cache; HidePlots_StartPanel updates that afterwards.
void fill_list(int panel, const graph_panelstruct *ps) {
  const int table = kHidePlotsTable;
  int deviceType = 0;
  services::get_int("DeviceType", 1, &deviceType);
  const int flagWidth = deviceType == kFlaggingDevice ? kIconWidth : kHiddenWidth;
  const int tableWidth = ctrl_attr(panel, table, ATTR_WIDTH);
  // The widths are set afresh on each fill, because fit_panel changed the name column last time. A
  // table 300 wide gives 40, 40 and 220 on a flagging device and 40, 1 and 259 on others.
  const int widths[] = {kIconWidth, flagWidth, tableWidth - kIconWidth - flagWidth, kHiddenWidth, kHiddenWidth};
  for (int k = 0; k < 5; k++) SetTableColumnAttribute(panel, table, k + 1, ATTR_COLUMN_WIDTH, widths[k]);
  DeleteTableRows(panel, table, 1, -1);
  g_refs.clear();
  int row = 0, longest = 0;
  for (int n = 0; n < ps->diagram_count && n < kGraphDiagramSlots; n++) {
    const graph_datastruct *d = ps->diagrams[n];
    for (int m = 1; d && m < d->buffer_count && m < kGraphBuffers; m++) {
      const graph_bufstruct &b = d->buffers[m];
      // A negative handle means no row at all. A handle of 0 still gets a row, but it counts as
      // not shown since there is no plot to ask.
      if (b.plot_handle < 0) continue;
      const std::string name = curve_name(d, m);
      const int width = TextWidth(panel, table, name.c_str());
      if (width > longest) longest = width;
      int visible = 0;
      if (b.plot_handle > 0) GetPlotAttribute(ps->panel, kGrGraph, b.plot_handle, ATTR_TRACE_VISIBLE, &visible);
      // The pair is added before the row, so the row's reference is the index of the last entry.
      g_refs.push_back({d->serial, &b});
      PlotListTable_InsertItem(panel, table, ++row, name.c_str(), static_cast<int>(g_refs.size()) - 1,
                               d->plot_styles[m].colour, visible ? 1 : 0);
      // The first entry decides whether there are markers, since the list ends at its first 0.
      if (b.flag_plots && b.flag_plots[0] && g_flagBitmap > 0)
        SetTableCellVal(panel, table, MakePoint(kFlagColumn, row), g_flagBitmap);
    }
  }
  fit_panel(panel, table, row, longest);
}

// Handles of 0 or below name no plot and are passed over, so callers need not test them.
void set_visible(int panel, int plot, int shown) {
  if (plot > 0) SetPlotAttribute(panel, kGrGraph, plot, ATTR_TRACE_VISIBLE, shown);
}

// The buffer of a pair while a current diagram of the panel holds it.
graph_bufstruct *current_buffer(graph_panelstruct *ps, const PlotRef &ref) {
  // Serial and address must both match. Only then is a pointer handed out, and it is taken from
  // the current diagram rather than from the stored pair.
  for (int n = 0; n < ps->diagram_count && n < kGraphDiagramSlots; n++) {
    graph_datastruct *d = ps->diagrams[n];
    if (!d || d->serial != ref.serial) continue;
    for (int m = 1; m < d->buffer_count && m < kGraphBuffers; m++)
      if (&d->buffers[m] == ref.buffer) return &d->buffers[m];
  }
  return nullptr;
}

// Brings the plots in line with the whole list, not just with the row clicked. The active panel is
// looked up anew, and rows whose curve it no longer holds are skipped without effect.
void apply_list(int panel, int table) {
  graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (!ps) return;
  int rows = 0;
  GetNumTableRows(panel, table, &rows);
  for (int row = 1; row <= rows; row++) {
    int shown = 0, reference = -1;
    GetTableCellVal(panel, table, MakePoint(kShownColumn, row), &shown);
    GetTableCellVal(panel, table, MakePoint(kReferenceColumn, row), &reference);
    // Rejects a cell that could not be read, which leaves -1, as well as an index beyond the
    // table.
    if (reference < 0 || reference >= static_cast<int>(g_refs.size())) continue;
    graph_bufstruct *b = current_buffer(ps, g_refs[reference]);
    if (!b) continue;
    const int graphPanel = ps->panel;
    set_visible(graphPanel, b->plot_handle, shown);
    if (b->plot_handle > 0) SetPlotAttribute(graphPanel, kGrGraph, b->plot_handle, ATTR_PLOT_FIELD_1256, shown);
    // The segment list ends at its first 0 or after count entries, whichever comes first, so a
    // full list needs no terminator.
    for (int k = 0; b->segment_plots && k < b->count && b->segment_plots[k]; k++) {
      set_visible(graphPanel, b->segment_plots[k], shown);
      SetPlotAttribute(graphPanel, kGrGraph, b->segment_plots[k], ATTR_PLOT_FIELD_1256, shown);
    }
    // While flagging is hidden for the panel, showing a curve must not bring its markers back.
    // Unlike the segments, this list has no length and must end with 0.
    if (ps->flagging_hidden == 0)
      for (int k = 0; b->flag_plots && b->flag_plots[k]; k++) set_visible(graphPanel, b->flag_plots[k], shown);
    // On the phasor plane a curve also has a separate tip plot, which has to appear and vanish
    // with it.
    if (ps->graph_kind == kPhasorPlane) set_visible(graphPanel, b->tip_plot, shown);
  }
}
}  // namespace

// Opens the list or brings it up to date. The refill is skipped when panel, diagram count and
// serials are those of the last fill, unless update is 1 or the panel is new. The graph panel is
// raised first, so a list created afterwards is displayed later than it.
int HidePlots_StartPanel(int graphPanel, int update) {
  if (g_flagBitmap <= 0) GetBitmapFromFile("Flagging.ico", &g_flagBitmap);
  graph_panelstruct *ps = GraphPanel_Record(graphPanel);
  if (graphPanel > 0) SetPanelAttribute(graphPanel, ATTR_ZPLANE_TO_FRONT, 1);
  int panel = PanelCollection_ExistPanel(kHidePlotsName);
  const bool created = panel <= 0;
  if (created) {
    // An update concerns only a list that is already open and must not open one.
    if (update != 0) return 0;
    panel = create_panel();
    if (panel < 0) return panel;
  }
  if (!ps) return panel;
  const std::vector<int> serials = serials_of(ps);
  const bool same = g_cachePanel == graphPanel && g_cacheCount == ps->diagram_count && g_cacheSerials == serials;
  if (same && update != 1 && !created) return panel;
  fill_list(panel, ps);
  // Shown only after filling, so that it appears at its final size.
  if (created) MyDisplayPanel(panel, 0, 0, -1);
  // Recorded only once the list has been filled, so the cache describes rows that really exist.
  g_cachePanel = graphPanel;
  g_cacheCount = ps->diagram_count;
  g_cacheSerials = serials;
  return panel;
}

int PlotListTable_InsertItem(int panel, int table, int row, const char *name, int reference, int colour, int shown) {
  if (g_checkBitmap <= 0) GetBitmapFromFile("check.ico", &g_checkBitmap);
  if (g_crossBitmap <= 0) GetBitmapFromFile("x.ico", &g_crossBitmap);
  InsertTableRows(panel, table, row, 1, VAL_CELL_STRING);
  const int types[] = {VAL_CELL_PICTURE, VAL_CELL_PICTURE, VAL_CELL_STRING, VAL_CELL_INTEGER, VAL_CELL_INTEGER};
  // The row is inserted with string cells throughout, so each cell gets its column's type before a
  // value is written to it.
  for (int column = 1; column <= 5; column++)
    SetTableCellAttribute(panel, table, MakePoint(column, row), ATTR_CELL_TYPE, types[column - 1]);
  // Only the value 1 gives the check mark. If the bitmap could not be loaded the icon cell stays
  // empty, while the shown column still holds the state.
  const int picture = shown == 1 ? g_checkBitmap : g_crossBitmap;
  if (picture > 0) SetTableCellVal(panel, table, MakePoint(kIconColumn, row), picture);
  // Room for the two leading blanks besides a name of full size; anything longer is cut.
  char text[kCurveNameSize + 2];
  std::snprintf(text, sizeof text, "  %s", name ? name : "");
  SetTableCellVal(panel, table, MakePoint(kNameColumn, row), text);
  SetTableCellAttribute(panel, table, MakePoint(kNameColumn, row), ATTR_TEXT_COLOR, colour);
  SetTableCellVal(panel, table, MakePoint(kShownColumn, row), shown);
  SetTableCellVal(panel, table, MakePoint(kReferenceColumn, row), reference);
  return 0;
}

// Mouse events go to ChannelSelectionTable, which is given the icon and shown columns to work on.
// The plots follow only when the button is released, so a drag across several rows costs one pass
// over the graph.
int HidePlots_ListOfPlots(int panel, int control, int event, void *, int eventData1, int eventData2) {
  if (event != EVENT_LEFT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK && event != EVENT_MOUSE_MOVE &&
      event != EVENT_LEFT_MOUSE_UP)
    return 0;
  ChannelSelectionTable(panel, control, event, eventData1, eventData2, nullptr, kSelectionStateNone, kIconColumn,
                        kShownColumn);
  // Returning 1 swallows the double click, so the table does not handle it further.
  if (event == EVENT_LEFT_DOUBLE_CLICK) return 1;
  if (event == EVENT_LEFT_MOUSE_UP) apply_list(panel, control);
  return 0;
}

int HidePlots_Close(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}

int HidePlots_PanelCallBack(int panel, int event, void *, int eventData1, int) {
  // The panel is an ordinary one, not a popup: Escape and its close box
  // discard it as its close button does.
  if (event == EVENT_CLOSE || (event == EVENT_KEYPRESS && (eventData1 & VAL_VKEY_MASK) == VAL_ESC_VKEY))
    MyDiscardPanel(panel);
  return 0;
}

int GraphPanel_DefaultSizeAndPosition(int panel, int top, int left, int height, int width) {
  if (panel == 0) {
    g_default = {top, left, height, width};
    return 0;
  }
  char name[256] = "";
  // A panel whose constant name cannot be read is treated as not being a graph panel; it still
  // uses up the stored geometry below.
  const bool graph = GetPanelAttribute(panel, ATTR_CONSTANT_NAME, name) >= 0 && std::strcmp(name, kGraphPanelName) == 0;
  if (graph && g_default.height > 0 && g_default.width > 0) {
    SetPanelPos(panel, g_default.top, g_default.left);
    SetPanelSize(panel, g_default.height, g_default.width);
  }
  g_default = Geometry{};
  return 0;
}

void HidePlots_RegisterCallbacks(void) {
  static const CviCallbackEntry kCallbacks[] = {
      CVI_CTRL_CALLBACK(HidePlots_ListOfPlots),
      CVI_CTRL_CALLBACK(HidePlots_Close),
      CVI_PANEL_CALLBACK(HidePlots_PanelCallBack),
  };
  // The count is taken from the array, so a new callback needs only its own entry.
  cvi_register_callbacks(kCallbacks, static_cast<int>(sizeof kCallbacks / sizeof kCallbacks[0]));
}

// The icons stay loaded, since they do not depend on any panel.
void HidePlots_ResetForTests(void) {
  g_refs.clear();
  g_cachePanel = g_cacheCount = -1;
  g_cacheSerials.clear();
  g_default = Geometry{};
}
