// State shared by the tree-view modules: the tree's parent (the panel's
// system window), the tree window and the item list. All null while no
// tree exists.
#pragma once

#include <cstddef>

#include "cvi_toolbox.h"
#include "tree_view.h"

struct TreeViewState {
  HWND parent = nullptr;
  HWND tree = nullptr;
  ListType items = nullptr;
};
TreeViewState &tree_view_state(void);

// 1-based list position of the item's record, 0 when it has none.
size_t tree_record_position(HTREEITEM item);
// The record at a position; valid until the list changes.
TreeItemRecord *tree_record_at(size_t position);
TreeItemRecord *tree_record_of(HTREEITEM item);
// Position of the first record (from position 1) whose NextSibling is the item.
size_t tree_predecessor_position(HTREEITEM item);
