/*
 * Runs the tolerance-curve panel from opening to OK or Cancel. einst_cbema loads it, draws both
 * curves of the active kind from the definition and then takes the pixel scale, without which
 * mouse positions cannot be turned into graph values. From there the graph's callbacks lead: a
 * click picks a point, a drag writes the mouse position into the curve in memory, lets the model
 * hold it within bounds and redraws that curve. Curves pass between memory and definition at two
 * places, the read in PlotCBEMA or PlotANSI and the write on OK, so Cancel needs no undo.
 */
#include "tolerance_curves.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "cvi_analysis.h"
#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/cbema_curve.h"
#include "shell/custom_time.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "tolerance_curve_model.h"

namespace {
const char kPanelFile[] = "CBEINST.uir";
// The values are those stored under "active_cbema" and shown by the kind control, and they index
// m_selection, so they cannot be renumbered.
enum { kAnsi = 0, kCbema = 1 };
// The graph shows 0.03 ms to 300 s and 0 to 320 %; with the panel file's
// plot area of 640 pixels a pixel is 0.5 %.
const double kXMin = -4.5, kXMax = 2.5, kYMin = 0.0, kYMax = 320.0;
const double kNominalLevel = 100.0, kBeyond = 1e32;

struct CbemaKeys {
  const char *k[3], *x[kCbemaControlPoints], *y[kCbemaControlPoints];
};
// Written in this order: constants, x, y; the upper curve first.
const CbemaKeys kCbemaKeys[2] = {
    {{"const_K1_down", "const_K2_down", "const_K3_down"},
     {"cbema_xo_down", "cbema_x1_down", "cbema_x2_down"},
     {"cbema_yo_down", "cbema_y1_down", "cbema_y2_down"}},
    {{"const_K1", "const_K2", "const_K3"}, {"cbema_xo", "cbema_x1", "cbema_x2"}, {"cbema_yo", "cbema_y1", "cbema_y2"}},
};
// First index the curve, second 0 for x and 1 for y. Unlike the CBEMA-type keys, which hold one
// number each, a key here holds all four corners.
const char *const kAnsiKeys[2][2] = {{"ansi_down_x", "ansi_down_y"}, {"ansi_up_x", "ansi_up_y"}};

// Plot area and axis ranges, taken once when the panel has been filled.
struct GraphScale {
  int left = 0, top = 0, width = 1, height = 1;
  double xMin = 0, yMin = 0, xPerPixel = 1, yPerPixel = 1, ratio = 1;
};
struct Selection {
  int point, upper;
};

int m_panel = 0;
GraphScale m_scale;
int m_plots[5] = {0, 0, 0, 0, 0};
float m_curveX[kCbemaPoints], m_curveY[kCbemaPoints];
CbemaCurve m_cbema[2] = {kCbemaBuiltIn[0], kCbemaBuiltIn[1]};
AnsiCurve m_ansi[2] = {kAnsiBuiltIn[0], kAnsiBuiltIn[1]};
int m_active = kAnsi;  // the kind shown last; ANSI-type before any definition said otherwise
Selection m_selection[2] = {{0, kLowerCurve}, {0, kLowerCurve}};

int &line_plot(int upper) { return m_plots[upper ? kPlotUpperLine : kPlotLowerLine]; }
int &point_plot(int upper) { return m_plots[upper ? kPlotUpperPoints : kPlotLowerPoints]; }

void forget_plots() {
  for (int &plot : m_plots) plot = 0;
}

// Zeroing the handle keeps a later call from deleting a plot that is gone. The delayed draw leaves
// the repaint to the plot calls that follow.
void delete_plot(int &plot) {
  if (plot) DeleteGraphPlot(m_panel, kCbemaGraph, plot, VAL_DELAYED_DRAW);
  plot = 0;
}

void delete_curve_plots(int upper) {
  delete_plot(line_plot(upper));
  delete_plot(point_plot(upper));
}

// CVI takes -1 as all plots, the nominal line included; the stored handles are void after that and
// must be forgotten at once.
void delete_every_plot() {
  DeleteGraphPlot(m_panel, kCbemaGraph, -1, VAL_DELAYED_DRAW);
  forget_plots();
}

// Each curve plot ends here, so the line is replaced rather than doubled and lies over the curves.
void draw_nominal_line() {
  delete_plot(m_plots[kPlotNominalLine]);
  m_plots[kPlotNominalLine] = PlotLine(m_panel, kCbemaGraph, -kBeyond, kNominalLevel, kBeyond, kNominalLevel, VAL_BLACK);
}

// x is a logarithm: -2 is shown as the duration 10^-2 = 0.01 s, while y goes to the level control
// unchanged.
void show_position(double x, double y) {
  char text[200] = "";
  time_to_string(std::pow(10.0, x), text);
  SetCtrlVal(m_panel, kCbemaDuration, text);
  SetCtrlVal(m_panel, kCbemaLevel, y);
}

void show_cursor() {
  double x = 0, y = 0;
  GetGraphCursor(m_panel, kCbemaGraph, 1, &x, &y);
  show_position(x, y);
}

// The mouse over the graph as graph values.
void mouse_values(double *x, double *y) {
  // Pixels count downwards from the top of the control, percent upwards from the bottom of the
  // plot area. With top 20, height 640 and 0.5 % per pixel, a mouse at my = 340 gives (640 + 20 -
  // 340) * 0.5 = 160 %.
  int mx = 0, my = 0, left = 0, right = 0, keys = 0;
  GetRelativeMouseState(m_panel, kCbemaGraph, &mx, &my, &left, &right, &keys);
  *x = (mx - m_scale.left) * m_scale.xPerPixel + m_scale.xMin;
  *y = (m_scale.height + m_scale.top - my) * m_scale.yPerPixel + m_scale.yMin;
}

// Has to run after SetAxisRange, since the axis limits read here are turned into units per pixel.
void take_scale() {
  GraphScale &s = m_scale;
  GetCtrlAttribute(m_panel, kCbemaGraph, ATTR_PLOT_AREA_LEFT, &s.left);
  GetCtrlAttribute(m_panel, kCbemaGraph, ATTR_PLOT_AREA_TOP, &s.top);
  GetCtrlAttribute(m_panel, kCbemaGraph, ATTR_PLOT_AREA_WIDTH, &s.width);
  GetCtrlAttribute(m_panel, kCbemaGraph, ATTR_PLOT_AREA_HEIGHT, &s.height);
  int xMode = 0, yMode = 0;
  double xMax = 0, yMax = 0;
  GetAxisRange(m_panel, kCbemaGraph, &xMode, &s.xMin, &xMax, &yMode, &s.yMin, &yMax);
  s.xPerPixel = (xMax - s.xMin) / (s.width > 0 ? s.width : 1);
  s.yPerPixel = (yMax - s.yMin) / (s.height > 0 ? s.height : 1);
  // With a plot area 700 pixels wide, 7 decades give 0.01 per pixel; at 0.5 % per pixel the ratio
  // is 50, so 0.1 decade weighs as much as 5 %, both being 10 pixels.
  s.ratio = s.yPerPixel / s.xPerPixel;
}

// Pointers into m_cbema or m_ansi, not copies: writing through them moves the curve's own points.
struct CurvePoints {
  float *x, *y;
  int n;
};
CurvePoints points_of(int kind, int upper) {
  if (kind == kCbema) return {m_cbema[upper].x, m_cbema[upper].y, kCbemaControlPoints};
  return {m_ansi[upper].x, m_ansi[upper].y, kAnsiCorners};
}

void redraw(int kind, int upper) {
  if (kind == kCbema)
    PlotCbemaGrenzWertLinie(upper);
  else
    PlotAnsiGrenzWertLinie(upper);
}

// The nearest point of the curve on the click's side of 100 %, distances
// weighed so that a pixel counts alike in x and y.
void select_point(int kind) {
  double x = 0, y = 0;
  mouse_values(&x, &y);
  // Exactly 100 % belongs to the lower curve.
  int upper = y > kNominalLevel ? kUpperCurve : kLowerCurve;
  CurvePoints p = points_of(kind, upper);
  // Sized for the kind with more points; a CBEMA-type curve fills the first three.
  double dx[kAnsiCorners], dy[kAnsiCorners], magnitude[kAnsiCorners], phase[kAnsiCorners];
  for (int i = 0; i < p.n; i++) {
    dx[i] = m_scale.ratio * (x - p.x[i]);
    dy[i] = y - p.y[i];
  }
  ToPolar1D(dx, dy, p.n, magnitude, phase);
  double largest = 0, smallest = 0;
  int largestAt = 0, smallestAt = 0;
  MaxMin1D(magnitude, p.n, &largest, &largestAt, &smallest, &smallestAt);
  m_selection[kind] = {smallestAt, upper};
  // The clicked curve's points stay open to the snapping cursor, the other curve's points are
  // taken out.
  for (int side : {kLowerCurve, kUpperCurve})
    if (point_plot(side)) SetPlotAttribute(m_panel, kCbemaGraph, point_plot(side), ATTR_PLOT_SNAPPABLE, side == upper ? 1 : 0);
}

// Writes the raw mouse position into the curve first and has the model correct it there. The
// duration and level shown meanwhile are the mouse's, before that correction; the release replaces
// them by the cursor's.
void drag_point(int kind) {
  double x = 0, y = 0;
  mouse_values(&x, &y);
  show_position(x, y);
  const Selection &s = m_selection[kind];
  CurvePoints p = points_of(kind, s.upper);
  p.x[s.point] = static_cast<float>(x);
  p.y[s.point] = static_cast<float>(y);
  if (kind == kCbema) {
    // Hold before fitting, as the constants are computed from the points. When they cannot be, the
    // former constants stay and the line is drawn with them.
    CbemaHoldPoint(&m_cbema[s.upper], s.upper, s.point);
    CbemaConstantsFromPoints(&m_cbema[s.upper], s.upper);
  } else {
    AnsiHoldPoint(&m_ansi[s.upper], s.upper, s.point);
  }
  redraw(kind, s.upper);
}

int graph_event(int kind, int event) {
  switch (event) {
    case EVENT_LEFT_CLICK: select_point(kind); break;
    case EVENT_VAL_CHANGED: drag_point(kind); break;
    case EVENT_COMMIT: show_cursor(); break;
    default: break;
  }
  return 0;
}

bool read_cbema(int upper) {
  const CbemaKeys &k = kCbemaKeys[upper];
  CbemaCurve &c = m_cbema[upper];
  float *constants[3] = {&c.k1, &c.k2, &c.k3};
  bool complete = true;
  // The call stands before "&& complete" so that a missing key does not stop the remaining ones
  // from being read.
  for (int i = 0; i < 3; i++) complete = get_float(k.k[i], 1, constants[i]) == 0 && complete;
  for (int i = 0; i < kCbemaControlPoints; i++) complete = get_float(k.x[i], 1, &c.x[i]) == 0 && complete;
  for (int i = 0; i < kCbemaControlPoints; i++) complete = get_float(k.y[i], 1, &c.y[i]) == 0 && complete;
  return complete;
}

bool read_ansi(int upper) {
  bool complete = get_float(kAnsiKeys[upper][0], kAnsiCorners, m_ansi[upper].x) == 0;
  return get_float(kAnsiKeys[upper][1], kAnsiCorners, m_ansi[upper].y) == 0 && complete;
}

void set_texts() {
  SetPanelAttribute(m_panel, ATTR_TITLE, LRS(18, 1));
  const struct {
    int control, entry;
  } labels[] = {{kCbemaDefaults, 3}, {kCbemaDuration, 4}, {kCbemaLevel, 5}, {kCbemaOK, 6}, {kCbemaCancel, 7}};
  for (const auto &l : labels) SetCtrlAttribute(m_panel, l.control, ATTR_LABEL_TEXT, LRS(18, l.entry));
  SetCtrlAttribute(m_panel, kCbemaGraph, ATTR_XNAME, LRS(18, 8));
  SetCtrlAttribute(m_panel, kCbemaGraph, ATTR_YNAME, LRS(18, 9));
}
}  // namespace

int CbemaPanel_Handle(void) { return m_panel; }
int CbemaPanel_PlotHandle(CbemaPlot plot) { return m_plots[plot]; }

int einst_cbema(void) {
  if (int open = PanelCollection_ExistPanel("CBEMAEINST")) {
    SetActivePanel(open);
    return -1;
  }
  int panel = MyLoadPanel(0, kPanelFile, kCbemaPanel, 0);
  if (panel < 0) return panel;
  // Set before anything below, because the helpers that label and draw work on m_panel.
  m_panel = panel;
  forget_plots();
  SetCtrlAttribute(panel, kCbemaDuration, ATTR_CTRL_MODE, VAL_INDICATOR);
  SetCtrlAttribute(panel, kCbemaLevel, ATTR_CTRL_MODE, VAL_INDICATOR);
  set_texts();
  // Fixed ranges: the values per pixel must not change while points move.
  SetAxisRange(panel, kCbemaGraph, VAL_MANUAL, kXMin, kXMax, VAL_MANUAL, kYMin, kYMax);
  SetCursorAttribute(panel, kCbemaGraph, 1, ATTR_CURSOR_MODE, VAL_SNAP_TO_POINT);
  get_int("active_cbema", 1, &m_active);
  if (m_active)
    PlotCBEMA();
  else
    PlotANSI();
  SetCtrlVal(panel, kCbemaKind, m_active ? 1 : 0);
  take_scale();
  show_cursor();
  MyDisplayPanel(panel, 0, 0, 0);
  return 0;
}

// OK and Cancel both end in a discard, and here the module learns of it; comparing with m_panel
// keeps another panel's discard from clearing the state.
int CbemaPanel_CallBack(int panel, int event, void *, int, int) {
  if (event == EVENT_DISCARD && panel == m_panel) {
    m_panel = 0;
    forget_plots();
  }
  return 0;
}

int CbemaPanel_OK(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  HidePanel(panel);
  ProcessDrawEvents();
  CbemaPanelCloseProc();
  MyDiscardPanel(panel);
  return 0;
}

int CbemaPanel_Cancel(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}

int activate(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Drags not yet written by OK do not survive switching away and back: the kind switched to is
  // read from the definition again.
  GetCtrlVal(panel, control, &m_active);
  if (m_active)
    PlotCBEMA();
  else
    PlotANSI();
  return 0;
}

int PlotCBEMA(void) {
  delete_every_plot();
  if (read_cbema(kUpperCurve)) PlotCbemaGrenzWertLinie(kUpperCurve);
  if (read_cbema(kLowerCurve)) PlotCbemaGrenzWertLinie(kLowerCurve);
  SetCtrlAttribute(m_panel, kCbemaGraph, ATTR_CALLBACK_FUNCTION_POINTER, plotnewcbemaline);
  SetCtrlAttribute(m_panel, kCbemaDefaults, ATTR_CALLBACK_FUNCTION_POINTER, default_cbema);
  return 0;
}

int PlotANSI(void) {
  // The curve plots are shared by both kinds: a CBEMA-type curve must not
  // stay on show for an ANSI-type curve that cannot be drawn.
  delete_every_plot();
  if (read_ansi(kUpperCurve)) PlotAnsiGrenzWertLinie(kUpperCurve);
  if (read_ansi(kLowerCurve)) PlotAnsiGrenzWertLinie(kLowerCurve);
  SetCtrlAttribute(m_panel, kCbemaGraph, ATTR_CALLBACK_FUNCTION_POINTER, plotnewANSIline);
  SetCtrlAttribute(m_panel, kCbemaDefaults, ATTR_CALLBACK_FUNCTION_POINTER, default_ansi);
  return 0;
}

int PlotCbemaGrenzWertLinie(int upper) {
  // Any nonzero value becomes 1 before it is used as an index.
  upper = upper ? kUpperCurve : kLowerCurve;
  delete_curve_plots(upper);
  const CbemaCurve &c = m_cbema[upper];
  GenerateCBEMA(m_curveX, m_curveY, c.k1, c.k2, c.k3, 1, upper);
  line_plot(upper) = PlotXY(m_panel, kCbemaGraph, m_curveX, m_curveY, kCbemaPoints, VAL_FLOAT, VAL_FLOAT, VAL_THIN_LINE,
                            VAL_EMPTY_SQUARE, VAL_SOLID, 1, VAL_GREEN);
  point_plot(upper) = PlotXY(m_panel, kCbemaGraph, c.x, c.y, kCbemaControlPoints, VAL_FLOAT, VAL_FLOAT, VAL_SCATTER,
                             VAL_SOLID_CIRCLE, VAL_SOLID, 1, VAL_RED);
  // The curve line must not attract the cursor, which would otherwise rest between the control
  // points. A failed plot gives a handle that is not positive and is passed over.
  if (line_plot(upper) > 0) SetPlotAttribute(m_panel, kCbemaGraph, line_plot(upper), ATTR_PLOT_SNAPPABLE, 0);
  draw_nominal_line();
  return 0;
}

int PlotAnsiGrenzWertLinie(int upper) {
  upper = upper ? kUpperCurve : kLowerCurve;
  delete_curve_plots(upper);
  const AnsiCurve &c = m_ansi[upper];
  line_plot(upper) = PlotXY(m_panel, kCbemaGraph, c.x, c.y, kAnsiCorners, VAL_FLOAT, VAL_FLOAT, VAL_THIN_STEP,
                            VAL_EMPTY_SQUARE, VAL_SOLID, 1, VAL_GREEN);
  point_plot(upper) = PlotXY(m_panel, kCbemaGraph, c.x, c.y, kAnsiCorners, VAL_FLOAT, VAL_FLOAT, VAL_SCATTER,
                             VAL_SOLID_CIRCLE, VAL_SOLID, 1, VAL_RED);
  draw_nominal_line();
  return 0;
}

// These two bind the kind; whichever of PlotCBEMA and PlotANSI ran last decides whose points the
// mouse moves.
int plotnewcbemaline(int, int, int event, void *, int, int) { return graph_event(kCbema, event); }
int plotnewANSIline(int, int, int event, void *, int, int) { return graph_event(kAnsi, event); }

int default_cbema(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  for (int upper : {kUpperCurve, kLowerCurve}) {
    // The constants come with the points, so no fitting is needed. The definition stays untouched
    // until OK.
    m_cbema[upper] = kCbemaBuiltIn[upper];
    PlotCbemaGrenzWertLinie(upper);
  }
  show_cursor();
  return 0;
}

int default_ansi(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  for (int upper : {kUpperCurve, kLowerCurve}) {
    m_ansi[upper] = kAnsiBuiltIn[upper];
    PlotAnsiGrenzWertLinie(upper);
  }
  show_cursor();
  return 0;
}

int CbemaPanelCloseProc(void) {
  if (m_active) {
    for (int upper : {kUpperCurve, kLowerCurve}) {
      const CbemaKeys &k = kCbemaKeys[upper];
      const CbemaCurve &c = m_cbema[upper];
      const float constants[3] = {c.k1, c.k2, c.k3};
      // The constants are stored beside the points because read_cbema takes both from the
      // definition and does not recompute them.
      for (int i = 0; i < 3; i++) put_float(k.k[i], 1, &constants[i]);
      for (int i = 0; i < kCbemaControlPoints; i++) put_float(k.x[i], 1, &c.x[i]);
      for (int i = 0; i < kCbemaControlPoints; i++) put_float(k.y[i], 1, &c.y[i]);
    }
  } else {
    for (int upper : {kUpperCurve, kLowerCurve}) {
      put_float(kAnsiKeys[upper][0], kAnsiCorners, m_ansi[upper].x);
      put_float(kAnsiKeys[upper][1], kAnsiCorners, m_ansi[upper].y);
    }
  }
  put_int("active_cbema", 1, &m_active);
  return 0;
}

void CbemaPanel_ResetForTests(void) {
  m_panel = 0;
  forget_plots();
  m_cbema[0] = kCbemaBuiltIn[0];
  m_cbema[1] = kCbemaBuiltIn[1];
  m_ansi[0] = kAnsiBuiltIn[0];
  m_ansi[1] = kAnsiBuiltIn[1];
  m_active = kAnsi;
  m_selection[kAnsi] = m_selection[kCbema] = {0, kLowerCurve};
  m_scale = GraphScale();
}

// The graph's and the defaults button's callbacks are absent from the table because they are
// installed by pointer when a kind is drawn.
void CbemaPanel_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_PANEL_CALLBACK(CbemaPanel_CallBack), CVI_CTRL_CALLBACK(CbemaPanel_OK), CVI_CTRL_CALLBACK(CbemaPanel_Cancel),
      CVI_CTRL_CALLBACK(activate)};
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
