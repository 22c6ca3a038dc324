// Tool bars docked at the main window's edges, the child-panel area laid out
// around them (and around the report editor's tree view), its scroll bars,
// and growing the main window so the whole area shows at once.
#include <algorithm>

#include "cvi_userint.h"
#include "main_window.h"
#include "main_window_state.h"
#include "panel_collection.h"
#include "shell_standins.h"
#include "toolbar_rows.h"
#include "tree_view.h"
#include "vlm695.h"

static int panel_attr(int panel, int attribute) {
  int value = 0;
  GetPanelAttribute(panel, attribute, &value);
  return value;
}

static int row_width(int kind) {
  const MainWindowState &s = main_window_state();
  int W = panel_attr(g_MainPanelHandle, ATTR_WIDTH);
  return kind == kKindSecondRow ? W - 35 : W - s.toolbarWidth - 3;
}

// A row's bar wider than the window goes on in further rows (at 1024 pixels
// the graph and evaluation-set bars reach past the window's edge): the row
// grows by them, and the area and the rows under it make room.
static int row_band(int row) {
  const MainWindowState &s = main_window_state();
  int band = 0;
  for (int k = kKindFirstRow; k <= kKindFirstRowFree; k++) {
    bool same_row = (k == kKindSecondRow) == (row == kKindSecondRow);
    int panel = s.slots[k];
    if (same_row && panel > 0)
      band = std::max(band, ToolbarRows_Fit(panel, row_width(k), false) - kToolbarRowHeight);
  }
  return band;
}

static void place_toolbar(int panel, int kind) {
  const MainWindowState &s = main_window_state();
  int M = s.menuBarHeight, T = s.toolbarWidth;
  int H = panel_attr(g_MainPanelHandle, ATTR_HEIGHT);
  int S = panel_attr(s.statusLine, ATTR_HEIGHT);
  int B1 = row_band(kKindFirstRow);
  int top = 0, left = 0, height = 0, width = 0;
  switch (kind) {
    case kKindMainToolbar: top = M + 1, left = 1, height = 30, width = T - 2; break;
    case kKindLeft: top = M + 33 + B1, left = 1, height = H - M - S - 36 - B1, width = 30; break;
    case kKindFirstRow:
    case kKindFirstRowFree: top = M + 1, left = T + 1, height = 30, width = row_width(kind); break;
    case kKindSecondRow: top = M + 33 + B1, left = 33, height = 30, width = row_width(kind); break;
    default: return;
  }
  if (kind != kKindMainToolbar && kind != kKindLeft) height = ToolbarRows_Fit(panel, width, true);
  SetPanelPos(panel, top, left);
  SetPanelSize(panel, height, width);
  SetPanelAttribute(panel, ATTR_SCROLL_BARS, VAL_NO_SCROLL_BARS);
  SetPanelAttribute(panel, ATTR_HSCROLL_OFFSET, 0);
}

int SetToolbarsPosition(int panel, int kind) {
  MainWindowState &s = main_window_state();
  if (kind >= 0) {
    if (kind <= 5) s.slots[kind] = panel;
    place_toolbar(panel, kind);
    // A bar that takes more rows (or fewer) than its row had moves the area.
    const bool rows = s.layout >= 0 && s.layout <= 4 && s.childArea > 0;
    if (rows && (row_band(kKindFirstRow) != s.rowBands[0] || row_band(kKindSecondRow) != s.rowBands[1]))
      SetChildpanelPosition(s.childArea, -1);
    return 0;
  }
  for (int k = 1; k <= 5; k++)
    if (s.slots[k] > 0) place_toolbar(s.slots[k], k);
  return 0;
}

// The report editor's tree view and its four buttons left of the area.
static void layout_treeview(int area) {
  const MainWindowState &s = main_window_state();
  int F = panel_attr(area, ATTR_FRAME_THICKNESS);
  int h = 0, w = 0;
  GetCtrlAttribute(g_MainPanelHandle, 4, ATTR_HEIGHT, &h);
  GetCtrlAttribute(g_MainPanelHandle, 4, ATTR_WIDTH, &w);
  int band = 2 * w + 25;
  SetPanelPos(area, s.rectTop, s.rectLeft + band);
  SetPanelSize(area, s.rectHeight, s.rectWidth - band);
  int x0 = s.rectLeft - F, y0 = s.rectTop - F + 10;
  struct Place {
    int control, top, left;
  };
  const Place places[] = {{4, y0, x0 + 10}, {3, y0, x0 + w + 15}, {5, y0 + h + 5, x0 + 10}, {2, y0 + h + 5, x0 + w + 15}};
  for (const Place &p : places) {
    SetCtrlAttribute(g_MainPanelHandle, p.control, ATTR_TOP, p.top);
    SetCtrlAttribute(g_MainPanelHandle, p.control, ATTR_LEFT, p.left);
  }
  int y2 = y0 + 2 * h + 15;
  TV_SetVisible(1, y2 - 1, x0, (s.rectTop + s.rectHeight + 2 * F - y2) - 3, band);
}

int SetChildpanelPosition(int area, int layout) {
  MainWindowState &s = main_window_state();
  if (layout == -1) layout = s.layout;
  if (layout == 5) {
    layout_treeview(area);
    return 0;
  }
  if (layout == 6) {
    SetPanelPos(area, s.rectTop, s.rectLeft);
    SetPanelSize(area, s.rectHeight, s.rectWidth);
    return 0;
  }
  struct Bands {
    int r1, r2, l;
  };
  static const Bands bands[] = {{32, 0, 0}, {32, 0, 32}, {32, 32, 32}, {32, 32, 0}, {0, 0, 0}};
  if (layout < 0 || layout > 4) return -1;
  Bands b = bands[layout];
  // Only the rows the layout has; the first row is there whenever tool bars are.
  s.rowBands[0] = row_band(kKindFirstRow);
  s.rowBands[1] = row_band(kKindSecondRow);
  if (b.r1) b.r1 += s.rowBands[0];
  if (b.r2) b.r2 += s.rowBands[1];
  int M = s.menuBarHeight, F = panel_attr(area, ATTR_FRAME_THICKNESS);
  int H = panel_attr(g_MainPanelHandle, ATTR_HEIGHT), W = panel_attr(g_MainPanelHandle, ATTR_WIDTH);
  int S = panel_attr(s.statusLine, ATTR_HEIGHT);
  s.layout = layout;
  s.rectTop = M + b.r1 + b.r2 + F;
  s.rectLeft = b.l + F;
  s.rectHeight = H - M - b.r1 - b.r2 - (S + 2) - 2 * F;
  s.rectWidth = W - b.l - 1 - 2 * F;
  SetPanelPos(area, s.rectTop, s.rectLeft);
  SetPanelSize(area, s.rectHeight, s.rectWidth);
  if (s.treeview) layout_treeview(area);
  SetToolbarsPosition(-1, -1);
  return 0;
}

int MySetChildpanelPosition(int layout) {
  SetChildpanelPosition(main_window_state().childArea, layout);
  return 0;
}

int set_treeview_aktive_flag(int flag) {
  main_window_state().treeview = flag;
  return 0;
}

int MainWindow_Layout(void) { return main_window_state().layout; }

// Three passes: a bar added in one pass narrows the area for the next, so a
// panel that only just fits gets the second bar too.
int ChildPanel_SetScrollBars(void) {
  if (!PanelCollection_Exists()) return 0;
  int area = main_window_state().childArea;
  int W = panel_attr(area, ATTR_WIDTH), H = panel_attr(area, ATTR_HEIGHT), s = panel_attr(area, ATTR_SCROLL_BAR_SIZE);
  int mode = VAL_NO_SCROLL_BARS;
  for (int pass = 0; pass < 3; pass++) {
    int width = W - ((mode & VAL_VERT_SCROLL_BAR) ? s : 0);
    int height = H - ((mode & VAL_HORIZ_SCROLL_BAR) ? s : 0);
    bool maximised = false;
    for (int index = PanelCollection_GetPanelFromIndex(-1) - 1; index >= 1; index--) {
      int panel = PanelCollection_GetPanelFromIndex(index);
      int kind = -1, state = 0;
      PanelCollection_GetAttribute(panel, kPanelAttrWindowKind, &kind);
      if (kind != kKindChild || !panel_attr(panel, ATTR_VISIBLE)) continue;
      PanelCollection_GetAttribute(panel, kPanelAttrMaxState, &state);
      if (state == 2) maximised = true;
      int F = panel_attr(panel, ATTR_FRAME_THICKNESS);
      if (height < panel_attr(panel, ATTR_TOP) + F + panel_attr(panel, ATTR_HEIGHT)) mode |= VAL_VERT_SCROLL_BAR;
      if (width < panel_attr(panel, ATTR_LEFT) + F + panel_attr(panel, ATTR_WIDTH)) mode |= VAL_HORIZ_SCROLL_BAR;
    }
    if (maximised) mode = VAL_NO_SCROLL_BARS;
    SetPanelAttribute(area, ATTR_SCROLL_BARS, mode);
  }
  if (mode == VAL_NO_SCROLL_BARS) {
    SetPanelAttribute(area, ATTR_HSCROLL_OFFSET, 0);
    SetPanelAttribute(area, ATTR_VSCROLL_OFFSET, 0);
  }
  return 0;
}

// The offset moves just far enough that the box [start, start + size)
// shows; a box larger than the view shows from its start (a window's title
// bar before its bottom edge).
static int offset_showing(int offset, int start, int size, int visible) {
  if (start < offset || size > visible) return std::max(0, start);
  if (start + size > offset + visible) return offset + (start + size - (offset + visible));
  return offset;
}

int ChildPanel_MakeSubPanelVisibleWithScrollBars(int panel) {
  int area = main_window_state().childArea;
  int T = panel_attr(panel, ATTR_TITLEBAR_THICKNESS), F = panel_attr(panel, ATTR_FRAME_THICKNESS);
  int top = panel_attr(panel, ATTR_TOP) - T - F, left = panel_attr(panel, ATTR_LEFT) - F;
  int height = panel_attr(panel, ATTR_HEIGHT) + T + 2 * F, width = panel_attr(panel, ATTR_WIDTH) + 2 * F;
  int bars = panel_attr(area, ATTR_SCROLL_BARS), s = panel_attr(area, ATTR_SCROLL_BAR_SIZE);
  int visibleWidth = panel_attr(area, ATTR_WIDTH) - ((bars & VAL_VERT_SCROLL_BAR) ? s : 0);
  int visibleHeight = panel_attr(area, ATTR_HEIGHT) - ((bars & VAL_HORIZ_SCROLL_BAR) ? s : 0);
  SetPanelAttribute(area, ATTR_HSCROLL_OFFSET,
                    offset_showing(panel_attr(area, ATTR_HSCROLL_OFFSET), left, width, visibleWidth));
  SetPanelAttribute(area, ATTR_VSCROLL_OFFSET,
                    offset_showing(panel_attr(area, ATTR_VSCROLL_OFFSET), top, height, visibleHeight));
  return 0;
}

int MainPanelSize_DisplayAll(int mode) {
  MainWindowState &st = main_window_state();
  int main = g_MainPanelHandle;
  if (mode == 1) {
    st.savedWidth = panel_attr(main, ATTR_WIDTH);
    st.savedHeight = panel_attr(main, ATTR_HEIGHT);
    int area = st.childArea;
    int w = panel_attr(area, ATTR_WIDTH), h = panel_attr(area, ATTR_HEIGHT);
    int bars = panel_attr(area, ATTR_SCROLL_BARS), s = panel_attr(area, ATTR_SCROLL_BAR_SIZE);
    int rh = panel_attr(area, ATTR_HSCROLL_OFFSET_MAX), rv = panel_attr(area, ATTR_VSCROLL_OFFSET_MAX);
    int w2 = w, h2 = h;
    if (bars & VAL_HORIZ_SCROLL_BAR) w2 = w + rh, h2 = h - s;
    if (bars & VAL_VERT_SCROLL_BAR) h2 = h2 + rv, w2 = w2 - s;
    SetPanelSize(main, st.savedHeight + (h2 - h), st.savedWidth + (w2 - w));
  } else {
    SetPanelSize(main, st.savedHeight, st.savedWidth);
  }
  ProcessSystemEvents();
  ProcessDrawEvents();
  return 0;
}
