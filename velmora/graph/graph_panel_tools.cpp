/*
 * Answers the buttons and lists that change how a graph's curves, time axis and y axes are shown.
 * The tool panel's callbacks find their graph through the active record, while hold and the two
 * axis lists use the panel they are called with. The flagging and time choices are kept in the
 * record, so they can be shown again when the graph is next activated. SetYaxisDataIndex does the
 * work for the axes: from the chosen list line it sets colours, captions and range, then notes the
 * diagram in the record. Curves are counted from buffer 1, and lists of plot handles end at a 0.
 */
#include "graph_panel_tools.h"

#include <cstdio>
#include <cstring>

#include "cvi_graph.h"
#include "cvi_userint.h"
#include "graph_axes.h"
#include "graph_colours.h"
#include "graph_hide_plots.h"
#include "graph_mouse.h"
#include "graph_panel_ids.h"
#include "graph_panel_window.h"
#include "graph_readouts.h"
#include "graph_redraw.h"
#include "graph_titles.h"
#include "graph_tools.h"
#include "shell/custom_strings.h"
#include "shell/program_type.h"

namespace {
const int kPhasorPlane = 101;
const int kColourFields = 4;
const int kAbsoluteTimeAxis = 3, kRelativeTimeAxis = 5;
const int kNamesFewCurves = 17, kNamesManyCurves = 21;  // curve-name parts by the diagram's size

bool bar_kind(int kind) { return kind == 100 || kind == 102 || kind == 103; }

graph_datastruct *diagram_at(const graph_panelstruct *ps, int n) {
  if (!ps || n < 0 || n >= ps->diagram_count || n >= kGraphDiagramSlots) return nullptr;
  return ps->diagrams[n];
}

int switch_value(int panel, int control) {
  int on = 0;
  GetCtrlVal(panel, control, &on);
  return on ? 1 : 0;
}

int list_of(int axis) { return axis == VAL_LEFT_YAXIS ? kGrLeftList : kGrRightList; }

int selected_index(int panel, int list) {
  int index = -1;
  GetCtrlIndex(panel, list, &index);
  return index < 0 ? 0 : index;
}

// Calls f(panel, buffer, plot) for every plot of every curve: the pieces of
// a curve cut at gaps, else its one plot.
template <typename F>
void for_each_curve_plot(graph_panelstruct *ps, F f) {
  for (int n = 0; n < ps->diagram_count && n < kGraphDiagramSlots; n++) {
    graph_datastruct *d = ps->diagrams[n];
    for (int b = 1; d && b < d->buffer_count && b < kGraphBuffers; b++) {
      const graph_bufstruct &buf = d->buffers[b];
      if (buf.segment_plots) {
        for (int k = 0; buf.segment_plots[k]; k++) f(d, b, buf.segment_plots[k]);
      } else if (buf.plot_handle > 0) {
        f(d, b, buf.plot_handle);
      }
    }
  }
}

// The colour recorded for the curve is the starting value; a drawn curve's plot is asked for its
// present colour instead.
int curve_colour(int panel, const graph_datastruct *d, int b) {
  int colour = d->plot_styles[b].colour;
  if (d->buffers[b].plot_handle > 0) GetPlotAttribute(panel, kGrGraph, d->buffers[b].plot_handle, ATTR_TRACE_COLOR, &colour);
  return colour;
}
}  // namespace

// Switched on, it takes the panel out of target slots 1 and 2 and clears its add-plots switch;
// switched off, it puts the panel into slot 1. Slots that name another panel are left alone when
// holding starts.
int hold(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int *icon = graph_state.icon_graphpanel;
  if (switch_value(panel, control)) {
    if (icon[1] == panel) icon[1] = 0;
    SetCtrlVal(panel, kGrAddPlots, 0);
    if (icon[2] == panel) icon[2] = 0;
  } else {
    icon[1] = panel;
  }
  return 0;
}

int HideFlagging(int panel, int control, int event, void *, int, int) {
  graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (event != EVENT_COMMIT || !ps) return 0;
  const int on = switch_value(panel, control);
  // The button means shown while the record means hidden, so the value is turned round: on gives
  // 0. ActivateGraphPanel reads it back when the panel gets the focus.
  ps->flagging_hidden = on ? 0 : 1;
  for (int n = 0; n < ps->diagram_count && n < kGraphDiagramSlots; n++) {
    graph_datastruct *d = ps->diagrams[n];
    for (int b = 1; d && b < d->buffer_count && b < kGraphBuffers; b++) {
      const graph_bufstruct &buf = d->buffers[b];
      if (!buf.flag_plots) continue;
      // Markers follow their curve: switched on, they appear only where the curve's own plot is
      // visible, so a hidden curve does not get its markers back. Without a plot handle the curve
      // counts as hidden.
      int curveVisible = 0;
      if (buf.plot_handle > 0) GetPlotAttribute(ps->panel, kGrGraph, buf.plot_handle, ATTR_TRACE_VISIBLE, &curveVisible);
      for (int k = 0; buf.flag_plots[k]; k++)
        SetPlotAttribute(ps->panel, kGrGraph, buf.flag_plots[k], ATTR_TRACE_VISIBLE, on && curveVisible ? 1 : 0);
    }
  }
  return 0;
}

int callbackline(int panel, int control, int event, void *, int, int) {
  graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (event != EVENT_COMMIT || !ps) return 0;
  const bool pointsOnly = switch_value(panel, control) != 0;
  // Points only turns the curve plots into scatter plots with solid circles; leaving it restores
  // the trace and point style recorded per curve, the same for all pieces of a cut curve.
  for_each_curve_plot(ps, [&](const graph_datastruct *d, int b, int plot) {
    const graph_plotrecord &own = d->plot_styles[b];
    if (!pointsOnly && !own.diagram) return;  // no first plot call recorded: nothing to go back to
    SetPlotAttribute(ps->panel, kGrGraph, plot, ATTR_TRACE_STYLE, pointsOnly ? VAL_SCATTER : own.trace_style);
    SetPlotAttribute(ps->panel, kGrGraph, plot, ATTR_TRACE_POINT_STYLE, pointsOnly ? VAL_SOLID_CIRCLE : own.point_style);
  });
  return 0;
}

int GraphToolPanel_TimeAbsolute(const graph_panelstruct *record) { return record ? record->time_absolute : 0; }

int zeit_abs_rel(int panel, int control, int event, void *, int, int) {
  graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (event != EVENT_COMMIT || !ps) return 0;
  const int graphPanel = ps->panel;
  int axis = VAL_LEFT_YAXIS;
  GetCtrlAttribute(graphPanel, kGrGraph, ATTR_ACTIVE_YAXIS, &axis);
  graph_datastruct *shown = diagram_at(ps, selected_index(graphPanel, list_of(axis)));
  if (!shown) shown = diagram_at(ps, 0);
  // The choice goes into the record and into every diagram before the range is set, because
  // MySetAxisRange is handed the diagram and a later list change may show another one.
  ps->time_absolute = switch_value(panel, control);
  for (int n = 0; n < ps->diagram_count && n < kGraphDiagramSlots; n++)
    if (ps->diagrams[n]) ps->diagrams[n]->x_axis_kind = ps->time_absolute ? kAbsoluteTimeAxis : kRelativeTimeAxis;
  if (shown) {
    // The depth indexes the zoom arrays, so it is held within 0 to kZoomLevels: -1 becomes 0.
    // Level 0 means no zoom and uses automatic scaling.
    const int depth = ps->zoom_depth < 0 ? 0 : ps->zoom_depth > kZoomLevels ? kZoomLevels : ps->zoom_depth;
    if (depth > 0)
      MySetAxisRange(graphPanel, kGrGraph, shown, bar_kind(ps->graph_kind) ? kAxisNormalisedWhole : kAxisNormalised,
                     ps->zoom_x_min[depth], ps->zoom_x_max[depth], kAxisNormalised, ps->zoom_y_min[depth],
                     ps->zoom_y_max[depth]);
    else
      MySetAxisRange(graphPanel, kGrGraph, shown, kAxisAutomatic, 0, 1, shown->y_scaling_mode, 0, 1);
  }
  anzeige_aktual(graphPanel, ps);
  return 0;
}

int lefty(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) SetYaxisDataIndex(panel, VAL_LEFT_YAXIS, 1, GraphPanel_Record(panel));
  return 0;
}

int righty(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) SetYaxisDataIndex(panel, VAL_RIGHT_YAXIS, 1, GraphPanel_Record(panel));
  return 0;
}

// All four fields first go back to the panel colour, so a diagram with fewer curves leaves no
// colours of the previous one. Curve b then colours field first + b - 1: on the left axis curve 3
// colours 25 + 3 - 1 = 27. Curves past the fourth have no field, and one without values stays
// blank.
int SetYaxisColorDisplay(int panel, int axis, int diagram, graph_panelstruct *ps) {
  const int first = axis == VAL_LEFT_YAXIS ? kGrFirstLeftColour : kGrFirstRightColour;
  int background = 0;
  GetPanelAttribute(panel, ATTR_BACKCOLOR, &background);
  for (int k = 0; k < kColourFields; k++) SetCtrlAttribute(panel, first + k, ATTR_TEXT_BGCOLOR, background);
  const graph_datastruct *d = diagram_at(ps, diagram);
  for (int b = 1; d && b <= kColourFields && b < d->buffer_count && b < kGraphBuffers; b++)
    if (d->buffers[b].values) SetCtrlAttribute(panel, first + b - 1, ATTR_TEXT_BGCOLOR, curve_colour(panel, d, b));
  return 0;
}

int SetYaxisDataIndex(int panel, int axis, int replot, graph_panelstruct *ps) {
  if (!ps) return 0;
  const int index = selected_index(panel, list_of(axis));
  // Colours come before the diagram check, so that an axis without a diagram has its fields
  // cleared.
  SetYaxisColorDisplay(panel, axis, index, ps);
  graph_datastruct *d = diagram_at(ps, index);
  if (!d) return 0;
  // The caption and the range below act on the active y axis, so the axis is chosen first.
  SetCtrlAttribute(panel, kGrGraph, ATTR_ACTIVE_YAXIS, axis);
  char caption[kYAxisCaptionMax + 1] = "";
  // Titles containing DIGKanal leave the axis without a caption; others are cut at 30 characters.
  if (!std::strstr(d->y_title, "DIGKanal")) std::snprintf(caption, sizeof caption, "%.*s", kYAxisCaptionMax, d->y_title);
  SetCtrlAttribute(panel, kGrGraph, ATTR_YNAME, caption);
  SetCtrlAttribute(panel, kGrGraph, ATTR_XNAME, d->x_title);
  const int depth = ps->zoom_depth < 0 ? 0 : ps->zoom_depth > kZoomLevels ? kZoomLevels : ps->zoom_depth;
  if (depth > 0)
    MySetAxisRange(panel, kGrGraph, d, kAxisNormalised, ps->zoom_x_min[depth], ps->zoom_x_max[depth], kAxisNormalised,
                   ps->zoom_y_min[depth], ps->zoom_y_max[depth]);
  else
    MySetAxisRange(panel, kGrGraph, d, kAxisAutomatic, 0, 1, d->y_scaling_mode, 0, 1);
  if (replot) GraphPlotZPlanePositionFestlegen(panel, kGrGraph, ps, index);
  if (axis == VAL_LEFT_YAXIS) ps->left_diagram = index;
  else ps->right_diagram = index;
  anzeige_aktual(panel, ps);
  if (ps->graph_kind == kPhasorPlane) {
    // The square plane shows one diagram on both axes.
    const int other = axis == VAL_LEFT_YAXIS ? VAL_RIGHT_YAXIS : VAL_LEFT_YAXIS;
    int otherIndex = -1;
    GetCtrlIndex(panel, list_of(other), &otherIndex);
    // Once both lists stand on the same line the nested calls go no further. They pass replot 0,
    // so the drawing order is not set a second time.
    if (otherIndex != index && SetCtrlIndex(panel, list_of(other), index) >= 0) SetYaxisDataIndex(panel, other, 0, ps);
  }
  return 0;
}

int create_plots_liste(int panel, int list, int index) {
  graph_panelstruct *ps = GraphPanel_Record(panel);
  // The list is emptied before the record is tested, so a panel without one shows no stale lines.
  ClearListCtrl(panel, list);
  if (!ps) return 0;
  const bool curveNames = Get_ProgrammType() == 2;
  for (int n = 0; n < ps->diagram_count && n < kGraphDiagramSlots; n++) {
    graph_datastruct *d = ps->diagrams[n];
    if (!d) continue;
    char text[512] = "";
    if (curveNames) Graph_KurvenNamenErmitteln(d, 0, 0, 0, d->buffer_count < 3 ? kNamesFewCurves : kNamesManyCurves, text);
    else Corvan1_ExcelExportTreeText(d, text);
    Trim(text);
    InsertListItem(panel, list, -1, text, n);
  }
  int count = 0;
  GetNumListItems(panel, list, &count);
  if (index >= 0 && index < count) SetCtrlIndex(panel, list, index);
  return 0;
}

int activplot(int, int, int event, void *, int, int) {
  graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (event != EVENT_COMMIT || !ps) return 0;
  const int hidePlots = HidePlots_StartPanel(ps->panel, 0);
  if (hidePlots > 0) SetActivePanel(hidePlots);
  return 0;
}

int popup_plots(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_LEFT_CLICK) return 0;
  int checked = 0;
  // With at most one entry checked, the first one gets checked, whichever entry the click was on.
  if (GetNumCheckedItems(panel, control, &checked) >= 0 && checked <= 1) CheckListItem(panel, control, 0, 1);
  return 0;
}
