// The common controls' tree view ("SysTreeView32") as an in-memory tree:
// items are inserted, deleted, relabelled and read through SendMessage with
// the TVM_ messages; image lists are kept but nothing is drawn. What the user
// does (select, expand, edit a label) is played by the test functions below,
// which update the tree and send the notification to the parent window's
// current procedure as WM_NOTIFY.
#pragma once

#include "win_window.h"

typedef struct _TREEITEM *HTREEITEM;
typedef struct _IMAGELIST *HIMAGELIST;

#define WC_TREEVIEW "SysTreeView32"

enum : std::uint32_t { TVS_HASBUTTONS = 0x0001, TVS_HASLINES = 0x0002, TVS_LINESATROOT = 0x0004, TVS_EDITLABELS = 0x0008 };

#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE)))

enum : UINT { TVIF_TEXT = 0x0001, TVIF_PARAM = 0x0004, TVIF_STATE = 0x0008, TVIF_HANDLE = 0x0010, TVIF_CHILDREN = 0x0040 };
enum : UINT { TVIS_SELECTED = 0x0002, TVIS_EXPANDED = 0x0020 };

struct TVITEM {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  char *pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};

struct TVINSERTSTRUCT {
  HTREEITEM hParent;       // TVI_ROOT or null: the root level
  HTREEITEM hInsertAfter;  // TVI_FIRST, TVI_LAST or an item of the same parent
  TVITEM item;
};

enum : UINT {
  TVM_INSERTITEM = 0x1100,  // lParam TVINSERTSTRUCT*: the new item, null on failure
  TVM_DELETEITEM = 0x1101,  // lParam item (TVI_ROOT: all) with its subtree
  TVM_EXPAND = 0x1102,      // wParam TVE_*, lParam item
  TVM_GETCOUNT = 0x1105,
  TVM_SETIMAGELIST = 0x1109,  // the previous list
  TVM_GETNEXTITEM = 0x110A,   // wParam TVGN_*, lParam item
  TVM_SELECTITEM = 0x110B,    // wParam TVGN_CARET, lParam item
  TVM_GETITEM = 0x110C,       // lParam TVITEM*: the text cut to cchTextMax - 1
  TVM_SETITEM = 0x110D,       // lParam TVITEM*
};
enum : WPARAM { TVGN_ROOT = 0, TVGN_NEXT = 1, TVGN_PREVIOUS = 2, TVGN_PARENT = 3, TVGN_CHILD = 4, TVGN_CARET = 9 };
enum : UINT { TVE_COLLAPSE = 1, TVE_EXPAND = 2 };
enum : UINT { TVC_UNKNOWN = 0, TVC_BYMOUSE = 1, TVC_BYKEYBOARD = 2 };

enum : int { TVN_SELCHANGED = -402, TVN_ITEMEXPANDED = -406, TVN_ENDLABELEDIT = -411 };

struct NMTREEVIEW {
  NMHDR hdr;
  UINT action;  // TVC_* for a selection, TVE_* for an expansion
  TVITEM itemOld;
  TVITEM itemNew;
  POINT ptDrag;
};

struct NMTVDISPINFO {
  NMHDR hdr;
  TVITEM item;  // pszText null: the edit was cancelled
};

void InitCommonControls(void);

enum : UINT { ILC_COLOR4 = 0x0004, ILC_COLOR32 = 0x0020, ILC_MASK = 0x0001 };
HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
int ImageList_GetImageCount(HIMAGELIST list);  // -1 for an unknown list
BOOL ImageList_Destroy(HIMAGELIST list);

// Tests play the user: each updates the tree and notifies the parent; the
// parent's procedure result is returned (-1 when the tree or item is unknown).
LRESULT treeview_test_select(HWND tree, HTREEITEM item, UINT action);      // TVC_BYMOUSE, TVC_BYKEYBOARD
LRESULT treeview_test_expand(HWND tree, HTREEITEM item, UINT action);      // TVE_EXPAND, TVE_COLLAPSE
// A null text cancels the edit; a label is taken when the procedure returns non-zero.
LRESULT treeview_test_end_label_edit(HWND tree, HTREEITEM item, const char *text);
