// Panel windows, their procedures and the tree-view control.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "win_profile.h"
#include "win_treeview.h"
#include "win_window.h"

// Tests the window layer on a real panel that holds one tree-view child. The fixture creates both
// before a test and destroys them after, and its helpers talk to the tree through SendMessage
// alone. For notifications, capture_procedure is installed over original_procedure; both log a
// Seen into their own vector, and capture_procedure passes the message on through g_chained. That
// variable must hold the replaced procedure before the first message arrives. The tests cover item
// order and deletion, style, place and visibility, the notification chain, and the cursor
// position.
static_assert(sizeof(LONG_PTR) == sizeof(WNDPROC), "a procedure must fit a window value whole");

// The program has a helper of this name of its own; it must link beside the layer.
BOOL GetScreenCursorPosition(int *x, int *y) {
  POINT p;
  // On failure the caller's x and y stay as they were.
  if (!GetCursorPos(&p)) return 0;
  *x = p.x;
  *y = p.y;
  return 1;
}

namespace {

// A message flattened into plain values, so that the test can compare it after the sender's
// structures are gone. The item fields are filled for WM_NOTIFY and stay zero otherwise.
struct Seen {
  UINT message;
  int code;  // of a WM_NOTIFY, else 0
  HWND from;
  HTREEITEM item;
  UINT state, action;
  std::string text;
  // Separates a cancelled edit, which has a null text pointer, from an edit that ended with an
  // empty label; text is empty in both cases.
  bool textGiven;
};

std::vector<Seen> g_original, g_capture;
// Kept as a LONG_PTR because that is what SetWindowLong returns and takes; capture_procedure casts
// it back to a WNDPROC to call it.
LONG_PTR g_chained = 0;

// Decodes lParam by message and then by notification code, since the same pointer leads to
// different structures. An ended label edit carries an NMTVDISPINFO; the other notifications these
// tests raise are read as NMTREEVIEW.
Seen seen(UINT message, LPARAM lParam) {
  Seen s = {message, 0, nullptr, nullptr, 0, 0, "", false};
  // For other messages lParam need not be a pointer, so it must not be read as an NMHDR.
  if (message != WM_NOTIFY) return s;
  const NMHDR *h = reinterpret_cast<const NMHDR *>(lParam);
  s.code = static_cast<int>(h->code);
  s.from = h->hwndFrom;
  if (s.code == TVN_ENDLABELEDIT) {
    const NMTVDISPINFO *d = reinterpret_cast<const NMTVDISPINFO *>(lParam);
    s.item = d->item.hItem;
    s.textGiven = d->item.pszText != nullptr;
    // Copies the characters, because the pointer belongs to the sender; assigning a null pointer
    // to a std::string would be undefined, hence the test.
    if (s.textGiven) s.text = d->item.pszText;
  } else {
    const NMTREEVIEW *t = reinterpret_cast<const NMTREEVIEW *>(lParam);
    s.item = t->itemNew.hItem;
    s.state = t->itemNew.state;
    s.action = t->action;
  }
  return s;
}

LRESULT original_procedure(HWND, UINT message, WPARAM, LPARAM lParam) {
  g_original.push_back(seen(message, lParam));
  // The value travels back through capture_procedure to the tree view, which then stores the
  // edited label.
  return 1;  // label edits are accepted
}

// Installed over the panel's procedure, as the program's capture is.
LRESULT capture_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_capture.push_back(seen(message, lParam));
  // Goes through CallWindowProc with the untouched arguments and returns its result, so the answer
  // to a label edit is the original procedure's.
  return CallWindowProc(reinterpret_cast<WNDPROC>(g_chained), window, message, wParam, lParam);
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    cvi_test_reset();
    // The logs are globals and outlive a test; entries left from an earlier one would shift the
    // indices the chain test uses.
    g_original.clear();
    g_capture.clear();
    // The place is given as top 40, left 30, vertical first; the cursor test builds its expected
    // values from these two numbers.
    panel_ = NewPanel(0, "Report editor", 40, 30, 500, 700);
    int handle = 0;
    ASSERT_EQ(GetPanelAttribute(panel_, ATTR_SYSTEM_WINDOW_HANDLE, &handle), 0);
    // The attribute delivers the handle as an int, so it is widened through intptr_t before it
    // becomes a pointer.
    parent_ = reinterpret_cast<HWND>(static_cast<std::intptr_t>(handle));
    ASSERT_TRUE(IsWindow(parent_));
    // Registers the common control classes, which must happen before a window of class WC_TREEVIEW
    // is created.
    InitCommonControls();
    // TVS_EDITLABELS is left out on purpose of the style test, which checks that it is absent and
    // then adds it. For a child window the menu argument is its identifier, here 7.
    tree_ = CreateWindowEx(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_ACCEPTFILES, WC_TREEVIEW, "",
                           WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_LINESATROOT | TVS_HASLINES | TVS_HASBUTTONS, 20, 10,
                           300, 200, parent_, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_NE(tree_, nullptr);
  }
  void TearDown() override {
    // The style test has already destroyed the tree when it gets here, so the result is not
    // checked.
    DestroyWindow(tree_);
    DiscardPanel(panel_);
  }
  HTREEITEM insert(HTREEITEM parent, HTREEITEM after, const char *text) {
    TVINSERTSTRUCT in;
    // Zeroing first leaves the fields that the mask does not name at a defined value.
    std::memset(&in, 0, sizeof in);
    in.hParent = parent;
    in.hInsertAfter = after;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<char *>(text);
    // The result is the new item's handle, or null when the control refuses the insertion, as it
    // does for a sibling from another parent.
    return reinterpret_cast<HTREEITEM>(SendMessage(tree_, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
  }
  std::string text_of(HTREEITEM item) {
    char buf[64] = "";
    TVITEM it;
    std::memset(&it, 0, sizeof it);
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = item;
    it.pszText = buf;
    // The limit counts the terminating NUL, so labels up to 63 characters come back whole.
    it.cchTextMax = sizeof buf;
    SendMessage(tree_, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    return buf;
  }
  // The labels of the children of an item (null: the root level), in order.
  std::string children(HTREEITEM parent) {
    std::string out;
    // The first item needs a different request for the root level, which has no parent handle to
    // ask about; from there on TVGN_NEXT walks the siblings until null.
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessage(tree_, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT,
                                                              reinterpret_cast<LPARAM>(parent)));
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     SendMessage(tree_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
      out += (out.empty() ? "" : " ") + text_of(item);
    return out;
  }

  int panel_ = 0;
  HWND parent_ = nullptr, tree_ = nullptr;
};

}  // namespace

TEST_F(Windows, TreeItemsKeepTheirOrderAndDeleteWithTheirSubtree) {
  EXPECT_EQ(FindWindowEx(parent_, nullptr, "SysTreeView32", nullptr), tree_);
  EXPECT_EQ(GetParent(tree_), parent_);
  HTREEITEM a = insert(TVI_ROOT, TVI_LAST, "A");
  // A null parent means the root level, just as TVI_ROOT does.
  HTREEITEM b = insert(nullptr, TVI_LAST, "B");
  insert(TVI_ROOT, TVI_FIRST, "C");
  insert(TVI_ROOT, a, "D");
  // Built up as A, then A B, then C A B with C placed first, and finally D directly after A.
  EXPECT_EQ(children(nullptr), "C A D B");
  HTREEITEM a1 = insert(a, TVI_LAST, "A1");
  insert(a, TVI_LAST, "A2");
  insert(a, TVI_FIRST, "A0");
  insert(a1, TVI_LAST, "A1x");
  EXPECT_EQ(children(a), "A0 A1 A2");
  // B is a root item and no child of A, so it cannot serve as the place to insert after.
  EXPECT_EQ(insert(a, b, "wrong parent"), nullptr);
  // Four root items, three children of A and one grandchild make 8; the refused insertion adds
  // nothing.
  EXPECT_EQ(SendMessage(tree_, TVM_GETCOUNT, 0, 0), 8);
  EXPECT_EQ(SendMessage(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)), 1);
  EXPECT_EQ(children(nullptr), "C D B");
  // Deleting A took five items with it: A, A0, A1, A2 and A1x. That leaves 8 - 5 = 3.
  EXPECT_EQ(SendMessage(tree_, TVM_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a1)), 0);  // went with its folder

  // Relabelling; a read never writes past the room given.
  TVITEM set;
  std::memset(&set, 0, sizeof set);
  set.mask = TVIF_TEXT | TVIF_HANDLE;
  set.hItem = b;
  set.pszText = const_cast<char *>("Measurements 2024");
  EXPECT_EQ(SendMessage(tree_, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&set)), 1);
  char small[8];
  std::memset(small, 'Z', sizeof small);
  TVITEM get = set;
  get.pszText = small;
  get.cchTextMax = 5;
  EXPECT_EQ(SendMessage(tree_, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&get)), 1);
  // Room for 5 holds four characters and the NUL in bytes 0 to 4, so byte 5 must still be the
  // filler.
  EXPECT_STREQ(small, "Meas");
  EXPECT_EQ(small[5], 'Z');
}

TEST_F(Windows, StylePlaceVisibilityImageListsAndDestruction) {
  LONG_PTR style = GetWindowLong(tree_, GWL_STYLE);
  // The mask includes TVS_EDITLABELS while the expected value does not, which proves that bit is
  // clear.
  EXPECT_EQ(style & (TVS_LINESATROOT | TVS_HASLINES | TVS_HASBUTTONS | TVS_EDITLABELS),
            TVS_LINESATROOT | TVS_HASLINES | TVS_HASBUTTONS);
  SetWindowLong(tree_, GWL_STYLE, style | TVS_EDITLABELS);
  EXPECT_TRUE(GetWindowLong(tree_, GWL_STYLE) & TVS_EDITLABELS);
  EXPECT_TRUE(MoveWindow(tree_, 5, 6, 410, 220, 1));
  int x, y, w, h;
  ASSERT_TRUE(win_test_window_rect(tree_, &x, &y, &w, &h));
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({5, 6, 410, 220}));
  EXPECT_TRUE(IsWindowVisible(tree_));
  // ShowWindow reports whether the window was visible before the call, so hiding a visible window
  // gives true.
  EXPECT_TRUE(ShowWindow(tree_, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(tree_));
  ShowWindow(tree_, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(tree_));

  HIMAGELIST small = ImageList_Create(17, 17, ILC_COLOR4, 3, 0), large = ImageList_Create(32, 32, ILC_COLOR4, 3, 0);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(large), 0);  // nothing is ever added
  EXPECT_TRUE(ImageList_Destroy(small));
  // A destroyed list answers -1, which keeps it apart from a live list without images, which
  // answers 0.
  EXPECT_EQ(ImageList_GetImageCount(small), -1);
  ImageList_Destroy(large);

  insert(TVI_ROOT, TVI_LAST, "A");
  EXPECT_TRUE(DestroyWindow(tree_));
  EXPECT_FALSE(IsWindow(tree_));
  // A message to a destroyed window is not delivered and yields 0.
  EXPECT_EQ(SendMessage(tree_, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(FindWindowEx(parent_, nullptr, WC_TREEVIEW, nullptr), nullptr);
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_CHILD, 0, 0, 1, 1, parent_, nullptr, nullptr, nullptr), nullptr);
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<std::intptr_t>(0x10000 + 999))));  // no such panel
}

TEST_F(Windows, NotificationsReachTheInstalledProcedureThroughTheChain) {
  HTREEITEM folder = insert(TVI_ROOT, TVI_LAST, "Folder");
  HTREEITEM doc = insert(folder, TVI_LAST, "Document");
  // SetWindowLong returns the value it replaces, which shows that a new panel starts with
  // DefWindowProc.
  EXPECT_EQ(SetWindowLong(parent_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(original_procedure)),
            reinterpret_cast<LONG_PTR>(DefWindowProc));
  // The order matters: the original goes in first, so that this call hands it back as the
  // procedure to chain to.
  g_chained = SetWindowLong(parent_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(capture_procedure));
  EXPECT_EQ(g_chained, reinterpret_cast<LONG_PTR>(original_procedure));

  treeview_test_select(tree_, doc, TVC_BYKEYBOARD);
  treeview_test_expand(tree_, folder, TVE_EXPAND);
  treeview_test_end_label_edit(tree_, doc, "Report 7");
  treeview_test_end_label_edit(tree_, folder, nullptr);  // cancelled
  MoveWindow(parent_, 0, 0, 600, 400, 1);                // any other message

  // A lower bound, because the number of messages the move sends is left open; the first four
  // entries come from the treeview_test calls above, in their order.
  ASSERT_GE(g_capture.size(), 4u);
  const Seen &sel = g_capture[0];
  EXPECT_EQ(sel.message, WM_NOTIFY);
  // The codes are compared with literal numbers, so a wrong value behind the layer's own constants
  // would show up.
  EXPECT_EQ(sel.code, -402);
  EXPECT_EQ(sel.from, tree_);
  EXPECT_EQ(sel.item, doc);
  EXPECT_EQ(sel.action, static_cast<UINT>(TVC_BYKEYBOARD));
  EXPECT_TRUE(sel.state & TVIS_SELECTED);
  const Seen &exp = g_capture[1];
  EXPECT_EQ(exp.code, -406);
  EXPECT_EQ(exp.item, folder);
  EXPECT_EQ(exp.action, static_cast<UINT>(TVE_EXPAND));
  EXPECT_TRUE(exp.state & TVIS_EXPANDED);
  EXPECT_EQ(g_capture[2].code, -411);
  EXPECT_EQ(g_capture[2].text, "Report 7");
  EXPECT_EQ(g_capture[3].code, -411);
  EXPECT_FALSE(g_capture[3].textGiven);
  EXPECT_EQ(text_of(doc), "Report 7");  // accepted by the procedure
  EXPECT_EQ(text_of(folder), "Folder");
  // The chained original saw every message the capture saw.
  ASSERT_EQ(g_original.size(), g_capture.size());
  // Both logs are compared entry by entry, so a message lost or reordered in the chain is caught
  // as well as a wrong count.
  for (size_t i = 0; i < g_capture.size(); ++i) {
    EXPECT_EQ(g_original[i].message, g_capture[i].message) << i;
    EXPECT_EQ(g_original[i].code, g_capture[i].code) << i;
  }

  // Put back, the replaced procedure receives nothing more.
  EXPECT_EQ(SetWindowLong(parent_, GWL_WNDPROC, g_chained), reinterpret_cast<LONG_PTR>(capture_procedure));
  size_t captured = g_capture.size(), original = g_original.size();
  treeview_test_select(tree_, folder, TVC_BYMOUSE);
  EXPECT_EQ(g_capture.size(), captured);
  // Exactly one more entry: the selection now reaches the original directly and is not logged
  // twice.
  ASSERT_EQ(g_original.size(), original + 1);
  EXPECT_EQ(g_original.back().action, static_cast<UINT>(TVC_BYMOUSE));
}

TEST_F(Windows, CursorPositionOnTheScreen) {
  cvi_input_mouse_move(panel_, 25, 15);  // panel coordinates: y, x
  int x = 0, y = 0;
  ASSERT_TRUE(GetScreenCursorPosition(&x, &y));
  EXPECT_EQ(x, 30 + 15);  // the panel's left plus x
  EXPECT_EQ(y, 40 + 25);
}
