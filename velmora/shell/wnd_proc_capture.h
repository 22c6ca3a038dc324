// Capture of a panel window's procedure: every message goes on to the
// procedure the window had; WM_NOTIFY messages of the tree view are handed
// to the tree first, but only while the run-time's user callbacks are
// enabled (its run-state notification tells).
#pragma once

#include "win_window.h"

LRESULT UserWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int InstallWndProcCapture(HWND window);
int RemoveWndProcCapture(HWND window);
