// The popup-menu and tool-panel callbacks that set how the active graph is
// shown: cursor mode and visibility, the read-outs' colours, the zoom and
// pan modes, grid colours, printing and copying, CBEMA stepping, and the
// square plot area of a phasor plane. The modes belong to the whole program.
#include "graph_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "graph_mouse.h"
#include "graph_panel_ids.h"
#include "graph_panel_output.h"
#include "graph_panel_window.h"
#include "graph_readouts.h"
#include "shell/printlst.h"

int m_PanGraphEnabled = 0;
int m_ZoomRectangleActive = 0;
int m_ShowCursors = 1;
int m_CursorColorsForText = 1;
double m_ManualScaleMin = 0.0, m_ManualScaleMax = 0.0;
int m_NewCommentX = 0, m_NewCommentY = 0;

namespace {
const char kGraphPanelName[] = "GRPANEL";
const int kGridShown = 0xFFFFFF, kGridHidden = 0xC0C0C0;
const int kCursorItems[] = {kItemSnapCursor, kItemFreeCursor, kItemCurveColour, kItemZoomRectangle, kItemZoomCursors};
enum { kPreviousValue = 11, kNextValue = 12, kPreviousX = 13, kNextX = 14 };

int ctrl_attr(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}

// The record a popup-menu callback works on: its own panel's.
graph_panelstruct *menu_record(int panel) {
  graph_panelstruct *ps = GraphPanel_Record(panel);
  return ps ? ps : GraphPanel_ActiveRecord();
}

void check_pair(int bar, int chosen, int other) {
  SetMenuBarAttribute(bar, chosen, ATTR_CHECKED, 1);
  SetMenuBarAttribute(bar, other, ATTR_CHECKED, 0);
}

bool is_graph_panel(int panel) {
  char name[256] = "";
  return panel > 0 && GetPanelAttribute(panel, ATTR_CONSTANT_NAME, name) >= 0 && std::strcmp(name, kGraphPanelName) == 0;
}

// The list of plot handles ends with 0, and a null list means no lines.
void recolour(int panel, const int *list, int colour) {
  for (int k = 0; list && list[k]; k++) SetPlotAttribute(panel, kGrGraph, list[k], ATTR_TRACE_COLOR, colour);
}
}  // namespace

void GraphTools_Reset(void) {
  m_PanGraphEnabled = 0;
  m_ZoomRectangleActive = 0;
  m_ShowCursors = 1;
  m_CursorColorsForText = 1;
  m_ManualScaleMin = m_ManualScaleMax = 0.0;
  m_NewCommentX = m_NewCommentY = 0;
  GraphMouse_Reset();
}

void cursor(int menuBar, int menuItem, void *, int panel) {
  const bool snap = menuItem == kItemSnapCursor;
  for (int c = 1; c <= 2; c++) {
    SetCursorAttribute(panel, kGrGraph, c, ATTR_CURSOR_MODE, snap ? VAL_SNAP_TO_POINT : VAL_FREE_FORM);
    SetCursorAttribute(panel, kGrGraph, c, ATTR_CROSS_HAIR_STYLE, snap ? VAL_SHORT_CROSS : VAL_LONG_CROSS);
  }
  check_pair(menuBar, snap ? kItemSnapCursor : kItemFreeCursor, snap ? kItemFreeCursor : kItemSnapCursor);
  if (graph_panelstruct *ps = menu_record(panel)) anzeige_aktual(panel, ps);
}

// The item's check mark is the state that is toggled; m_ShowCursors only follows it. Hiding does
// not remove the cursors: they lose cross, point and colour, so showing them needs only these
// attributes back.
void show_cursor(int menuBar, int menuItem, void *callbackData, int panel) {
  int checked = 0;
  GetMenuBarAttribute(menuBar, menuItem, ATTR_CHECKED, &checked);
  if (checked) {
    SetMenuBarAttribute(menuBar, menuItem, ATTR_CHECKED, 0);
    for (int item : kCursorItems) SetMenuBarAttribute(menuBar, item, ATTR_DIMMED, 1);
    zoom_rectangular_area(menuBar, kItemZoomRectangle, callbackData, panel);
    for (int c = 1; c <= 2; c++) {
      SetCursorAttribute(panel, kGrGraph, c, ATTR_CROSS_HAIR_STYLE, VAL_NO_CROSS);
      SetCursorAttribute(panel, kGrGraph, c, ATTR_CURSOR_POINT_STYLE, VAL_NO_POINT);
      SetCursorAttribute(panel, kGrGraph, c, ATTR_CURSOR_COLOR, VAL_TRANSPARENT);
    }
    m_ShowCursors = 0;
  } else {
    SetMenuBarAttribute(menuBar, menuItem, ATTR_CHECKED, 1);
    for (int item : kCursorItems) SetMenuBarAttribute(menuBar, item, ATTR_DIMMED, 0);
    for (int c = 1; c <= 2; c++) {
      SetCursorAttribute(panel, kGrGraph, c, ATTR_CROSS_HAIR_STYLE, VAL_SHORT_CROSS);
      SetCursorAttribute(panel, kGrGraph, c, ATTR_CURSOR_POINT_STYLE, graph_state.cursor_point_style);
    }
    SetCursorAttribute(panel, kGrGraph, 1, ATTR_CURSOR_COLOR, graph_state.cursor1_colour);
    SetCursorAttribute(panel, kGrGraph, 2, ATTR_CURSOR_COLOR, graph_state.cursor2_colour);
    m_ShowCursors = 1;
  }
}

void UseCursorColorsForText(int menuBar, int, void *, int panel) {
  m_CursorColorsForText = 1;
  check_pair(menuBar, kItemCursorColours, kItemPlotColours);
  if (graph_panelstruct *ps = menu_record(panel)) anzeige_aktual(panel, ps);
}

void UsePlotColorsForText(int menuBar, int, void *, int panel) {
  m_CursorColorsForText = 0;
  check_pair(menuBar, kItemPlotColours, kItemCursorColours);
  if (graph_panelstruct *ps = menu_record(panel)) anzeige_aktual(panel, ps);
}

// Does not zoom itself: it exchanges the callback behind the zoom button of the tool panel, and
// the next click there runs ZoomOn. Without an open tool panel only the check marks change.
void zoom_rectangular_area(int menuBar, int, void *, int) {
  const int tools = graph_state.icon_graphpanel[0];
  if (tools > 0) InstallCtrlCallback(tools, kToolZoomIn, ZoomOn, nullptr);
  check_pair(menuBar, kItemZoomRectangle, kItemZoomCursors);
}

void zoom_between_cursors(int menuBar, int, void *, int) {
  const int tools = graph_state.icon_graphpanel[0];
  if (tools > 0) InstallCtrlCallback(tools, kToolZoomIn, ZoomIn, nullptr);
  check_pair(menuBar, kItemZoomCursors, kItemZoomRectangle);
}

// Only arms the rectangle zoom and leaves the record in graph_state for the steps that follow.
// Panning is ended first, even when no graph is found to arm.
int ZoomOn(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  m_PanGraphEnabled = 0;
  graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (!ps) return 0;
  SetPanelAttribute(ps->panel, ATTR_ZPLANE_TO_FRONT, 1);
  if (!is_graph_panel(ps->panel)) return 0;
  graph_state.Zoom_Datastruct_vector = ps;
  m_ZoomRectangleActive = 1;
  // As an indicator the graph takes no input of its own, so dragging the rectangle does not move a
  // cursor.
  SetCtrlAttribute(ps->panel, kGrGraph, ATTR_CTRL_MODE, VAL_INDICATOR);
  SetMouseCursor(kZoomPointer);
  return 0;
}

// A toggle: a second click only ends the mode and restores the pointer. Switching it on first
// releases the zoom button and disarms the rectangle zoom, because both modes share
// Zoom_Datastruct_vector.
int GraphIcon_PanGraph(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (m_PanGraphEnabled) {
    m_PanGraphEnabled = 0;
    SetMouseCursor(VAL_DEFAULT_CURSOR);
    return 0;
  }
  const int tools = graph_state.icon_graphpanel[0];
  if (tools > 0) SetCtrlVal(tools, kToolZoomIn, 0);
  m_ZoomRectangleActive = 0;
  graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (!ps) return 0;
  SetPanelAttribute(ps->panel, ATTR_ZPLANE_TO_FRONT, 1);
  if (!is_graph_panel(ps->panel)) return 0;
  m_PanGraphEnabled = 1;
  SetMouseCursor(kPanPointer);
  graph_state.Zoom_Datastruct_vector = ps;
  SetCtrlAttribute(ps->panel, kGrGraph, ATTR_CTRL_MODE, VAL_INDICATOR);
  return 0;
}

// The zoom items are barred while a rectangle zoom is armed or the cursors are hidden. The right
// scale is barred when no record is found or right_diagram is negative, which means that nothing
// is on that axis.
void Dimm_graph_popup_menu(int menuBar, int panel) {
  const int zoomModes = m_ZoomRectangleActive == 1 || m_ShowCursors == 0 ? 1 : 0;
  SetMenuBarAttribute(menuBar, kItemZoomRectangle, ATTR_DIMMED, zoomModes);
  SetMenuBarAttribute(menuBar, kItemZoomCursors, ATTR_DIMMED, zoomModes);
  const graph_panelstruct *ps = menu_record(panel);
  SetMenuBarAttribute(menuBar, kItemScaleRight, ATTR_DIMMED, !ps || ps->right_diagram < 0 ? 1 : 0);
}

// One callback serves both items and tells them apart by menuItem. clipboard has the signature of
// a control callback, so it is handed a commit event by hand, with the record as its callback
// data.
void print_graph(int, int menuItem, void *, int panel) {
  if (menuItem == kItemPrint) print_dialog_start(panel, kGrGraph, 2, nullptr);
  else if (menuItem == kItemCopy) clipboard(panel, kGrGraph, EVENT_COMMIT, menu_record(panel), 0, 0);
}

// The plotted lines are recoloured, not deleted, so their handles stay valid. The colour goes by
// the mark as it was before the click. Without a record just the mark changes.
void show_grid(int menuBar, int menuItem, void *, int panel) {
  const graph_panelstruct *ps = menu_record(panel);
  int checked = 0;
  GetMenuBarAttribute(menuBar, menuItem, ATTR_CHECKED, &checked);
  SetMenuBarAttribute(menuBar, menuItem, ATTR_CHECKED, checked ? 0 : 1);
  if (!ps) return;
  const int colour = checked ? kGridShown : kGridHidden;
  recolour(panel, ps->x_grid_plots, colour);
  recolour(panel, ps->y_grid_plots, colour);
}

// ---- CBEMA stepping -------------------------------------------------------------------------------

namespace {
// Buffer 0: N x values (double) then N order numbers; curve j: n_j values
// (float) then n_j order numbers over all curves. The order numbers are
// kept in the value type of their buffer.
double element(const graph_bufstruct &b, int i) {
  // The caller keeps i below the length of the buffer; only null buffers and negative indices are
  // caught here. Such reads and other value types give 0.
  if (!b.values || i < 0) return 0;
  if (b.value_type == 4) return static_cast<const double *>(b.values)[i];
  if (b.value_type == 3) return static_cast<const float *>(b.values)[i];
  if (b.value_type == 1) return static_cast<const int *>(b.values)[i];
  return 0;
}
// The order numbers follow the values in the same array: with count 3, the order of point 1 is
// element 4. Rounding undoes their storage as floating point.
int order_of(const graph_bufstruct &b, int i) { return static_cast<int>(std::lround(element(b, b.count + i))); }

struct CbemaPoint {
  double x, y;
};

// The point with this order number; false when none has it.
bool point_by_value_order(const graph_datastruct *d, int order, CbemaPoint *p) {
  // offset counts the points of the curves before j, since buffer 0 holds the x values of all
  // curves one after another. With curves of 3 and 4 points, point 1 of the second has its x at 3
  // + 1 = 4.
  int offset = 0;
  for (int j = 1; j < d->buffer_count && j < kGraphBuffers; j++) {
    const graph_bufstruct &b = d->buffers[j];
    for (int k = 0; k < b.count; k++)
      if (order_of(b, k) == order) {
        p->y = element(b, k);
        p->x = element(d->buffers[0], offset + k);
        return true;
      }
    offset += b.count;
  }
  return false;
}

// The reverse way: the order is looked up among the x values, and the curve is found from the
// position k. With curves of 3 and 4 points, k = 5 passes the first curve, falls below 3 + 4 and
// reads y number 2 of the second.
bool point_by_x_order(const graph_datastruct *d, int order, CbemaPoint *p) {
  const graph_bufstruct &x = d->buffers[0];
  for (int k = 0; k < x.count; k++) {
    if (order_of(x, k) != order) continue;
    int offset = 0;
    for (int j = 1; j < d->buffer_count && j < kGraphBuffers; j++) {
      const graph_bufstruct &b = d->buffers[j];
      if (k < offset + b.count) {
        p->y = element(b, k - offset);
        p->x = element(x, k);
        return true;
      }
      offset += b.count;
    }
    return false;
  }
  return false;
}
}  // namespace

// Moves the active cursor to the next or previous point in order of value or of x. The order
// covers all curves of the diagram, so a step can lead from one curve to another. Without an
// active record or cursor the result is -1.
int cbema_gewichtung(int, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (!ps) return -1;
  const int panel = ps->panel;
  int active = 0, plot = -1, index = -1;
  if (GetActiveGraphCursor(panel, kGrGraph, &active) < 0 || active < 1 || active > 2) return -1;
  GetGraphCursorIndex(panel, kGrGraph, active, &plot, &index);
  graph_datastruct *d = nullptr;
  int curve = -1;
  // The cursor's plot handle tells the diagram. Curves start at buffer 1, as buffer 0 holds the x
  // values; setting d also ends the outer loop.
  for (int n = 0; n < ps->diagram_count && n < kGraphDiagramSlots && !d; n++) {
    graph_datastruct *candidate = ps->diagrams[n];
    for (int j = 1; candidate && plot > 0 && j < candidate->buffer_count && j < kGraphBuffers; j++)
      if (candidate->buffers[j].plot_handle == plot) {
        d = candidate;
        curve = j;
        break;
      }
  }
  if (!d) return 0;
  const int n = d->buffers[0].count;
  if (n <= 0) return 0;
  const bool byValue = control == kPreviousValue || control == kNextValue;
  const int step = control == kNextValue || control == kNextX ? 1 : -1;
  // A reference, so that the stepping below leaves the new position in the record for the next
  // click. Slots 0 and 1 serve the x order, 2 and 3 the value order: cursor 2 by value gives 1 + 2
  // = 3.
  int &mark = ps->cursor_marks[(active - 1) + (byValue ? 2 : 0)];
  // A negative mark means that no position is stored yet; the order number of the point under the
  // cursor is the start. index counts within its curve, so the x order needs the points of the
  // earlier curves added.
  if (mark < 0) {
    int offset = 0;
    for (int j = 1; j < curve; j++) offset += d->buffers[j].count;
    mark = byValue ? order_of(d->buffers[curve], index) : order_of(d->buffers[0], offset + index);
  }
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  int mode = 0;
  GetAxisScalingMode(panel, kGrGraph, VAL_XAXIS, &mode, &xMin, &xMax);
  // The view is tested against the axis the cursor belongs to, which can be the right one.
  int yAxis = VAL_LEFT_YAXIS;
  GetCursorAttribute(panel, kGrGraph, active, ATTR_CURSOR_YAXIS, &yAxis);
  GetAxisScalingMode(panel, kGrGraph, yAxis, &mode, &yMin, &yMax);
  CbemaPoint p{0, 0};
  bool found = false;
  // Points outside the view are passed over, at most once round the list.
  for (int tries = 0; tries <= n; tries++) {
    // Wraps at both ends: with n = 5, 4 is followed by 0, and stepping back from 0 gives 4.
    mark += step;
    if (mark >= n) mark = 0;
    if (mark < 0) mark = n - 1;
    found = byValue ? point_by_value_order(d, mark, &p) : point_by_x_order(d, mark, &p);
    if (!found) continue;
    // Axis limits and cursor are in scaled values, so the scale must be applied before the test.
    p.y = d->y_scale_factor * p.y + d->y_scale_offset;
    const bool inside = p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax;
    // The loop makes at most n + 1 steps. If no point is in view, the last one lands one step past
    // the start and is taken all the same; with n = 5 and mark 2 stepping forward that is 3.
    if (inside || tries == n) break;
  }
  if (!found) return 0;
  SetGraphCursor(panel, kGrGraph, active, p.x, p.y);
  SetActiveGraphCursor(panel, kGrGraph, active);
  anzeige_aktual(panel, ps);
  return 0;
}

// ---- The square plot area of a phasor plane --------------------------------------------------------

int set_graph_size_to_rectangle(int panel, int graph) {
  int panelWidth = 0;
  GetPanelAttribute(panel, ATTR_WIDTH, &panelWidth);
  // A plot area that cannot become square (its size bound by the labels)
  // ends the search after as many steps as the panel is wide, or once a
  // step no longer changes it; the closest size found is kept.
  int bestWidth = ctrl_attr(panel, graph, ATTR_WIDTH);
  int bestGap = std::abs(ctrl_attr(panel, graph, ATTR_PLOT_AREA_WIDTH) - ctrl_attr(panel, graph, ATTR_PLOT_AREA_HEIGHT));
  for (int steps = 0; steps < panelWidth && bestGap > 0; steps++) {
    const int areaWidth = ctrl_attr(panel, graph, ATTR_PLOT_AREA_WIDTH);
    const int areaHeight = ctrl_attr(panel, graph, ATTR_PLOT_AREA_HEIGHT);
    if (areaWidth == areaHeight) break;
    // Only the width is changed, one pixel a step, and the areas are read back each time because
    // the labels take part of the control.
    const int width = ctrl_attr(panel, graph, ATTR_WIDTH) + (areaWidth > areaHeight ? -1 : 1);
    if (width < 1) break;
    SetCtrlAttribute(panel, graph, ATTR_WIDTH, width);
    const int newWidth = ctrl_attr(panel, graph, ATTR_PLOT_AREA_WIDTH);
    const int gap = std::abs(newWidth - ctrl_attr(panel, graph, ATTR_PLOT_AREA_HEIGHT));
    if (gap < bestGap) {
      bestGap = gap;
      bestWidth = width;
    }
    if (newWidth == areaWidth) break;
  }
  SetCtrlAttribute(panel, graph, ATTR_WIDTH, bestWidth);
  const int captionLeft = ctrl_attr(panel, kGrFirstReadout, ATTR_LEFT);
  const int captionRight = captionLeft + ctrl_attr(panel, kGrFirstReadout, ATTR_WIDTH);
  const int graphWidth = ctrl_attr(panel, graph, ATTR_WIDTH);
  // Centres the graph in the space right of the captions. With a panel of 800, captions at 10 with
  // width 90 and a graph of 500: 100 + (800 - 10 - 90 - 500) / 2 = 200.
  const int graphLeft = captionRight + (panelWidth - captionLeft - ctrl_attr(panel, kGrFirstReadout, ATTR_WIDTH) - graphWidth) / 2;
  SetCtrlAttribute(panel, graph, ATTR_LEFT, graphLeft);
  // The right list ends with the graph, but a margin before the maximise and
  // restore buttons at the latest, so that it never lies under them.
  const int listWidth = ctrl_attr(panel, kGrRightList, ATTR_WIDTH);
  const int buttonsLeft = std::min(ctrl_attr(panel, kGrMaximise, ATTR_LEFT), ctrl_attr(panel, kGrRestore, ATTR_LEFT));
  const int rightListLeft = std::min(graphLeft + graphWidth - 1, buttonsLeft - kGraphPanelMargin) - listWidth;
  // The shifts must be taken before the lists move; the colour controls then travel the same
  // distance and keep their place relative to the list.
  const int rightShift = rightListLeft - ctrl_attr(panel, kGrRightList, ATTR_LEFT);
  SetCtrlAttribute(panel, kGrRightList, ATTR_LEFT, rightListLeft);
  const int leftShift = graphLeft - ctrl_attr(panel, kGrLeftList, ATTR_LEFT);
  SetCtrlAttribute(panel, kGrLeftList, ATTR_LEFT, graphLeft);
  for (int k = 0; k < 4; k++) {
    SetCtrlAttribute(panel, kGrFirstRightColour + k, ATTR_LEFT, ctrl_attr(panel, kGrFirstRightColour + k, ATTR_LEFT) + rightShift);
    SetCtrlAttribute(panel, kGrFirstLeftColour + k, ATTR_LEFT, ctrl_attr(panel, kGrFirstLeftColour + k, ATTR_LEFT) + leftShift);
  }
  return 0;
}

// Links callback names to functions, with one macro for each signature: control, menu and menu
// dimmer. The count is taken from the array, so a new row needs no other change.
void GraphTools_RegisterCallbacks(void) {
  static const CviCallbackEntry kCallbacks[] = {
      CVI_CTRL_CALLBACK(GraphPanel_GraphCallBack),
      CVI_CTRL_CALLBACK(Kommentar),
      CVI_MENU_CALLBACK(InsertText),
      CVI_CTRL_CALLBACK(input_text_ok),
      CVI_CTRL_CALLBACK(input_text_quit),
      CVI_MENU_CALLBACK(cursor),
      CVI_MENU_CALLBACK(show_cursor),
      CVI_MENU_CALLBACK(UseCursorColorsForText),
      CVI_MENU_CALLBACK(UsePlotColorsForText),
      CVI_MENU_CALLBACK(zoom_rectangular_area),
      CVI_MENU_CALLBACK(zoom_between_cursors),
      CVI_CTRL_CALLBACK(ZoomOn),
      CVI_CTRL_CALLBACK(ZoomIn),
      CVI_CTRL_CALLBACK(ZoomOut),
      CVI_CTRL_CALLBACK(DisplayAll),
      CVI_CTRL_CALLBACK(GraphIcon_PanGraph),
      CVI_MENU_DIMMER(Dimm_graph_popup_menu),
      CVI_MENU_CALLBACK(print_graph),
      CVI_MENU_CALLBACK(show_grid),
      CVI_MENU_CALLBACK(manual_scale),
      CVI_CTRL_CALLBACK(autoscale),
      CVI_CTRL_CALLBACK(Scale_Ymax),
      CVI_CTRL_CALLBACK(Scale_Ymin),
      CVI_CTRL_CALLBACK(ok_manual_scale),
      CVI_CTRL_CALLBACK(scale_cancel),
      CVI_CTRL_CALLBACK(cbema_gewichtung),
      CVI_CTRL_CALLBACK(TrgFft_Close),
  };
  cvi_register_callbacks(kCallbacks, static_cast<int>(sizeof kCallbacks / sizeof kCallbacks[0]));
}
