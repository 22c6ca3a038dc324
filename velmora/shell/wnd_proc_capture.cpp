// The panel window's procedure is replaced by UserWndProc, which looks at
// the tree's notifications and chains every message to the procedure the
// window had. While the run-time has user callbacks disabled, nothing of the
// program may run, so the notifications are then only passed on.
#include "wnd_proc_capture.h"

#include "cvi_utility.h"
#include "tree_view.h"
#include "win_treeview.h"

namespace {
WNDPROC g_original = nullptr;
HWND g_captured = nullptr;
bool g_callbacksEnabled = true;

void run_state_changed(int action, void *) {
  if (action == kRunState_DisableCallbacks) g_callbacksEnabled = false;
  if (action == kRunState_EnableCallbacks) g_callbacksEnabled = true;
}
}  // namespace

LRESULT UserWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const NMHDR *header = reinterpret_cast<const NMHDR *>(lParam);
  HWND tree = TV_TreeWindow();
  if (g_callbacksEnabled && message == WM_NOTIFY && window == g_captured && header && tree && header->hwndFrom == tree)
    TV_Message(window, message, wParam, lParam);
  WNDPROC original = window == g_captured ? g_original : nullptr;
  return original ? CallWindowProc(original, window, message, wParam, lParam)
                  : DefWindowProc(window, message, wParam, lParam);
}

int InstallWndProcCapture(HWND window) {
  InitCommonControls();
  LONG_PTR previous = SetWindowLong(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(UserWndProc));
  if (!previous) return -1;
  g_original = reinterpret_cast<WNDPROC>(previous);
  g_captured = window;
  g_callbacksEnabled = true;
  InstallRunStateChangeCallback(run_state_changed, nullptr);
  return 0;
}

int RemoveWndProcCapture(HWND window) {
  if (!window || window != g_captured) return -1;
  SetWindowLong(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_original));
  InstallRunStateChangeCallback(nullptr, nullptr);
  g_original = nullptr;
  g_captured = nullptr;
  return 0;
}
