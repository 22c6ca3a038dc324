// A child panel's frame as a person meets it, headless. Worked by hand: a
// 300 x 200 child at (50, 40) of a 600 x 400 parent, with the 4-pixel frame
// and the 22-pixel title bar: its outer box runs from (24, 36) over 308 x
// 230; the title bar covers y 28 .. 49 and x 40 .. 339; a close box of 16
// pixels stands 3 pixels inside the title bar's right end, at (31, 321).
#include "cvi_child_frame.h"
#include "cvi_model.h"
#include "cvi_test_fixture.h"

namespace {

class ChildFrameTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    parent = NewPanel(0, "Main", 0, 0, 400, 600);
    a = NewPanel(parent, "A", 50, 40, 200, 300);
    DisplayPanel(parent);
    DisplayPanel(a);
  }
  const cvi::Panel &of(int panel) { return *cvi::find_panel(panel); }
  int parent = 0, a = 0;
};

TEST_F(ChildFrameTest, APointFindsTheTitleBarTheCloseBoxTheBorderOrTheClientArea) {
  struct Case {
    int y, x;
    cvi::ChildFramePart part;
  } cases[] = {
      {40, 100, cvi::kFrameTitle}, {35, 325, cvi::kFrameTitle},  // no close box: nothing answers it
      {26, 100, cvi::kFrameBorder}, {100, 38, cvi::kFrameBorder}, {100, 100, cvi::kFrameClient},
      {23, 100, cvi::kFrameOutside}, {100, 344, cvi::kFrameOutside},
  };
  for (const Case &c : cases) EXPECT_EQ(cvi::child_frame_part(of(a), c.y, c.x), c.part) << c.y << ", " << c.x;
  // A close control makes the close box show.
  const int close = NewCtrl(a, CTRL_COMMAND_BUTTON, "Close", 150, 200);
  SetPanelAttribute(a, ATTR_CLOSE_CTRL, close);
  EXPECT_EQ(cvi::child_frame_part(of(a), 35, 325), cvi::kFrameClose);
  EXPECT_EQ(cvi::child_frame_part(of(a), 35, 320), cvi::kFrameTitle);
  SetPanelAttribute(a, ATTR_TITLEBAR_VISIBLE, 0);
  EXPECT_EQ(cvi::child_frame_part(of(a), 40, 100), cvi::kFrameOutside) << "without a title bar";
}

// B's outer box (y 54 .. 183, x 196 .. 403) meets the right part of A's
// 21-pixel strip (y 50 .. 70), not its left 150 pixels.
TEST_F(ChildFrameTest, ABoxIsHiddenWhileAWindowOverItOrItsParentsEdgeCutsIt) {
  const int b = NewPanel(parent, "B", 80, 200, 100, 200);
  DisplayPanel(b);
  EXPECT_TRUE(cvi::child_box_hidden(of(a), 0, 0, 21, 300));
  EXPECT_FALSE(cvi::child_box_hidden(of(a), 0, 0, 21, 150));
  DisplayPanel(a);  // A in front again
  EXPECT_FALSE(cvi::child_box_hidden(of(a), 0, 0, 21, 300));
  HidePanel(a);
  EXPECT_TRUE(cvi::child_box_hidden(of(a), 0, 0, 21, 150)) << "a hidden window shows nothing";
  DisplayPanel(a);
  SetPanelPos(a, 50, 400);  // its right 100 pixels beyond the parent's 600
  EXPECT_TRUE(cvi::child_box_hidden(of(a), 0, 0, 21, 300));
  EXPECT_FALSE(cvi::child_box_hidden(of(a), 0, 0, 21, 200));
}

TEST_F(ChildFrameTest, ADraggedWindowStaysInsideItsParentAndAFixedOneDoesNotMove) {
  struct Case {
    int top, left, wantTop, wantLeft;
  } cases[] = {
      {100, 120, 100, 120}, {1000, 1000, 196, 296}, {-50, -50, 26, 4},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(cvi_input_move_panel(a, c.top, c.left), 0);
    int top = 0, left = 0;
    GetPanelAttribute(a, ATTR_TOP, &top);
    GetPanelAttribute(a, ATTR_LEFT, &left);
    EXPECT_EQ(top, c.wantTop) << c.top << ", " << c.left;
    EXPECT_EQ(left, c.wantLeft) << c.top << ", " << c.left;
  }
  SetPanelAttribute(a, ATTR_MOVABLE, 0);
  EXPECT_EQ(cvi_input_move_panel(a, 100, 100), UIEItemDimmed);
  EXPECT_LT(cvi_input_move_panel(parent, 10, 10), 0) << "a window of its own is the window manager's";
}

}  // namespace
