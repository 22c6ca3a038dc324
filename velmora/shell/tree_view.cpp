// The tree control itself: creation on a panel with the window-procedure
// capture, removal, style, placement, and the notifications that go to the
// report editor.
#include "tree_view.h"

#include <cstdlib>

#include "cvi_userint.h"
#include "shell_services.h"
#include "shell_standins.h"
#include "tree_view_state.h"
#include "wnd_proc_capture.h"

namespace {

// The program's style bits and the tree styles they stand for; the last row
// is only reported.
const struct {
  int bit;
  std::uint32_t style;
  // A row with false here is reported by TV_GetCtrlAttribute but skipped by TV_SetCtrlAttribute.
  bool settable;
} kStyleBits[] = {
    {0x01, TVS_HASBUTTONS, true},
    {0x02, TVS_HASLINES, true},
    {0x08, TVS_LINESATROOT, true},
    {0x20, TVS_EDITLABELS, false},
};
// Must name the same styles as the settable rows above: a settable style left out here could be
// switched on but never off again.
const std::uint32_t kSettableStyles = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;

// Two image lists are made as the tree's look once asked for; nothing is
// ever added to them, so none is attached and the items carry no images.
int InitTreeViewImageLists(HWND tree) {
  HIMAGELIST small = ImageList_Create(17, 17, ILC_COLOR4, 3, 0);
  if (!small) return 0;
  InitCommonControls();
  HIMAGELIST normal = ImageList_Create(32, 32, ILC_COLOR4, 3, 0);
  int attached = 0;
  if (normal && ImageList_GetImageCount(normal) > 2) {
    SendMessage(tree, TVM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(normal));
    attached = 1;
  }
  ImageList_Destroy(small);
  // A tree control does not destroy an image list given to it, so a list that was not attached has
  // to be released here, and an attached one must stay alive.
  if (normal && !attached) ImageList_Destroy(normal);
  return attached;
}

// Each record owns its Text, which ListDispose knows nothing of, so the texts are freed first.
// List positions count from 1. The list handle must not be used afterwards.
void free_records(ListType items) {
  for (size_t k = 1; k <= ListNumItems(items); k++) {
    TreeItemRecord *r = static_cast<TreeItemRecord *>(ListGetPtrToItem(items, static_cast<ssize_t>(k)));
    std::free(r->Text);
    r->Text = nullptr;
  }
  ListDispose(items);
}

}  // namespace

// The one state shared by all functions here, made on the first call; it allows for a single tree
// at a time.
TreeViewState &tree_view_state(void) {
  static TreeViewState state;
  return state;
}

// Everything that can fail comes before the shared state is written, so a refused or failed call
// leaves that state as it was. A second tree is refused until TV_RemoveTreeCtrl has run.
int TV_CreateTreeCtrl(int panel, int top, int left, int height, int width) {
  TreeViewState &s = tree_view_state();
  if (s.tree) return kTvRefused;
  ListType items = ListCreate(sizeof(TreeItemRecord));
  if (!items) return kTvNoMemory;
  int handle = 0;
  if (GetPanelAttribute(panel, ATTR_SYSTEM_WINDOW_HANDLE, &handle) != 0 || handle == 0) {
    // The list is still empty on the failure paths, so disposing of it is enough and there are no
    // texts to free.
    ListDispose(items);
    return kTvBadValue;
  }
  HWND parent = reinterpret_cast<HWND>(static_cast<std::intptr_t>(handle));
  InitCommonControls();
  // The window call takes left, top, width, height, while this function receives top, left,
  // height, width.
  HWND tree = CreateWindowEx(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_ACCEPTFILES, WC_TREEVIEW, "",
                             WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_LINESATROOT | TVS_HASLINES | TVS_HASBUTTONS, left,
                             top, width, height, parent, nullptr, nullptr, nullptr);
  if (!tree) {
    ListDispose(items);
    return kTvNoMemory;
  }
  InitTreeViewImageLists(tree);
  // TV_Message ignores notifications until the tree and its parent are stored, so both are set
  // before the capture is installed.
  s.parent = parent;
  s.tree = tree;
  s.items = items;
  InstallWndProcCapture(parent);
  return 0;
}

// The capture goes first, while the parent is still known, so that notifications sent during the
// window's destruction do not come in through it. The records are freed only once the window is
// gone. Without a tree the call does nothing and returns 0.
int TV_RemoveTreeCtrl(void) {
  TreeViewState &s = tree_view_state();
  if (!s.tree) return 0;
  RemoveWndProcCapture(s.parent);
  DestroyWindow(s.tree);
  free_records(s.items);
  // A fresh state drops the handles just released, which makes TV_RecordCount give 0 and lets a
  // new tree be created.
  s = TreeViewState();
  return 0;
}

// Only attribute 1 exists, with a value from 0 to 15. The value replaces all three settable styles
// at once: 3 switches buttons and lines on and the lines at the root off.
int TV_SetCtrlAttribute(int attribute, int value) {
  if (attribute != 1) return kTvBadAttribute;
  if (value < 0 || value > 15) return kTvBadValue;
  TreeViewState &s = tree_view_state();
  if (!s.tree) return kTvRefused;
  // The window's other style bits, such as child and visible, share this word and must be kept.
  std::uint32_t style = static_cast<std::uint32_t>(GetWindowLong(s.tree, GWL_STYLE)) & ~kSettableStyles;
  for (const auto &row : kStyleBits)
    if (row.settable && (value & row.bit)) style |= row.style;
  SetWindowLong(s.tree, GWL_STYLE, static_cast<LONG_PTR>(style));
  return 0;
}

// Reads the window's present style and not a remembered value. The three styles given at creation
// read back as 1 + 2 + 8 = 11.
int TV_GetCtrlAttribute(int attribute, int *value) {
  if (attribute != 1) return kTvBadAttribute;
  if (!value) return kTvBadValue;
  TreeViewState &s = tree_view_state();
  if (!s.tree) return kTvRefused;
  std::uint32_t style = static_cast<std::uint32_t>(GetWindowLong(s.tree, GWL_STYLE));
  *value = 0;
  for (const auto &row : kStyleBits)
    if (style & row.style) *value |= row.bit;
  return 0;
}

int TV_SetVisible(int show, int top, int left, int height, int width) {
  TreeViewState &s = tree_view_state();
  if (!s.tree) return 0;  // the main window places a tree only when the editor made one
  // The tree is moved even when it is about to be hidden; any show value other than 1 hides it.
  MoveWindow(s.tree, left, top, width, height, 1);
  ShowWindow(s.tree, show == 1 ? SW_SHOW : SW_HIDE);
  return 0;
}

// Turns the tree's notifications into calls of the report editor's callback. It returns 0 on every
// path, whether or not the message was used.
LRESULT TV_Message(HWND window, UINT message, WPARAM, LPARAM notification) {
  TreeViewState &s = tree_view_state();
  const NMHDR *header = reinterpret_cast<const NMHDR *>(notification);
  // The notification is a pointer to a header only for WM_NOTIFY, so the message is tested before
  // the header is read. Other controls on the same parent are told apart by the sender's window.
  if (message != WM_NOTIFY || !s.tree || window != s.parent || !header || header->hwndFrom != s.tree) return 0;
  int code = static_cast<int>(header->code);
  if (code == TVN_ENDLABELEDIT) {
    const NMTVDISPINFO *info = reinterpret_cast<const NMTVDISPINFO *>(notification);
    if (!info->item.pszText) return 0;  // the user cancelled the edit
    HTREEITEM item = info->item.hItem;
    // The editor hears of the edit only after the rename succeeded.
    if (TV_RenameItem(item, info->item.pszText) != 0) return 0;
    const TreeItemRecord *r = tree_record_of(item);
    services::TreeView_Callback(item, 0x0F, kTvEventLabelEdited | (r && r->HasChildren ? kTvEventHasChildren : 0));
    return 0;
  }
  if (code != TVN_SELCHANGED && code != TVN_ITEMEXPANDED) return 0;
  const NMTREEVIEW *tv = reinterpret_cast<const NMTREEVIEW *>(notification);
  HTREEITEM item = tv->itemNew.hItem;
  const TreeItemRecord *r = item ? tree_record_of(item) : nullptr;
  // A selection change may come with no new item, and an item without a record is not reported
  // either.
  if (!r) return 0;
  bool bit2 = (tv->action & 2) != 0;  // by keyboard, or the expand action
  bool selected = (tv->itemNew.state & TVIS_SELECTED) != 0, expanded = (tv->itemNew.state & TVIS_EXPANDED) != 0;
  int mask = 0, event = 0;
  // An item without children is reported as selected without looking at its state bits.
  if (!r->HasChildren) {
    event = kTvEventSelChanged | kTvEventSelected | (bit2 ? kTvEventKeyboardOrExpand : 0);
    mask = 0x3F;
  } else if (code == TVN_ITEMEXPANDED) {
    // Here the action tells whether the item was opened or closed; a selection change, below,
    // takes that from the item's state.
    event = kTvEventHasChildren | (selected ? kTvEventSelected : 0) | (tv->action == TVE_EXPAND ? kTvEventExpanded : 0);
    mask = 0x6F;
  } else {
    // An open folder selected by keyboard sets all five flags.
    event = kTvEventHasChildren | kTvEventSelChanged | (bit2 ? kTvEventKeyboardOrExpand : 0) |
            (selected ? kTvEventSelected : 0) | (expanded ? kTvEventExpanded : 0);
    mask = 0x7F;
  }
  services::TreeView_Callback(item, mask, event);
  return 0;
}

HWND TV_TreeWindow(void) { return tree_view_state().tree; }

size_t TV_RecordCount(void) {
  ListType items = tree_view_state().items;
  return items ? ListNumItems(items) : 0;
}

// Positions run from 1 to the record count; 0, a larger position or a missing tree gives null.
const TreeItemRecord *TV_RecordAt(size_t position) {
  return position >= 1 && position <= TV_RecordCount() ? tree_record_at(position) : nullptr;
}
