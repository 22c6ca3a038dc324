// Panel positions in program.ini, section "PanelAttribute", under the panel's
// constant name: the main window's outer geometry and zoom state, other
// panels' top and left. A restored position is kept on the screen.
#include <algorithm>
#include <string>

#include "control_layout.h"
#include "cvi_userint.h"
#include "main_window.h"
#include "vlm695.h"

static const char kSection[] = "PanelAttribute";
static const char kMainPanelName[] = "PANEL";

static int panel_attr(int panel, int attribute) {
  int value = 0;
  GetPanelAttribute(panel, attribute, &value);
  return value;
}

static void write_key(const std::string &name, const char *suffix, int value) {
  WriteAppIniFile_Integer(kSection, (name + suffix).c_str(), value);
}

static int read_key(const std::string &name, const char *suffix, int defaultValue) {
  int value = defaultValue;
  ReadAppIniFile_Integer(kSection, (name + suffix).c_str(), &value, defaultValue);
  return value;
}

int SavePanelPositionInIniFile(int panel) {
  char nameText[256] = "";
  int result = GetPanelAttribute(panel, ATTR_CONSTANT_NAME, nameText);
  if (result < 0) return result;
  std::string name(nameText);
  int top = panel_attr(panel, ATTR_TOP), left = panel_attr(panel, ATTR_LEFT);
  if (name == kMainPanelName) {
    int height = 0, width = 0, zoom = panel_attr(panel, ATTR_WINDOW_ZOOM);
    write_key(name, "_AttrWindowZoom", zoom);
    // A maximised window keeps the geometry it is restored to.
    if (zoom != VAL_NO_ZOOM) return 0;
    GetPanelSizeAndPositionInclFrame(panel, -1, &top, &left, &height, &width);
    write_key(name, "_PanelPosition_Height", height);
    write_key(name, "_PanelPosition_Width", width);
  }
  write_key(name, "_PanelPosition_Top", top);
  write_key(name, "_PanelPosition_Left", left);
  return 0;
}

// The main window keeps the outer geometry it had; on the first start it
// opens maximised over the screen's work area, with its panel's own size (or
// the work area less a margin where that is smaller, centred there) kept for
// when it is restored. Either way it lies on the screen, and a window that
// was maximised (or minimised) opens so again.
static void restore_main_panel(int panel, const std::string &name) {
  enum { kFirstStartMargin = 24 };
  MonitorArea a{};
  GetAreaFromAllMonitors(&a);
  int height = read_key(name, "_PanelPosition_Height", -1), width = read_key(name, "_PanelPosition_Width", -1);
  int top = read_key(name, "_PanelPosition_Top", -1), left = read_key(name, "_PanelPosition_Left", -1);
  if (height <= 0 || width <= 0) {
    GetPanelSizeAndPositionInclFrame(panel, -1, nullptr, nullptr, &height, &width);
    height = std::min(height, a.height - 2 * kFirstStartMargin);
    width = std::min(width, a.width - 2 * kFirstStartMargin);
    top = a.top + (a.height - height) / 2;
    left = a.left + (a.width - width) / 2;
  }
  height = std::min(height, a.height);
  width = std::min(width, a.width);
  top = std::max(top, a.top);
  left = std::max(left, a.left);
  if (top + height > a.top + a.height) top = a.top + a.height - height;
  if (left + width > a.left + a.width) left = a.left + a.width - width;
  SetPanelSizeAndPositionInclFrame(panel, -1, top, left, height, width);
  int zoom = read_key(name, "_AttrWindowZoom", VAL_MAXIMIZE);
  if (zoom == VAL_MINIMIZE || zoom == VAL_MAXIMIZE) SetPanelAttribute(panel, ATTR_WINDOW_ZOOM, zoom);
}

static void restore_child_panel(int panel, const std::string &name) {
  int top = read_key(name, "_PanelPosition_Top", -1), left = read_key(name, "_PanelPosition_Left", -1);
  int areaHeight = 0, areaWidth = 0, T = 0, F = 0;
  int parent = panel_attr(panel, ATTR_PANEL_PARENT);
  if (parent > 0) {
    areaHeight = panel_attr(parent, ATTR_HEIGHT), areaWidth = panel_attr(parent, ATTR_WIDTH);
    T = panel_attr(panel, ATTR_TITLEBAR_THICKNESS), F = panel_attr(panel, ATTR_FRAME_THICKNESS);
  } else {
    int monitor = 1;
    GetMonitorFromPanel(panel, &monitor);
    GetMonitorAttribute(monitor, ATTR_HEIGHT, &areaHeight);
    GetMonitorAttribute(monitor, ATTR_WIDTH, &areaWidth);
  }
  int h = panel_attr(panel, ATTR_HEIGHT), w = panel_attr(panel, ATTR_WIDTH);
  if (top == -1 || left == -1) {
    left = std::max(F, F + (areaWidth - w - 2 * F) / 2);
    top = std::max(F + T, F + T + (areaHeight - h - 2 * F - T) / 2);
  } else {
    if (top + h + F > areaHeight) top = areaHeight - F - h;
    top = std::max(top, F + T);
    if (left + w + F > areaWidth) left = areaWidth - F - w;
    left = std::max(left, F);
  }
  SetPanelPos(panel, top, left);
}

int ReadPanelPositionFromIniFile(int panel) {
  char nameText[256] = "";
  int result = GetPanelAttribute(panel, ATTR_CONSTANT_NAME, nameText);
  if (result < 0) return result;
  std::string name(nameText);
  if (name == kMainPanelName)
    restore_main_panel(panel, name);
  else
    restore_child_panel(panel, name);
  return 0;
}
