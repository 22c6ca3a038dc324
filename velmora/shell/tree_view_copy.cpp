// Copying and moving documents and whole folders. A folder is never copied
// into its own subtree: the copy would land among the items it is still
// walking and copy its own new items again.
#include "tree_view.h"

#include <string>

#include "tree_view_state.h"

namespace {

// The item the new one would hang under when placed at (target, mode).
HTREEITEM parent_of_place(const TreeItemRecord &target, int mode) {
  return mode == kTvFirstChild ? target.hItem : target.Parent;
}

// True when that parent is the source or lies below it.
bool lands_inside(HTREEITEM source, const TreeItemRecord &target, int mode) {
  for (HTREEITEM at = parent_of_place(target, mode); at;) {
    if (at == source) return true;
    const TreeItemRecord *r = tree_record_of(at);
    at = r ? r->Parent : nullptr;
  }
  return false;
}

int CopyFolder(HTREEITEM source, HTREEITEM target, int mode, HTREEITEM *root) {
  const TreeItemRecord *s = tree_record_of(source);
  if (!s) return kTvItemNotFound;
  std::string text = s->Text ? s->Text : "";
  HTREEITEM copy = nullptr;
  int rc = TV_InsertItem(target, mode, text.c_str(), &copy);
  if (rc != 0) return rc;
  if (root) *root = copy;
  // Records move in the list with every insertion: read them afresh each time.
  s = tree_record_of(source);
  HTREEITEM child = s ? s->FirstChild : nullptr, previous = nullptr;
  while (child) {
    const TreeItemRecord *c = tree_record_of(child);
    if (!c) return kTvItemNotFound;
    HTREEITEM next = c->NextSibling;
    HTREEITEM made = nullptr;
    HTREEITEM reference = previous ? previous : copy;
    int placeMode = previous ? kTvAfter : kTvFirstChild;
    rc = c->HasChildren ? CopyFolder(child, reference, placeMode, &made) : TV_CopyItem(child, reference, placeMode, &made);
    if (rc != 0) return rc;  // what was copied so far stays
    previous = made;
    child = next;
  }
  return 0;
}

}  // namespace

int TV_CopyItem(HTREEITEM source, HTREEITEM target, int mode, HTREEITEM *item) {
  size_t from = tree_record_position(source), to = tree_record_position(target);
  if (!from || !to) return kTvItemNotFound;
  const TreeItemRecord s = *tree_record_at(from), t = *tree_record_at(to);
  if (!s.HasChildren) {
    std::string text = s.Text ? s.Text : "";
    return TV_InsertItem(target, mode, text.c_str(), item);
  }
  if (mode == kTvFirstChild && target == source) return kTvRefused;
  // Listed after the folder but before its next sibling: inside it.
  size_t next = s.NextSibling ? tree_record_position(s.NextSibling) : 0;
  if (to > from && next && to < next) return kTvRefused;
  if (lands_inside(source, t, mode)) return kTvRefused;
  return CopyFolder(source, target, mode, item);
}

int TV_MoveItem(HTREEITEM source, HTREEITEM target, int mode, HTREEITEM *item) {
  const TreeItemRecord *s = tree_record_of(source);
  if (!s) return kTvItemNotFound;
  const TreeItemRecord *t = tree_record_of(target);
  // Under itself the source could not be deleted after the copy.
  if (t && lands_inside(source, *t, mode)) return kTvRefused;
  HTREEITEM made = nullptr;
  int rc = TV_CopyItem(source, target, mode, &made);
  if (rc != 0) return rc;
  s = tree_record_of(source);
  rc = s && s->HasChildren ? TV_DeleteFolder(source) : TV_DeleteDocument(source);
  if (rc != 0) return rc;
  if (item) *item = made;
  return 0;
}
