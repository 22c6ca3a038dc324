// The tree-view class: an in-memory tree per window, image lists, and the
// user's actions played by tests.
#include "win_treeview.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "win_window_class.h"

namespace {

// Keeps a tree of items for each tree-view window and answers the TVM_ messages sent to it.
// treeview_window_procedure finds the window's Tree in g_trees and hands it to the helpers, which
// read or change it by item handle. The storage is flat: a map from handle to Item, with parent
// and child handles as the links, so the sibling lists and the map have to change together. The
// test functions change the same trees directly, then send WM_NOTIFY to the parent window and pass
// back its answer. WM_DESTROY drops the window's tree.
struct Item {
  HTREEITEM parent = nullptr;  // null at the root level
  std::vector<HTREEITEM> children;
  std::string text;
  UINT state = 0;
  LPARAM param = 0;
};

// A non-null selected names an item present in the map: it is set only after a lookup, and
// deleting that item clears it.
struct Tree {
  std::map<HTREEITEM, Item> items;
  std::vector<HTREEITEM> roots;
  HTREEITEM selected = nullptr;
  HIMAGELIST images = nullptr;
};

struct ImageList {
  int width, height;
  UINT flags;
};

std::map<HWND, Tree> g_trees;
std::map<HIMAGELIST, ImageList> g_imageLists;
// Both are raised before use, so the first item is 0x1001 and the first list 0x2001. Item handles
// are positive and so cannot equal null or the negative TVI_ROOT, TVI_FIRST and TVI_LAST.
std::intptr_t g_lastItem = 0x1000, g_lastList = 0x2000;  // never reused

bool is_root(HTREEITEM item) { return item == nullptr || item == TVI_ROOT; }

// A non-null parent must be a known item, since operator[] would add an empty one for an unknown
// handle. The reference survives the insertion of other items, because std::map does not move its
// entries.
std::vector<HTREEITEM> &siblings(Tree &t, HTREEITEM parent) { return parent ? t.items[parent].children : t.roots; }

Item *item_of(Tree &t, HTREEITEM item) {
  auto it = t.items.find(item);
  return it == t.items.end() ? nullptr : &it->second;
}

// Fields not named in the mask keep their value, and so does the label when the text is null.
// State bits outside stateMask survive too: state 0x0020 with stateMask 0x0002 and new state
// 0x0002 gives 0x0022.
void apply(Item &item, const TVITEM &from) {
  if ((from.mask & TVIF_TEXT) && from.pszText) item.text = from.pszText;
  if (from.mask & TVIF_STATE) item.state = (item.state & ~from.stateMask) | (from.state & from.stateMask);
  if (from.mask & TVIF_PARAM) item.param = from.lParam;
}

HTREEITEM insert(Tree &t, const TVINSERTSTRUCT *in) {
  if (!in) return nullptr;
  HTREEITEM parent = is_root(in->hParent) ? nullptr : in->hParent;
  if (parent && !item_of(t, parent)) return nullptr;
  std::vector<HTREEITEM> &list = siblings(t, parent);
  // Stays at the end for TVI_LAST and for a null hInsertAfter.
  auto at = list.end();
  if (in->hInsertAfter == TVI_FIRST) {
    at = list.begin();
  } else if (in->hInsertAfter && in->hInsertAfter != TVI_LAST) {
    at = std::find(list.begin(), list.end(), in->hInsertAfter);
    if (at == list.end()) return nullptr;  // not an item of this parent
    ++at;
  }
  // The refusals all lie above this line, so a failed insertion uses up no handle and leaves no
  // link without an item.
  HTREEITEM handle = reinterpret_cast<HTREEITEM>(++g_lastItem);
  list.insert(at, handle);
  Item item;
  item.parent = parent;
  apply(item, in->item);
  t.items[handle] = item;
  return handle;
}

// Takes the item and its descendants out of the map but leaves the item's handle in its parent's
// list, which remove has already cleaned. The selection is cleared if it lies anywhere in the
// subtree.
void erase_subtree(Tree &t, HTREEITEM item) {
  Item *i = item_of(t, item);
  if (!i) return;
  for (HTREEITEM child : std::vector<HTREEITEM>(i->children)) erase_subtree(t, child);
  if (t.selected == item) t.selected = nullptr;
  t.items.erase(item);
}

BOOL remove(Tree &t, HTREEITEM item) {
  // A null handle counts as the root level, so it empties the whole tree just as TVI_ROOT does.
  if (is_root(item)) {
    t.items.clear();
    t.roots.clear();
    t.selected = nullptr;
    return 1;
  }
  Item *i = item_of(t, item);
  if (!i) return 0;
  // The link is cut first because it needs i->parent, and erase_subtree destroys the Item that i
  // points to.
  std::vector<HTREEITEM> &list = siblings(t, i->parent);
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
  erase_subtree(t, item);
  return 1;
}

// The label is not passed on: pszText stays null. For a null handle, as when nothing was selected
// before, the state, parameter and child flag stay 0.
void describe(Tree &t, HTREEITEM handle, TVITEM *out) {
  std::memset(out, 0, sizeof *out);
  out->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_CHILDREN;
  out->hItem = handle;
  out->stateMask = TVIS_SELECTED | TVIS_EXPANDED;
  if (Item *i = item_of(t, handle)) {
    out->state = i->state;
    out->lParam = i->param;
    out->cChildren = i->children.empty() ? 0 : 1;
  }
}

BOOL get_item(Tree &t, TVITEM *to) {
  if (!to) return 0;
  Item *i = item_of(t, to->hItem);
  if (!i) return 0;
  if ((to->mask & TVIF_TEXT) && to->pszText && to->cchTextMax > 0) {
    // Never past the room given: the text is cut and always ended.
    size_t n = std::min(i->text.size(), static_cast<size_t>(to->cchTextMax - 1));
    // With cchTextMax 4 the label "Motor" gives n = min(5, 3) = 3, so "Mot" and the ending zero
    // fill the four bytes.
    std::memcpy(to->pszText, i->text.data(), n);
    to->pszText[n] = '\0';
  }
  if (to->mask & TVIF_STATE) to->state = i->state & to->stateMask;
  if (to->mask & TVIF_PARAM) to->lParam = i->param;
  if (to->mask & TVIF_CHILDREN) to->cChildren = i->children.empty() ? 0 : 1;
  return 1;
}

HTREEITEM next_item(Tree &t, WPARAM relation, HTREEITEM item) {
  // The root and caret queries ignore item, so they are answered before the lookup that gives null
  // for an unknown one.
  if (relation == TVGN_ROOT) return t.roots.empty() ? nullptr : t.roots.front();
  if (relation == TVGN_CARET) return t.selected;
  Item *i = item_of(t, item);
  if (!i) return nullptr;
  if (relation == TVGN_PARENT) return i->parent;
  if (relation == TVGN_CHILD) return i->children.empty() ? nullptr : i->children.front();
  std::vector<HTREEITEM> &list = siblings(t, i->parent);
  auto at = std::find(list.begin(), list.end(), item);
  if (relation == TVGN_NEXT) return at + 1 < list.end() ? *(at + 1) : nullptr;
  if (relation == TVGN_PREVIOUS) return at > list.begin() ? *(at - 1) : nullptr;
  return nullptr;
}

// The old flag is cleared before the new one is set, so selecting the same item again leaves it
// flagged. A null item just clears the selection.
void select(Tree &t, HTREEITEM item) {
  if (Item *old = item_of(t, t.selected)) old->state &= ~TVIS_SELECTED;
  t.selected = item;
  if (Item *i = item_of(t, item)) i->state |= TVIS_SELECTED;
}

NMHDR header(HWND tree, int code) {
  NMHDR h;
  h.hwndFrom = tree;
  h.idFrom = static_cast<UINT_PTR>(GetWindowLong(tree, GWL_ID));
  h.code = static_cast<UINT>(code);
  return h;
}

// SendMessage returns after the parent's procedure has run, so the callers can pass a structure
// that lives on their stack.
LRESULT notify(HWND tree, const NMHDR *h) {
  return SendMessage(GetParent(tree), WM_NOTIFY, h->idFrom, reinterpret_cast<LPARAM>(h));
}

}  // namespace

LRESULT treeview_window_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled ahead of the lookup below, which makes an empty tree for a window that has none yet.
  if (message == WM_DESTROY) {
    g_trees.erase(window);
    return 0;
  }
  Tree &t = g_trees[window];
  switch (message) {
    case TVM_INSERTITEM: return reinterpret_cast<LRESULT>(insert(t, reinterpret_cast<const TVINSERTSTRUCT *>(lParam)));
    case TVM_DELETEITEM: return remove(t, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND: {
      Item *i = item_of(t, reinterpret_cast<HTREEITEM>(lParam));
      if (!i) return 0;
      if (wParam == TVE_EXPAND) i->state |= TVIS_EXPANDED;
      else if (wParam == TVE_COLLAPSE) i->state &= ~TVIS_EXPANDED;
      else return 0;
      return 1;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(t.items.size());
    case TVM_SETIMAGELIST: {
      HIMAGELIST old = t.images;
      t.images = reinterpret_cast<HIMAGELIST>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(next_item(t, wParam, reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM: {
      HTREEITEM item = reinterpret_cast<HTREEITEM>(lParam);
      // Null is let through to clear the selection. Unlike treeview_test_select, this path sends
      // no notification.
      if (wParam != TVGN_CARET || (item && !item_of(t, item))) return 0;
      select(t, item);
      return 1;
    }
    case TVM_GETITEM: return get_item(t, reinterpret_cast<TVITEM *>(lParam));
    case TVM_SETITEM: {
      const TVITEM *from = reinterpret_cast<const TVITEM *>(lParam);
      Item *i = from ? item_of(t, from->hItem) : nullptr;
      if (!i) return 0;
      apply(*i, *from);
      return 1;
    }
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

void InitCommonControls(void) {}

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int, int) {
  if (width <= 0 || height <= 0) return nullptr;
  HIMAGELIST list = reinterpret_cast<HIMAGELIST>(++g_lastList);
  g_imageLists[list] = ImageList{width, height, flags};
  return list;
}

int ImageList_GetImageCount(HIMAGELIST list) { return g_imageLists.count(list) ? 0 : -1; }

BOOL ImageList_Destroy(HIMAGELIST list) { return g_imageLists.erase(list) ? 1 : 0; }

LRESULT treeview_test_select(HWND tree, HTREEITEM item, UINT action) {
  auto it = g_trees.find(tree);
  if (it == g_trees.end() || !item_of(it->second, item)) return -1;
  Tree &t = it->second;
  NMTREEVIEW nm;
  std::memset(&nm, 0, sizeof nm);
  nm.hdr = header(tree, TVN_SELCHANGED);
  nm.action = action;
  // Taken before select overwrites it. The items are described afterwards, so itemOld shows no
  // TVIS_SELECTED unless it is the same item as itemNew.
  HTREEITEM old = t.selected;
  select(t, item);
  describe(t, old, &nm.itemOld);
  describe(t, item, &nm.itemNew);
  return notify(tree, &nm.hdr);
}

LRESULT treeview_test_expand(HWND tree, HTREEITEM item, UINT action) {
  auto it = g_trees.find(tree);
  if (it == g_trees.end()) return -1;
  Item *i = item_of(it->second, item);
  if (!i || (action != TVE_EXPAND && action != TVE_COLLAPSE)) return -1;
  if (action == TVE_EXPAND) i->state |= TVIS_EXPANDED;
  else i->state &= ~TVIS_EXPANDED;
  NMTREEVIEW nm;
  std::memset(&nm, 0, sizeof nm);
  nm.hdr = header(tree, TVN_ITEMEXPANDED);
  nm.action = action;
  describe(it->second, item, &nm.itemNew);
  return notify(tree, &nm.hdr);
}

LRESULT treeview_test_end_label_edit(HWND tree, HTREEITEM item, const char *text) {
  auto it = g_trees.find(tree);
  if (it == g_trees.end() || !item_of(it->second, item)) return -1;
  NMTVDISPINFO nm;
  std::memset(&nm, 0, sizeof nm);
  nm.hdr = header(tree, TVN_ENDLABELEDIT);
  describe(it->second, item, &nm.item);
  // A writable copy, as pszText is a plain char pointer. Changes the procedure makes in it are not
  // kept: the label is set from text. For "ab" cchTextMax is 3, counting the ending zero.
  std::string edited = text ? text : "";
  nm.item.mask |= TVIF_TEXT;
  nm.item.pszText = text ? &edited[0] : nullptr;
  nm.item.cchTextMax = static_cast<int>(edited.size() + 1);
  LRESULT r = notify(tree, &nm.hdr);
  // The procedure may have deleted the tree or the item meanwhile.
  auto again = g_trees.find(tree);
  if (text && r && again != g_trees.end())
    if (Item *i = item_of(again->second, item)) i->text = text;
  return r;
}
