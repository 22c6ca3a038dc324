// The tree's records own their texts: building and deleting items, and
// removing the tree with items left, must leave nothing behind. This test
// runs under LeakSanitizer, which sees every block no longer reachable.
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "shell/tree_view.h"

namespace {

TEST(TreeViewLeaks, BuildingAndDeletingTwoHundredItemsLeavesNothing) {
  cvi_test_reset();
  int panel = NewPanel(0, "Report editor", 40, 30, 500, 700);
  ASSERT_EQ(TV_CreateTreeCtrl(panel, 10, 20, 300, 200), 0);
  std::vector<HTREEITEM> folders;
  for (int k = 0; k < 20; k++) {
    HTREEITEM folder = nullptr;
    ASSERT_EQ(TV_AddItem(nullptr, ("folder " + std::to_string(k)).c_str(), &folder), 0);
    for (int j = 0; j < 9; j++)
      ASSERT_EQ(TV_AddItem(folder, ("a document with a longer name " + std::to_string(j)).c_str(), nullptr), 0);
    folders.push_back(folder);
  }
  ASSERT_EQ(TV_RecordCount(), 200u);
  ASSERT_EQ(TV_RenameItem(folders[3], "renamed folder"), 0);
  HTREEITEM copy = nullptr;
  ASSERT_EQ(TV_MoveItem(folders[5], folders[7], 1, &copy), 0);
  for (size_t k = 0; k < folders.size(); k += 2) ASSERT_EQ(TV_DeleteFolder(folders[k]), 0);
  ASSERT_EQ(TV_RecordCount(), 100u);
  TV_RemoveTreeCtrl();  // with the other items still in the list
  DiscardPanel(panel);
  cvi_test_reset();
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}

}  // namespace
