// The oscilloscope evaluation's controls on a panel of the test's own with
// the evaluation panel's control numbers.
#include "cvi_userint.h"
#include "evaluation/info_buffer.h"
#include "evaluation/tests/eval_buffer.h"
#include "trigger/trigaus.h"
#include "trigger_test.h"
#include "views/harmonic_selection.h"

namespace {

// Fixture whose toggle buttons stand in for the evaluation panel's controls, so the tests can
// address them by number. value() and dimmed() read a button's state back from the panel.
class TrigausTest : public TriggerTest {
 protected:
  void SetUp() override {
    TriggerTest::SetUp();
    HarmonicSelection_Register();
    panel_ = NewPanel(0, "AUSWERT", 0, 0, 400, 600);
    // NewCtrl returns the new control's id, so the loop ends once control 22, the highest number
    // the tests use, exists.
    while (NewCtrl(panel_, CTRL_TOGGLE_BUTTON, "", 10, 10) < 22) {
    }
  }
  void TearDown() override {
    HarmonicSelection_ResetForTests();
    TriggerTest::TearDown();
  }
  int value(int control) const {
    int v = 0;
    GetCtrlVal(panel_, control, &v);
    return v;
  }
  int dimmed(int control) const {
    int d = 0;
    GetCtrlAttribute(panel_, control, ATTR_DIMMED, &d);
    return d;
  }
  int panel_ = 0;
};

}  // namespace

TEST_F(TrigausTest, OneChoiceButtonIsOnAtATime) {
  EXPECT_EQ(get_controls_trig_on(panel_), -1);
  for (int c : {5, 22, 14, 11, 7}) SetCtrlVal(panel_, c, 1);
  EXPECT_EQ(get_controls_trig_on(panel_), 11);  // channel 1's toggle comes first
  // Button 13 was off before: the call switches it on and clears the other choice buttons in one
  // go.
  set_controls_trig_off(panel_, 13);
  for (int c : {5, 22, 14, 12, 11, 10, 9, 8, 3, 4, 6, 7}) EXPECT_EQ(value(c), 0) << c;
  EXPECT_EQ(value(13), 1);
  EXPECT_EQ(get_controls_trig_on(panel_), 13);
  // With 0 no button is kept, so the query falls back to -1, the answer for no choice.
  set_controls_trig_off(panel_, 0);
  EXPECT_EQ(get_controls_trig_on(panel_), -1);
}

TEST_F(TrigausTest, DisplayButtonsFollowTheKindOfChoice) {
  struct Case {
    int mode;
    bool online;
    std::vector<int> undimmed;
  };
  // A recorded phase choice also opens 19, an online one does not. Mode 27 is neither kind of
  // choice and opens nothing.
  const Case cases[] = {{kTrgChoiceChannels, false, {20, 18, 19}}, {kTrgChoicePhase, false, {17, 16, 19}},
                        {kTrgChoiceChannels, true, {20, 18, 19}},  {kTrgChoicePhase, true, {17, 16}},
                        {27, false, {}}};
  for (const Case &c : cases) {
    // Dimming first keeps the buttons opened by the previous case from counting for this one.
    trig_dimm(panel_);
    if (c.online) online_undimm(nullptr, panel_, c.mode, nullptr, nullptr);
    else trig_undimm(nullptr, panel_, c.mode, 0, nullptr, nullptr);
    for (int control : {20, 2, 18, 17, 16, 19}) {
      bool open = false;
      for (int u : c.undimmed) open = open || u == control;
      EXPECT_EQ(dimmed(control), open ? 0 : 1) << c.mode << " " << c.online << " " << control;
    }
  }
}

TEST_F(TrigausTest, TheHarmonicItemsOpenTheHarmonicTable) {
  evalfix::BufferPtr info = evalfix::new_buffer();
  info->eval_panel = panel_;
  // A left click passes through without effect; the commit below opens the table.
  EXPECT_EQ(load_oszipanel_menu(panel_, 0, EVENT_LEFT_CLICK, info.get(), 0, 329), 0);
  EXPECT_EQ(harm_select_panel, -1);
  EXPECT_EQ(load_oszipanel_menu(panel_, 0, EVENT_COMMIT, info.get(), 0, 329), 0);
  EXPECT_GT(harm_select_panel, 0);
}

TEST_F(TrigausTest, AReleasedRecordThatCannotBePreparedGivesMinusOne) {
  evalfix::BufferPtr info = evalfix::new_buffer();
  info->buffers_freed = 1;
  EXPECT_EQ(Trig_actual(info.get()), -1);
  EXPECT_EQ(Trig_actual(nullptr), -1);
}
