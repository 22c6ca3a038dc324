// The harmonics list popup: its entries by kind, the distortion entries,
// the decoding of the selected order, the order text and where the popup
// opens, on the program's "lstpopup.uir" and set panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/harmonic_list.h"
#include "shell/tests/shell_fixture.h"
#include "shell/vlm695.h"

namespace {

// The popup panel lives in the global g_ListBoxHandle, which the functions under test read as
// well. The tests fill its control 2, pick an entry and look at what is decoded from it.
class HarmonicListTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    installBuiltMessages();
    // Needed before the first LoadPanel, which looks for the .uir file in this directory.
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
    g_ListBoxHandle = LoadPanel(0, "lstpopup.uir", 1);
    ASSERT_GT(g_ListBoxHandle, 0);
  }
  void TearDown() override {
    DiscardPanel(g_ListBoxHandle);
    // The panel is gone, so the global must not keep its old handle.
    g_ListBoxHandle = -1;
    // The selected value is kept outside the panel and would otherwise carry over into the next
    // test.
    HarmonicList_SetSelectedValue(1);
    ShellTest::TearDown();
  }
  std::vector<int> values() const {
    int count = 0;
    GetNumListItems(g_ListBoxHandle, 2, &count);
    std::vector<int> out(count);
    // Read by index, so a comparison with the result checks the order of the entries as well as
    // their presence.
    for (int i = 0; i < count; i++) GetValueFromIndex(g_ListBoxHandle, 2, i, &out[i]);
    return out;
  }
  void select_value(int value) {
    int index = -1;
    // The list is set by position, so the value is first turned into its index.
    GetIndexFromValue(g_ListBoxHandle, 2, &index, value);
    SetCtrlIndex(g_ListBoxHandle, 2, index);
  }
};

// Both ends are included: range(-4, 50) has 55 values. A from above to gives an empty list.
std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int v = from; v <= to; v++) out.push_back(v);
  return out;
}

TEST_F(HarmonicListTest, KindsListTheirOrdersBelowTheDistortionEntries) {
  FillHarmonicListWithDate(g_ListBoxHandle, 2, 0);
  // Four distortion entries, -4 to -1, followed by the orders 0 to 50, which makes 55.
  std::vector<int> harmonics = range(-4, 50);
  EXPECT_EQ(55u, values().size());
  EXPECT_EQ(harmonics, values());
  int index = -1;
  GetCtrlIndex(g_ListBoxHandle, 2, &index);
  EXPECT_EQ(0, index);

  FillHarmonicListWithDate(g_ListBoxHandle, 2, 1);
  // Interharmonic orders are listed as 100 plus the order. The fundamental stays as the plain
  // value 1, so there are 4 + 1 + 51 = 56 entries.
  std::vector<int> inter = {-4, -3, -2, -1, 1};
  for (int v : range(100, 150)) inter.push_back(v);
  EXPECT_EQ(56u, values().size());
  EXPECT_EQ(inter, values());

  ListBoxHarmonic_Zusatz(0, 0);
  EXPECT_EQ(inter, values()) << "added twice, listed once";
  // A first argument of 1 takes the distortion entries out again. The second call finds none and
  // must not remove others; skipping the first four values of inter gives what is left.
  ListBoxHarmonic_Zusatz(1, 0);
  ListBoxHarmonic_Zusatz(1, 0);
  EXPECT_EQ(std::vector<int>(inter.begin() + 4, inter.end()), values());
}

TEST_F(HarmonicListTest, SelectedEntryDecodes) {
  FillHarmonicListWithDate(g_ListBoxHandle, 2, 0);
  ListBoxHarmonic_Zusatz(0, 0);
  struct Case {
    int kind, value, harmonic, flag, result;
  } cases[] = {{0, 7, 7, 0, 5}, {1, 100, 0, 1, 0}, {0, 1, -1, -1, 1}, {0, -4, -1, -1, -4}, {1, 150, 50, 1, 50}};
  // The result is the position within a record's values. Harmonic order 7 gives 5, because those
  // values start at order 2; interharmonic 150 gives order 50 and position 50, as they start at
  // order 0. The fundamental and the distortion entries return their own value and set both
  // outputs to -1.
  for (const Case &c : cases) {
    FillHarmonicListWithDate(g_ListBoxHandle, 2, c.kind);
    select_value(c.value);
    // 99 is none of the expected outputs, so an output left unwritten is noticed.
    int harmonic = 99, flag = 99;
    EXPECT_EQ(c.result, GetNoOfHarmonicFromListBox(&harmonic, &flag)) << c.value;
    EXPECT_EQ(c.harmonic, harmonic) << c.value;
    EXPECT_EQ(c.flag, flag) << c.value;
  }
}

TEST_F(HarmonicListTest, OrderTextSelectsItsEntryAndRelAbsListSelectsItsValue) {
  FillHarmonicListWithDate(g_ListBoxHandle, 2, 0);
  char label[300] = "";
  // The list starts at -4, so index 11 holds -4 + 11 = 7.
  GetLabelFromIndex(g_ListBoxHandle, 2, 11, label);  // h07
  // The order text is the label, padding and the order number at the end. The label is taken from
  // the list itself, so the test does not depend on its wording.
  const std::string order = std::string(label) + std::string(39, ' ') + "7";
  FindLabelInListBox_NRHARM_AndSetLine(0, order.c_str());
  int harmonic = 0, flag = 0;
  GetNoOfHarmonicFromListBox(&harmonic, &flag);
  EXPECT_EQ(7, harmonic);
  FindLabelInListBox_NRHARM_AndSetLine(0, "no such entry   1");
  GetNoOfHarmonicFromListBox(&harmonic, &flag);
  EXPECT_EQ(7, harmonic) << "the selection stays";

  const int panel = LoadPanel(0, "EvalSet_.uir", 10);
  ASSERT_GT(panel, 0);
  FillRelAbsListWithDate(panel, 16, 2);
  int value = -1;
  GetCtrlVal(panel, 16, &value);
  EXPECT_EQ(2, value);
  // The text must come back unchanged, including the run of blanks before the number.
  SetSelectedHarmonicText(panel, order.c_str());
  char back[300] = "";
  GetSelectedHarmonicText(panel, back);
  EXPECT_EQ(order, back);
  DiscardPanel(panel);
}

// The popup opens right below the order text if the list fits there, otherwise above it. With a
// window of 600, a control at 100 of height 20 and a list of 200, a set panel at 0 leaves 280 and
// opens it at 120; a panel at 480 leaves nothing, and it opens at 480 + 100 - 200 - 1 = 379.
TEST_F(HarmonicListTest, PopupOpensAboveTheOrderTextNearTheBottom) {
  loadMainWindow();
  const int panel = LoadPanel(g_MainPanelHandle, "EvalSet_.uir", 10);
  ASSERT_GT(panel, 0);
  int mainHeight = 0, listHeight = 0, ctrlTop = 0, ctrlHeight = 0;
  GetPanelAttribute(g_MainPanelHandle, ATTR_HEIGHT, &mainHeight);
  GetCtrlAttribute(g_ListBoxHandle, 2, ATTR_HEIGHT, &listHeight);
  GetCtrlAttribute(panel, 15, ATTR_TOP, &ctrlTop);
  GetCtrlAttribute(panel, 15, ATTR_HEIGHT, &ctrlHeight);
  struct Case {
    int setTop;
    bool above;
  } cases[] = {{0, mainHeight - ctrlTop - ctrlHeight - listHeight <= 0}, {mainHeight - ctrlTop - ctrlHeight, true}};
  for (const Case &c : cases) {
    SetPanelPos(panel, c.setTop, 0);
    EXPECT_EQ(-1, openbox(panel, 15, EVENT_LEFT_CLICK, nullptr, 0, 0));
    int top = 0;
    GetPanelAttribute(g_ListBoxHandle, ATTR_TOP, &top);
    EXPECT_EQ(c.above ? c.setTop + ctrlTop - listHeight - 1 : c.setTop + ctrlTop + ctrlHeight, top) << c.setTop;
  }
  // Other events than the left click give 0 and are left to the control.
  EXPECT_EQ(0, openbox(panel, 15, EVENT_COMMIT, nullptr, 0, 0));
  DiscardPanel(panel);
}

}  // namespace
