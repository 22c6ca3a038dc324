// Diagram attributes: 20 colours (0xRRGGBB) and line widths used in turn by
// new curves, the flagging colour and the hide-flagging option, in the
// "GraphAttribute" and "PROGRAM" sections of "program.ini" as decimal
// numbers joined by ",". The colour panel edits them or one curve.
#include "graph_colours.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "graph_panel_ids.h"
#include "graph_panel_window.h"
#include "graph_readouts.h"
#include "shell/custom_strings.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

int m_HideFlagging = 0;

namespace {
const char kSection[] = "GraphAttribute";
// The joined colour text and the width text hold at most these many
// characters; a longer (hand-edited) text is cut and then fails the
// twenty-entry rule, so the defaults are written back.
const size_t kColourTextMax = 499, kWidthTextMax = 199;
const int kSmallHeight = 130, kSmallWidth = 183;
const int kActiveRow = 0xC0C0C0, kOtherRow = 0xFFFFFF;
const int kWidths = 5;

// Table row, 1 .. 20, that the colour and width controls act on. It outlives the dialog, so
// config_graphcolor sets it back to 1.
int g_activeRow = 1;
// The graph panel of the one-curve dialog: its record is taken only while
// that panel still holds it.
int g_curvePanel = 0;

// The twenty numbers of a text; false unless it has exactly twenty parts.
// An empty part takes its default and asks for writing back.
bool read_twenty(std::string text, const int *defaults, int *out, bool *writeBack) {
  char **parts = nullptr;
  const int count = Split(text.data(), ",", &parts);
  // With a wrong count the loop does not run and out stays unset, so a caller may use out only on
  // true.
  bool ok = count == kGraphColours;
  for (int i = 0; ok && i < kGraphColours; i++) {
    // Trimmed first, so that a part of blanks counts as empty. A part that is no number is not
    // replaced by its default: strtol gives 0 for it.
    Trim(parts[i]);
    if (!parts[i][0]) {
      out[i] = defaults[i];
      *writeBack = true;
    } else {
      out[i] = static_cast<int>(std::strtol(parts[i], nullptr, 10));
    }
  }
  std::free(parts);
  return ok;
}

// Takes the values from .. to - 1; 255 and 128 give "255,128". The test keeps pop_back off an
// empty text, where it would be undefined.
std::string joined(const int *values, int from, int to) {
  std::string text;
  for (int i = from; i < to; i++) text += std::to_string(values[i]) + ",";
  if (!text.empty()) text.pop_back();
  return text;
}

// Stores what graph_state holds at this moment, so callers settle the arrays first. The colours
// are split in ten and ten, in the order in which read_attributes puts them together again.
void write_attributes(void) {
  GraphModuleState &s = graph_state;
  WriteAppIniFile_Integer("PROGRAM", "HideFlagging", m_HideFlagging);
  WriteAppIniFile_Integer(kSection, "ColorFlagging", s.m_AktuelleFlaggingFarben);
  WriteAppIniFile(kSection, "Color0", joined(s.m_AktuelleDiagrammFarben, 0, 10).c_str(), 1);
  WriteAppIniFile(kSection, "Color1", joined(s.m_AktuelleDiagrammFarben, 10, 20).c_str(), 1);
  WriteAppIniFile(kSection, "Pixel", joined(s.m_AktuelleDiagrammStrichStarken, 0, 20).c_str(), 1);
}

std::string read_text(const char *key) {
  char text[kIniValueMax + 1] = "";
  ReadAppIniFile(kSection, key, text, "", 1);
  return text;
}

// Both lists are parsed into local arrays and taken over together, so one bad list does not leave
// new colours beside old widths.
void read_attributes(void) {
  GraphModuleState &s = graph_state;
  ReadAppIniFile_Integer("PROGRAM", "HideFlagging", &m_HideFlagging, 0);
  ReadAppIniFile_Integer(kSection, "ColorFlagging", &s.m_AktuelleFlaggingFarben, s.m_DefaultFlaggingFarben);
  // The joining comma makes ten and ten parts twenty. Only the total counts: nine and eleven would
  // be accepted too.
  std::string colours = read_text("Color0") + "," + read_text("Color1");
  std::string widths = read_text("Pixel");
  if (colours.size() > kColourTextMax) colours.resize(kColourTextMax);
  if (widths.size() > kWidthTextMax) widths.resize(kWidthTextMax);
  bool writeBack = false;
  int c[kGraphColours], w[kGraphColours];
  const bool coloursOk = read_twenty(colours, s.m_DefaultDiagrammFarben, c, &writeBack);
  const bool widthsOk = read_twenty(widths, s.m_DefaultDiagrammStrichStaerken, w, &writeBack);
  if (coloursOk && widthsOk) {
    std::memcpy(s.m_AktuelleDiagrammFarben, c, sizeof c);
    std::memcpy(s.m_AktuelleDiagrammStrichStarken, w, sizeof w);
  } else {
    // A bad list also resets the flagging colour, while m_HideFlagging keeps the value just read.
    s.m_AktuelleFlaggingFarben = s.m_DefaultFlaggingFarben;
    std::memcpy(s.m_AktuelleDiagrammFarben, s.m_DefaultDiagrammFarben, sizeof c);
    std::memcpy(s.m_AktuelleDiagrammStrichStarken, s.m_DefaultDiagrammStrichStaerken, sizeof w);
    writeBack = true;
  }
  // Comes last, because write_attributes takes its values from graph_state, which is settled only
  // now. It also runs when an empty part was filled in.
  if (writeBack) write_attributes();
}

// The number must come first: row_width reads it back with atoi, which stops at the blank. Table
// cells and list entries share this text.
std::string width_text(int width) {
  char text[64];
  std::snprintf(text, sizeof text, "%d %s", width, LRS(5, 93));
  return text;
}

int cell_int(int panel, int column, int row, int attribute) {
  int value = 0;
  GetTableCellAttribute(panel, kColourTable, MakePoint(column, row), attribute, &value);
  return value;
}

int row_width(int panel, int row) {
  char text[64] = "";
  GetTableCellVal(panel, kColourTable, MakePoint(2, row), text);
  return std::atoi(text);
}

// Only column 2 is shaded, because the background of column 1 is the colour value itself; shading
// it would change what DiagrammAttributeSpeichern reads.
void mark_active_row(int panel) {
  SetTableCellAttribute(panel, kColourTable, MakePoint(2, g_activeRow), ATTR_TEXT_BGCOLOR, kActiveRow);
}

// The plot under the graph's active cursor and the first diagram that owns
// it, with its curve (1 .. 4); false when none.
bool curve_under_cursor(const graph_panelstruct *ps, int *plot, graph_datastruct **diagram, int *curve) {
  int active = 1, index = -1;
  *plot = -1;
  MyGetActiveGraphCursor(ps->panel, &active);
  GetGraphCursorIndex(ps->panel, kGrGraph, active, plot, &index);
  if (*plot <= 0) return false;
  for (int n = 0; n < ps->diagram_count && n < kGraphDiagramSlots; n++) {
    graph_datastruct *d = ps->diagrams[n];
    if (!d) continue;
    int key = -1;
    const int b = GetPhaseOfSnappedCursor(d, *plot, &key);
    if (b >= 1) {
      *diagram = d;
      *curve = b;
      return true;
    }
  }
  return false;
}

// Turns the full dialog into the one for a single curve. Hiding the table is more than looks:
// Color_Ok tells the two forms apart by whether it is visible.
void shrink_to_curve_dialog(int panel, graph_panelstruct *ps) {
  SetPanelSize(panel, kSmallHeight, kSmallWidth);
  SetCtrlAttribute(panel, kColourTable, ATTR_VISIBLE, 0);
  SetCtrlAttribute(panel, kColourAll, ATTR_VISIBLE, 0);
  const struct {
    int control, top, left;
  } places[] = {{kColourValue, 10, 80}, {kColourWidth, 40, 80}, {kColourOk, 90, 10}, {kColourCancel, 90, 95}};
  for (const auto &p : places) {
    SetCtrlAttribute(panel, p.control, ATTR_TOP, p.top);
    SetCtrlAttribute(panel, p.control, ATTR_LEFT, p.left);
  }
  for (int control : {static_cast<int>(kColourFlagging), static_cast<int>(kColourHideFlagging), static_cast<int>(kColourDefault)})
    SetCtrlAttribute(panel, control, ATTR_VISIBLE, 0);
  // The record goes with the dialog as callback data, and its panel number is kept beside it, so
  // that change_curve_color_now can check that the pointer still belongs to that panel.
  SetCtrlAttribute(panel, kColourValue, ATTR_CALLBACK_DATA, static_cast<void *>(ps));
  g_curvePanel = ps ? ps->panel : 0;
  int plot = -1, curve = -1;
  graph_datastruct *d = nullptr;
  if (!ps || !curve_under_cursor(ps, &plot, &d, &curve)) return;
  int colour = 0, width = 1;
  GetPlotAttribute(ps->panel, kGrGraph, plot, ATTR_TRACE_COLOR, &colour);
  GetPlotAttribute(ps->panel, kGrGraph, plot, ATTR_PLOT_LINE_WIDTH, &width);
  SetCtrlVal(panel, kColourValue, colour);
  SetCtrlVal(panel, kColourWidth, width);
}
}  // namespace

int DiagrammAttributeInitialisieren(int mode) {
  if (mode == 0) read_attributes();
  else if (mode == 1) write_attributes();
  return 0;
}

// Reads the whole dialog back: a colour is the background of its cell, a width the number at the
// start of its text. Rows count from 1, the arrays from 0. Curves already drawn are not changed
// here.
int DiagrammAttributeSpeichern(int panel) {
  GraphModuleState &s = graph_state;
  for (int row = 1; row <= kGraphColours; row++) {
    s.m_AktuelleDiagrammFarben[row - 1] = cell_int(panel, 1, row, ATTR_TEXT_BGCOLOR);
    s.m_AktuelleDiagrammStrichStarken[row - 1] = row_width(panel, row);
  }
  GetCtrlVal(panel, kColourFlagging, &s.m_AktuelleFlaggingFarben);
  GetCtrlVal(panel, kColourHideFlagging, &m_HideFlagging);
  write_attributes();
  return 0;
}

// The table is filled for mode 1 too and the dialog then cut down, so both forms start from the
// same state. The panel is shown last, when all is in place. If it fails to load, its negative
// handle is returned.
int config_graphcolor(int mode, int graphPanel) {
  const int panel = MyLoadPanel(0, "graph_d.uir", kColourPanel, 0);
  if (panel < 0) return panel;
  SetPanelAttribute(panel, ATTR_TITLE, LRS(5, 94));
  const struct {
    int control, message;
  } labels[] = {{kColourValue, 95}, {kColourWidth, 96},     {kColourOk, 99},          {kColourCancel, 100},
                {kColourAll, 101},  {kColourDefault, 102}, {kColourFlagging, 106}, {kColourHideFlagging, 109}};
  for (const auto &l : labels) SetCtrlAttribute(panel, l.control, ATTR_LABEL_TEXT, LRS(5, l.message));
  SetCtrlVal(panel, kColourHideFlagging, m_HideFlagging);
  SetCtrlVal(panel, kColourFlagging, graph_state.m_AktuelleFlaggingFarben);
  int rows = 0, columns = 0;
  GetNumTableColumns(panel, kColourTable, &columns);
  if (columns < 2) InsertTableColumns(panel, kColourTable, -1, 2 - columns, VAL_CELL_STRING);
  // The headings once the columns are there: a column made later would show its number.
  SetTableColumnAttribute(panel, kColourTable, 1, ATTR_LABEL_TEXT, LRS(5, 97));
  SetTableColumnAttribute(panel, kColourTable, 2, ATTR_LABEL_TEXT, LRS(5, 98));
  GetNumTableRows(panel, kColourTable, &rows);
  if (rows < kGraphColours) InsertTableRows(panel, kColourTable, -1, kGraphColours - rows, VAL_CELL_STRING);
  for (int i = 0; i < kGraphColours; i++) {
    SetTableCellVal(panel, kColourTable, MakePoint(1, i + 1), "");
    SetTableCellAttribute(panel, kColourTable, MakePoint(1, i + 1), ATTR_TEXT_BGCOLOR, graph_state.m_AktuelleDiagrammFarben[i]);
    SetTableCellVal(panel, kColourTable, MakePoint(2, i + 1), width_text(graph_state.m_AktuelleDiagrammStrichStarken[i]).c_str());
    SetTableCellAttribute(panel, kColourTable, MakePoint(2, i + 1), ATTR_TEXT_BGCOLOR, kOtherRow);
  }
  // An entry's label is the same text as in the cells, and its value is the plain width:
  // Color_ChangePixel copies the label, while the curve dialog reads the value.
  for (int w = 1; w <= kWidths; w++) InsertListItem(panel, kColourWidth, -1, width_text(w).c_str(), w);
  g_activeRow = 1;
  mark_active_row(panel);
  SetCtrlVal(panel, kColourValue, graph_state.m_AktuelleDiagrammFarben[0]);
  SetCtrlVal(panel, kColourWidth, graph_state.m_AktuelleDiagrammStrichStarken[0]);
  if (mode == 1) shrink_to_curve_dialog(panel, GraphPanel_Record(graphPanel));
  MyDisplayPanel(panel, 0, 0, -1);
  return 0;
}

void config_curve_col(int, int menuItem, void *, int panel) {
  if (menuItem == 15) config_graphcolor(1, panel);
}

int Color_Tabelle(int panel, int control, int event, void *, int eventData1, int eventData2) {
  if (event == EVENT_LEFT_CLICK) {
    Point cell{0, 0};
    // The event gives the vertical position first and the horizontal one second, so they are
    // swapped for the point. A cell number below 1 is no data cell and leaves the active row as it
    // is.
    GetTableCellFromPoint(panel, control, MakePoint(eventData2, eventData1), &cell);
    if (cell.y >= 1 && cell.x >= 1) {
      // The old row loses its shade before g_activeRow moves; the new one gets it at the end.
      SetTableCellAttribute(panel, control, MakePoint(2, g_activeRow), ATTR_TEXT_BGCOLOR, kOtherRow);
      g_activeRow = cell.y;
      SetCtrlVal(panel, kColourValue, cell_int(panel, 1, cell.y, ATTR_TEXT_BGCOLOR));
      SetCtrlVal(panel, kColourWidth, row_width(panel, cell.y));
      SetActiveTableCell(panel, control, MakePoint(2, cell.y));
    }
  }
  if (event == EVENT_LEFT_CLICK || event == EVENT_GOT_FOCUS) {
    SetActiveCtrl(panel, kColourWidth);
    mark_active_row(panel);
  }
  return 0;
}

// Changes the dialog only; the colour counts once Color_Ok saves the table. In the curve dialog it
// lands in the hidden table, which is not saved then.
int Color_ChangeColor(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED) return 0;
  int colour = 0;
  GetCtrlVal(panel, control, &colour);
  SetTableCellAttribute(panel, kColourTable, MakePoint(1, g_activeRow), ATTR_TEXT_BGCOLOR, colour);
  return 0;
}

int Color_ChangePixel(int panel, int, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED) return 0;
  int index = 0, all = 0;
  GetCtrlIndex(panel, kColourWidth, &index);
  char text[64] = "";
  GetLabelFromIndex(panel, kColourWidth, index, text);
  GetCtrlVal(panel, kColourAll, &all);
  for (int row = all ? 1 : g_activeRow; row <= (all ? kGraphColours : g_activeRow); row++)
    SetTableCellVal(panel, kColourTable, MakePoint(2, row), text);
  return 0;
}

// Switching on applies the present width to every row at once, by calling the width callback with
// the event it expects. Switching off leaves the rows as they are.
int Color_Alle(int panel, int control, int event, void *callbackData, int, int) {
  if (event != EVENT_VAL_CHANGED) return 0;
  int on = 0;
  GetCtrlVal(panel, control, &on);
  if (on) Color_ChangePixel(panel, kColourWidth, EVENT_VAL_CHANGED, callbackData, 0, 0);
  return 0;
}

// Puts the defaults into the dialog alone; nothing is stored until OK. The hide-flagging option is
// left as it is.
int Color_Default(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetCtrlVal(panel, kColourFlagging, graph_state.m_DefaultFlaggingFarben);
  for (int i = 0; i < kGraphColours; i++) {
    SetTableCellAttribute(panel, kColourTable, MakePoint(1, i + 1), ATTR_TEXT_BGCOLOR, graph_state.m_DefaultDiagrammFarben[i]);
    int index = 0;
    GetIndexFromValue(panel, kColourWidth, &index, graph_state.m_DefaultDiagrammStrichStaerken[i]);
    char text[64] = "";
    GetLabelFromIndex(panel, kColourWidth, index, text);
    SetTableCellVal(panel, kColourTable, MakePoint(2, i + 1), text);
  }
  return 0;
}

int Color_Ok(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int tableShown = 0;
  GetCtrlAttribute(panel, kColourTable, ATTR_VISIBLE, &tableShown);
  if (tableShown) DiagrammAttributeSpeichern(panel);
  else change_curve_color_now(panel);
  MyDiscardPanel(panel);
  return 0;
}

// Nothing has to be undone, since the dialog changes the stored attributes or the curve only
// through Color_Ok.
int Color_Abbruch(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}

int change_curve_color_now(int panel) {
  int colour = 0, width = 1;
  GetCtrlVal(panel, kColourValue, &colour);
  GetCtrlVal(panel, kColourWidth, &width);
  void *data = nullptr;
  GetCtrlAttribute(panel, kColourValue, ATTR_CALLBACK_DATA, &data);
  // The record may have gone with its panel since the dialog opened.
  auto *ps = static_cast<graph_panelstruct *>(data);
  // The pointer is only compared here, not followed, as it could lead to freed memory. Without a
  // match nothing changes.
  if (!ps || g_curvePanel <= 0 || GraphPanel_Record(g_curvePanel) != ps) return 0;
  int plot = -1, curve = -1;
  graph_datastruct *d = nullptr;
  // Asked anew, so the curve coloured is the one under the cursor now, not the one when the dialog
  // opened.
  if (!curve_under_cursor(ps, &plot, &d, &curve)) return 0;
  const int graphPanel = ps->panel;
  // One diagram can stand on both axes, so both sides are tested. Curve 3 has the third colour
  // field, the first control + 2.
  const bool left = ps->left_diagram >= 0 && ps->left_diagram < ps->diagram_count && ps->diagrams[ps->left_diagram] == d;
  const bool right = ps->right_diagram >= 0 && ps->right_diagram < ps->diagram_count && ps->diagrams[ps->right_diagram] == d;
  if (left) SetCtrlAttribute(graphPanel, kGrFirstLeftColour + curve - 1, ATTR_TEXT_BGCOLOR, colour);
  if (right) SetCtrlAttribute(graphPanel, kGrFirstRightColour + curve - 1, ATTR_TEXT_BGCOLOR, colour);
  d->plot_styles[curve].colour = colour;
  const graph_bufstruct &b = d->buffers[curve];
  // A curve drawn in pieces has a plot for each, and all must change, not just the piece under the
  // cursor. The list ends at count or at the first 0.
  if (b.segment_plots && b.segment_plots[0]) {
    for (int k = 0; k < b.count && b.segment_plots[k]; k++) {
      SetPlotAttribute(graphPanel, kGrGraph, b.segment_plots[k], ATTR_TRACE_COLOR, colour);
      SetPlotAttribute(graphPanel, kGrGraph, b.segment_plots[k], ATTR_PLOT_LINE_WIDTH, width);
    }
  } else {
    SetPlotAttribute(graphPanel, kGrGraph, plot, ATTR_TRACE_COLOR, colour);
    SetPlotAttribute(graphPanel, kGrGraph, plot, ATTR_PLOT_LINE_WIDTH, width);
  }
  return 0;
}

// A callback added to this file needs its entry here. The menu callback has its own macro because
// its parameters differ from those of the control callbacks.
void GraphColours_RegisterCallbacks(void) {
  static const CviCallbackEntry kCallbacks[] = {
      CVI_MENU_CALLBACK(config_curve_col), CVI_CTRL_CALLBACK(Color_Tabelle), CVI_CTRL_CALLBACK(Color_ChangeColor),
      CVI_CTRL_CALLBACK(Color_ChangePixel), CVI_CTRL_CALLBACK(Color_Alle),  CVI_CTRL_CALLBACK(Color_Default),
      CVI_CTRL_CALLBACK(Color_Ok),          CVI_CTRL_CALLBACK(Color_Abbruch),
  };
  cvi_register_callbacks(kCallbacks, static_cast<int>(sizeof kCallbacks / sizeof kCallbacks[0]));
}
