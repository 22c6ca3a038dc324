// Outer geometry of panels on a desktop of up to three monitors, centred
// popups, snapping and the screen's mouse position.
#include <cstring>

#include "control_layout.h"
#include "cvi_userint.h"
#include "main_window.h"
#include "vlm695.h"
#include "panel_collection.h"
#include "win_profile.h"
#include "win_window.h"

static int panel_attr(int panel, int attribute) {
  int value = 0;
  GetPanelAttribute(panel, attribute, &value);
  return value;
}

int GetAreaFromAllMonitors(MonitorArea *area) {
  enum { kMaxMonitors = 3 };
  // The high start values make the first monitor set both edges. Two monitors of 1920 by 1080 side
  // by side then give left 0 and width 3840, while the height stays 1080 because the second adds
  // no new row.
  int top = 1000000, left = 1000000, height = 0, width = 0;
  int monitor = 0;
  GetSystemAttribute(ATTR_PRIMARY_MONITOR, &monitor);
  for (int n = 0; n < kMaxMonitors && monitor > 0; n++) {
    int mTop = 0, mLeft = 0, mHeight = 0, mWidth = 0;
    GetMonitorAttribute(monitor, ATTR_TOP, &mTop);
    GetMonitorAttribute(monitor, ATTR_LEFT, &mLeft);
    GetMonitorAttribute(monitor, ATTR_HEIGHT, &mHeight);
    GetMonitorAttribute(monitor, ATTR_WIDTH, &mWidth);
    if (mTop < top) {
      top = mTop;
      height += mHeight;
    } else if (mTop >= top + height) {
      height += mHeight;
    }
    if (mLeft < left) {
      left = mLeft;
      width += mWidth;
    } else if (mLeft >= left + width) {
      width += mWidth;
    }
    // The handle is replaced by the next monitor's; the loop ends when that is 0 or the read
    // fails.
    if (GetMonitorAttribute(monitor, ATTR_NEXT_MONITOR, &monitor) < 0) break;
  }
  *area = MonitorArea{top, left, height, width};
  return 0;
}

int GetSystemMetrics_FrameThickness(int panel, int dialogStyle, int *frameX, int *frameY, int *titleBar) {
  int hasTitle = panel_attr(panel, ATTR_TITLEBAR_VISIBLE), sizable = panel_attr(panel, ATTR_SIZABLE);
  // A title bar together with the dialog style selects the fixed dialog frame even for a sizable
  // panel.
  bool sizingFrame = sizable && !(hasTitle && dialogStyle);
  if (sizingFrame) {
    *frameX = GetSystemMetrics(SM_CXFRAME), *frameY = GetSystemMetrics(SM_CYFRAME);
  } else if (hasTitle) {
    *frameX = GetSystemMetrics(SM_CXDLGFRAME), *frameY = GetSystemMetrics(SM_CYDLGFRAME);
  } else {
    *frameX = GetSystemMetrics(SM_CXBORDER), *frameY = GetSystemMetrics(SM_CYBORDER);
  }
  *titleBar = hasTitle ? GetSystemMetrics(SM_CYCAPTION) : 0;
  return 0;
}

// A panel's own position and size describe its inside, so frame and title bar are added around it.
// With a frame of 4 and a title bar of 20, a panel at top 100 and height 300 has its outer top at
// 76 and an outer height of 328. A positive reference panel makes the position relative to that
// panel's inside.
int GetPanelSizeAndPositionInclFrame(int panel, int referencePanel, int *top, int *left, int *height, int *width) {
  int fx = 0, fy = 0, title = 0;
  GetSystemMetrics_FrameThickness(panel, referencePanel < 0, &fx, &fy, &title);
  int refTop = referencePanel > 0 ? panel_attr(referencePanel, ATTR_TOP) : 0;
  int refLeft = referencePanel > 0 ? panel_attr(referencePanel, ATTR_LEFT) : 0;
  if (top) *top = panel_attr(panel, ATTR_TOP) - fy - title - refTop;
  if (left) *left = panel_attr(panel, ATTR_LEFT) - fx - refLeft;
  if (height) *height = panel_attr(panel, ATTR_HEIGHT) + 2 * fy + title;
  if (width) *width = panel_attr(panel, ATTR_WIDTH) + 2 * fx;
  return 0;
}

int SetPanelSizeAndPositionInclFrame(int panel, int referencePanel, int top, int left, int height, int width) {
  int fx = 0, fy = 0, title = 0;
  GetSystemMetrics_FrameThickness(panel, referencePanel < 0, &fx, &fy, &title);
  // Takes off what the getter adds. A negative height or width leaves the size alone, which lets a
  // caller only move the panel.
  if (height >= 0 && width >= 0) SetPanelSize(panel, height - 2 * fy - title, width - 2 * fx);
  MonitorArea area{};
  GetAreaFromAllMonitors(&area);
  // A position above or left of the desktop is dropped as a whole, not shifted to the edge; the
  // panel then stays where it is. The reference panel only influences the frame and is not added
  // to the position.
  if (top >= area.top && left >= area.left) SetPanelPos(panel, top + fy + title, left + fx);
  return 0;
}

int LoadPopupPanelAndCenterItToMainPanel(const char *fileName, int resourceId, int referencePanel, int noPopup) {
  int panel = LoadPanel(0, fileName, resourceId);
  if (panel < 0) return panel;
  // No reference panel: the main window, as the routine's name says; left
  // where its file puts it, a dialog would open at the screen's top edge,
  // over the main window's menu bar.
  if (referencePanel <= 0) referencePanel = g_MainPanelHandle;
  int h = 0, w = 0;
  GetPanelSizeAndPositionInclFrame(panel, 0, nullptr, nullptr, &h, &w);
  int top = 0, left = 0;
  int parent = panel_attr(referencePanel, ATTR_PANEL_PARENT);
  if (parent > 0) {
    int outerHeight = 0, outerWidth = 0;
    GetPanelSizeAndPositionInclFrame(referencePanel, 0, nullptr, nullptr, &outerHeight, &outerWidth);
    // Half the difference of the outer sizes centres the popup: a reference at 100 and 600 high
    // puts a popup of 200 at 300.
    top = panel_attr(referencePanel, ATTR_TOP) + (outerHeight - h) / 2;
    left = panel_attr(referencePanel, ATTR_LEFT) + (outerWidth - w) / 2;
    int ancestor = parent;
    // A child's position counts from its parent, so each parent's offset is added on the way up.
    // The top-level window is left out of the loop, as its outer corner is added afterwards.
    while (panel_attr(ancestor, ATTR_PANEL_PARENT) > 0) {
      top += panel_attr(ancestor, ATTR_TOP);
      left += panel_attr(ancestor, ATTR_LEFT);
      ancestor = panel_attr(ancestor, ATTR_PANEL_PARENT);
    }
    int outerTop = 0, outerLeft = 0;
    GetPanelSizeAndPositionInclFrame(ancestor, 0, &outerTop, &outerLeft, nullptr, nullptr);
    top += outerTop, left += outerLeft;
  } else {
    int outerTop = 0, outerLeft = 0, outerHeight = 0, outerWidth = 0;
    GetPanelSizeAndPositionInclFrame(referencePanel, 0, &outerTop, &outerLeft, &outerHeight, &outerWidth);
    top = outerTop + (outerHeight - h) / 2;
    left = outerLeft + (outerWidth - w) / 2;
  }
  // The sizes of -1 keep the panel as loaded. It is placed before it is installed, so it does not
  // appear elsewhere first.
  SetPanelSizeAndPositionInclFrame(panel, 0, top, left, -1, -1);
  if (!noPopup) InstallPopup(panel);
  return panel;
}

// Both ends are excluded: an edge exactly the snap distance away does not snap.
static bool within(int value, int low, int high) { return value > low && value < high; }

int SnapToPanelFrame(int panel, int snapToPanels, int snapToArea) {
  int area = GetChildPanelAttribute(-1, nullptr);
  char name[256] = "";
  // Only a panel directly inside the area whose constant name is in the collection can snap.
  if (panel_attr(panel, ATTR_PANEL_PARENT) != area || GetPanelAttribute(panel, ATTR_CONSTANT_NAME, name) < 0 ||
      PanelCollection_ExistPanel(name) == 0)
    return -1;
  const int d = kSnapDistance;
  int T = panel_attr(panel, ATTR_TITLEBAR_THICKNESS), F = panel_attr(panel, ATTR_FRAME_THICKNESS);
  auto outer = [&](int p, int *t, int *l, int *h, int *w) {
    *t = panel_attr(p, ATTR_TOP) - F - T, *l = panel_attr(p, ATTR_LEFT) - F;
    *h = panel_attr(p, ATTR_HEIGHT) + 2 * F + T, *w = panel_attr(p, ATTR_WIDTH) + 2 * F;
  };
  int t, l, h, w;
  outer(panel, &t, &l, &h, &w);
  auto move = [&](int top, int left) { SetPanelPos(panel, top + F + T, left + F); };
  if (snapToPanels) {
    int count = PanelCollection_GetPanelFromIndex(-1);
    for (int index = 0; index < count; index++) {
      int other = PanelCollection_GetPanelFromIndex(index);
      char otherName[256] = "";
      // Only visible panels with the same constant name are partners.
      if (other == panel || !panel_attr(other, ATTR_VISIBLE) ||
          GetPanelAttribute(other, ATTR_CONSTANT_NAME, otherName) < 0 || std::strcmp(name, otherName) != 0)
        continue;
      int t2, l2, h2, w2;
      outer(other, &t2, &l2, &h2, &w2);
      // The other panel must lie within this one's height, widened by the snap distance: for top
      // 100 and height 200, between 90 and 310. The next test does the same for the width.
      bool besideVertically = t2 >= t - d && t2 + h2 <= t + h + d;
      bool besideHorizontally = l2 >= l - d && l2 + w2 <= l + w + d;
      // The four cases are tried in order: the other panel to the right, below, to the left,
      // above. For left 100 and width 200, a neighbour starting at 305 moves this panel to 105 and
      // level with the neighbour's top. The first match ends the search.
      if (besideVertically && within(l2, l + w - d, l + w + d)) {
        move(t2, l2 - w);
        return other;
      }
      if (besideHorizontally && within(t2, t + h - d, t + h + d)) {
        move(t2 - h, l2);
        return other;
      }
      if (besideVertically && within(l2 + w2, l - d, l + d)) {
        move(t2, l2 + w2);
        return other;
      }
      if (besideHorizontally && within(t2 + h2, t - d, t + d)) {
        move(t2 + h2, l2);
        return other;
      }
    }
  }
  if (snapToArea) {
    int areaHeight = panel_attr(area, ATTR_HEIGHT), areaWidth = panel_attr(area, ATTR_WIDTH);
    bool snapped = false;
    // This also holds for negative values, so a panel pushed past the upper or left edge returns
    // to 0.
    if (t < d) t = 0, snapped = true;
    if (l < d) l = 0, snapped = true;
    // Checked after the upper edge, so for a panel about as high as the area the lower edge
    // decides.
    if (within(t + h, areaHeight - d, areaHeight + d)) t = areaHeight - h, snapped = true;
    if (within(l + w, areaWidth - d, areaWidth + d)) l = areaWidth - w, snapped = true;
    if (snapped) {
      move(t, l);
      return area;
    }
  }
  return -1;
}

int GetScreenCursorPosition(int *x, int *y) {
  POINT point{};
  BOOL result = GetCursorPos(&point);
  // On failure x and y keep their contents.
  if (result) *x = point.x, *y = point.y;
  return result;
}
