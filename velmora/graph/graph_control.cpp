/*
 * Puts a diagram on a graph panel: graph_control chooses the panel, start_record or add_to enters
 * the diagram in the panel's record, and vlm_graph draws its curves. The choice rests on the
 * shared icon_graphpanel slots: 0 is the tool panel, 1 the panel whose content gets replaced, 2
 * the one that collects added diagrams, 3 the online panel. The record hangs on its panel as
 * callback data and must exist before anything is drawn. A diagram entered there is freed by
 * Graph_DeletePlot; one that was refused is freed at the next graph_control call or at program
 * end.
 */
#include "graph_control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "graph_colours.h"
#include "graph_data_entry.h"
#include "graph_first_plot.h"
#include "graph_hide_plots.h"
#include "graph_mouse.h"
#include "graph_panel_format.h"
#include "graph_panel_ids.h"
#include "graph_panel_tools.h"
#include "graph_panel_window.h"
#include "graph_tools.h"
#include "shell/control_layout.h"
#include "shell/custom_memory.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/vlm695.h"
#include "table_operations.h"
#include "value_table_window.h"

namespace {
const int kPhasorPlane = 101;
const int kPointsOnlyKind = 2;
const double kBarShift = 0.13;
const double kUnsetTime = -1e10;
const char kPanelFile[] = "graph_d.uir";

int g_showStatusInfo = -1;     // read once from program.ini
int g_lastShown = 0;           // the graph panel shown last
graph_datastruct *g_untaken;   // a diagram handed over but not taken

// Null when the handle is not positive, cannot be read or carries no record, so callers test the
// result before use.
graph_panelstruct *record_of(int panel) {
  if (panel <= 0) return nullptr;
  void *data = nullptr;
  if (GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  return static_cast<graph_panelstruct *>(data);
}

void free_untaken(void) {
  graph_free_diagram(g_untaken);
  g_untaken = nullptr;
}

// The caller still reads the diagram after the call: it is freed at the
// next call or at program end.
void keep_untaken(graph_datastruct *ds) {
  static bool atEnd = false;
  if (!atEnd) {
    std::atexit(free_untaken);
    atEnd = true;
  }
  // When the same diagram is handed over twice it must not be freed, because the caller still
  // reads it.
  if (g_untaken != ds) free_untaken();
  g_untaken = ds;
}

// The message texts share one buffer: the title is copied first.
void message_popup(float title, float text) {
  char head[256];
  std::snprintf(head, sizeof head, "%s", LRST(title));
  MessagePopup(head, LRST(text));
}

bool bar_kind(int kind) { return kind == 100 || kind == 102 || kind == 103; }
bool limit_exempt(const graph_datastruct *ds) { return ds->file_type_kind == 4 || ds->file_type_kind == 14; }
// A diagram without chansel counts as kind -1, so two such diagrams compare as the same kind.
int prep_kind(const graph_datastruct *ds) { return ds && ds->chansel ? ds->chansel->prep_kind : -1; }
const graph_datastruct *first_diagram(int panel) {
  graph_panelstruct *ps = record_of(panel);
  return ps && ps->diagram_count > 0 ? ps->diagrams[0] : nullptr;
}

// Buffer 0 holds the x values and is no curve: diagrams with 4 and 2 buffers give 3 + 1 = 4
// curves. Empty slots are passed over.
void count_load(const graph_panelstruct *ps, int *diagrams, int *curves) {
  *diagrams = 0;
  *curves = 0;
  for (int n = 0; n < ps->diagram_count && n < kGraphDiagramSlots; n++)
    if (ps->diagrams[n]) {
      (*diagrams)++;
      *curves += ps->diagrams[n]->buffer_count - 1;
    }
}

// Cuts at whichever is shorter, the target's size less its terminator or the given maximum; a null
// source gives an empty text.
void copy_text(char *to, size_t size, const char *from, size_t most) {
  std::snprintf(to, size, "%.*s", static_cast<int>(most), from ? from : "");
}

void set_title(graph_datastruct *ds, const char *title) {
  char text[512];
  if (ds->file_type_kind == 12 || ds->file_type_kind == 13) {
    std::snprintf(text, sizeof text, "%s - %s", LRST(5.103f), title);
  } else {
    // Takes what follows the last slash or backslash: "C:\data\run1.dat" with the title "U"
    // becomes "run1.dat - U". With no file name left, the title stands alone.
    const char *file = ds->text;
    for (const char *p = ds->text; *p; p++)
      if (*p == '\\' || *p == '/') file = p + 1;
    if (*file) std::snprintf(text, sizeof text, "%s - %s", file, title);
    else std::snprintf(text, sizeof text, "%s", title);
  }
  copy_text(ds->title, sizeof ds->title, text, sizeof ds->title - 1);
}

// The unit between "[" and "]" within the caption's first 50 characters.
void unit_of(const char *caption, char *unit, size_t size) {
  char head[51];
  copy_text(head, sizeof head, caption, 50);
  unit[0] = '\0';
  const char *open = std::strchr(head, '[');
  if (!open) return;
  // At most nine characters are taken, then cut at the closing bracket: "Voltage [kV]" gives "kV".
  copy_text(unit, size, open + 1, 9);
  char *close = std::strchr(unit, ']');
  if (close) *close = '\0';
}

// The add target takes an xt diagram of its own preparation kind, and any
// other diagram of the same kind and time span.
bool compatible(int target, const graph_datastruct *ds) {
  graph_panelstruct *ps = record_of(target);
  const graph_datastruct *first = first_diagram(target);
  if (!ps || !first) return false;
  const int kind = prep_kind(ds);
  // On a panel without bars, kinds 0 and 16 may join with a different time span. The test below
  // compares start and end times exactly, with no tolerance.
  if (!bar_kind(ps->graph_kind) && (kind == 0 || kind == 16) && kind == prep_kind(first)) return true;
  return kind == prep_kind(first) && ds->start_time == first->start_time && ds->end_time == first->end_time;
}

// Setting a control's value from code does not run its callback, so add_plot is called by hand to
// move the panel between the slots.
void run_add_plot(int panel, int on) {
  SetCtrlVal(panel, kGrAddPlots, on);
  add_plot(panel, kGrAddPlots, EVENT_COMMIT, nullptr, 0, 0);
}

void dim_zoom_undo(void) {
  int tools = graph_state.icon_graphpanel[0];
  if (tools <= 0) return;
  for (int control : {kToolZoomOut, kToolShowAll, kToolZoomBack}) SetCtrlAttribute(tools, control, ATTR_DIMMED, 1);
}

// Adds the diagram to a target panel: in place of a diagram that shows the
// same curve (its attributes saved), else appended. False: the target is
// full and the diagram is not taken.
bool add_to(int target, graph_datastruct *ds, int graphKind, int **saved) {
  graph_panelstruct *ps = record_of(target);
  if (!ps) return false;
  // A new diagram starts from the unzoomed view, and the buttons that undo a zoom are dimmed with
  // it.
  ps->zoom_depth = 0;
  dim_zoom_undo();
  if (ps->colour_index < 0 || ps->colour_index > 20) ps->colour_index = 0;
  const int mode = ds->file_type_kind == 7 || ds->file_type_kind == 8 ? 0 : 1;
  const int match = check_curve_exist(ps->diagram_count, ps, ds, mode);
  int diagrams = 0, curves = 0;
  count_load(ps, &diagrams, &curves);
  // The counts do not include the new diagram yet. Refusing here leaves the record's diagrams as
  // they were, and ds stays with the caller's side.
  if (!limit_exempt(ds) && (diagrams >= kGraphDiagramLimit || curves > kGraphCurveLimit)) return false;
  // Exempt diagrams may run past 100, never past the record's slots.
  if (match < 0 && ps->diagram_count >= kGraphDiagramSlots) return false;
  int index = match;
  if (match >= 0) {
    *saved = static_cast<int *>(callocmy(static_cast<int>(kGraphBuffers) * static_cast<int>(kSavedAttributesPerBuffer), sizeof(int)));
    // -1 in a buffer's first entry means no saved colour; vlm_graph then takes the next one from
    // the colour table. Curves that were plotted overwrite it in Graph_DeletePlot.
    if (*saved)
      for (int b = 0; b < kGraphBuffers; b++) (*saved)[b * kSavedAttributesPerBuffer] = -1;
    // Removes the old plots and frees the old diagram, leaving its slot null, so the slot is
    // refilled at once.
    Graph_DeletePlot(ps, *saved, match, 0);
    ps->diagrams[match] = ds;
  } else {
    index = ps->diagram_count++;
    ps->diagrams[index] = ds;
  }
  for (int n = 0; n < ps->diagram_count; n++) {
    const graph_datastruct *d = ps->diagrams[n];
    if (!d) continue;
    // The first diagram sets the span and the others widen it: 0..10 and 5..20 give 0..20.
    if (n == 0 || d->start_time < ps->start_time) ps->start_time = d->start_time;
    if (n == 0 || d->end_time > ps->end_time) ps->end_time = d->end_time;
  }
  // From the second diagram on, plots go to the right y axis, which then belongs to the diagram
  // just entered. A phasor diagram keeps the first one as the reference of both axes.
  if (ps->diagram_count > 1) {
    SetCtrlAttribute(target, kGrGraph, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
    ps->right_diagram = graphKind == kPhasorPlane ? 0 : index;
  }
  return true;
}

// The tool panel names the active graph's record: a freed one must not stay named there.
bool names_active_record(const graph_panelstruct *ps) {
  const int tools = graph_state.icon_graphpanel[0];
  void *active = nullptr;
  return tools > 0 && GetPanelAttribute(tools, ATTR_CALLBACK_DATA, &active) >= 0 && active == ps;
}

void name_active_record(int panel) {
  SetPanelAttribute(graph_state.icon_graphpanel[0], ATTR_CALLBACK_DATA, static_cast<void *>(record_of(panel)));
}

// Does not free the diagrams: Graph_DeletePlot must have run before, or nothing would point to
// them any more. The tool panel's reference is cleared before the record is freed, the panel's own
// right after.
void free_record(int panel, graph_panelstruct *ps) {
  if (!ps) return;
  if (names_active_record(ps))
    SetPanelAttribute(graph_state.icon_graphpanel[0], ATTR_CALLBACK_DATA, static_cast<void *>(nullptr));
  if (ps->menu_bar > 0) DiscardMenuBar(ps->menu_bar);
  graph_plotlist_free(&ps->x_grid_plots);
  graph_plotlist_free(&ps->y_grid_plots);
  graph_plotlist_free(&ps->aux_plots);
  std::free(ps);
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(nullptr));
}

// The record of a panel that shows the diagram alone.
bool start_record(int panel, graph_datastruct *ds, int graphKind) {
  // Creates the record and hangs it on the panel. A failed allocation shows in the null result of
  // record_of below.
  DisplayGraphPanel(panel, ds, 0, graphKind, 0);
  graph_panelstruct *ps = record_of(panel);
  if (!ps) return false;
  ps->panel = panel;
  ps->reference_time = Property_GetActiveGraphReferenzTime();
  ps->colour_index = 0;
  ps->diagram_count = 1;
  ps->flagging_hidden = m_HideFlagging;
  ps->diagrams[0] = ds;
  ps->start_time = ds->start_time;
  ps->end_time = ds->end_time;
  return true;
}

void set_up_new_panel(int panel) {
  SetCtrlAttribute(panel, kGrGraph, ATTR_VISIBLE, 0);
  for (int cursor = 1; cursor <= 2; cursor++)
    SetCursorAttribute(panel, kGrGraph, cursor, ATTR_CURSOR_POINT_STYLE, graph_state.cursor_point_style);
  SetCursorAttribute(panel, kGrGraph, 1, ATTR_CURSOR_COLOR, graph_state.cursor1_colour);
  SetCursorAttribute(panel, kGrGraph, 2, ATTR_CURSOR_COLOR, graph_state.cursor2_colour);
  SetCtrlVal(panel, kGrTriggerTime, graph_state.cmTriggerTimeIniValue);
  const int status = g_showStatusInfo == 1 || IsDebugingModeCorvan2Enabled() ? 1 : 0;
  SetCtrlAttribute(panel, kGrStatus1, ATTR_VISIBLE, status);
  SetCtrlAttribute(panel, kGrStatus2, ATTR_VISIBLE, status);
  SetCtrlAttribute(panel, kGrStatus1, ATTR_LABEL_TEXT, LRST(5.219f));
  SetCtrlAttribute(panel, kGrGraph, ATTR_GRAPH_FIELD_660, 0);
  SetAxisScalingMode(panel, kGrGraph, VAL_XAXIS, VAL_MANUAL, 0.0, 1.0);
  SetAxisScalingMode(panel, kGrGraph, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 1.0);
  SetAxisScalingMode(panel, kGrGraph, VAL_RIGHT_YAXIS, VAL_MANUAL, 0.0, 1.0);
  SetCtrlAttribute(panel, kGrHold, ATTR_LABEL_TEXT, LRST(5.110f));
  SetCtrlAttribute(panel, kGrAddPlots, ATTR_LABEL_TEXT, LRST(5.111f));
  int area = 0, areaWidth = 0, areaHeight = 0, width = 0, height = 0;
  GetChildPanelAttribute(-1, &area);
  if (area > 0 && GetPanelAttribute(area, ATTR_WIDTH, &areaWidth) >= 0 &&
      GetPanelAttribute(area, ATTR_HEIGHT, &areaHeight) >= 0) {
    GetPanelAttribute(panel, ATTR_WIDTH, &width);
    GetPanelAttribute(panel, ATTR_HEIGHT, &height);
    // Centred in the surrounding area, but never at a negative position: in an area 1000 wide, a
    // panel of 600 starts at 200, while one of 1200 would give -100 and starts at 0.
    SetPanelAttribute(panel, ATTR_LEFT, (areaWidth - width) / 2 > 0 ? (areaWidth - width) / 2 : 0);
    SetPanelAttribute(panel, ATTR_TOP, (areaHeight - height) / 2 > 0 ? (areaHeight - height) / 2 : 0);
  }
}

void read_status_option(void) {
  // A negative value means not read yet, so program.ini is asked once. A missing entry is written
  // back as 0.
  if (g_showStatusInfo >= 0) return;
  char text[kIniValueMax + 1] = "";
  if (ReadAppIniFile("PROGRAM", "ShowStatusInfoInGraphPanel", text, "", 0) <= 0) {
    WriteAppIniFile_Integer("PROGRAM", "ShowStatusInfoInGraphPanel", 0);
    g_showStatusInfo = 0;
  } else {
    g_showStatusInfo = std::atoi(text);
  }
}

// The curves' x arrays shifted for the minimum and maximum bars.
float *shifted_copy(const graph_bufstruct &x, double shift) {
  // Bar positions are whole numbers, so the shift needs floats: position 5 becomes 4.87 for the
  // left bar and 5.13 for the right. At least one element is requested, so that null means a
  // failed allocation and not an empty curve.
  auto *copy = static_cast<float *>(callocmy(x.count > 0 ? x.count : 1, sizeof(float)));
  if (!copy) return nullptr;
  for (int i = 0; i < x.count && x.values; i++)
    copy[i] = static_cast<float>(static_cast<const int32_t *>(x.values)[i] + shift);
  return copy;
}

// Tells whether a curve may be drawn as steps. Names starting with one of the listed prefixes, or
// with " max " or " min " after their first character, may not: "UMaxL1" and "U max 1" give false,
// "Ueff" gives true. The comparison is case-sensitive.
bool step_name(const char *name) {
  static const char *const kExtremes[] = {"max",    "min",    "2max",   "2min",  "1max",   "1min",
                                          "UMax",   "IMax",   "2UMax",  "2IMax", "1UMax",  "1IMax",
                                          "UNMax",  "INMax",  "2UNMax", "2INMax", "1UNMax", "1INMax"};
  for (const char *prefix : kExtremes)
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return false;
  return std::strncmp(name + 1, " max ", 5) != 0 && std::strncmp(name + 1, " min ", 5) != 0;
}
}  // namespace

// A negative index clears all diagrams, otherwise just the given one. With saved, the plot
// attributes of a single diagram are collected first, for its replacement to take over. A nonzero
// keep leaves the diagram itself in its slot. The diagram count does not change, so the caller
// refills the slot or drops the record.
int Graph_DeletePlot(graph_panelstruct *ps, int *saved, int index, int keep) {
  if (!ps) return 0;
  const int panel = ps->panel;
  const int first = index < 0 ? 0 : index;
  const int last = index < 0 ? ps->diagram_count - 1 : index;
  for (int n = first; n <= last && n < kGraphDiagramSlots; n++) {
    graph_datastruct *d = ps->diagrams[n];
    if (!d) continue;
    // Plots are removed one by one only for a single diagram; when all go, the one delete call
    // after the loop takes them together.
    if (index >= 0) {
      for (int b = 0; b < kGraphBuffers; b++) {
        graph_bufstruct &buf = d->buffers[b];
        if (buf.plot_handle > 0) {
          int *a = saved ? saved + b * kSavedAttributesPerBuffer : nullptr;
          // The order is the layout of saved: vlm_graph takes the colour from the first entry and
          // the line width from the last. The 0 marks a place without an attribute, which is
          // skipped.
          const int attrs[kSavedAttributesPerBuffer] = {ATTR_TRACE_COLOR, ATTR_PLOT_FIELD_1256, ATTR_TRACE_STYLE,
                                                        ATTR_TRACE_POINT_STYLE, ATTR_TRACE_VISIBLE, 0,
                                                        ATTR_LINE_STYLE, ATTR_PLOT_LINE_WIDTH};
          for (int k = 0; a && k < kSavedAttributesPerBuffer; k++)
            if (attrs[k]) GetPlotAttribute(panel, kGrGraph, buf.plot_handle, attrs[k], &a[k]);
          // A curve drawn in segments is removed through its zero-terminated list below instead of
          // its single handle.
          if (!buf.segment_plots) DeleteGraphPlot(panel, kGrGraph, buf.plot_handle, VAL_DELAYED_DRAW);
        }
        if (buf.tip_plot > 0) DeleteGraphPlot(panel, kGrGraph, buf.tip_plot, VAL_DELAYED_DRAW);
        // Hidden markers are plots too: they go with the curve.
        for (int *lists[] = {buf.segment_plots, buf.flag_plots}; int *list : lists)
          for (int k = 0; list && list[k]; k++) DeleteGraphPlot(panel, kGrGraph, list[k], VAL_DELAYED_DRAW);
        // The handles are reset and the lists freed along with the plots, so a kept diagram does
        // not point at plots that no longer exist.
        buf.plot_handle = buf.tip_plot = -1;
        freeNULL(&buf.segment_plots);
        freeNULL(&buf.segment_keys);
        freeNULL(&buf.flag_plots);
      }
    }
    if (!keep) {
      graph_free_diagram(d);
      ps->diagrams[n] = nullptr;
    }
  }
  if (index < 0) {
    DeleteGraphPlot(panel, kGrGraph, -1, VAL_DELAYED_DRAW);
    // The grid and auxiliary plots went with them.
    graph_plotlist_free(&ps->x_grid_plots);
    graph_plotlist_free(&ps->y_grid_plots);
    graph_plotlist_free(&ps->aux_plots);
  }
  return 0;
}

// Builds the panel's record with its defaults and popup menu and sets the tool panel's time switch
// to suit the diagram. An earlier record must be freed beforehand, since the callback data is
// overwritten, and the tool panel must be loaded. Returns -1 when the record cannot be allocated.
int DisplayGraphPanel(int panel, graph_datastruct *ds, int, int graphKind, int) {
  if (graphKind == kPhasorPlane) set_graph_size_to_rectangle(panel, kGrGraph);
  graph_state.icon_graphpanel[1] = panel;
  auto *ps = static_cast<graph_panelstruct *>(callocmy(1, sizeof(graph_panelstruct)));
  if (!ps) return -1;
  for (int &mark : ps->cursor_marks) mark = -1;
  ps->panel = panel;
  ps->stored_time = kUnsetTime;
  ps->left_diagram = 0;
  ps->right_diagram = -1;
  const int *defaults = graph_state.default_attributes;  // ids 6, 7, 8, 9, 11, 12
  ps->minmax_mode = defaults[0];
  ps->attr11 = defaults[4];
  ps->diagram_count = 1;
  ps->zoom_depth = 0;
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(ps));
  m_ZoomRectangleActive = 0;
  m_PanGraphEnabled = 0;

  ps->menu_bar = LoadMenuBar(0, kPanelFile, kGraphUirPopupMenuBar);
  if (ps->menu_bar > 0) InstallMenuDimmerCallback(ps->menu_bar, Dimm_graph_popup_menu);
  if (ds) SetPanelAttribute(panel, ATTR_TITLE, ds->title);
  SetCtrlAttribute(panel, kGrGraph, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
  SetAxisScalingMode(panel, kGrGraph, VAL_RIGHT_YAXIS, VAL_MANUAL, 0.0, 1.0);
  // The left axis is made active again so the first diagram is plotted against it; add_to changes
  // to the right axis for further ones.
  SetCtrlAttribute(panel, kGrGraph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);

  switch (prep_kind(ds)) {
    case 0: case 1: case 4: case 9: case 10: case 11: case 12: case 13: case 15: case 16:
      GraphPanel_OnOFF_Control_GRPANEL_ADD(panel, kGrAddPlots, 0);
      break;
    default: break;
  }
  ps->log_x = ps->log_x_active = defaults[1];
  ps->style_switch_locked = defaults[2];
  ps->time_switch_locked = defaults[3];
  ps->table_layout = defaults[5];
  ps->x_default_min = graph_state.x_default_min;
  ps->x_default_max = graph_state.x_default_max;
  ps->generic_event = 0;

  const int tools = graph_state.icon_graphpanel[0];
  const int id0 = ds ? ds->buffers[0].id : -1;
  const int kind = ds ? ds->file_type_kind : -1;
  int absolute = 0;
  // The switch between absolute and relative time works only for these x ids; for others its
  // callback is removed.
  if (id0 == 0 || id0 == 16 || id0 == 17) {
    InstallCtrlCallback(tools, kToolTimeAbsolute, zeit_abs_rel, nullptr);
    // Relative is the start value for id 17 and for the listed kinds: id 0 with kind 7 gives 0, id
    // 0 with a kind not listed gives 1.
    absolute = kind == 4 || kind == 7 || kind == 8 || kind == 12 || kind == 13 || id0 == 17 ? 0 : 1;
  } else {
    InstallCtrlCallback(tools, kToolTimeAbsolute, nullptr, nullptr);
  }
  SetCtrlVal(tools, kToolTimeAbsolute, absolute);
  ps->time_absolute = absolute;
  place_cbema_buttons(tools, kind == 4);
  return 0;
}

// Draws the curves of a diagram that the panel's record already holds and returns -1 without a
// record. The saved attributes may be null; they give a replaced curve its former colour and
// width.
int vlm_graph(int panel, graph_datastruct *ds, int display, int graphKind, const int *saved) {
  if (!ds || ds->buffer_count < 1) return -1;
  graph_panelstruct *ps = record_of(panel);
  if (!ps) return -1;
  Load_GRAPHICON();
  const int tools = graph_state.icon_graphpanel[0];
  for (int b = 0; b < kGraphBuffers; b++) {
    ds->plot_styles[b].diagram = nullptr;
    ds->buffers[b].plot_handle = -1;
    ds->buf_min[b] = ds->buf_max[b] = 0.0;
  }
  if (display < 1) {
    SetCtrlAttribute(tools, kToolPointsOnly, ATTR_DIMMED, 0);
    SetCtrlVal(tools, kToolPointsOnly, graphKind == kPointsOnlyKind ? 1 : 0);
  }
  // The bar kinds fix the number of x divisions, kind 100 by the diagram's own attribute; the
  // others leave it to the graph control.
  const int divisions = graphKind == 100 ? ds->attr[1] : graphKind == 102 ? 22 : graphKind == 103 ? 37 : VAL_AUTO;
  SetCtrlAttribute(panel, kGrGraph, ATTR_XDIVISIONS, divisions);

  // The colour index moves on only when the table is used, so a curve with a saved colour takes
  // none away from later curves. After the last entry it starts again at 0.
  auto colour_for = [&](int c, int *colour, int *width) {
    if (saved && saved[c * kSavedAttributesPerBuffer] >= 0) {
      *colour = saved[c * kSavedAttributesPerBuffer];
      *width = saved[c * kSavedAttributesPerBuffer + kSavedAttributesPerBuffer - 1];
      return;
    }
    if (ps->colour_index < 0 || ps->colour_index >= kGraphColours) ps->colour_index = 0;
    *colour = graph_state.m_AktuelleDiagrammFarben[ps->colour_index];
    *width = graph_state.m_AktuelleDiagrammStrichStarken[ps->colour_index];
    ps->colour_index = (ps->colour_index + 1) % kGraphColours;
  };

  const graph_bufstruct &x = ds->buffers[0];
  if (bar_kind(graphKind)) {
    SetCtrlAttribute(tools, kToolPointsOnly, ATTR_DIMMED, 1);
    int colour = 0, width = 1;
    // Bars are drawn for exactly one curve or three. Of three, the middle one keeps its integer
    // positions and the outer two use shifted copies; other counts draw nothing.
    if (ds->buffer_count == 2) {
      colour_for(1, &colour, &width);
      MyPlotXYFirstCall(panel, kGrGraph, ds, 1, x.values, ds->buffers[1].values, nullptr, ds->buffers[1].count,
                        VAL_INTEGER, ds->attr[3], VAL_VERTICAL_BAR, VAL_SOLID_DIAMOND, VAL_SOLID, 1, colour, width);
    } else if (ds->buffer_count == 4) {
      // Copies left from an earlier drawing are freed before the new ones take their place.
      freeNULL(&ds->buffers[1].work);
      freeNULL(&ds->buffers[3].work);
      ds->buffers[1].work = shifted_copy(x, -kBarShift);
      ds->buffers[3].work = shifted_copy(x, kBarShift);
      void *xs[4] = {nullptr, ds->buffers[1].work, x.values, ds->buffers[3].work};
      const int types[4] = {0, VAL_FLOAT, VAL_INTEGER, VAL_FLOAT};
      for (int c = 1; c <= 3; c++) {
        // A copy that could not be allocated costs that one series; the others are still drawn.
        if (!xs[c]) continue;
        colour_for(c, &colour, &width);
        MyPlotXYFirstCall(panel, kGrGraph, ds, c, xs[c], ds->buffers[c].values, nullptr, ds->buffers[c].count,
                          types[c], ds->attr[3], VAL_VERTICAL_BAR, VAL_SOLID_DIAMOND, VAL_SOLID, 1, colour, width);
      }
    }
  } else {
    const int kind = ds->file_type_kind;
    int trace = VAL_THIN_LINE, point = VAL_NO_POINT;
    // These kinds, or the points-only choice, show separate points with no line between them.
    if (kind == 4 || kind == 14 || kind == 15 || graphKind == kPointsOnlyKind) {
      trace = VAL_SCATTER;
      point = VAL_SOLID_CIRCLE;
    } else if ((x.id == 0 || x.id == 17) && kind != 7 && kind != 8 && kind != 12 && step_name(ds->name)) {
      // Steps hold each value until the next time, which suits neither curves of extremes nor the
      // excluded kinds; these keep a plain line.
      trace = VAL_THIN_STEP;
    }
    for (int c = 1; c < ds->buffer_count && c < kGraphBuffers; c++) {
      graph_bufstruct &b = ds->buffers[c];
      if (!b.values) continue;
      int colour = 0, width = 1;
      colour_for(c, &colour, &width);
      // A curve's own times are doubles; buffer 0 holds the x values of attr[2].
      void *xv = b.x_values ? static_cast<void *>(b.x_values) : x.values;
      const int xType = b.x_values ? VAL_DOUBLE : ds->attr[2];
      MyPlotXYFirstCall(panel, kGrGraph, ds, c, xv, b.values, b.status, b.count, xType, ds->attr[3], trace, point,
                        VAL_SOLID, 1, colour, width);
    }
  }
  DatenInDiagrammEintragen(panel, kGrGraph, ds, 0);
  if (graphKind == kPhasorPlane) set_graph_size_to_rectangle(panel, kGrGraph);
  return 0;
}

// Returns the handle of the panel that shows the diagram. It returns 0 without a diagram or when
// no record could be made, the load error when a new panel failed to load, and the negated handle
// when the target is full. With Hold on, the given panel comes back unchanged and the diagram is
// not shown.
int graph_control(const char *name, graph_datastruct *ds, int panel, int graphKind, const char *title,
                  const char *xCaption, const char *yCaption, int xValueKind, int yValueKind, double startTime,
                  double endTime) {
  // Frees the diagram that an earlier call did not take, so a caller may read a refused diagram
  // until the next call and must not pass it in again.
  free_untaken();
  if (!ds) return 0;
  read_status_option();
  Load_GRAPHICON();
  int on = 0;
  if (panel > 0 && GetCtrlVal(panel, kGrHold, &on) >= 0 && on) {
    keep_untaken(ds);
    return panel;
  }
  ds->start_time = startTime;
  ds->end_time = endTime;
  set_title(ds, title ? title : "");
  copy_text(ds->name, sizeof ds->name, name, 25);
  unit_of(xCaption, ds->x_unit, sizeof ds->x_unit);
  unit_of(yCaption, ds->y_unit, sizeof ds->y_unit);
  // vlm_graph frees what these pointers hold before it makes new copies, so they must start as
  // null.
  for (graph_bufstruct &b : ds->buffers) b.work = nullptr;

  int *icon = graph_state.icon_graphpanel;
  int *saved = nullptr;
  int code = -1, display = panel, target = 0;
  if (panel == -1)
    for (int role : {2, 1}) {
      // With panel -1, a remembered panel whose first diagram is of another file kind is dropped
      // from its slot. It stays open, and the new diagram goes elsewhere.
      const graph_datastruct *first = first_diagram(icon[role]);
      if (icon[role] > 0 && first && first->file_type_kind != ds->file_type_kind) icon[role] = 0;
    }
  if (panel < 1) {
    // Switching the add mode off moves this panel from slot 2 to slot 1, so an incompatible
    // diagram does not open a new panel: the branch for slot 1 below replaces the content of this
    // one.
    if (icon[2] > 0 && !compatible(icon[2], ds)) run_add_plot(icon[2], 0);
    if (icon[2] > 0) {
      target = icon[2];
      if (!add_to(target, ds, graphKind, &saved)) {
        keep_untaken(ds);
        return -target;
      }
      display = 1;
    } else if (icon[1] > 0) {
      target = icon[1];
      graph_panelstruct *old = record_of(target);
      // Must be asked before free_record, which takes the record's name off the tool panel.
      const bool active = old && names_active_record(old);
      if (old) {
        Graph_DeletePlot(old, nullptr, -1, 0);
        free_record(target, old);
      }
      if (!start_record(target, ds, graphKind)) {
        keep_untaken(ds);
        return 0;
      }
      // Still the active graph: its tools act on the new record.
      if (active) name_active_record(target);
      SetCtrlAttribute(target, kGrGraph, ATTR_GRAPH_FIELD_1087, 0);
      SetCtrlAttribute(target, kGrGraph, ATTR_GRAPH_FIELD_1094, 0);
    } else {
      target = MyLoadPanel(0, kPanelFile, kGraphUirGraphPanel, kKindChild);
      if (target > 0) set_up_new_panel(target);
      // A panel that loaded but got no record is discarded again, so no empty panel is left
      // behind.
      if (target <= 0 || !start_record(target, ds, graphKind)) {
        if (target > 0) DiscardPanel(target);
        keep_untaken(ds);
        return target > 0 ? 0 : target;
      }
      SetCtrlAttribute(target, kGrGraph, ATTR_GRAPH_FIELD_1087, 0);
      SetCtrlAttribute(target, kGrGraph, ATTR_GRAPH_FIELD_1094, 0);
      // Notes the panel shown before this one, which MyDisplayPanel receives at the end. The value
      // is a handle or 0 and never the -1 that stands for an already existing panel.
      code = g_lastShown;
      display = ds->file_type_kind;
    }
  } else if (icon[3] > 0) {
    // The online panel takes every diagram, also one of another preparation,
    // up to the same limit as an add target.
    target = icon[3];
    graph_panelstruct *ps = record_of(target);
    int diagrams = 0, curves = 0;
    if (ps) count_load(ps, &diagrams, &curves);
    // One place is left at this count: the user is told and the add switch is locked, but the
    // present diagram still goes in.
    if (diagrams == kGraphDiagramLimit - 1) {
      message_popup(5.001f, 5.002f);
      GraphPanel_OnOFF_Control_GRPANEL_ADD(target, kGrAddPlots, 1);
    }
    if (!add_to(target, ds, graphKind, &saved)) {
      keep_untaken(ds);
      return -target;
    }
  } else {
    target = panel;
    graph_panelstruct *old = record_of(target);
    const bool active = old && names_active_record(old);
    if (old) {
      Graph_DeletePlot(old, nullptr, -1, 0);
      free_record(target, old);
    }
    // The given panel becomes the online panel, so later calls with a positive handle add to it
    // until Reset_OnlineAddPlotsToGraph clears the slot.
    icon[3] = target;
    if (!start_record(target, ds, graphKind)) {
      keep_untaken(ds);
      return 0;
    }
    if (active) name_active_record(target);
  }
  // Numbered only once a panel has taken the diagram, so refused ones use up no number.
  ds->serial = ++graph_state.next_serial;
  SetCtrlAttribute(target, kGrGraph, ATTR_GRAPH_FIELD_1147, 0);

  // Not null here: each branch above returns early unless add_to or start_record found the record.
  graph_panelstruct *ps = record_of(target);
  ps->graph_kind = graphKind;
  copy_text(ds->x_title, sizeof ds->x_title, xCaption, 49);
  copy_text(ds->y_title, sizeof ds->y_title, yCaption, 49);
  ds->x_value_kind = xValueKind;
  ds->y_value_kind = yValueKind;
  vlm_graph(target, ds, display, graphKind, saved);
  std::free(saved);
  if (!limit_exempt(ds)) {
    int diagrams = 0, curves = 0;
    count_load(ps, &diagrams, &curves);
    // Counted again with the new diagram included. With a diagram limit of 100, the hundredth is
    // still shown but brings the message and locks the add switch.
    if (diagrams > kGraphDiagramLimit - 1 || curves > kGraphCurveLimit) {
      message_popup(5.003f, 5.004f);
      GraphPanel_OnOFF_Control_GRPANEL_ADD(target, kGrAddPlots, 1);
      SetCtrlVal(target, kGrAddPlots, 0);
    } else {
      GraphPanel_OnOFF_Control_GRPANEL_ADD(target, kGrAddPlots, 0);
    }
  }
  switch (ds->buffers[0].id) {
    // Diagrams with these x ids take no further ones: the switch is turned off and locked, and
    // add_plot puts the panel into slot 1, where the next diagram replaces the content.
    case 5: case 18: case 14: case 8: case 19:
      SetCtrlVal(target, kGrAddPlots, 0);
      GraphPanel_OnOFF_Control_GRPANEL_ADD(target, kGrAddPlots, 1);
      add_plot(target, kGrAddPlots, EVENT_COMMIT, nullptr, 0, 0);
      break;
    default: break;
  }
  if (code == -1) {
    DisplayPanel(target);
  } else {
    ActivateGraphPanel(target);
    MyDisplayPanel(target, ds->file_type_kind, kKindChild, code);
  }
  SavePanelPositionInIniFile(target);
  ProcessDrawEvents();
  g_lastShown = target;
  return target;
}

// Moves the panel between collecting (slot 2) and being replaced (slot 1) and clears the other
// slot, so after this call just one of the two is set. Switching on also releases Hold.
int add_plot(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int on = 0;
  GetCtrlVal(panel, control, &on);
  if (on) {
    graph_state.icon_graphpanel[2] = panel;
    SetCtrlVal(panel, kGrHold, 0);
    graph_state.icon_graphpanel[1] = 0;
  } else {
    graph_state.icon_graphpanel[1] = panel;
    graph_state.icon_graphpanel[2] = 0;
  }
  return 0;
}

// The diagrams must have been deleted with Graph_DeletePlot before, as the record holds the
// pointers to them.
void graph_free_panel_record(int panel, graph_panelstruct *record) { free_record(panel, record); }

int Set_AddPlotsToGraph(int panel) {
  run_add_plot(panel, 1);
  return 0;
}

int Reset_AddPlotsToGraph(int panel) {
  run_add_plot(panel, 0);
  return 0;
}

int Set_HoldGraph(int panel) {
  SetCtrlVal(panel, kGrHold, 1);
  // Called directly because setting the value alone does not run the callback.
  hold(panel, kGrHold, EVENT_COMMIT, nullptr, 0, 0);
  return 0;
}

int Reset_HoldGraph(int panel) {
  SetCtrlVal(panel, kGrHold, 0);
  hold(panel, kGrHold, EVENT_COMMIT, nullptr, 0, 0);
  return 0;
}

int Reset_OnlineAddPlotsToGraph(void) {
  // The next diagram sent to a positive panel handle replaces that panel's content instead of
  // being added.
  graph_state.icon_graphpanel[3] = 0;
  return 0;
}

// Mode 1 locks and returns 1, mode 0 unlocks and returns 0. Any other mode changes nothing and
// reports the state, 1 for locked; if the mode cannot be read, the preset hot mode makes that 0.
int GraphPanel_OnOFF_Control_GRPANEL_ADD(int panel, int control, int mode) {
  if (mode == 1) {
    LockControlAndDimmAssociatedLabels(panel, control, 0, 0, 0, 0);
    return 1;
  }
  if (mode == 0) {
    UnLockControlAndUnDimmAssociatedLabels(panel, control, 0, 0, 0);
    return 0;
  }
  int ctrlMode = VAL_HOT;
  GetCtrlAttribute(panel, control, ATTR_CTRL_MODE, &ctrlMode);
  return ctrlMode == VAL_INDICATOR ? 1 : 0;
}

int GraphToolPanel_Handle(void) { return graph_state.icon_graphpanel[0] > 0 ? graph_state.icon_graphpanel[0] : 0; }

void Graph_RegisterCallbacks(void) {
  static const CviCallbackEntry kCallbacks[] = {
      CVI_CTRL_CALLBACK(add_plot),
      CVI_CTRL_CALLBACK(points_ok),
      CVI_CTRL_CALLBACK(shut_ponits),
  };
  cvi_register_callbacks(kCallbacks, static_cast<int>(sizeof kCallbacks / sizeof kCallbacks[0]));
  GraphPanelWindow_RegisterCallbacks();
  GraphPanelFormat_RegisterCallbacks();
  Table_RegisterCallbacks();
  GraphTextExports_RegisterCallbacks();
  GraphTools_RegisterCallbacks();
  GraphColours_RegisterCallbacks();
  HidePlots_RegisterCallbacks();
}

void GraphControl_ForgetPanel(int panel) {
  // To be called when a panel goes away, so that graph_control does not pass its old handle to
  // MyDisplayPanel as the panel shown last.
  if (panel > 0 && panel == g_lastShown) g_lastShown = 0;
}

void GraphControl_ResetForTests(void) {
  free_untaken();
  // Back to not read, so the next graph_control call asks program.ini again.
  g_showStatusInfo = -1;
  g_lastShown = 0;
}
