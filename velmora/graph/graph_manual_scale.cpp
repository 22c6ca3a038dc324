// The manual y range of one axis of a graph panel: the dialog, automatic
// scaling again, and the range applied to the diagram. A folded diagram
// (values near +-1 folded towards 0) shows its range unfolded and takes the
// entered one folded again.
#include <cmath>
#include <initializer_list>

#include "cvi_graph.h"
#include "cvi_userint.h"
#include "graph_axes.h"
#include "graph_data_entry.h"
#include "graph_minmax.h"
#include "graph_panel_ids.h"
#include "graph_panel_window.h"
#include "graph_readouts.h"
#include "graph_redraw.h"
#include "graph_tools.h"
#include "shell/control_layout.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

namespace {
const int kManualScaleDialog = 9;
enum { kDlgAutomatic = 2, kDlgMax = 3, kDlgMin = 4, kDlgOk = 5, kDlgCancel = 6 };
const double kFormatUpper = 100000, kFormatLower = 1.0;
const int kDigits = 5, kDecimals = 4;
const double kFoldedZero = -1e-7;  // a folded minimum of 0 would fold onto the maximum's end
const int kPhasorPlane = 101;

// Links the open dialog to the axis it was opened for. The diagram may be replaced while the
// dialog is open, so ok_manual_scale looks the pointer up among the panel's diagrams before using
// it. A dialog of 0 means none is open.
struct ManualScale {
  int panel = 0;
  graph_datastruct *diagram = nullptr;
  int dialog = 0;
} g_scale;

// Turns a distance from the ends at +-1 back into the value: 0.05 becomes 0.95 and -0.05 becomes
// -0.95. Zero counts as positive and gives 1.
double unfold(double v) { return v >= 0 ? 1 - v : -1 - v; }
// The reverse of unfold, after limiting the input to -1 to 1: 0.95 becomes 0.05, -0.95 becomes
// -0.05, and 1.2 is taken as 1 and gives 0.
double fold(double v) {
  v = v < -1 ? -1 : v > 1 ? 1 : v;
  return v < 0 ? -1 - v : 1 - v;
}

void set_format(int panel, int control, double value) {
  NumericControl_SetValueAndFormat(panel, control, value, kFormatUpper, kFormatLower, kDigits, kDecimals,
                                   VAL_FLOATING_PT_FORMAT, VAL_SCIENTIFIC_FORMAT);
}

// In automatic mode the two fields only display the range and accept no input.
void set_fields_mode(int dialog, int automatic) {
  for (int control : {static_cast<int>(kDlgMax), static_cast<int>(kDlgMin)})
    SetCtrlAttribute(dialog, control, ATTR_CTRL_MODE, automatic ? VAL_INDICATOR : VAL_HOT);
}

// Matches the tools to zoom depth 0: zooming in is possible, while there is nothing to zoom out of
// or go back to. Call it wherever the depth is set to 0.
void reset_zoom_controls(void) {
  const int tools = graph_state.icon_graphpanel[0];
  if (tools <= 0) return;
  SetCtrlAttribute(tools, kToolZoomIn, ATTR_DIMMED, 0);
  for (int control : {static_cast<int>(kToolZoomOut), static_cast<int>(kToolShowAll), static_cast<int>(kToolZoomBack)})
    SetCtrlAttribute(tools, control, ATTR_DIMMED, 1);
}

// The stored handle is cleared as well, so that the next manual_scale does not try to close a
// panel that is already gone.
void close_dialog(int dialog) {
  if (dialog == g_scale.dialog) g_scale.dialog = 0;
  DiscardPanel(dialog);
}

// An Enter in a field moves on as Tab does.
int enter_as_tab(int event, int eventData1) {
  if (event == EVENT_KEYPRESS && (eventData1 & VAL_VKEY_MASK) == VAL_ENTER_VKEY) {
    FakeKeystroke(VAL_TAB_VKEY);
    return 1;
  }
  return 0;
}
}  // namespace

// Opens the dialog for the left axis unless the menu item is the one for the right. Without a
// record for the given panel it uses the active one, and without a diagram on that axis it does
// nothing. A dialog still open is closed first, so there is one at a time.
void manual_scale(int, int menuItem, void *, int panel) {
  graph_panelstruct *ps = GraphPanel_Record(panel);
  if (!ps) ps = GraphPanel_ActiveRecord();
  if (!ps) return;
  const bool left = menuItem != kItemScaleRight;
  const int n = left ? ps->left_diagram : ps->right_diagram;
  if (n < 0 || n >= ps->diagram_count || n >= kGraphDiagramSlots || !ps->diagrams[n]) return;
  graph_datastruct *d = ps->diagrams[n];
  g_scale.panel = ps->panel;
  g_scale.diagram = d;
  if (g_scale.dialog > 0) close_dialog(g_scale.dialog);
  const int dialog = LoadPopupPanelAndCenterItToMainPanel("graph_d.uir", kManualScaleDialog, g_MainPanelHandle, 1);
  if (dialog < 0) return;
  g_scale.dialog = dialog;
  SetCtrlAttribute(dialog, kDlgAutomatic, ATTR_LABEL_TEXT, LRS(5, 210));
  SetCtrlAttribute(dialog, kDlgOk, ATTR_LABEL_TEXT, LRS(5, 211));
  SetCtrlAttribute(dialog, kDlgCancel, ATTR_LABEL_TEXT, LRS(5, 212));
  SetPanelAttribute(dialog, ATTR_TITLE, LRS(5, left ? 213 : 214));
  SetCtrlAttribute(ps->panel, kGrGraph, ATTR_ACTIVE_YAXIS, left ? VAL_LEFT_YAXIS : VAL_RIGHT_YAXIS);
  SetCtrlVal(dialog, kDlgAutomatic, d->y_scaling_mode == 1 ? 1 : 0);
  set_fields_mode(dialog, d->y_scaling_mode == 1);
  double minimum = d->y_range_min, maximum = d->y_range_max;
  if (d->y_folded == 1) {
    minimum = unfold(minimum);
    maximum = unfold(maximum);
  }
  // Both fields take the format the larger magnitude needs.
  const bool maxLarger = std::fabs(maximum) >= std::fabs(minimum);
  // set_format also writes the value, so the larger one briefly stands in both fields. SetCtrlVal
  // then puts in the real values and leaves the format alone: with 250000 and 3, both fields are
  // formatted for 250000 before the 3 goes into the minimum.
  set_format(dialog, kDlgMax, maxLarger ? maximum : minimum);
  set_format(dialog, kDlgMin, maxLarger ? maximum : minimum);
  SetCtrlVal(dialog, maxLarger ? kDlgMin : kDlgMax, maxLarger ? minimum : maximum);
  SetCtrlVal(dialog, maxLarger ? kDlgMax : kDlgMin, maxLarger ? maximum : minimum);
  SetActiveCtrl(dialog, kDlgMax);
  InstallPopup(dialog);
}

int autoscale(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int on = 0;
  GetCtrlVal(panel, control, &on);
  if (g_scale.diagram) g_scale.diagram->y_scaling_mode = on ? 1 : 0;
  set_fields_mode(panel, on);
  if (on) {
    // The range fields have just become indicators, so the focus goes to a control that can still
    // be used.
    SetActiveCtrl(panel, kDlgCancel);
    return 0;
  }
  FakeKeystroke(VAL_TAB_VKEY);
  return -1;
}

// Each change of value picks the format anew, so a number typed in a different magnitude is
// displayed fittingly. An Enter is replaced by a Tab and swallowed.
int Scale_Ymax(int panel, int control, int event, void *, int eventData1, int) {
  if (enter_as_tab(event, eventData1)) return 1;
  if (event == EVENT_VAL_CHANGED) {
    double value = 0;
    GetCtrlVal(panel, control, &value);
    set_format(panel, control, value);
  }
  return 0;
}

int Scale_Ymin(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  return Scale_Ymax(panel, control, event, callbackData, eventData1, eventData2);
}

int ok_manual_scale(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  graph_panelstruct *ps = GraphPanel_Record(g_scale.panel);
  graph_datastruct *d = g_scale.diagram;
  bool owned = false;
  // Only the pointer is compared, so this is valid even if the diagram has been replaced since the
  // dialog was opened. In that case the dialog just closes.
  for (int n = 0; ps && n < ps->diagram_count && n < kGraphDiagramSlots; n++) owned = owned || ps->diagrams[n] == d;
  if (!ps || !d || !owned) {
    close_dialog(panel);
    return 0;
  }
  const int graphPanel = ps->panel;
  // The depth and the visible x range are kept here because zoom_depth is set to 0 below, and the
  // zoom is restored from them at the end. Limiting the depth keeps the index within the zoom
  // arrays.
  const int depth = ps->zoom_depth > kZoomLevels ? kZoomLevels : ps->zoom_depth;
  const double xMin = ps->zoom_x_min[depth], xMax = ps->zoom_x_max[depth];
  int automatic = 0;
  GetCtrlVal(panel, kDlgAutomatic, &automatic);
  if (automatic) {
    // Measures the curves again from their plot records. Buffer 0 holds x values and is left out,
    // and curves without recorded points keep their old range.
    for (int c = 1; c < d->buffer_count && c < kGraphBuffers; c++) {
      const graph_plotrecord &style = d->plot_styles[c];
      if (style.y && style.points > 0) MinMax(style.y, style.y_type, style.points, &d->buf_min[c], &d->buf_max[c], nullptr, nullptr, 0);
    }
    d->attr[4] = 0;
    close_dialog(panel);
    ps->zoom_depth = 0;
    reset_zoom_controls();
    DatenInDiagrammEintragen(graphPanel, kGrGraph, d, 0);
    DatenInGraphEintragen(graphPanel, kGrGraph, ps);
    // Filled from the diagram only after its data has been entered, so that the zoom step below
    // can use the same two variables in both branches.
    m_ManualScaleMin = d->y_data_min;
    m_ManualScaleMax = d->y_data_max;
  } else {
    double minimum = 0, maximum = 0;
    GetCtrlVal(panel, kDlgMin, &minimum);
    GetCtrlVal(panel, kDlgMax, &maximum);
    if (d->y_folded == 1) {
      minimum = minimum < -1 ? -1 : minimum > 1 ? 1 : minimum;
      // An exact 0 would fold to 1, the positive end; the tiny negative value folds to about -1
      // instead. A range from -0.9 to 0.8 becomes -0.1 to 0.2.
      if (minimum == 0) minimum = kFoldedZero;
      minimum = fold(minimum);
      maximum = fold(maximum);
    }
    close_dialog(panel);
    // An empty or reversed range is refused before the diagram, the zoom depth or the shared range
    // is changed.
    if (maximum <= minimum) return -1;
    m_ManualScaleMin = minimum;
    m_ManualScaleMax = maximum;
    d->attr[4] = 0;
    ps->zoom_depth = 0;
    reset_zoom_controls();
    DatenInDiagrammEintragen(graphPanel, kGrGraph, d, 1);
    DatenInGraphEintragen(graphPanel, kGrGraph, ps);
  }
  anzeige_aktual(graphPanel, ps);
  // A panel that was zoomed returns to its former x range, now with the new y range. Factor and
  // offset turn diagram values into axis values: with 2 and 10, a range of 0 to 5 becomes 10 to
  // 20.
  if (depth > 0) {
    const double factor = d->y_scale_factor, offset = d->y_scale_offset;
    if (ps->graph_kind == kPhasorPlane) {
      const double a = std::fabs(m_ManualScaleMin), b = std::fabs(m_ManualScaleMax);
      // The phasor plane needs the same symmetric range on both axes, so the larger magnitude
      // counts: -3 to 5 gives a radius of 5 and a range of -5 to 5 before scaling.
      const double r = a == b ? -m_ManualScaleMin : std::fmax(a, b);
      const double low = factor * -r + offset, high = factor * r + offset;
      ZoomInXYAxisPrivate(graphPanel, ps, low, high, low, high);
    } else {
      ZoomInXYAxisPrivate(graphPanel, ps, xMin, xMax, factor * m_ManualScaleMin + offset, factor * m_ManualScaleMax + offset);
    }
  }
  int mode = 0;
  GetAxisScalingMode(graphPanel, kGrGraph, VAL_XAXIS, &mode, &ps->zoom_x_min[0], &ps->zoom_x_max[0]);
  GetAxisScalingMode(graphPanel, kGrGraph, VAL_LEFT_YAXIS, &mode, &ps->zoom_y_min[0], &ps->zoom_y_max[0]);
  return 0;
}

// Closes the dialog without applying the entered range.
int scale_cancel(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) close_dialog(panel);
  return 0;
}
