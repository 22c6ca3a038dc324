// The graph control's callback and the zoom stack. Panning and the drag
// rectangle run on the extended mouse events of the graph (moves 14000,
// release 14002); coordinates are panel pixels, y first in the event data.
// Ranges: x in axis units, y in the normalised units (0 .. 1) of the maps.
#include "graph_mouse.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cvi_graph.h"
#include "cvi_render.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_panel.h"
#include "graph_axes.h"
#include "graph_dates.h"
#include "graph_panel_ids.h"
#include "graph_panel_window.h"
#include "graph_readouts.h"
#include "graph_tools.h"
#include "shell/custom_numbers.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"

namespace {
const int kTrgFileType = 7;
const int kTrgFftPanel = 6;
enum { kTrgFftX = 2, kTrgFftTime = 3, kTrgFftLengths = 4, kTrgFftClose = 5, kTrgFftTimeLabel = 6 };
const double kPanPeriod = 0.01;
const double kLogPanThreshold = 0.2;   // decades of pointer way before a log x range moves
const double kLogPanReferenceStep = 0.8;
const int kSmallestRectangle = 6;      // pixels; a drag this narrow or low does not zoom
const int kZoomUndo[] = {kToolZoomOut, kToolShowAll, kToolZoomBack};

// One mouse action at a time: the program has one mouse.
struct MouseZoom {
  bool panning = false, dragging = false;
  // Handle of the captured graph image; a value above 0 means one is held and must be discarded by
  // end_drag or GraphMouse_Reset.
  int bitmap = 0;
  // The plot area and the graph control's corner, both in panel pixels; capture_geometry refreshes
  // them.
  int areaLeft = 0, areaTop = 0, areaWidth = 0, areaHeight = 0, graphLeft = 0, graphTop = 0;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;  // the ranges when the action began
  int startX = 0, startY = 0, x = 0, y = 0;
  double startGraphX = 0, startGraphY = 0;
  double logThreshold = kLogPanThreshold;
  int logReferenceX = 0;
  int popupX = 0, popupY = 0;
} g_mouse;

int ctrl_attr(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}

bool bar_kind(int kind) { return kind == 100 || kind == 102 || kind == 103; }

// Null for an unset index as well as for one past the count or the slot array, so callers test the
// result instead of the index.
graph_datastruct *diagram_at(const graph_panelstruct *ps, int n) {
  if (!ps || n < 0 || n >= ps->diagram_count || n >= kGraphDiagramSlots) return nullptr;
  return ps->diagrams[n];
}

// Does nothing while there is no tool panel (handle 0 or less).
void set_zoom_undo_dimmed(int dimmed) {
  const int tools = graph_state.icon_graphpanel[0];
  if (tools <= 0) return;
  for (int control : kZoomUndo) SetCtrlAttribute(tools, control, ATTR_DIMMED, dimmed);
}

// Takes the pixel frame and the axis ranges that later moves are measured against, so it has to
// run before panning or dragging starts.
void capture_geometry(int panel) {
  g_mouse.graphLeft = ctrl_attr(panel, kGrGraph, ATTR_LEFT);
  g_mouse.graphTop = ctrl_attr(panel, kGrGraph, ATTR_TOP);
  // The plot area's position is relative to the graph control; adding the control's own offset
  // gives panel pixels, which is what the mouse events carry.
  g_mouse.areaLeft = g_mouse.graphLeft + ctrl_attr(panel, kGrGraph, ATTR_PLOT_AREA_LEFT);
  g_mouse.areaTop = g_mouse.graphTop + ctrl_attr(panel, kGrGraph, ATTR_PLOT_AREA_TOP);
  g_mouse.areaWidth = ctrl_attr(panel, kGrGraph, ATTR_PLOT_AREA_WIDTH);
  g_mouse.areaHeight = ctrl_attr(panel, kGrGraph, ATTR_PLOT_AREA_HEIGHT);
  int mode = 0;
  GetAxisScalingMode(panel, kGrGraph, VAL_XAXIS, &mode, &g_mouse.xMin, &g_mouse.xMax);
  GetAxisScalingMode(panel, kGrGraph, VAL_LEFT_YAXIS, &mode, &g_mouse.yMin, &g_mouse.yMax);
}

// The graph values under a panel point, on the left y axis.
void graph_coords(int panel, int x, int y, double *gx, double *gy) {
  // The conversion uses whichever y axis is active, so the left one is made active for the call
  // and the former one put back afterwards.
  int active = VAL_LEFT_YAXIS;
  GetCtrlAttribute(panel, kGrGraph, ATTR_ACTIVE_YAXIS, &active);
  SetCtrlAttribute(panel, kGrGraph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
  GetGraphCoordsFromPoint(panel, kGrGraph, MakePoint(x, y), gx, gy);
  SetCtrlAttribute(panel, kGrGraph, ATTR_ACTIVE_YAXIS, active);
}

// Keeps [low, high] inside [lowest, highest] by shifting it.
void keep_inside(double *low, double *high, double lowest, double highest) {
  // Accepts limits in either order, since the comparisons below need the lower one first.
  if (lowest > highest) std::swap(lowest, highest);
  // Both ends move by the same amount, so the width is kept: -2 .. 3 within 0 .. 10 becomes 0 ..
  // 5. The window must be no wider than the limits for both ends to fit.
  if (*low < lowest) {
    *high += lowest - *low;
    *low = lowest;
  }
  if (*high > highest) {
    *low -= *high - highest;
    *high = highest;
  }
}

// Begins a pan or a rectangle drag; exactly one of the two flags is set. The geometry is captured
// first because the start point and all later moves refer to it.
void start_mouse_action(int panel, int y, int x, bool pan) {
  capture_geometry(panel);
  g_mouse.startX = g_mouse.x = x;
  g_mouse.startY = g_mouse.y = y;
  graph_coords(panel, x, y, &g_mouse.startGraphX, &g_mouse.startGraphY);
  g_mouse.logThreshold = kLogPanThreshold;
  g_mouse.logReferenceX = x;
  g_mouse.panning = pan;
  g_mouse.dragging = !pan;
  // Move events arrive from here on; the button release in the callback switches them off again.
  EnableExtendedMouseEvents(panel, kGrGraph, kPanPeriod);
}

// Shifts the visible range with the pointer. On a linear axis each move is computed afresh from
// the ranges at the start of the action, so rounding does not add up and moving the pointer back
// restores the old range.
void pan_to(int panel, graph_panelstruct *ps, int y, int x) {
  double xMin = g_mouse.xMin, xMax = g_mouse.xMax;
  double yMin = g_mouse.yMin, yMax = g_mouse.yMax;
  // A width of n pixels has n - 1 steps between its first and last pixel; the floor of 1 avoids a
  // division by zero on a collapsed plot area.
  const int span = g_mouse.areaWidth > 1 ? g_mouse.areaWidth - 1 : 1;
  const int spanY = g_mouse.areaHeight > 1 ? g_mouse.areaHeight - 1 : 1;
  // Only a positive, non-empty range can be measured in decades; other ranges are panned linearly
  // even when the log flag is set.
  if (ps->log_x_active == 1 && xMin > 0 && xMax > xMin) {
    // Whole decades only: the reference point moves 0.8 decade per step so
    // that the pointer must go on before the next one.
    const double decades = std::log10(xMax / xMin);
    // Pointer way in decades: with 1 .. 1000 (3 decades) over 300 pixel steps, 30 pixels are 0.3
    // decades, which is above the threshold of 0.2.
    const double moved = (x - g_mouse.logReferenceX) * decades / span;
    if (std::fabs(moved) > g_mouse.logThreshold) {
      // Dragging to the right brings smaller values into view, so the range is divided by ten.
      const double factor = moved > 0 ? 0.1 : 10.0;
      const double low = ps->zoom_x_min[0], high = ps->zoom_x_max[0];
      // A step that would leave the range of zoom level 0 is not taken. The relative tolerance of
      // 1e-9 keeps rounding in the products from refusing a step that ends exactly on the limit.
      if (xMin * factor >= low * (1 - 1e-9) && xMax * factor <= high * (1 + 1e-9)) {
        // The stored range moves along with the step, because the next decade step starts from it
        // and not from the range at the click.
        g_mouse.xMin = xMin *= factor;
        g_mouse.xMax = xMax *= factor;
      }
      g_mouse.logReferenceX += static_cast<int>(std::lround((moved > 0 ? 1 : -1) * kLogPanReferenceStep * span / decades));
    }
  } else {
    // With 20 .. 120 over 500 steps, 50 pixels to the right give dx = 10 and the range 10 .. 110:
    // the curve stays under the pointer.
    const double dx = (x - g_mouse.startX) * (g_mouse.xMax - g_mouse.xMin) / span;
    xMin -= dx;
    xMax -= dx;
    keep_inside(&xMin, &xMax, ps->zoom_x_min[0], ps->zoom_x_max[0]);
  }
  // Pixel rows count downwards while y values grow upwards, so the shift is added here and
  // subtracted for x. With 0 .. 0.5 over 200 steps, 50 pixels down give 0.125 .. 0.625.
  const double dy = (y - g_mouse.startY) * (g_mouse.yMax - g_mouse.yMin) / spanY;
  yMin += dy;
  yMax += dy;
  // Level 0 holds the full range, so panning cannot go past the data shown there.
  keep_inside(&yMin, &yMax, ps->zoom_y_min[0], ps->zoom_y_max[0]);
  ZoomInXYAxisPrivate(panel, ps, xMin, xMax, yMin, yMax);
}

// Rebuilds the whole canvas at each move: clear, graph image, then the frame. Drawing the image
// again is what removes the previous rectangle.
void draw_rectangle(int panel, int y, int x) {
  g_mouse.x = x;
  g_mouse.y = y;
  // A height and width of -1 mean up to the edge, that is the whole canvas.
  const Rect whole = MakeRect(0, 0, -1, -1);
  const int canvasTop = ctrl_attr(panel, kGrCanvas, ATTR_TOP), canvasLeft = ctrl_attr(panel, kGrCanvas, ATTR_LEFT);
  CanvasClear(panel, kGrCanvas, whole);
  if (g_mouse.bitmap > 0) {
    // The image covers the entire graph control but the canvas only its plot area, so the source
    // starts at the canvas position within the graph.
    const Rect source = MakeRect(canvasTop - g_mouse.graphTop, canvasLeft - g_mouse.graphLeft,
                                 ctrl_attr(panel, kGrCanvas, ATTR_HEIGHT), ctrl_attr(panel, kGrCanvas, ATTR_WIDTH));
    CanvasDrawBitmap(panel, kGrCanvas, g_mouse.bitmap, source, whole);
  }
  // The drag may go in any direction, so the smaller coordinate is the corner. From x 100 to x 60
  // the frame starts at 60 with width 40. The canvas position is subtracted as drawing is relative
  // to the canvas.
  const int top = (y < g_mouse.startY ? y : g_mouse.startY) - canvasTop;
  const int left = (x < g_mouse.startX ? x : g_mouse.startX) - canvasLeft;
  CanvasDrawRect(panel, kGrCanvas, MakeRect(top, left, std::abs(y - g_mouse.startY), std::abs(x - g_mouse.startX)),
                 VAL_DRAW_FRAME);
}

// The canvas lies over the plot area and shows the graph as captured with
// the rectangle over it while the user drags.
void show_canvas(int panel) {
  SetCtrlAttribute(panel, kGrCanvas, ATTR_TOP, g_mouse.areaTop);
  SetCtrlAttribute(panel, kGrCanvas, ATTR_LEFT, g_mouse.areaLeft);
  SetCtrlAttribute(panel, kGrCanvas, ATTR_HEIGHT, g_mouse.areaHeight);
  SetCtrlAttribute(panel, kGrCanvas, ATTR_WIDTH, g_mouse.areaWidth);
  // One image serves the whole drag; taking another while one is held would lose the first handle.
  if (g_mouse.bitmap <= 0) GetCtrlDisplayBitmap(panel, kGrGraph, 0, &g_mouse.bitmap);
  SetCtrlAttribute(panel, kGrCanvas, ATTR_VISIBLE, 1);
}

// Removes the canvas and the image before looking at the size, so a drag that is too small to zoom
// still ends completely.
void end_drag(int panel, graph_panelstruct *ps, int y, int x) {
  SetCtrlAttribute(panel, kGrCanvas, ATTR_VISIBLE, 0);
  if (g_mouse.bitmap > 0) DiscardBitmap(g_mouse.bitmap);
  g_mouse.bitmap = 0;
  g_mouse.dragging = false;
  // One short side is enough to cancel: a drag of 40 by 5 pixels leaves the zoom as it was. This
  // also catches a plain click.
  if (std::abs(x - g_mouse.startX) <= kSmallestRectangle || std::abs(y - g_mouse.startY) <= kSmallestRectangle) return;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  graph_coords(panel, g_mouse.startX, g_mouse.startY, &x1, &y1);
  graph_coords(panel, x, y, &x2, &y2);
  // The corners are sorted per axis because the start point may be on any side of the end point,
  // and a lower pixel row has the higher y value.
  ZoomInXYAxisPrivate(panel, ps, std::fmin(x1, x2), std::fmax(x1, x2), std::fmin(y1, y2), std::fmax(y1, y2));
  ActivateGraphPanel(panel);
}

// The FFT lengths a trigger record allows from the cursor on; -1 when the
// record has fewer than 64 samples left.
int trg_fft_popup(int panel, graph_panelstruct *ps, int y, int x) {
  int active = 1, plot = -1, index = -1;
  MyGetActiveGraphCursor(panel, &active);
  // Without a cursor on a plotted point there is no sample to start from, and the double click has
  // no effect.
  if (GetGraphCursorIndex(panel, kGrGraph, active, &plot, &index) < 0 || plot <= 0 || index < 0) return 0;
  for (int n = 0; n < ps->diagram_count && n < kGraphDiagramSlots; n++) {
    graph_datastruct *d = ps->diagrams[n];
    if (!d || d->file_type_kind != kTrgFileType || d->buffers[0].id != 0) continue;
    int key = -1;
    // A result below 1 means no usable buffer for this plot in the diagram, and the search goes on
    // with the next one.
    const int b = GetPhaseOfSnappedCursor(d, plot, &key);
    if (b < 1) continue;
    const int popup = LoadPanel(0, "graph_d.uir", kTrgFftPanel);
    if (popup < 0) return popup;
    int sizes[16] = {0};
    // The samples from the cursor to the end of the buffer limit the lengths: with 5000 samples
    // and the cursor at 1000, 4000 are left. The result is the index of the last entry in sizes,
    // not their count, as the loop below reads sizes[0] to sizes[more].
    const int more = get_n2_number(d->buffers[b].count - index, sizes);
    if (more < 1) {
      // The popup is already loaded at this point and has to be discarded before leaving.
      DiscardPanel(popup);
      return -1;
    }
    SetPanelAttribute(popup, ATTR_TITLE, LRS(5, 113));
    const int labelled[] = {kTrgFftX, kTrgFftTime, kTrgFftLengths, kTrgFftClose};
    // The labels are consecutive messages, 114 to 117, so the order of the controls in the array
    // matters.
    for (int k = 0; k < 4; k++) SetCtrlAttribute(popup, labelled[k], ATTR_LABEL_TEXT, LRS(5, 114 + k));
    char name[kReadoutTextSize] = "", date[kReadoutTextSize] = "", xText[kReadoutTextSize] = "";
    char yText[kReadoutTextSize] = "", unit[kReadoutUnitSize] = "";
    double cx = 0, cy = 0;
    unsigned status = 0;
    int which = -1;
    cursor_aktual(panel, ps, &which, active, name, date, xText, yText, &cx, &cy, unit, &status);
    SetCtrlVal(popup, kTrgFftX, xText);
    SetCtrlVal(popup, kTrgFftTime, date);
    // The list value is the length itself, so whoever reads the list gets the number without
    // parsing the text.
    for (int k = 0; k <= more; k++) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", sizes[k]);
      InsertListItem(popup, kTrgFftLengths, -1, text, sizes[k]);
    }
    // Preselects the last entry.
    SetCtrlIndex(popup, kTrgFftLengths, more);
    SetTimepanCursorPosition(d->start_time, d->end_time);
    SetPanelPos(popup, y, x);
    InstallPopup(popup);
    return 0;
  }
  return 0;
}

// A double click beside the plot area opens the scaling of the y axis on that side. The callback
// relies on the geometry captured here for its own test of the plot area, so this has to run
// first.
void left_double_click(int panel, graph_panelstruct *ps, int y, int x) {
  capture_geometry(panel);
  const bool withinHeight = y >= g_mouse.areaTop && y < g_mouse.areaTop + g_mouse.areaHeight;
  if (withinHeight && x < g_mouse.areaLeft) {
    manual_scale(ps->menu_bar, kItemScaleLeft, nullptr, panel);
  } else if (withinHeight && x >= g_mouse.areaLeft + g_mouse.areaWidth) {
    manual_scale(ps->menu_bar, kItemScaleRight, nullptr, panel);
  }
}

void popup_menu(int panel, graph_panelstruct *ps, int y, int x) {
  // Pairs of menu item and message number; the names are set each time the menu opens.
  static const struct {
    int item, message;
  } kTexts[] = {{4, 118},  {3, 119},  {15, 120}, {9, 121},  {10, 122}, {12, 123}, {13, 124}, {14, 125}, {20, 126},
                {21, 127}, {17, 128}, {18, 129}, {22, 130}, {23, 131}, {24, 132}, {6, 5},    {7, 6}};
  const int bar = ps->menu_bar;
  if (bar <= 0) return;
  for (const auto &t : kTexts) SetMenuBarAttribute(bar, t.item, ATTR_ITEM_NAME, LRS(5, t.message));
  int mode = 0, active = 1, plot = -1, index = -1;
  GetCursorAttribute(panel, kGrGraph, 1, ATTR_CURSOR_MODE, &mode);
  MyGetActiveGraphCursor(panel, &active);
  GetGraphCursorIndex(panel, kGrGraph, active, &plot, &index);
  // A curve colour can be chosen only when the active cursor is shown, snaps to points and sits on
  // one; otherwise the item is dimmed.
  const bool onPoint = mode == VAL_SNAP_TO_POINT && m_ShowCursors && plot > 0 && index >= 0;
  SetMenuBarAttribute(bar, kItemCurveColour, ATTR_DIMMED, onPoint ? 0 : 1);
  // The two colour items exclude each other: exactly one of them is checked.
  SetMenuBarAttribute(bar, kItemCursorColours, ATTR_CHECKED, m_CursorColorsForText == 1 ? 1 : 0);
  SetMenuBarAttribute(bar, kItemPlotColours, ATTR_CHECKED, m_CursorColorsForText == 1 ? 0 : 1);
  // Stored before the menu runs, so that its commands find the position of the click.
  g_mouse.popupX = m_NewCommentX = x;
  g_mouse.popupY = m_NewCommentY = y;
  RunPopupMenu(bar, kGraphPopupMenu, panel, y, x, 0, 0, 0, 0);
}
}  // namespace

void GraphMouse_Reset(void) {
  // The image must go first, since resetting the record overwrites its handle.
  if (g_mouse.bitmap > 0) DiscardBitmap(g_mouse.bitmap);
  g_mouse = MouseZoom{};
}

// The first switch deals with clicks, moves and focus and returns; what remains passes the event
// link and then the cursor handling in the second switch. In the mouse events eventData1 is y and
// eventData2 is x.
int GraphPanel_GraphCallBack(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  graph_panelstruct *ps = GraphPanel_Record(panel);
  // The callback data stands in when the panel has no record of its own; with neither, the event
  // is ignored.
  if (!ps) ps = static_cast<graph_panelstruct *>(callbackData);
  if (!ps) return 0;
  // Panning and the drag rectangle start only on the panel chosen for zooming, not on every open
  // graph.
  const bool zoomPanel = graph_state.Zoom_Datastruct_vector == ps;
  switch (event) {
    case EVENT_LEFT_DOUBLE_CLICK: {
      left_double_click(panel, ps, eventData1, eventData2);
      // An event diagram's double click opens the time graphs around the
      // event; the link reads it as a commit.
      if (ps->generic_event == EVENT_LEFT_DOUBLE_CLICK) {
        services::link_from_event_to_xt_graph(panel, control, EVENT_COMMIT, callbackData, eventData1, eventData2);
        return 0;
      }
      // The right and bottom edges are exclusive, matching left_double_click, so a click belongs
      // either to the plot area or to an axis side.
      const bool inside = eventData2 >= g_mouse.areaLeft && eventData2 < g_mouse.areaLeft + g_mouse.areaWidth &&
                          eventData1 >= g_mouse.areaTop && eventData1 < g_mouse.areaTop + g_mouse.areaHeight;
      if (inside && CheckDifferentTimeScaling(ps, 1) == 0) return trg_fft_popup(panel, ps, eventData1, eventData2);
      return 0;
    }
    case EVENT_LEFT_CLICK:
      // Panning wins when both modes are on.
      if (m_PanGraphEnabled && zoomPanel) {
        start_mouse_action(panel, eventData1, eventData2, true);
      } else if (m_ZoomRectangleActive && zoomPanel) {
        start_mouse_action(panel, eventData1, eventData2, false);
        show_canvas(panel);
      }
      return 0;
    case EVENT_MOUSE_MOVE:
      if (g_mouse.panning) pan_to(panel, ps, eventData1, eventData2);
      else if (g_mouse.dragging) draw_rectangle(panel, eventData1, eventData2);
      return 0;
    // A pan needs nothing more on release because each move was applied at once; a drag does its
    // zoom only now.
    case EVENT_LEFT_MOUSE_UP:
      DisableExtendedMouseEvents(panel, control);
      g_mouse.panning = false;
      if (g_mouse.dragging) end_drag(panel, ps, eventData1, eventData2);
      return 0;
    // These leave before the link and the cursor query below, so losing focus or discarding the
    // panel touches neither.
    case EVENT_GOT_FOCUS:
    case EVENT_LOST_FOCUS:
    case EVENT_DISCARD: return 0;
    default: break;
  }
  // 0 stands for no linked event, hence the first test. A linked double click has already returned
  // above and does not come here.
  if (ps->generic_event && ps->generic_event == event)
    services::link_from_event_to_xt_graph(panel, control, event, callbackData, eventData1, eventData2);
  int cursorMode = VAL_FREE_FORM;
  GetCursorAttribute(panel, kGrGraph, 1, ATTR_CURSOR_MODE, &cursorMode);
  switch (event) {
    case EVENT_RIGHT_CLICK:
    case EVENT_RIGHT_DOUBLE_CLICK: {
      int pointer = VAL_DEFAULT_CURSOR;
      GetMouseCursor(&pointer);
      // With the zoom pointer showing, a right click steps back one level instead of opening the
      // menu. EVENT_COMMIT is passed because ZoomOut ignores other events.
      if (pointer == kZoomPointer) ZoomOut(panel, control, EVENT_COMMIT, callbackData, 0, 0);
      else popup_menu(panel, ps, eventData1, eventData2);
      break;
    }
    case EVENT_COMMIT: {
      int active = 1;
      MyGetActiveGraphCursor(panel, &active);
      // Each cursor has two marks, two places apart: cursor 1 clears entries 0 and 2, cursor 2
      // clears 1 and 3.
      const int first = active == 2 ? 1 : 0;
      ps->cursor_marks[first] = ps->cursor_marks[first + 2] = -1;
      // Ties the tool panel to the graph that was used last.
      if (graph_state.icon_graphpanel[0] > 0)
        SetPanelAttribute(graph_state.icon_graphpanel[0], ATTR_CALLBACK_DATA, static_cast<void *>(ps));
      // Snapping cursors refresh the read-outs when they are released on a point, free ones while
      // they move (EVENT_VAL_CHANGED below).
      if (cursorMode == VAL_SNAP_TO_POINT) anzeige_aktual(panel, ps);
      break;
    }
    case EVENT_VAL_CHANGED:
      if (cursorMode == VAL_FREE_FORM) anzeige_aktual(panel, ps);
      break;
    default: break;
  }
  return 0;
}

int GetZoomAxisRange(int panel, double *xMin, double *xMax, double *yMin, double *yMax) {
  graph_panelstruct *ps = GraphPanel_Record(panel);
  if (!ps) return -1;
  // Clamped only for indexing the level arrays; the return value is the depth as stored. Output
  // pointers may be null.
  const int depth = ps->zoom_depth < 0 ? 0 : ps->zoom_depth > kZoomLevels ? kZoomLevels : ps->zoom_depth;
  if (xMin) *xMin = ps->zoom_x_min[depth];
  if (xMax) *xMax = ps->zoom_x_max[depth];
  if (yMin) *yMin = ps->zoom_y_min[depth];
  if (yMax) *yMax = ps->zoom_y_max[depth];
  return ps->zoom_depth;
}

int ZoomInXYAxis(int panel, double xMin, double xMax, double yMin, double yMax) {
  graph_panelstruct *ps = GraphPanel_Record(panel);
  if (!ps) return -1;
  // A negative result is a refusal and becomes -1; otherwise the depth is read from the record
  // after the call.
  const int depth = ZoomInXYAxisPrivate(panel, ps, xMin, xMax, yMin, yMax);
  return depth < 0 ? -1 : ps->zoom_depth;
}

// Zooms to the rectangle spanned by the two graph cursors, in whatever order they stand.
int ZoomIn(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (!ps) return 0;
  const int panel = ps->panel;
  // All levels are in use: the button is dimmed and the range stays as it is.
  if (ps->zoom_depth >= kZoomLevels) {
    if (graph_state.icon_graphpanel[0] > 0) SetCtrlAttribute(graph_state.icon_graphpanel[0], kToolZoomIn, ATTR_DIMMED, 1);
    return -1;
  }
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  GetGraphCursor(panel, kGrGraph, 1, &x1, &y1);
  GetGraphCursor(panel, kGrGraph, 2, &x2, &y2);
  // Bars are taken whole, so positions are rounded down: cursors at 2.3 and 2.8 both give 2, which
  // the next test treats as nothing to zoom.
  if (bar_kind(ps->graph_kind)) {
    x1 = std::floor(x1);
    x2 = std::floor(x2);
  }
  if (x1 == x2 || y1 == y2) return 0;
  ZoomInXYAxisPrivate(panel, ps, std::fmin(x1, x2), std::fmax(x1, x2), std::fmin(y1, y2), std::fmax(y1, y2));
  if (graph_state.icon_graphpanel[0] > 0) {
    // There is now a level to return from, so the undo tools become usable; the zoom tool is
    // dimmed in turn once the last level is reached.
    set_zoom_undo_dimmed(0);
    if (ps->zoom_depth >= kZoomLevels) SetCtrlAttribute(graph_state.icon_graphpanel[0], kToolZoomIn, ATTR_DIMMED, 1);
  }
  return 0;
}

namespace {
// The logarithmic x axis again when the level spans a decade or more.
void check_log_x(int panel, graph_panelstruct *ps, int level) {
  // A minimum of zero or below has no logarithm and would also spoil the ratio below.
  if (!ps->log_x || ps->zoom_x_min[level] <= 0) return;
  // 20 .. 150 has ratio 7.5 and leaves the mode alone, 20 .. 400 has ratio 20 and switches it on.
  // The mode is never switched off here.
  if (ps->zoom_x_max[level] / ps->zoom_x_min[level] >= 10) {
    ps->log_x_active = 1;
    SetCtrlAttribute(panel, kGrGraph, ATTR_XMAP_MODE, VAL_LOG);
  }
}

// The axes for the panel's depth, the dates and the read-outs after it.
void show_level(int panel, graph_panelstruct *ps) {
  const int depth = ps->zoom_depth;
  graph_datastruct *left = diagram_at(ps, ps->left_diagram);
  if (depth == 0) set_zoom_undo_dimmed(1);
  // Bar graphs use the left diagram only; at level 0 it goes back to its own y scaling mode and
  // range.
  if (bar_kind(ps->graph_kind)) {
    if (!left) return;
    SetCtrlAttribute(panel, kGrGraph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
    if (depth > 0)
      MySetAxisRange(panel, kGrGraph, left, kAxisNormalisedWhole, ps->zoom_x_min[depth], ps->zoom_x_max[depth],
                     kAxisNormalised, ps->zoom_y_min[depth], ps->zoom_y_max[depth]);
    else
      MySetAxisRange(panel, kGrGraph, left, kAxisNormalisedWhole, ps->zoom_x_min[0], ps->zoom_x_max[0],
                     left->y_scaling_mode, left->y_range_min, left->y_range_max);
    return;
  }
  const struct {
    int axis;
    graph_datastruct *diagram;
  } axes[] = {{VAL_LEFT_YAXIS, left}, {VAL_RIGHT_YAXIS, diagram_at(ps, ps->right_diagram)}};
  // The range goes to the active y axis, so each axis is made active before its own diagram is
  // scaled. A side without a diagram is passed over.
  for (const auto &a : axes) {
    if (!a.diagram) continue;
    SetCtrlAttribute(panel, kGrGraph, ATTR_ACTIVE_YAXIS, a.axis);
    // At level 0 a linear x axis is left to automatic scaling, but a logarithmic one needs the
    // stored limits.
    if (depth > 0 || ps->log_x_active == 1)
      MySetAxisRange(panel, kGrGraph, a.diagram, kAxisNormalised, ps->zoom_x_min[depth], ps->zoom_x_max[depth],
                     kAxisNormalised, ps->zoom_y_min[depth], ps->zoom_y_max[depth]);
    else
      MySetAxisRange(panel, kGrGraph, a.diagram, kAxisAutomatic, 0, 1, a.diagram->y_scaling_mode, 0, 1);
  }
  // The loop may end on the right axis; the left one is made active again.
  SetCtrlAttribute(panel, kGrGraph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
}

// The commit is sent by hand so that the cursor marks are cleared and snapping cursors get fresh
// read-outs for the new range.
void finish_zoom_out(int panel, graph_panelstruct *ps) {
  GraphPanel_GraphCallBack(panel, kGrGraph, EVENT_COMMIT, ps, 0, 0);
  GraphPanel_DisplayBeginEndDate(panel, ps);
  ActivateGraphPanel(panel);
}

// Also ends pan mode and raises the panel, so a zoom-out command has these effects even when no
// level is left to undo.
graph_panelstruct *front_active_record(void) {
  graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (!ps) return nullptr;
  m_PanGraphEnabled = 0;
  SetPanelAttribute(ps->panel, ATTR_ZPLANE_TO_FRONT, 1);
  return ps;
}
}  // namespace

int ZoomOut(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  graph_panelstruct *ps = front_active_record();
  if (!ps) return 0;
  const int panel = ps->panel;
  // At depth 0 the axes are left alone, but the read-outs and dates below are still refreshed.
  if (ps->zoom_depth > 0) {
    ps->zoom_depth--;
    if (graph_state.icon_graphpanel[0] > 0) SetCtrlAttribute(graph_state.icon_graphpanel[0], kToolZoomIn, ATTR_DIMMED, 0);
    // Must come before show_level, which picks the x limits by log_x_active.
    check_log_x(panel, ps, ps->zoom_depth);
    show_level(panel, ps);
  }
  finish_zoom_out(panel, ps);
  return 0;
}

int DisplayAll(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  graph_panelstruct *ps = front_active_record();
  if (!ps || ps->zoom_depth == 0) return 0;
  const int panel = ps->panel;
  // Drops all levels at once; the ranges of level 0 are still stored and need no recalculation.
  ps->zoom_depth = 0;
  if (graph_state.icon_graphpanel[0] > 0) SetCtrlAttribute(graph_state.icon_graphpanel[0], kToolZoomIn, ATTR_DIMMED, 0);
  check_log_x(panel, ps, 0);
  show_level(panel, ps);
  finish_zoom_out(panel, ps);
  return 0;
}

int TrgFft_Close(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) DiscardPanel(panel);
  return 0;
}
