// The export item tree on the in-memory "SysTreeView32" control: every
// change is checked against the control's own tree, read back through its
// messages, and the records' chains must describe the same tree.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "cvi_utility.h"
#include "service_doubles.h"
#include "service_doubles.h"
#include "shell/shell_standins.h"
#include "shell/tree_view.h"
#include "shell_fixture.h"
#include "win_treeview.h"

namespace {

// Each test starts with one panel and an empty tree on it. The helpers read the tree twice, from
// the records and from the control, and write both in one notation so that the two can be compared
// as strings.
class TreeViewTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ServiceDoubles_Reset();
    panel = NewPanel(0, "Report editor", 40, 30, 500, 700);
    int handle = 0;
    GetPanelAttribute(panel, ATTR_SYSTEM_WINDOW_HANDLE, &handle);
    // The attribute delivers the window handle as an int; it is widened to pointer size before the
    // cast.
    window = reinterpret_cast<HWND>(static_cast<std::intptr_t>(handle));
    // Must be read before the tree is created, because creating it replaces the panel's window
    // procedure.
    originalProcedure = GetWindowLong(window, GWL_WNDPROC);
    ASSERT_EQ(TV_CreateTreeCtrl(panel, 10, 20, 300, 200), 0);
  }
  void TearDown() override {
    // Goes before the base clean-up because removal puts the panel's window procedure back and so
    // needs the panel. It must also tolerate a tree that a test has already removed.
    TV_RemoveTreeCtrl();
    ShellTest::TearDown();
  }

  HTREEITEM add(HTREEITEM parent, const char *text) {
    // A null parent adds a root item. If adding fails, the null returned here would therefore put
    // later children at the root.
    HTREEITEM item = nullptr;
    EXPECT_EQ(TV_AddItem(parent, text, &item), 0) << text;
    return item;
  }
  std::string label(HTREEITEM item) {
    char text[256] = "";
    TV_GetInfo(item, nullptr, nullptr, text, sizeof text, nullptr, nullptr);
    return text;
  }
  // "A(B,C(D)),E" from the records' chains.
  std::string fromRecords(HTREEITEM first) {
    std::string out;
    for (HTREEITEM at = first; at;) {
      HTREEITEM child = nullptr, next = nullptr;
      int hasChildren = 0;
      char text[256] = "";
      EXPECT_EQ(TV_GetInfo(at, nullptr, &hasChildren, text, sizeof text, &child, &next), 0);
      EXPECT_EQ(hasChildren != 0, child != nullptr) << text << ": a folder exactly while it has a first child";
      out += text;
      // Recursion goes down to the children, while the loop follows the sibling chain, so the
      // order in the string is the order of the chains.
      if (child) out += "(" + fromRecords(child) + ")";
      if (next) out += ",";
      at = next;
    }
    return out;
  }
  // The same from the control itself.
  std::string fromControl(HTREEITEM parent) {
    HWND tree = TV_TreeWindow();
    std::string out;
    HTREEITEM at = reinterpret_cast<HTREEITEM>(
        SendMessage(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
    while (at) {
      char text[256] = "";
      TVITEM it;
      std::memset(&it, 0, sizeof it);
      it.mask = TVIF_TEXT | TVIF_HANDLE;
      it.hItem = at;
      // TVM_GETITEM copies the label into this buffer, up to cchTextMax characters with the
      // terminator.
      it.pszText = text;
      it.cchTextMax = sizeof text;
      SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
      out += text;
      HTREEITEM child = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(at)));
      // Passes the item and not its child, because this function takes a parent and finds the
      // first child itself.
      if (child) out += "(" + fromControl(at) + ")";
      at = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(at)));
      if (at) out += ",";
    }
    return out;
  }
  // The list is not kept in tree order, so the first root has to be searched for: each record
  // without a parent is taken in turn until one is found that no record names as its next sibling.
  // An empty tree gives null.
  HTREEITEM firstRoot() {
    HTREEITEM none = nullptr, item = nullptr;
    int from = 1;
    // The first root item has no predecessor and no parent.
    for (;; from++) {
      // The search writes the position of its hit back to from, so the loop's increment continues
      // just behind it.
      if (TV_FindItem(kTvFindParent, &none, &from, &item) != 0) return nullptr;
      HTREEITEM before = nullptr;
      // Set anew for each candidate, because the search changes it and the predecessor may stand
      // anywhere in the list.
      int k = 1;
      if (TV_FindItem(kTvFindNextSibling, &item, &k, &before) != 0) return item;
    }
  }
  // The tree as the records tell it; fails when the control differs.
  std::string tree() {
    std::string records = fromRecords(firstRoot());
    EXPECT_EQ(records, fromControl(nullptr));
    // The walks see only what the chains reach; the count also catches a record or a control item
    // that is left over outside them.
    EXPECT_EQ(static_cast<size_t>(SendMessage(TV_TreeWindow(), TVM_GETCOUNT, 0, 0)), TV_RecordCount());
    return records;
  }
  // Gives the texts in the order of the flat list, counted from 1. This can differ from the tree
  // order, so a refused change has to leave both alone.
  std::string listOrder() {
    std::string out;
    for (size_t k = 1; k <= TV_RecordCount(); k++) out += std::string(k > 1 ? " " : "") + TV_RecordAt(k)->Text;
    return out;
  }

  int panel = 0;
  HWND window = nullptr;
  // Lets a test prove that removing the tree puts the panel's own procedure back.
  LONG_PTR originalProcedure = 0;
};

TEST_F(TreeViewTest, EdgeCasesOfTheStructure) {
  HTREEITEM a = add(nullptr, "A");
  HTREEITEM a1 = add(a, "A1");
  EXPECT_EQ(tree(), "A(A1)");
  EXPECT_EQ(TV_DeleteDocument(a1), 0);
  EXPECT_EQ(tree(), "A") << "the only child gone, the folder is a document";
  // A1 was the only child, so A is a document by now and TV_DeleteFolder refuses it;
  // TV_DeleteDocument is the call that fits.
  EXPECT_EQ(TV_DeleteFolder(a), kTvRefused);
  EXPECT_EQ(TV_DeleteDocument(a), 0);
  EXPECT_EQ(tree(), "");

  HTREEITEM b = add(nullptr, "B");
  add(nullptr, "C");
  HTREEITEM first = nullptr;
  // Inserting before the first root leaves no predecessor to link from, so the start of the tree
  // itself has to change.
  EXPECT_EQ(TV_InsertItem(b, kTvBefore, "Z", &first), 0);
  EXPECT_EQ(tree(), "Z,B,C");
  EXPECT_EQ(TV_RecordAt(1)->hItem, first) << "first in the list too";

  HTREEITEM f = add(nullptr, "F");
  add(f, "d1");
  HTREEITEM inner = add(f, "G");
  add(inner, "g1");
  add(inner, "g2");
  add(f, "d2");
  HTREEITEM copy = nullptr;
  // A copy takes the whole subtree with its order and nesting, and the handle returned is that of
  // the copied folder, not of its last descendant.
  EXPECT_EQ(TV_CopyItem(f, b, kTvAfter, &copy), 0);
  EXPECT_EQ(tree(), "Z,B,F(d1,G(g1,g2),d2),C,F(d1,G(g1,g2),d2)");
  EXPECT_EQ(label(copy), "F");
  EXPECT_EQ(TV_CopyItem(f, f, kTvFirstChild, nullptr), kTvRefused);

  EXPECT_EQ(TV_SetCtrlAttribute(1, 16), kTvBadValue);
  EXPECT_EQ(TV_SetCtrlAttribute(2, 1), kTvBadAttribute);
  EXPECT_EQ(TV_SetCtrlAttribute(1, 0x01 | 0x04), 0);
  int style = -1;
  EXPECT_EQ(TV_GetCtrlAttribute(1, &style), 0);
  EXPECT_EQ(style, 0x01) << "0x04 has no effect";
  // Label editing is switched on directly in the control's style, past the attribute. Setting 0x0B
  // must leave it alone, and reading then reports it as 0x20: 0x0B + 0x20 = 0x2B.
  SetWindowLong(TV_TreeWindow(), GWL_STYLE, GetWindowLong(TV_TreeWindow(), GWL_STYLE) | TVS_EDITLABELS);
  EXPECT_EQ(TV_SetCtrlAttribute(1, 0x0B), 0);
  EXPECT_EQ(TV_GetCtrlAttribute(1, &style), 0);
  EXPECT_EQ(style, 0x2B);
  EXPECT_EQ(TV_GetCtrlAttribute(1, nullptr), kTvBadValue);
  EXPECT_EQ(TV_CreateTreeCtrl(panel, 0, 0, 10, 10), kTvRefused) << "one tree at a time";
}

TEST_F(TreeViewTest, InsertModesAndTheirRefusals) {
  HTREEITEM a = add(nullptr, "A");
  HTREEITEM a1 = add(a, "A1");
  HTREEITEM b = add(nullptr, "B");
  HTREEITEM made = nullptr;
  struct Case {
    HTREEITEM reference;
    int mode;
    const char *text, *tree;
  } cases[] = {
      {a1, kTvBefore, "a0", "A(a0,A1),B"},
      {a1, kTvAfter, "a2", "A(a0,A1,a2),B"},
      {b, kTvFirstChild, "b1", "A(a0,A1,a2),B(b1)"},
      {a, kTvAfter, "AB", "A(a0,A1,a2),AB,B(b1)"},
      {b, kTvBefore, "BB", "A(a0,A1,a2),AB,BB,B(b1)"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TV_InsertItem(c.reference, c.mode, c.text, &made), 0) << c.text;
    EXPECT_EQ(tree(), c.tree) << c.text;
  }
  // Each refusal has its own code, and an empty text is kTvBadText when inserting but kTvBadValue
  // when renaming.
  EXPECT_EQ(TV_InsertItem(a, 3, "x", nullptr), kTvBadValue);
  EXPECT_EQ(TV_InsertItem(a, 0, "", nullptr), kTvBadText);
  // 7 is a made-up handle that no record holds; it is looked up, not followed as a pointer.
  EXPECT_EQ(TV_InsertItem(reinterpret_cast<HTREEITEM>(7), 0, "x", nullptr), kTvItemNotFound);
  EXPECT_EQ(TV_AddItem(reinterpret_cast<HTREEITEM>(7), "x", nullptr), kTvParentNotFound);
  EXPECT_EQ(tree(), "A(a0,A1,a2),AB,BB,B(b1)") << "refusals change nothing";
  EXPECT_EQ(TV_RenameItem(a1, ""), kTvBadValue);
  EXPECT_EQ(TV_RenameItem(a1, "renamed"), 0);
  EXPECT_EQ(tree(), "A(a0,renamed,a2),AB,BB,B(b1)");
}

TEST_F(TreeViewTest, FindAndInfo) {
  HTREEITEM a = add(nullptr, "Alpha");
  HTREEITEM a1 = add(a, "Report one");
  HTREEITEM b = add(nullptr, "report ONE");
  // Positions count from 1 in the order of adding: Alpha 1, "Report one" 2, "report ONE" 3. The
  // position is read as the start and overwritten with the hit.
  int from = 1;
  HTREEITEM found = nullptr;
  EXPECT_EQ(TV_FindItem(kTvFindText, "REPORT one", &from, &found), 0);
  EXPECT_EQ(found, a1);
  EXPECT_EQ(from, 2);
  // Starts one past the first hit, the way a caller goes on to the next match.
  from = 3;
  EXPECT_EQ(TV_FindItem(kTvFindText, "REPORT one", &from, &found), 0);
  EXPECT_EQ(found, b) << "without regard to case, from the start position";
  int one = 1;
  EXPECT_EQ(TV_FindItem(kTvFindHasChildren, &one, nullptr, &found), 0);
  EXPECT_EQ(found, a);
  // The kind names the field that is compared, and the result is the record whose field holds the
  // value. Asking for parent A therefore gives A1.
  EXPECT_EQ(TV_FindItem(kTvFindParent, &a, nullptr, &found), 0);
  EXPECT_EQ(found, a1);
  // Runs from child to folder for the same reason: A is the record whose first child is A1.
  EXPECT_EQ(TV_FindItem(kTvFindFirstChild, &a1, nullptr, &found), 0);
  EXPECT_EQ(found, a);
  // Likewise the predecessor: A is the record whose next sibling is B.
  EXPECT_EQ(TV_FindItem(kTvFindNextSibling, &b, nullptr, &found), 0);
  EXPECT_EQ(found, a);
  EXPECT_EQ(TV_FindItem(kTvFindItem, &b, nullptr, &found), 0);
  EXPECT_EQ(found, b);
  EXPECT_EQ(TV_FindItem(19, &b, nullptr, &found), kTvBadAttribute);
  EXPECT_EQ(TV_FindItem(26, &b, nullptr, &found), kTvBadAttribute);
  EXPECT_EQ(TV_FindItem(kTvFindItem, nullptr, nullptr, &found), kTvBadValue);
  // With three records the valid starts are 1 to 3, so 0 and 4 are the nearest values outside. A
  // null position, as above, searches from the beginning.
  for (int bad : {0, 4}) {
    from = bad;
    EXPECT_EQ(TV_FindItem(kTvFindItem, &b, &from, &found), kTvBadText) << bad;
  }
  EXPECT_EQ(TV_FindItem(kTvFindText, "none", nullptr, nullptr), kTvItemNotFound);
  // One byte more than the size passed below. It must keep its x, which shows that the cut text
  // stops within four bytes, terminator included.
  char text[5];
  std::memset(text, 'x', sizeof text);
  HTREEITEM parent = nullptr;
  EXPECT_EQ(TV_GetInfo(a1, &parent, nullptr, text, 4, nullptr, nullptr), 0);
  EXPECT_STREQ(text, "Rep") << "cut to the buffer";
  EXPECT_EQ(text[4], 'x');
  EXPECT_EQ(parent, a);
  EXPECT_EQ(TV_GetInfo(reinterpret_cast<HTREEITEM>(7), nullptr, nullptr, nullptr, 0, nullptr, nullptr), kTvItemNotFound);
}

// Every place inside a folder's own subtree is refused for copy and move,
// with or without a next sibling; places beside the folder are not.
TEST_F(TreeViewTest, NoCopyOrMoveIntoTheFoldersOwnSubtree) {
  for (bool withNextSibling : {true, false}) {
    SCOPED_TRACE(withNextSibling ? "with a next sibling" : "the last root item");
    // The tree from SetUp or from the first pass is dropped so that both passes start empty.
    TV_RemoveTreeCtrl();
    ASSERT_EQ(TV_CreateTreeCtrl(panel, 10, 20, 300, 200), 0);
    add(nullptr, "R");
    HTREEITEM f = add(nullptr, "F");
    add(f, "d1");
    HTREEITEM g = add(f, "G");
    HTREEITEM g1 = add(g, "g1");
    HTREEITEM d2 = add(f, "d2");
    // Without N the folder is the last root item, so no sibling marks where its subtree ends.
    if (withNextSibling) add(nullptr, "N");
    // A folder copied after its own last child, with the child listed after the next sibling.
    HTREEITEM late = nullptr;
    ASSERT_EQ(TV_InsertItem(d2, kTvAfter, "d3", &late), 0);
    // Both orders are recorded, because a refusal that came after a partial change could restore
    // the tree and still leave the list rearranged.
    const std::string before = tree(), order = listOrder();
    for (HTREEITEM target : {f, g, g1, d2, late})
      for (int mode : {kTvBefore, kTvAfter, kTvFirstChild}) {
        // Before and after F are places beside the folder, not inside it, and are allowed; they
        // are tried below.
        if (target == f && mode != kTvFirstChild) continue;
        EXPECT_EQ(TV_CopyItem(f, target, mode, nullptr), kTvRefused) << label(target) << " mode " << mode;
        EXPECT_EQ(TV_MoveItem(f, target, mode, nullptr), kTvRefused) << label(target) << " mode " << mode;
        // G is refused around and under its own child g1, so the rule holds for inner folders as
        // well as for root items.
        EXPECT_EQ(TV_CopyItem(g, g1, mode, nullptr), kTvRefused) << "inner folder, mode " << mode;
        EXPECT_EQ(tree(), before);
        EXPECT_EQ(listOrder(), order);
      }
    HTREEITEM copy = nullptr;
    // F may stand as its own reference when the copy goes beside it. One copy after and one before
    // leave three equal folders in a row.
    EXPECT_EQ(TV_CopyItem(f, f, kTvAfter, &copy), 0);
    EXPECT_EQ(TV_CopyItem(f, f, kTvBefore, nullptr), 0);
    EXPECT_EQ(tree(), withNextSibling ? "R,F(d1,G(g1),d2,d3),F(d1,G(g1),d2,d3),F(d1,G(g1),d2,d3),N"
                                      : "R,F(d1,G(g1),d2,d3),F(d1,G(g1),d2,d3),F(d1,G(g1),d2,d3)");
    EXPECT_EQ(TV_CopyItem(g, f, kTvFirstChild, nullptr), 0) << "a folder into its own parent is fine";
  }
}

// A move gives the item a new place and removes the old one, so each text still occurs once. The
// handle to use afterwards is the one written to the last argument.
TEST_F(TreeViewTest, MoveLeavesOneCopy) {
  HTREEITEM a = add(nullptr, "A");
  HTREEITEM f = add(nullptr, "F");
  add(f, "f1");
  HTREEITEM doc = add(nullptr, "D");
  HTREEITEM moved = nullptr;
  // A was a document; receiving F as its first child makes it a folder.
  EXPECT_EQ(TV_MoveItem(f, a, kTvFirstChild, &moved), 0);
  EXPECT_EQ(tree(), "A(F(f1)),D");
  EXPECT_EQ(label(moved), "F");
  EXPECT_EQ(TV_MoveItem(doc, a, kTvBefore, &moved), 0);
  EXPECT_EQ(tree(), "D,A(F(f1))");
  // D has no children, so the refusal cannot rest on a search of the subtree; the item itself must
  // be compared too.
  EXPECT_EQ(TV_MoveItem(moved, moved, kTvFirstChild, nullptr), kTvRefused) << "a document cannot move under itself";
  EXPECT_EQ(tree(), "D,A(F(f1))");
  EXPECT_EQ(TV_MoveItem(reinterpret_cast<HTREEITEM>(7), a, 0, nullptr), kTvItemNotFound);
}

TEST_F(TreeViewTest, NotificationsReachTheReportEditor) {
  HTREEITEM folder = add(nullptr, "Folder");
  HTREEITEM doc = add(folder, "Doc");
  HWND control = TV_TreeWindow();
  // The rows depend on each other, as selection and expansion carry over. Comparing them shows the
  // event's parts: 0x10 is added by the keyboard, 0x40 by an expanded folder, and the lowest digit
  // is 2 for a selected document and 3 for a selected folder.
  struct Case {
    const char *what;
    std::function<void()> act;
    int mask, event;
  } cases[] = {
      {"document by keyboard", [&] { treeview_test_select(control, doc, TVC_BYKEYBOARD); }, 0x3F, 0x32},
      {"document by mouse", [&] { treeview_test_select(control, doc, TVC_BYMOUSE); }, 0x3F, 0x22},
      {"folder by mouse, collapsed", [&] { treeview_test_select(control, folder, TVC_BYMOUSE); }, 0x7F, 0x23},
      {"folder expanded while selected", [&] { treeview_test_expand(control, folder, TVE_EXPAND); }, 0x6F, 0x61},
      {"folder collapsed", [&] { treeview_test_expand(control, folder, TVE_COLLAPSE); }, 0x6F, 0x21},
      {"folder by keyboard, expanded",
       [&] {
         // The folder is still selected from the rows above, so the document is chosen first to
         // make selecting the folder a real change.
         treeview_test_select(control, doc, TVC_BYMOUSE);
         treeview_test_expand(control, folder, TVE_EXPAND);
         treeview_test_select(control, folder, TVC_BYKEYBOARD);
       },
       0x7F, 0x73},
      {"folder label edited", [&] { treeview_test_end_label_edit(control, folder, "Reports"); }, 0x0F, 5},
      {"document label edited", [&] { treeview_test_end_label_edit(control, doc, "Weekly"); }, 0x0F, 4},
  };
  for (const Case &c : cases) {
    c.act();
    // Only the newest notification is compared, because an action such as the one in three steps
    // sends several.
    auto seen = Standins_TreeNotifications();
    ASSERT_FALSE(seen.empty()) << c.what;
    EXPECT_EQ(seen.back().mask, c.mask) << c.what;
    EXPECT_EQ(seen.back().event, c.event) << c.what;
  }
  EXPECT_EQ(tree(), "Reports(Weekly)") << "edited labels rename the records";
  EXPECT_EQ(Standins_TreeNotifications().back().item, doc);

  size_t count = Standins_TreeNotifications().size();
  // A null text is how the control reports a cancelled label edit.
  treeview_test_end_label_edit(control, doc, nullptr);
  EXPECT_EQ(label(doc), "Weekly") << "a cancelled edit changes nothing";
  EXPECT_EQ(Standins_TreeNotifications().size(), count);

  cvi_notify_run_state(kRunState_DisableCallbacks);
  treeview_test_select(control, doc, TVC_BYKEYBOARD);
  treeview_test_end_label_edit(control, doc, "While disabled");
  EXPECT_EQ(Standins_TreeNotifications().size(), count) << "no callbacks while the run-time disables them";
  cvi_notify_run_state(kRunState_EnableCallbacks);
  // Exactly one more notification arrives, so those suppressed while callbacks were off have not
  // been stored and delivered late.
  treeview_test_select(control, doc, TVC_BYKEYBOARD);
  EXPECT_EQ(Standins_TreeNotifications().size(), count + 1);

  // While the tree exists the panel's window runs a replaced procedure, through which the
  // control's notifications are received.
  EXPECT_NE(GetWindowLong(window, GWL_WNDPROC), originalProcedure);
  TV_RemoveTreeCtrl();
  EXPECT_EQ(GetWindowLong(window, GWL_WNDPROC), originalProcedure) << "the panel's own procedure is back";
  EXPECT_EQ(TV_TreeWindow(), nullptr);
}

TEST_F(TreeViewTest, PlacedAndHiddenByTheMainWindow) {
  HWND tree = TV_TreeWindow();
  // Hiding takes a position and size as well and succeeds with them.
  EXPECT_EQ(TV_SetVisible(0, 40, 30, 200, 100), 0);
  EXPECT_FALSE(IsWindowVisible(tree));
  EXPECT_EQ(TV_SetVisible(1, 41, 31, 201, 101), 0);
  EXPECT_TRUE(IsWindowVisible(tree));
  // The arguments run top, left, height, width, while the rectangle is read as x, y, width,
  // height. Four different numbers reveal a swapped pair, and each is one more than in the hiding
  // call, so the old place cannot pass.
  int x = 0, y = 0, w = 0, h = 0;
  win_test_window_rect(tree, &x, &y, &w, &h);
  EXPECT_EQ(x, 31);
  EXPECT_EQ(y, 41);
  EXPECT_EQ(w, 101);
  EXPECT_EQ(h, 201);
}

}  // namespace
