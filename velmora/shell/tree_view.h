// The report editor's export item tree: one "SysTreeView32" control at a
// time on a panel, with a list of item records that mirrors its structure
// (parent, first child, next sibling) so that items are found, copied,
// moved and deleted as folders and documents. The tree's notifications
// reach the report editor through the panel's captured window procedure.
#pragma once

#include <cstddef>

#include "win_treeview.h"

struct TreeItemRecord {
  HTREEITEM hItem;
  char *Text;  // owned copy of the label
  int HasChildren;
  HTREEITEM Parent;  // 0 at the root level
  HTREEITEM FirstChild;
  HTREEITEM NextSibling;
};

// Result codes.
enum {
  kTvRefused = -50,        // refused by the tree's structure
  kTvNoMemory = -100,
  kTvParentNotFound = -101,
  kTvItemNotFound = -102,
  kTvBadAttribute = -103,  // or search kind
  kTvBadValue = -104,      // or missing argument
  kTvBadText = -105,       // empty text, or start position out of range
};

// Insert and copy places relative to the reference item.
enum { kTvBefore = 0, kTvAfter = 1, kTvFirstChild = 2 };

// Search kinds of TV_FindItem: the record field compared with *value.
enum {
  kTvFindItem = 20,
  kTvFindText = 21,  // without regard to case; value is the text
  kTvFindHasChildren = 22,  // value is an int
  kTvFindParent = 23,
  kTvFindFirstChild = 24,
  kTvFindNextSibling = 25,
};

// Notification bits passed to the report editor.
enum {
  kTvEventHasChildren = 0x01,
  kTvEventSelChanged = 0x02,
  kTvEventLabelEdited = 0x04,
  kTvEventKeyboardOrExpand = 0x10,
  kTvEventSelected = 0x20,
  kTvEventExpanded = 0x40,
};

int TV_CreateTreeCtrl(int panel, int top, int left, int height, int width);
int TV_RemoveTreeCtrl(void);
// Attribute 1, the style: 0x01 buttons, 0x02 lines, 0x08 lines at the root
// (set 0..15); get adds 0x20 while labels are editable.
int TV_SetCtrlAttribute(int attribute, int value);
int TV_GetCtrlAttribute(int attribute, int *value);
int TV_SetVisible(int show, int top, int left, int height, int width);
int TV_AddItem(HTREEITEM parent, const char *text, HTREEITEM *item);
int TV_InsertItem(HTREEITEM reference, int mode, const char *text, HTREEITEM *item);
int TV_CopyItem(HTREEITEM source, HTREEITEM target, int mode, HTREEITEM *item);
int TV_MoveItem(HTREEITEM source, HTREEITEM target, int mode, HTREEITEM *item);
int TV_DeleteDocument(HTREEITEM item);
int TV_DeleteFolder(HTREEITEM item);
int TV_RenameItem(HTREEITEM item, const char *text);
// Any output may be null; the text is cut to the buffer (always ended).
int TV_GetInfo(HTREEITEM item, HTREEITEM *parent, int *hasChildren, char *text, int textLength, HTREEITEM *firstChild,
               HTREEITEM *nextSibling);
// Scans from *startPosition (1 when null); the match's position goes back
// to *startPosition and its handle to *item, each when given.
int TV_FindItem(int kind, const void *value, int *startPosition, HTREEITEM *item);
int Cmp_hItemtohItem_DEF(void *record1, void *record2);  // 0 equal, -1 different
// The tree's WM_NOTIFY messages to its parent: label edits, selection and
// expansion, passed on to TreeView_Callback.
LRESULT TV_Message(HWND window, UINT message, WPARAM wParam, LPARAM notification);

// Tests: the tree window (null when there is none), the records in list order.
HWND TV_TreeWindow(void);
size_t TV_RecordCount(void);
const TreeItemRecord *TV_RecordAt(size_t position);  // 1-based; null past the end
