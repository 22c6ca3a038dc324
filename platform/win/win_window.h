// Windows of the PC program's panels and their child windows, in memory.
// The system window handle a panel reports (ATTR_SYSTEM_WINDOW_HANDLE) names
// a window here. Every window has a window procedure that SetWindowLong
// (GWL_WNDPROC) replaces, returning the old one, and CallWindowProc chains
// to; values are pointer-sized (as SetWindowLongPtr), so a procedure is never
// cut to 32 bits. Nothing is drawn.
#pragma once

#include <cstdint>

typedef int BOOL;
typedef int LONG;
typedef unsigned int UINT;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t UINT_PTR;
typedef struct HWND__ *HWND;
typedef struct HINSTANCE__ *HINSTANCE;
typedef struct HMENU__ *HMENU;
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
  LONG x;
  LONG y;
};

enum { GWL_WNDPROC = -4, GWL_STYLE = -16, GWL_EXSTYLE = -20, GWL_USERDATA = -21, GWL_ID = -12 };
enum : UINT { WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005, WM_SHOWWINDOW = 0x0018, WM_NOTIFY = 0x004E };
enum : std::uint32_t {
  WS_CHILD = 0x40000000u, WS_VISIBLE = 0x10000000u, WS_BORDER = 0x00800000u,
  WS_EX_ACCEPTFILES = 0x00000010u, WS_EX_WINDOWEDGE = 0x00000100u, WS_EX_CLIENTEDGE = 0x00000200u,
};
enum { SW_HIDE = 0, SW_SHOW = 5 };

// The header of every WM_NOTIFY message.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

HWND CreateWindowEx(std::uint32_t exStyle, const char *className, const char *windowName, std::uint32_t style, int x,
                    int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void *param);
BOOL DestroyWindow(HWND window);  // with its child windows
BOOL IsWindow(HWND window);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL ShowWindow(HWND window, int command);  // the previous visibility
BOOL IsWindowVisible(HWND window);
HWND GetParent(HWND window);
// The next child of parent after childAfter (null: the first) of the class
// and with the name (each null: any).
HWND FindWindowEx(HWND parent, HWND childAfter, const char *className, const char *windowName);
// GWL_WNDPROC, GWL_STYLE, GWL_EXSTYLE, GWL_USERDATA, GWL_ID; 0 for an unknown window.
LONG_PTR SetWindowLong(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLong(HWND window, int index);
inline LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value) { return SetWindowLong(window, index, value); }
inline LONG_PTR GetWindowLongPtr(HWND window, int index) { return GetWindowLong(window, index); }
LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's current procedure.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The procedure windows start with: it handles nothing and returns 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The mouse pointer's position on the screen, from the run-time's model;
// non-zero on success.
BOOL GetCursorPos(POINT *point);

// Tests: the window's place and size.
BOOL win_test_window_rect(HWND window, int *x, int *y, int *width, int *height);
