// The user's mouse on a list box, headless: a 100-pixel list shows six rows
// of 16 pixels from 2 below its top; with more items a 17-pixel scroll bar
// stands at its right edge, its thumb as long as the shown share.
#include <string>
#include <vector>

#include "cvi_input.h"
#include "cvi_test_fixture.h"

namespace {

class ListMouseTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    panel = NewPanel(0, "Lists", 0, 0, 300, 400);
    list = NewCtrl(panel, CTRL_LIST_BOX, "", kTop, kLeft);
    SetCtrlAttribute(panel, list, ATTR_HEIGHT, 100);
    SetCtrlAttribute(panel, list, ATTR_WIDTH, 200);
    DisplayPanel(panel);
  }
  void fill(int count) {
    for (int i = 0; i < count; i++) InsertListItem(panel, list, -1, ("item " + std::to_string(i)).c_str(), i);
  }
  int first() {
    int f = -1;
    GetCtrlAttribute(panel, list, ATTR_FIRST_VISIBLE_ITEM, &f);
    return f;
  }
  int index() {
    int i = -1;
    GetCtrlIndex(panel, list, &i);
    return i;
  }
  void press(int y, int x) {
    ASSERT_EQ(cvi_input_list_press(panel, list, y, x), 0);
    ASSERT_EQ(cvi_input_list_release(panel, list, y, x), 0);
    cvi_test_run_until_idle();
  }
  static constexpr int kTop = 50, kLeft = 40, kBarX = kLeft + 200 - 8;
  int panel = 0, list = 0;
};

TEST_F(ListMouseTest, APressedRowIsChosenFromTheFirstVisibleItemOn) {
  fill(20);
  struct Case {
    int firstShown, y, expected;  // y inside the list; -1: nothing chosen
  } cases[] = {
      {0, 2 + 8, 0}, {0, 2 + 16 * 5 + 8, 5}, {3, 2 + 16 * 2 + 1, 5}, {14, 2 + 16 * 5 + 15, 19},
  };
  for (const Case &c : cases) {
    SetCtrlAttribute(panel, list, ATTR_FIRST_VISIBLE_ITEM, c.firstShown);
    SetCtrlIndex(panel, list, 10);
    press(kTop + c.y, kLeft + 30);
    EXPECT_EQ(index(), c.expected) << "first " << c.firstShown << ", y " << c.y;
  }
}

TEST_F(ListMouseTest, APressBelowTheLastItemOrOnADimmedListChoosesNothing) {
  fill(3);
  static int commits;
  commits = 0;
  InstallCtrlCallback(panel, list, [](int, int, int event, void *, int, int) -> int {
    commits += event == EVENT_COMMIT;
    return 0;
  }, nullptr);
  press(kTop + 2 + 16 * 4 + 8, kLeft + 30);
  EXPECT_EQ(index(), 0);
  SetCtrlAttribute(panel, list, ATTR_DIMMED, 1);
  cvi_input_list_press(panel, list, kTop + 2 + 16 + 8, kLeft + 30);
  cvi_input_list_release(panel, list, kTop + 2 + 16 + 8, kLeft + 30);
  cvi_test_run_until_idle();
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(commits, 0);
}

TEST_F(ListMouseTest, TheScrollBarPagesAndItsThumbDragsTheRows) {
  fill(20);  // 14 first positions; the thumb is 100 * 6 / 20 = 30 pixels long
  press(kTop + 90, kBarX);
  EXPECT_EQ(first(), 6) << "below the thumb: a page down";
  press(kTop + 95, kBarX);
  press(kTop + 98, kBarX);
  EXPECT_EQ(first(), 14) << "held at the last page";
  press(kTop + 2, kBarX);
  EXPECT_EQ(first(), 8) << "above the thumb: a page up";
  EXPECT_EQ(index(), 0) << "the bar chooses nothing";
  // At 8 of 14 the thumb lies 70 * 8 / 14 = 40 pixels down its 70-pixel way;
  // taken 15 pixels into it, each 5 pixels of the way are one item.
  ASSERT_EQ(cvi_input_list_press(panel, list, kTop + 55, kBarX), 0);
  ASSERT_EQ(cvi_input_list_drag(panel, list, kTop + 55 - 35, kBarX), 0);
  EXPECT_EQ(first(), 1) << "35 pixels up: 8 - 7";
  ASSERT_EQ(cvi_input_list_drag(panel, list, kTop + 55 + 35, kBarX), 0);
  EXPECT_EQ(first(), 14);
  ASSERT_EQ(cvi_input_list_release(panel, list, kTop + 90, kBarX), 0);
  ASSERT_EQ(cvi_input_list_drag(panel, list, kTop, kBarX), 0);
  EXPECT_EQ(first(), 14) << "released, the thumb stays";
}

}  // namespace
