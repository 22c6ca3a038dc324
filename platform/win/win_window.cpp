// Windows in memory: the panels' system windows and the child windows made
// on them. One user-interface thread uses them, as on the real platform;
// the lock only keeps the table whole, and no procedure runs under it.
#include "win_window.h"

#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

#include "cvi_userint.h"
#include "win_window_class.h"

namespace {

// Holds the table of windows and routes messages to their procedures. Functions that work on a
// table entry take g_mutex and look the handle up; those that also send a message let the lock go
// first, so that a procedure can call back into this code. SendMessage fetches the window's
// current procedure and runs it through CallWindowProc. A child window gets its entry in
// CreateWindowEx, while a panel's window gets one on first use, provided the panel reports that
// very handle.
struct Window {
  std::string className, name;
  std::uint32_t style = 0, exStyle = 0;
  HWND parent = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  WNDPROC procedure = DefWindowProc;
  LONG_PTR userData = 0, id = 0;
};

std::recursive_mutex g_mutex;
std::map<HWND, Window> g_windows;
const struct {
  const char *name;
  WNDPROC procedure;
} kClasses[] = {
    {"SysTreeView32", treeview_window_procedure},
};
// Counting up keeps the child windows in creation order within the map, which is sorted by handle;
// FindWindowEx depends on that.
std::intptr_t g_lastChild = 0x40000000;  // above every panel's system window

const std::intptr_t kPanelWindowBase = 0x10000, kPanelWindowEnd = 0x20000;

HWND as_hwnd(std::intptr_t v) { return reinterpret_cast<HWND>(v); }

// The window, made on first use for a panel's system window.
Window *find(HWND window) {
  // The caller must hold g_mutex and keep it for as long as it uses the returned pointer, since
  // another call may erase the entry.
  auto it = g_windows.find(window);
  std::intptr_t v = reinterpret_cast<std::intptr_t>(window);
  bool panelWindow = v >= kPanelWindowBase && v < kPanelWindowEnd;
  if (it != g_windows.end() && !panelWindow) return &it->second;
  if (!panelWindow) return nullptr;
  // A panel's window lives as long as the panel does.
  int reported = 0;
  // The handle carries the panel number: 0x10003 gives panel 3.
  int panel = static_cast<int>(v - kPanelWindowBase);
  // Asked again on each lookup. Once the panel no longer reports this handle, its entry goes, and
  // with it the procedure and user data set on it.
  if (GetPanelAttribute(panel, ATTR_SYSTEM_WINDOW_HANDLE, &reported) != 0 || reported != v) {
    if (it != g_windows.end()) g_windows.erase(it);
    return nullptr;
  }
  if (it != g_windows.end()) return &it->second;
  Window w;
  w.className = "CVIPanel";
  w.visible = true;
  return &g_windows.emplace(window, w).first->second;
}

// Copies the pointer out, so the lock is free again before the procedure is called.
WNDPROC procedure_of(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Window *w = find(window);
  return w ? w->procedure : nullptr;
}

}  // namespace

LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

HWND CreateWindowEx(std::uint32_t exStyle, const char *className, const char *windowName, std::uint32_t style, int x,
                    int y, int width, int height, HWND parent, HMENU menu, HINSTANCE, void *) {
  if (!className) return nullptr;
  HWND window;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // For a panel's window this lookup also makes the entry if the panel has not been used as a
    // window before.
    if (parent && !find(parent)) return nullptr;
    Window w;
    // The class is matched without regard to case, and the table's own spelling is what the window
    // keeps.
    for (const auto &c : kClasses)
      if (strcasecmp(c.name, className) == 0) w.procedure = c.procedure, w.className = c.name;
    if (w.className.empty()) return nullptr;  // an unknown class
    w.name = windowName ? windowName : "";
    w.style = style;
    w.exStyle = exStyle;
    w.parent = parent;
    w.x = x, w.y = y, w.width = width, w.height = height;
    w.visible = (style & WS_VISIBLE) != 0;
    // The menu argument carries the child's id, which GWL_ID returns and the tree view puts into
    // idFrom of its notifications.
    w.id = reinterpret_cast<LONG_PTR>(menu);
    window = as_hwnd(++g_lastChild);
    g_windows[window] = w;
  }
  return window;
}

BOOL DestroyWindow(HWND window) {
  std::vector<HWND> children;
  WNDPROC procedure;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Window *w = find(window);
    if (!w) return 0;
    procedure = w->procedure;
    // Collects the direct children only; the recursive calls reach the deeper ones. The handles
    // are copied because those calls erase entries from the map being walked here.
    for (const auto &kv : g_windows)
      if (kv.second.parent == window) children.push_back(kv.first);
  }
  for (HWND child : children) DestroyWindow(child);
  // The children are gone by now, but the window's own entry is still in the table, so a child
  // window's procedure can read its user data or parent. A procedure that replaced the tree view's
  // has to chain this message, or the tree stays in g_trees.
  CallWindowProc(procedure, window, WM_DESTROY, 0, 0);
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  g_windows.erase(window);
  return 1;
}

BOOL IsWindow(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  return find(window) ? 1 : 0;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Window *w = find(window);
    if (!w) return 0;
    w->x = x, w->y = y, w->width = width, w->height = height;
  }
  // The horizontal value goes into the low 16 bits and the vertical into the next 16: x 10 and y
  // 20 give 0x0014000A.
  SendMessage(window, WM_MOVE, 0, static_cast<LPARAM>((y & 0xFFFF) << 16 | (x & 0xFFFF)));
  SendMessage(window, WM_SIZE, 0, static_cast<LPARAM>((height & 0xFFFF) << 16 | (width & 0xFFFF)));
  return 1;
}

BOOL ShowWindow(HWND window, int command) {
  bool was;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Window *w = find(window);
    if (!w) return 0;
    was = w->visible;
    w->visible = command != SW_HIDE;
  }
  // Sent even if the visibility did not change; wParam is 1 for shown and 0 for hidden.
  SendMessage(window, WM_SHOWWINDOW, command != SW_HIDE, 0);
  return was ? 1 : 0;
}

BOOL IsWindowVisible(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Window *w = find(window);
  return w && w->visible ? 1 : 0;
}

HWND GetParent(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Window *w = find(window);
  return w ? w->parent : nullptr;
}

HWND FindWindowEx(HWND parent, HWND childAfter, const char *className, const char *windowName) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  // Children are skipped up to and including childAfter, so passing each result back in walks
  // through the matches. If childAfter is not a child of parent, nothing is found.
  bool passed = childAfter == nullptr;
  for (const auto &kv : g_windows) {  // in the order the windows were made
    if (kv.second.parent != parent) continue;
    if (!passed) {
      passed = kv.first == childAfter;
      continue;
    }
    if (className && strcasecmp(kv.second.className.c_str(), className) != 0) continue;
    if (windowName && kv.second.name != windowName) continue;
    return kv.first;
  }
  return nullptr;
}

// A result of 0 is no sure sign of failure: it stands for an unknown window or index, a refused
// null procedure, or an old value that was 0.
LONG_PTR SetWindowLong(HWND window, int index, LONG_PTR value) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Window *w = find(window);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWL_WNDPROC:
      if (!value) return 0;  // a window always has a procedure
      // A replacement procedure needs this old value to chain to through CallWindowProc.
      old = reinterpret_cast<LONG_PTR>(w->procedure);
      w->procedure = reinterpret_cast<WNDPROC>(value);
      break;
    case GWL_STYLE: old = w->style, w->style = static_cast<std::uint32_t>(value); break;
    case GWL_EXSTYLE: old = w->exStyle, w->exStyle = static_cast<std::uint32_t>(value); break;
    case GWL_USERDATA: old = w->userData, w->userData = value; break;
    case GWL_ID: old = w->id, w->id = value; break;
    default: return 0;
  }
  return old;
}

LONG_PTR GetWindowLong(HWND window, int index) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Window *w = find(window);
  if (!w) return 0;
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->procedure);
    case GWL_STYLE: return w->style;
    case GWL_EXSTYLE: return w->exStyle;
    case GWL_USERDATA: return w->userData;
    case GWL_ID: return w->id;
    default: return 0;
  }
}

LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // An unknown window has a null procedure, which CallWindowProc turns into 0, the same answer
  // DefWindowProc gives.
  return CallWindowProc(procedure_of(window), window, message, wParam, lParam);
}

BOOL GetCursorPos(POINT *point) {
  int panel, x, y;
  // GetGlobalMouseState signals success with 0, the reverse of this function's result.
  if (!point || GetGlobalMouseState(&panel, &x, &y, nullptr, nullptr, nullptr) != 0) return 0;
  point->x = x;
  point->y = y;
  return 1;
}

BOOL win_test_window_rect(HWND window, int *x, int *y, int *width, int *height) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Window *w = find(window);
  if (!w) return 0;
  if (x) *x = w->x;
  if (y) *y = w->y;
  if (width) *width = w->width;
  if (height) *height = w->height;
  return 1;
}
