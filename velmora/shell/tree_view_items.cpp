// The tree's items and their records: add, insert, delete, rename, read and
// find. Every change is made to the tree and to the records together, so
// that the records' chains (FirstChild, NextSibling) always describe the
// tree's order.
#include "tree_view.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "tree_view_state.h"

namespace {

// The caller owns the result and releases it with std::free; null means the memory ran out. The
// text itself must not be null.
char *copy_text(const char *text) {
  size_t n = std::strlen(text);
  char *copy = static_cast<char *>(std::malloc(n + 1));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

// Puts a new item into the tree under parent (null: the root level) after
// the given item (TVI_FIRST, TVI_LAST or a sibling).
HTREEITEM insert_into_tree(HTREEITEM parent, HTREEITEM after, const char *text) {
  // Only the text is marked valid in the mask; the zeroed rest keeps stray stack values out of the
  // message.
  TVINSERTSTRUCT in;
  std::memset(&in, 0, sizeof in);
  in.hParent = parent ? parent : TVI_ROOT;
  in.hInsertAfter = after;
  in.item.mask = TVIF_TEXT;
  in.item.pszText = const_cast<char *>(text);
  return reinterpret_cast<HTREEITEM>(SendMessage(tree_view_state().tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
}

// A new record at a list position (END_OF_LIST: appended); false when the
// tree item or the record could not be made (nothing is left behind).
bool add_record(HTREEITEM parent, HTREEITEM after, const char *text, HTREEITEM nextSibling, ssize_t position,
                HTREEITEM *made) {
  // The label copy comes first, then the tree item, then the record, so each failure has only the
  // earlier steps to undo. On false, *made is left untouched.
  char *copy = copy_text(text);
  if (!copy) return false;
  HTREEITEM handle = insert_into_tree(parent, after, text);
  if (!handle) {
    std::free(copy);
    return false;
  }
  // HasChildren and FirstChild start empty, and the caller must still link the new item into its
  // parent or previous sibling. Once the record is in the list, it owns the copied label.
  TreeItemRecord r{handle, copy, 0, parent, nullptr, nextSibling};
  if (!ListInsertItem(tree_view_state().items, &r, position)) {
    SendMessage(tree_view_state().tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(handle));
    std::free(copy);
    return false;
  }
  *made = handle;
  return true;
}

// A linear scan from a 1-based position, so 0 is free to mean no match. For the handle kinds and
// HasChildren, value points to the value to compare; for kTvFindText it is the string itself.
size_t find_by(int kind, const void *value, size_t from) {
  for (size_t k = from; k <= TV_RecordCount(); k++) {
    const TreeItemRecord *r = tree_record_at(k);
    bool match = false;
    switch (kind) {
      case kTvFindItem: match = r->hItem == *static_cast<const HTREEITEM *>(value); break;
      case kTvFindText: match = r->Text && strcasecmp(r->Text, static_cast<const char *>(value)) == 0; break;
      case kTvFindHasChildren: match = r->HasChildren == *static_cast<const int *>(value); break;
      case kTvFindParent: match = r->Parent == *static_cast<const HTREEITEM *>(value); break;
      case kTvFindFirstChild: match = r->FirstChild == *static_cast<const HTREEITEM *>(value); break;
      case kTvFindNextSibling: match = r->NextSibling == *static_cast<const HTREEITEM *>(value); break;
      default: break;
    }
    if (match) return k;
  }
  return 0;
}

}  // namespace

// Only the handles are compared, so a key record with nothing but hItem filled in is enough for a
// search.
int Cmp_hItemtohItem_DEF(void *record1, void *record2) {
  return static_cast<TreeItemRecord *>(record1)->hItem == static_cast<TreeItemRecord *>(record2)->hItem ? 0 : -1;
}

// The null handle has no record and gives 0, which callers can test like any other unknown item.
size_t tree_record_position(HTREEITEM item) {
  ListType items = tree_view_state().items;
  if (!items || !item) return 0;
  TreeItemRecord key{};
  key.hItem = item;
  return ListFindItem(items, &key, FRONT_OF_LIST, Cmp_hItemtohItem_DEF);
}

TreeItemRecord *tree_record_at(size_t position) {
  return static_cast<TreeItemRecord *>(ListGetPtrToItem(tree_view_state().items, static_cast<ssize_t>(position)));
}

// The pointer leads into the list, so fetch it again after any insertion or removal.
TreeItemRecord *tree_record_of(HTREEITEM item) {
  size_t at = tree_record_position(item);
  return at ? tree_record_at(at) : nullptr;
}

// The null handle needs its own answer: the last item of every chain has a null NextSibling, so a
// search for null would return one of those as a predecessor.
size_t tree_predecessor_position(HTREEITEM item) { return item ? find_by(kTvFindNextSibling, &item, 1) : 0; }

// Appends an item as the last child of parent, or as the last root item when parent is null. An
// empty label is accepted here, though TV_InsertItem refuses one.
int TV_AddItem(HTREEITEM parent, const char *text, HTREEITEM *item) {
  if (!tree_view_state().tree) return kTvRefused;
  if (!text) return kTvBadValue;
  if (parent && !tree_record_position(parent)) return kTvParentNotFound;
  // The parent's last child (or the last root item) gets the new item as its next sibling.
  HTREEITEM none = nullptr;
  // The chain's end must be found before the new record exists, since that record also has this
  // parent and no next sibling. With root items A and B at positions 1 and 2, the scan gives 2, C
  // is appended at 3, and B's NextSibling becomes C.
  size_t last = 0;
  for (size_t k = 1; k <= TV_RecordCount() && !last; k++) {
    const TreeItemRecord *r = tree_record_at(k);
    if (r->Parent == parent && r->NextSibling == none) last = k;
  }
  HTREEITEM made = nullptr;
  if (!add_record(parent, TVI_LAST, text, nullptr, END_OF_LIST, &made)) return kTvNoMemory;
  if (parent) {
    TreeItemRecord *p = tree_record_of(parent);
    p->HasChildren = 1;
    if (!p->FirstChild) {
      p->FirstChild = made;
      last = 0;
    }
  }
  if (last) tree_record_at(last)->NextSibling = made;
  if (item) *item = made;
  return 0;
}

// Places an item before or after the reference, or as its first child. The new record takes over
// the link to its successor, then the predecessor or parent is pointed at the new item. An unknown
// mode is refused before anything changes.
int TV_InsertItem(HTREEITEM reference, int mode, const char *text, HTREEITEM *item) {
  size_t at = tree_record_position(reference);
  if (!at) return kTvItemNotFound;
  if (!text || !*text) return kTvBadText;
  // A copy, because inserting a record may move the one a pointer would refer to.
  TreeItemRecord ref = *tree_record_at(at);
  HTREEITEM made = nullptr;
  if (mode == kTvBefore || mode == kTvAfter) {
    // Placing before an item is treated as placing after its predecessor. With A followed by B,
    // adding X before B finds A: X gets B as its next sibling and A gets X.
    size_t before = mode == kTvAfter ? at : tree_predecessor_position(reference);
    if (before) {
      // After P, beside it: P's next sibling moves behind the new item.
      TreeItemRecord p = *tree_record_at(before);
      if (!add_record(p.Parent, p.hItem, text, p.NextSibling, static_cast<ssize_t>(before + 1), &made)) return kTvNoMemory;
      tree_record_at(before)->NextSibling = made;
    } else if (!ref.Parent) {
      // Before the first root item: first in the tree and in the list.
      if (!add_record(nullptr, TVI_FIRST, text, reference, FRONT_OF_LIST, &made)) return kTvNoMemory;
    } else {
      // Before the first child of Q: Q's new first child, listed after Q.
      size_t q = tree_record_position(ref.Parent);
      if (!q) return kTvItemNotFound;
      // The new record goes behind the parent's, so position q still names the parent afterwards.
      if (!add_record(ref.Parent, TVI_FIRST, text, reference, static_cast<ssize_t>(q + 1), &made)) return kTvNoMemory;
      tree_record_at(q)->FirstChild = made;
    }
  } else if (mode == kTvFirstChild) {
    // The former first child becomes the new item's next sibling; in a document without children
    // that link is simply null.
    if (!add_record(reference, TVI_FIRST, text, ref.FirstChild, static_cast<ssize_t>(at + 1), &made)) return kTvNoMemory;
    TreeItemRecord *r = tree_record_at(at);
    r->HasChildren = 1;
    r->FirstChild = made;
  } else {
    return kTvBadValue;
  }
  if (item) *item = made;
  return 0;
}

// Removes one item without children and closes the gap in the chain. A first root item has neither
// predecessor nor parent, so no other record changes.
int TV_DeleteDocument(HTREEITEM item) {
  size_t at = tree_record_position(item);
  if (!at) return kTvItemNotFound;
  TreeItemRecord r = *tree_record_at(at);
  if (r.HasChildren) return kTvRefused;
  size_t before = tree_predecessor_position(item);
  if (before) {
    // With A, B, C in a row, deleting B makes A point to C; deleting C leaves A or B, whichever
    // precedes it, with a null link.
    tree_record_at(before)->NextSibling = r.NextSibling;
  } else if (TreeItemRecord *q = r.Parent ? tree_record_of(r.Parent) : nullptr) {
    if (q->FirstChild == item) {
      q->FirstChild = r.NextSibling;
      if (!q->FirstChild) q->HasChildren = 0;  // its last child went: a document again
    }
  }
  ListRemoveItem(tree_view_state().items, nullptr, static_cast<ssize_t>(tree_record_position(item)));
  // r is a copy, so its Text pointer is still at hand after the record has left the list.
  std::free(r.Text);
  SendMessage(tree_view_state().tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
  return 0;
}

// Deletes the first child again and again, going down into subfolders, then the folder itself. For
// children a and b, FirstChild goes from a to b to null; the last deletion clears HasChildren,
// without which TV_DeleteDocument would refuse the folder. If a step fails, the children already
// deleted stay deleted.
int TV_DeleteFolder(HTREEITEM item) {
  const TreeItemRecord *r = tree_record_of(item);
  if (!r) return kTvItemNotFound;
  if (!r->HasChildren) return kTvRefused;
  // The record is looked up anew in each round because the deletion has changed the list.
  while ((r = tree_record_of(item)) != nullptr && r->FirstChild) {
    HTREEITEM child = r->FirstChild;
    const TreeItemRecord *c = tree_record_of(child);
    int rc = c && c->HasChildren ? TV_DeleteFolder(child) : TV_DeleteDocument(child);
    if (rc != 0) return rc;
  }
  return TV_DeleteDocument(item);
}

// An empty or null text gives kTvBadValue here, where TV_InsertItem answers kTvBadText.
int TV_RenameItem(HTREEITEM item, const char *text) {
  TreeItemRecord *r = tree_record_of(item);
  if (!r) return kTvItemNotFound;
  if (!text || !*text) return kTvBadValue;
  // The new copy is made before the old label is freed, so running out of memory leaves the item's
  // name as it was.
  char *copy = copy_text(text);
  if (!copy) return kTvNoMemory;
  std::free(r->Text);
  r->Text = copy;
  TVITEM label;
  std::memset(&label, 0, sizeof label);
  label.mask = TVIF_TEXT | TVIF_HANDLE;
  label.hItem = item;
  label.pszText = copy;
  SendMessage(tree_view_state().tree, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&label));
  return 0;
}

int TV_GetInfo(HTREEITEM item, HTREEITEM *parent, int *hasChildren, char *text, int textLength, HTREEITEM *firstChild,
               HTREEITEM *nextSibling) {
  const TreeItemRecord *r = tree_record_of(item);
  if (!r) return kTvItemNotFound;
  if (parent) *parent = r->Parent;
  if (hasChildren) *hasChildren = r->HasChildren;
  if (text && textLength > 0) {
    size_t n = r->Text ? std::strlen(r->Text) : 0;
    // One byte is kept for the end mark: with textLength 5, "Report" is cut to 4 characters and
    // arrives as "Repo".
    if (n > static_cast<size_t>(textLength - 1)) n = static_cast<size_t>(textLength - 1);
    if (n) std::memcpy(text, r->Text, n);
    text[n] = '\0';
  }
  if (firstChild) *firstChild = r->FirstChild;
  if (nextSibling) *nextSibling = r->NextSibling;
  return 0;
}

// The start position is itself searched, so to find the next match a caller passes the returned
// position plus 1. An empty list gives kTvBadText even with the default start, as 1 is already
// past its end. Without a match, both outputs keep their values.
int TV_FindItem(int kind, const void *value, int *startPosition, HTREEITEM *item) {
  if (kind < kTvFindItem || kind > kTvFindNextSibling) return kTvBadAttribute;
  if (!value) return kTvBadValue;
  int from = startPosition ? *startPosition : 1;
  if (from < 1 || static_cast<size_t>(from) > TV_RecordCount()) return kTvBadText;
  size_t at = find_by(kind, value, static_cast<size_t>(from));
  if (!at) return kTvItemNotFound;
  if (startPosition) *startPosition = static_cast<int>(at);
  if (item) *item = tree_record_at(at)->hItem;
  return 0;
}
