// The window classes this layer knows and the procedure each new window of
// a class starts with.
#pragma once

#include "win_window.h"

// "SysTreeView32" (win_treeview.cpp).
LRESULT treeview_window_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
