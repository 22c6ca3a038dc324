/*
 * Switches a graph panel between its normal window and one that fills the child panel area, and
 * sends its graph to the clipboard or the printer. The window state and the geometry to go back to
 * are kept per panel in the panel collection, and the toggle starts from what it reads there.
 * Maximising works on the panel that got the event, while copying, printing and the full-size view
 * work on the active record and do nothing without one.
 */
#include "graph_panel_output.h"

#include "cvi_bitmap.h"
#include "cvi_render.h"
#include "cvi_userint.h"
#include "graph_colours.h"
#include "graph_hide_plots.h"
#include "graph_mouse.h"
#include "graph_panel_format.h"
#include "graph_panel_ids.h"
#include "graph_panel_window.h"
#include "graph_tools.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"
#include "shell/printlst.h"

namespace {
const int kMaximised = 2, kNormal = 0;
const int kPhasorPlane = 101;
const int kPrintGraph = 2;

int panel_attr(int panel, int attribute) {
  int value = 0;
  GetPanelAttribute(panel, attribute, &value);
  return value;
}

void keep_square(int panel, const graph_panelstruct *ps) {
  if (ps && ps->graph_kind == kPhasorPlane) set_graph_size_to_rectangle(panel, kGrGraph);
}
}  // namespace

int SetWindowToMaxOrNorm(int panel, int maximiseControl, int restoreControl, int mode) {
  int state = kNormal;
  PanelCollection_GetAttribute(panel, kPanelAttrMaxState, &state);
  if (mode == kMaximised) {
    // Geometry is kept only on the way into the maximised state. A second call with mode 2 would
    // otherwise store the full-area size over the one to restore.
    if (state != kMaximised) {
      const int kept[][2] = {{kPanelAttrSavedTop, ATTR_TOP},
                             {kPanelAttrSavedLeft, ATTR_LEFT},
                             {kPanelAttrSavedHeight, ATTR_HEIGHT},
                             {kPanelAttrSavedWidth, ATTR_WIDTH}};
      for (const auto &k : kept) PanelCollection_SetAttribute(panel, k[0], panel_attr(panel, k[1]));
      PanelCollection_SetAttribute(panel, kPanelAttrMaximiseCtrl, maximiseControl);
      PanelCollection_SetAttribute(panel, kPanelAttrRestoreCtrl, restoreControl);
    }
    SetCtrlAttribute(panel, maximiseControl, ATTR_VISIBLE, 0);
    SetCtrlAttribute(panel, restoreControl, ATTR_VISIBLE, 1);
    SetPanelAttribute(panel, ATTR_TITLEBAR_VISIBLE, 0);
    SetPanelAttribute(panel, ATTR_FRAME_STYLE, VAL_THIN_FRAME);
    int areaHeight = 0, areaWidth = 0;
    GetChildPanelAttribute(ATTR_HEIGHT, &areaHeight);
    GetChildPanelAttribute(ATTR_WIDTH, &areaWidth);
    SetPanelPos(panel, 0, 0);
    // A size read as 0 leaves the panel's size as it is, though the panel still moves to 0, 0 and
    // counts as maximised.
    if (areaHeight > 0 && areaWidth > 0) SetPanelSize(panel, areaHeight, areaWidth);
    SetPanelAttribute(panel, ATTR_MOVABLE, 0);
    SetPanelAttribute(panel, ATTR_SIZABLE, 0);
    PanelCollection_SetAttribute(panel, kPanelAttrMaxState, kMaximised);
    return 0;
  }
  // A panel that is not maximised has no geometry to go back to, so only its buttons and frame are
  // set below.
  if (state == kMaximised) {
    int top = 0, left = 0, height = 0, width = 0;
    PanelCollection_GetAttribute(panel, kPanelAttrSavedTop, &top);
    PanelCollection_GetAttribute(panel, kPanelAttrSavedLeft, &left);
    PanelCollection_GetAttribute(panel, kPanelAttrSavedHeight, &height);
    PanelCollection_GetAttribute(panel, kPanelAttrSavedWidth, &width);
    SetPanelPos(panel, top, left);
    if (height > 0 && width > 0) SetPanelSize(panel, height, width);
  }
  SetCtrlAttribute(panel, maximiseControl, ATTR_VISIBLE, 1);
  SetCtrlAttribute(panel, restoreControl, ATTR_VISIBLE, 0);
  SetPanelAttribute(panel, ATTR_MOVABLE, 1);
  SetPanelAttribute(panel, ATTR_SIZABLE, 1);
  SetPanelAttribute(panel, ATTR_TITLEBAR_VISIBLE, 1);
  SetPanelAttribute(panel, ATTR_FRAME_STYLE, VAL_OUTLINED_FRAME);
  PanelCollection_SetAttribute(panel, kPanelAttrMaxState, kNormal);
  return 0;
}

int maxim_norm(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int state = kNormal;
  PanelCollection_GetAttribute(panel, kPanelAttrMaxState, &state);
  SetWindowToMaxOrNorm(panel, kGrMaximise, kGrRestore, state == kMaximised ? kNormal : kMaximised);
  graph_panelstruct *ps = GraphPanel_Record(panel);
  // The panel's controls follow its new size as after a resize by the user.
  grpanel(panel, EVENT_PANEL_SIZE, ps, 0, 0);
  // The size event skips its layout while panning or drag zoom is on, so the square is set here as
  // well.
  keep_square(panel, ps);
  return 0;
}

int clipboard(int, int, int event, void *, int, int) {
  graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (event != EVENT_COMMIT || !ps) return 0;
  const int panel = ps->panel;
  SetPanelAttribute(panel, ATTR_ZPLANE_TO_FRONT, 1);
  insert_text_into_graph(panel, kGrGraph);
  int bitmap = 0;
  if (GetCtrlDisplayBitmap(panel, kGrGraph, 0, &bitmap) >= 0 && bitmap > 0) {
    ClipboardPutBitmap(bitmap);
    DiscardBitmap(bitmap);
  }
  // Runs also when no bitmap came, because the comment texts put into the graph for the copy must
  // not stay there.
  remove_text_from_graph(panel, kGrGraph);
  return 0;
}

int printg(int, int, int event, void *, int, int) {
  graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (event == EVENT_COMMIT && ps) print_dialog_start(ps->panel, kGrGraph, kPrintGraph, "");
  return 0;
}

int full_size(int, int, int event, void *, int, int) {
  graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (event != EVENT_COMMIT || !ps) return 0;
  TextFelder_Ausblenden(ps->panel);
  // The square is taken from the graph as the layout call leaves it, so it comes second.
  keep_square(ps->panel, ps);
  return 0;
}
