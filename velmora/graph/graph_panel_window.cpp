/*
 * Runs the graph panels as windows: loads the shared tool panel, ties it to the graph that has the
 * focus, lays a panel out after a size change and takes it down. The tool panel's callback data
 * holds the active record, which the tool callbacks read; icon_graphpanel holds the tool panel in
 * slot 0 and target panels in slots 1 to 3. Focus events set these links, and forget_panel clears
 * them before a record is freed. The record hangs on its graph panel as callback data and is freed
 * in the discard event, so closing a panel leaves the freeing to the discard.
 */
#include "graph_panel_window.h"

#include <cstring>
#include <initializer_list>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "graph_axes.h"
#include "graph_colours.h"
#include "graph_control.h"
#include "graph_hide_plots.h"
#include "graph_mouse.h"
#include "graph_panel_format.h"
#include "graph_panel_ids.h"
#include "graph_panel_output.h"
#include "graph_panel_tools.h"
#include "graph_tools.h"
#include "shell/control_layout.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"

namespace {
const char kGraphPanelName[] = "GRPANEL";
const char kHidePlotsName[] = "HIDEPLOTS";
const int kPhasorPlane = 101;
const int kCbemaFileType = 4;
const int kInView = 3, kOutOfView = 1000;
const int kButtonMargin = 4;   // the maximise and restore buttons from the right edge
const int kColourFieldGap = 2;
const int kDateRowGap = 4;     // between the graph and the date fields below it
const int kCommentInset = 2;   // comments stay this far inside the plot area
const double kReadoutMousePeriod = 0.3;
const double kNoReferenceTime = -1.0;
const int kZoomUndo[] = {kToolZoomOut, kToolShowAll, kToolZoomBack};
// Buttons every graph offers.
const int kCommonTools[] = {kToolPointsOnly, kToolTimeAbsolute, kToolFullSize, kToolHidePlots, kToolValueTable,
                            kToolPan,        kToolWord,         kToolPrint,    kToolClipboard, kToolDataFile};

int ctrl_attr(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}
int ctrl_int(int panel, int control) {
  int value = 0;
  GetCtrlVal(panel, control, &value);
  return value;
}
int panel_attr(int panel, int attribute) {
  int value = 0;
  GetPanelAttribute(panel, attribute, &value);
  return value;
}

bool bar_kind(int kind) { return kind == 100 || kind == 102 || kind == 103; }

graph_datastruct *diagram_at(const graph_panelstruct *ps, int n) {
  if (!ps || n < 0 || n >= ps->diagram_count || n >= kGraphDiagramSlots) return nullptr;
  return ps->diagrams[n];
}

template <size_t N>
void set_dimmed(int tools, const int (&controls)[N], int dimmed) {
  for (int control : controls) SetCtrlAttribute(tools, control, ATTR_DIMMED, dimmed);
}

bool has_status_words(const graph_panelstruct *ps) {
  for (int n = 0; n < ps->diagram_count && n < kGraphDiagramSlots; n++) {
    const graph_datastruct *d = ps->diagrams[n];
    for (int b = 1; d && b < d->buffer_count && b < kGraphBuffers; b++)
      if (d->buffers[b].status) return true;
  }
  return false;
}

// The trace style the first curve of the first diagram is drawn with (-1: none).
int first_curve_style(int panel, const graph_panelstruct *ps) {
  const graph_datastruct *d = diagram_at(ps, 0);
  if (!d || d->buffer_count < 2 || d->buffers[1].plot_handle <= 0) return -1;
  int style = -1;
  if (GetPlotAttribute(panel, kGrGraph, d->buffers[1].plot_handle, ATTR_TRACE_STYLE, &style) < 0) return -1;
  return style;
}

struct Area {
  int top, left, height, width;
};

// The result is in panel coordinates: the plot area's own offset counts from the graph control, so
// both are added. With the graph at left 100 and the area 40 inside it, left is 140.
Area plot_area(int panel) {
  Area a{};
  a.top = ctrl_attr(panel, kGrGraph, ATTR_TOP) + ctrl_attr(panel, kGrGraph, ATTR_PLOT_AREA_TOP);
  a.left = ctrl_attr(panel, kGrGraph, ATTR_LEFT) + ctrl_attr(panel, kGrGraph, ATTR_PLOT_AREA_LEFT);
  a.height = ctrl_attr(panel, kGrGraph, ATTR_PLOT_AREA_HEIGHT);
  a.width = ctrl_attr(panel, kGrGraph, ATTR_PLOT_AREA_WIDTH);
  return a;
}

// The lower bound wins when the bounds cross, as for a comment wider than the plot area: clamp(50,
// 10, 5) and clamp(3, 10, 5) both give 10.
int clamp(int value, int low, int high) { return value > high ? (high < low ? low : high) : value < low ? low : value; }

// Comment texts: "INSERT..." (also behind the panel's prefix, "GRPANEL_INSERT...").
bool is_comment(int panel, int control) {
  char name[256] = "";
  GetCtrlAttribute(panel, control, ATTR_CONSTANT_NAME, name);
  const char *own = name;
  const size_t prefix = std::strlen(kGraphPanelName);
  if (std::strncmp(own, kGraphPanelName, prefix) == 0 && own[prefix] == '_') own += prefix + 1;
  return std::strncmp(own, "INSERT", 6) == 0;
}

// Each comment keeps the place of its lower left corner relative to the
// plot area (where the copy and the printout put its text).
void move_comments(int panel, const Area &before, const Area &after) {
  // An area without size gives no ratio to scale by, so the comments stay where they are.
  if (before.width <= 0 || before.height <= 0) return;
  int control = 0;
  GetPanelAttribute(panel, ATTR_PANEL_FIRST_CTRL, &control);
  for (; control > 0; control = ctrl_attr(panel, control, ATTR_NEXT_CTRL)) {
    if (!is_comment(panel, control)) continue;
    const int width = ctrl_attr(panel, control, ATTR_WIDTH), height = ctrl_attr(panel, control, ATTR_HEIGHT);
    const int left = ctrl_attr(panel, control, ATTR_LEFT), bottom = ctrl_attr(panel, control, ATTR_TOP) + height;
    // The offset is turned into a share of the old area and applied to the new one. A comment 100
    // right of the old left edge in an area 400 wide has the share 0.25; in a new area 800 wide at
    // left 120 it lands at 120 + 200 = 320.
    const double fx = static_cast<double>(left - before.left) / before.width;
    const double fy = static_cast<double>(bottom - before.top) / before.height;
    int newLeft = after.left + static_cast<int>(fx * after.width + 0.5);
    int newBottom = after.top + static_cast<int>(fy * after.height + 0.5);
    newLeft = clamp(newLeft, after.left + kCommentInset, after.left + after.width - kCommentInset - width);
    // These bounds apply to the bottom edge, so the lower one includes the comment's height to
    // keep its top inside too.
    newBottom = clamp(newBottom, after.top + kCommentInset + height, after.top + after.height - kCommentInset);
    SetCtrlAttribute(panel, control, ATTR_LEFT, newLeft);
    SetCtrlAttribute(panel, control, ATTR_TOP, newBottom - height);
  }
}

// Four colour fields side by side from `left`.
void place_colour_fields(int panel, int first, int left, int top) {
  // Fields 20 wide step by 22, so from left 100 they stand at 100, 122, 144 and 166.
  const int step = ctrl_attr(panel, first, ATTR_WIDTH) + kColourFieldGap;
  for (int k = 0; k < 4; k++) {
    SetCtrlAttribute(panel, first + k, ATTR_LEFT, left + k * step);
    SetCtrlAttribute(panel, first + k, ATTR_TOP, top);
  }
}

// Begin and end date under the graph, each 18 pixels from its middle, the
// marker between them.
void place_dates(int panel) {
  // Needs the graph's final place, since middle and bottom are read from it. A graph at left 100
  // and 600 wide has its middle at 400; the begin date then ends at 382 and the end date starts at
  // 418.
  const int graphLeft = ctrl_attr(panel, kGrGraph, ATTR_LEFT), graphWidth = ctrl_attr(panel, kGrGraph, ATTR_WIDTH);
  const int middle = graphLeft + graphWidth / 2;
  const int top = ctrl_attr(panel, kGrGraph, ATTR_TOP) + ctrl_attr(panel, kGrGraph, ATTR_HEIGHT) + kDateRowGap;
  const int dateHeight = ctrl_attr(panel, kGrBeginDate, ATTR_HEIGHT);
  SetCtrlAttribute(panel, kGrBeginDate, ATTR_LEFT, middle - kDateFieldGap - ctrl_attr(panel, kGrBeginDate, ATTR_WIDTH));
  SetCtrlAttribute(panel, kGrEndDate, ATTR_LEFT, middle + kDateFieldGap);
  SetCtrlAttribute(panel, kGrDateMark, ATTR_LEFT, middle - ctrl_attr(panel, kGrDateMark, ATTR_WIDTH) / 2);
  SetCtrlAttribute(panel, kGrBeginDate, ATTR_TOP, top);
  SetCtrlAttribute(panel, kGrEndDate, ATTR_TOP, top);
  SetCtrlAttribute(panel, kGrDateMark, ATTR_TOP, top + (dateHeight - ctrl_attr(panel, kGrDateMark, ATTR_HEIGHT)) / 2);
  for (int control : {static_cast<int>(kGrBeginDate), static_cast<int>(kGrEndDate), static_cast<int>(kGrDateMark)}) SetCtrlAttribute(panel, control, ATTR_VISIBLE, 1);
}

// The panel's controls after a change of its size.
void fit_to_size(int panel, graph_panelstruct *ps) {
  // The order matters: graph, lists, full-size layout, square plane, dates, zoom range, comments.
  // Later steps read the geometry that the earlier ones leave behind.
  int width = panel_attr(panel, ATTR_WIDTH), height = panel_attr(panel, ATTR_HEIGHT);
  if (width < kGraphPanelMinWidth || height < kGraphPanelMinHeight) {
    width = width < kGraphPanelMinWidth ? kGraphPanelMinWidth : width;
    height = height < kGraphPanelMinHeight ? kGraphPanelMinHeight : height;
    SetPanelSize(panel, height, width);
  }
  // Taken before the graph moves, as the comments' places are shares of this old area.
  const Area before = plot_area(panel);

  // Maximise and restore (one of them shows) at the right edge.
  int buttonsLeft = width;
  for (int control : {kGrMaximise, kGrRestore}) {
    const int left = width - kButtonMargin - ctrl_attr(panel, control, ATTR_WIDTH);
    SetCtrlAttribute(panel, control, ATTR_LEFT, left);
    if (left < buttonsLeft) buttonsLeft = left;
  }

  // The graph from the read-out column to the right edge; the dates below it.
  const int graphLeft =
      ctrl_attr(panel, kGrFirstReadout, ATTR_LEFT) + ctrl_attr(panel, kGrFirstReadout, ATTR_WIDTH) + kGraphPanelMargin;
  const int graphTop = ctrl_attr(panel, kGrGraph, ATTR_TOP);
  // The row below the graph is reserved ahead, so the dates placed later fit above the bottom
  // margin.
  const int dateRow = ctrl_attr(panel, kGrBeginDate, ATTR_HEIGHT) + kDateRowGap;
  SetCtrlAttribute(panel, kGrGraph, ATTR_LEFT, graphLeft);
  SetCtrlAttribute(panel, kGrGraph, ATTR_WIDTH, width - kGraphPanelMargin - graphLeft);
  SetCtrlAttribute(panel, kGrGraph, ATTR_HEIGHT, height - kGraphPanelMargin - dateRow - graphTop);

  // The right list ends a margin before the buttons, the left one starts with the graph.
  const int rightList = buttonsLeft - kGraphPanelMargin - ctrl_attr(panel, kGrRightList, ATTR_WIDTH);
  SetCtrlAttribute(panel, kGrRightList, ATTR_LEFT, rightList);
  const int fieldTop = ctrl_attr(panel, kGrFirstRightColour, ATTR_TOP);
  // Only three gaps lie between four fields, so one is taken off again: fields 20 wide give 4 * 22
  // - 2 = 86. The row ends flush with the right list.
  const int fieldsWidth = 4 * (ctrl_attr(panel, kGrFirstRightColour, ATTR_WIDTH) + kColourFieldGap) - kColourFieldGap;
  place_colour_fields(panel, kGrFirstRightColour,
                      rightList + ctrl_attr(panel, kGrRightList, ATTR_WIDTH) - fieldsWidth, fieldTop);
  SetCtrlAttribute(panel, kGrLeftList, ATTR_LEFT, graphLeft);
  place_colour_fields(panel, kGrFirstLeftColour, graphLeft, ctrl_attr(panel, kGrFirstLeftColour, ATTR_TOP));

  TextFelder_Ausblenden(panel);
  if (ps && ps->graph_kind == kPhasorPlane) set_graph_size_to_rectangle(panel, kGrGraph);
  place_dates(panel);
  if (ps) GraphPanel_ApplyZoomLevel(panel, ps);
  // The labels of the zoom level decide the plot area's final place.
  move_comments(panel, before, plot_area(panel));
}

// A click or a focus change outside the graph ends panning and drag zoom.
void end_mouse_modes_outside_graph(int panel) {
  int x = 0, y = 0, left = 0, right = 0, keys = 0;
  if (GetRelativeMouseState(panel, kGrGraph, &x, &y, &left, &right, &keys) < 0) return;
  const bool inside = x >= 0 && y >= 0 && x < ctrl_attr(panel, kGrGraph, ATTR_WIDTH) &&
                      y < ctrl_attr(panel, kGrGraph, ATTR_HEIGHT);
  if (inside) return;
  m_PanGraphEnabled = 0;
  m_ZoomRectangleActive = 0;
  SetCtrlAttribute(panel, kGrGraph, ATTR_CTRL_MODE, VAL_HOT);
  DisableExtendedMouseEvents(panel, kGrGraph);
  SetMouseCursor(VAL_DEFAULT_CURSOR);
  graph_state.Zoom_Datastruct_vector = nullptr;
}

// Nothing may keep reading a record that goes: the targets, the zoom panel
// and the active graph.
void forget_panel(int panel, const graph_panelstruct *ps) {
  GraphControl_ForgetPanel(panel);
  // Slot 0 is the tool panel, which outlives the single graph, so only the target slots 1 to 3 are
  // cleared.
  int *icon = graph_state.icon_graphpanel;
  for (int role = 1; role <= 3; role++)
    if (icon[role] == panel) icon[role] = 0;
  if (ps && graph_state.Zoom_Datastruct_vector == ps) graph_state.Zoom_Datastruct_vector = nullptr;
  // The active record comes from the tool panel, so a match implies that icon[0] is a loaded
  // panel. Clearing its callback data makes GraphPanel_ActiveRecord answer null, and the tool
  // callbacks then do nothing.
  if (ps && GraphPanel_ActiveRecord() == ps)
    SetPanelAttribute(icon[0], ATTR_CALLBACK_DATA, static_cast<void *>(nullptr));
}
}  // namespace

// Out of view they are hidden too, so that nothing takes them for buttons a
// person should reach.
void place_cbema_buttons(int tools, bool inView) {
  for (int control = kToolCbemaFirst; control <= kToolCbemaLast; control++) {
    SetCtrlAttribute(tools, control, ATTR_TOP, inView ? kInView : kOutOfView);
    SetCtrlAttribute(tools, control, ATTR_VISIBLE, inView ? 1 : 0);
  }
}

// Callback data is cast only after the panel's constant name has been compared, since other panels
// may carry other data there. A handle that cannot be read or names another kind of panel gives
// null, and so does a graph panel without a record.
graph_panelstruct *GraphPanel_Record(int panel) {
  if (panel <= 0) return nullptr;
  char name[256] = "";
  if (GetPanelAttribute(panel, ATTR_CONSTANT_NAME, name) < 0 || std::strcmp(name, kGraphPanelName) != 0) return nullptr;
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  return static_cast<graph_panelstruct *>(data);
}

// Reads what ActivateGraphPanel stored last; null before the first graph and after forget_panel
// has dropped the active one.
graph_panelstruct *GraphPanel_ActiveRecord(void) {
  void *data = nullptr;
  const int tools = graph_state.icon_graphpanel[0];
  if (tools <= 0 || GetPanelAttribute(tools, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  return static_cast<graph_panelstruct *>(data);
}

int Load_GRAPHICON(void) {
  if (graph_state.icon_graphpanel[0] <= 0)
    graph_state.icon_graphpanel[0] = MyLoadPanel(0, "graph_d.uir", kGraphUirToolPanel, kKindFirstRowFree);
  return 0;
}

// Brings the shared tool panel in line with one graph: switches and dimmed states are derived from
// its record, plots and controls, as the buttons may still show another graph's settings. Without
// a record nothing happens beyond loading the tool panel.
int ActivateGraphPanel(int panel) {
  Load_GRAPHICON();
  const int tools = graph_state.icon_graphpanel[0];
  graph_panelstruct *ps = GraphPanel_Record(panel);
  if (tools <= 0 || !ps) return 0;
  SetCtrlAttribute(tools, kToolZoomIn, ATTR_DIMMED, 0);
  set_dimmed(tools, kZoomUndo, 1);
  set_dimmed(tools, kCommonTools, 0);

  const bool flagged = has_status_words(ps);
  SetCtrlAttribute(tools, kToolFlagging, ATTR_DIMMED, flagged ? 0 : 1);
  SetCtrlVal(tools, kToolFlagging, flagged && !ps->flagging_hidden ? 1 : 0);

  if (first_curve_style(panel, ps) == VAL_SCATTER) {
    SetCtrlVal(tools, kToolPointsOnly, 1);
  } else {
    // Bar graphs not drawn as points lose the points-only switch; the lock is kept in the record
    // and so holds for later activations as well.
    if (bar_kind(ps->graph_kind)) ps->style_switch_locked = 1;
    SetCtrlVal(tools, kToolPointsOnly, 0);
  }
  SetCtrlAttribute(tools, kToolPointsOnly, ATTR_DIMMED, ps->style_switch_locked ? 1 : 0);
  SetCtrlVal(tools, kToolTimeAbsolute, ps->time_absolute ? 1 : 0);
  SetCtrlAttribute(tools, kToolTimeAbsolute, ATTR_DIMMED, ps->time_switch_locked ? 1 : 0);
  // The full-size view hides the read-outs, so a hidden first read-out means the button is on.
  SetCtrlVal(tools, kToolFullSize, ctrl_attr(panel, kGrFirstReadout, ATTR_VISIBLE) ? 0 : 1);

  const graph_datastruct *first = diagram_at(ps, 0);
  place_cbema_buttons(tools, first && first->file_type_kind == kCbemaFileType);

  SetPanelAttribute(tools, ATTR_CALLBACK_DATA, static_cast<void *>(ps));
  MySetPanelAttribute(tools, ATTR_VISIBLE, 1, kKindFirstRowFree);

  // Zooming in ends at kZoomLevels: there the button is dimmed and drag zoom is switched off. The
  // undo buttons need a depth above 0, so at level 0 they stay dimmed.
  if (ps->zoom_depth < kZoomLevels) {
    set_dimmed(tools, kZoomUndo, ps->zoom_depth > 0 ? 0 : 1);
  } else {
    SetCtrlAttribute(tools, kToolZoomIn, ATTR_DIMMED, 1);
    set_dimmed(tools, kZoomUndo, 0);
    SetMouseCursor(VAL_DEFAULT_CURSOR);
    m_ZoomRectangleActive = 0;
  }
  if (PanelCollection_ExistPanel(kHidePlotsName)) HidePlots_StartPanel(panel, 0);
  return 0;
}

int grpanel(int panel, int event, void *callbackData, int, int) {
  auto *ps = static_cast<graph_panelstruct *>(callbackData);
  int *icon = graph_state.icon_graphpanel;
  if ((event == EVENT_LEFT_CLICK || event == EVENT_LOST_FOCUS) && (m_PanGraphEnabled || m_ZoomRectangleActive))
    end_mouse_modes_outside_graph(panel);
  switch (event) {
    case EVENT_GOT_FOCUS:
      ActivateGraphPanel(panel);
      EnableExtendedMouseEvents(panel, kGrFirstReadout, kReadoutMousePeriod);
      if (ps) Property_SetActiveGraphReferenzTime(ps->reference_time);
      // The focused panel goes into slot 1; its add-plots switch moves it to slot 2 instead, and
      // hold, checked last, leaves both slots empty whatever the other switch says.
      icon[1] = panel;
      icon[2] = 0;
      if (ctrl_int(panel, kGrAddPlots)) {
        icon[2] = panel;
        icon[1] = 0;
      }
      if (ctrl_int(panel, kGrHold)) icon[1] = icon[2] = 0;
      break;
    case EVENT_LOST_FOCUS:
      if (icon[1] <= 0 && icon[2] <= 0) Property_SetActiveGraphReferenzTime(kNoReferenceTime);
      break;
    case EVENT_CLOSE: DisableExtendedMouseEvents(panel, kGrFirstReadout); break;
    case EVENT_PANEL_MOVE: SnapToPanelFrame(panel, 1, 1); break;
    case EVENT_DISCARD:
      Property_SetActiveGraphReferenzTime(kNoReferenceTime);
      icon[1] = icon[2] = 0;
      // References to the record go first, then the plots, which are deleted through the record,
      // and the record itself last.
      forget_panel(panel, ps);
      DisableExtendedMouseEvents(panel, kGrFirstReadout);
      // The panel owns its record and diagrams: whoever discards it, they go with it.
      if (ps) {
        Graph_DeletePlot(ps, nullptr, -1, 0);
        graph_free_panel_record(panel, ps);
      }
      break;
    case EVENT_PANEL_SIZE:
      // fit_to_size also sets the axis ranges anew, so it is left out while panning or drag zoom
      // is on.
      if (!m_PanGraphEnabled && !m_ZoomRectangleActive) fit_to_size(panel, ps);
      break;
    default: break;
  }
  return 0;
}

// The attribute read only tests whether the handle still names a panel; the value is not used.
// References are dropped before the discard, so the panel is no longer a target while it is being
// taken down.
int graph_close(int panel) {
  int visible = 0;
  if (panel <= 0 || GetPanelAttribute(panel, ATTR_VISIBLE, &visible) < 0) return 0;
  forget_panel(panel, GraphPanel_Record(panel));
  // The discard frees the panel's record.
  MyDiscardPanel(panel);
  return 0;
}

int graph_shut(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  graph_close(panel);
  const int tools = graph_state.icon_graphpanel[0];
  // The buttons stay dimmed until ActivateGraphPanel sets them for another graph.
  if (tools > 0) {
    SetCtrlAttribute(tools, kToolZoomIn, ATTR_DIMMED, 1);
    set_dimmed(tools, kZoomUndo, 1);
    set_dimmed(tools, kCommonTools, 1);
    SetCtrlAttribute(tools, kToolFlagging, ATTR_DIMMED, 1);
    place_cbema_buttons(tools, false);
  }
  // The tool panel is hidden only when no graph panel is left.
  if (!PanelCollection_ExistPanel(kGraphPanelName)) {
    if (tools > 0 && graph_state.icon_graphpanel[1] <= 0) MySetPanelAttribute(tools, ATTR_VISIBLE, 0, kKindFirstRowFree);
    graph_state.icon_graphpanel[1] = 0;
  }
  // The hide-plots panel is closed with each graph closed here, also when other graphs remain.
  if (int hidePlots = PanelCollection_ExistPanel(kHidePlotsName)) MyDiscardPanel(hidePlots);
  return 0;
}

// Applies the level the record stands at and answers that level, held within 0 to kZoomLevels, or
// -1 without a record. At level 0 curves normally go back to automatic scaling; bar graphs take
// their x range from the level arrays even there.
int GraphPanel_ApplyZoomLevel(int panel, graph_panelstruct *ps) {
  if (!ps) return -1;
  const int depth = ps->zoom_depth < 0 ? 0 : ps->zoom_depth > kZoomLevels ? kZoomLevels : ps->zoom_depth;
  const double xMin = ps->zoom_x_min[depth], xMax = ps->zoom_x_max[depth];
  const double yMin = ps->zoom_y_min[depth], yMax = ps->zoom_y_max[depth];
  int active = VAL_LEFT_YAXIS;
  // Ranges are set on the active axis, so the axis is switched before each range call and the one
  // found here is put back at the end.
  GetCtrlAttribute(panel, kGrGraph, ATTR_ACTIVE_YAXIS, &active);
  graph_datastruct *left = diagram_at(ps, ps->left_diagram);
  if (bar_kind(ps->graph_kind)) {
    if (left) {
      SetCtrlAttribute(panel, kGrGraph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
      if (depth > 0)
        MySetAxisRange(panel, kGrGraph, left, kAxisNormalisedWhole, xMin, xMax, kAxisNormalised, yMin, yMax);
      else
        MySetAxisRange(panel, kGrGraph, left, kAxisNormalisedWhole, xMin, xMax, left->y_scaling_mode, 0, 1);
    }
  } else {
    const struct {
      int axis;
      graph_datastruct *diagram;
    } axes[] = {{VAL_LEFT_YAXIS, left}, {VAL_RIGHT_YAXIS, diagram_at(ps, ps->right_diagram)}};
    for (const auto &a : axes) {
      if (!a.diagram) continue;
      SetCtrlAttribute(panel, kGrGraph, ATTR_ACTIVE_YAXIS, a.axis);
      // With log_x_active at 1, level 0 also takes its ranges from the arrays instead of scaling
      // automatically.
      if (depth > 0 || ps->log_x_active == 1)
        MySetAxisRange(panel, kGrGraph, a.diagram, kAxisNormalised, xMin, xMax, kAxisNormalised, yMin, yMax);
      else
        MySetAxisRange(panel, kGrGraph, a.diagram, kAxisAutomatic, 0, 1, a.diagram->y_scaling_mode, 0, 1);
    }
  }
  SetCtrlAttribute(panel, kGrGraph, ATTR_ACTIVE_YAXIS, active);
  return depth;
}

void GraphPanelWindow_RegisterCallbacks(void) {
  // The panel file refers to its callbacks by name, so a new one for these panels has to be
  // entered here or registered elsewhere before the panel is loaded.
  static const CviCallbackEntry kCallbacks[] = {
      CVI_PANEL_CALLBACK(grpanel),       CVI_CTRL_CALLBACK(graph_shut), CVI_CTRL_CALLBACK(hold),
      CVI_CTRL_CALLBACK(HideFlagging),   CVI_CTRL_CALLBACK(callbackline), CVI_CTRL_CALLBACK(zeit_abs_rel),
      CVI_CTRL_CALLBACK(lefty),          CVI_CTRL_CALLBACK(righty),      CVI_CTRL_CALLBACK(activplot),
      CVI_CTRL_CALLBACK(popup_plots),    CVI_CTRL_CALLBACK(maxim_norm),  CVI_CTRL_CALLBACK(clipboard),
      CVI_CTRL_CALLBACK(printg),         CVI_CTRL_CALLBACK(full_size),
  };
  cvi_register_callbacks(kCallbacks, static_cast<int>(sizeof kCallbacks / sizeof kCallbacks[0]));
}
