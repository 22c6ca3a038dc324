// The feeder-sum popup: each checked item selects the outgoing feeder it
// names, and the sums are asked for only when the record holds data.
#include <gtest/gtest.h>

#include <vector>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "eval_buffer.h"
#include "evaluation/feeder_sum_popup.h"
#include "shell/tests/shell_fixture.h"

namespace {

// One entry per call of stand_in_sum, holding a copy of the flags, so the size counts the requests
// and the contents can be compared after the callback has returned.
std::vector<std::vector<int>> g_sums;
int g_actualAnswer = 1;

int stand_in_actual(InfoBuffer *) { return g_actualAnswer; }
int stand_in_sum(InfoBuffer *, const int *flags) {
  g_sums.emplace_back(flags, flags + kFeederSumFlags);
  return 0;
}

class FeederSumPopupTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    installBuiltMessages();
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
    loadMainWindow();
    g_sums.clear();
    g_actualAnswer = 1;
    FeederSumPopup_SetHandlers(stand_in_actual, stand_in_sum);
    record_ = evalfix::new_buffer();
    record_->eval_panel = NewPanel(0, "feeders", 0, 0, 100, 100);
    // The loop runs on the id NewCtrl returns, not on a count: it stops once an id of 27 or higher
    // has been handed out.
    for (int c = NewCtrl(record_->eval_panel, CTRL_NUMERIC, "", 0, 0); c < 27;)
      c = NewCtrl(record_->eval_panel, CTRL_NUMERIC, "", 0, 0);
  }
  void TearDown() override {
    FeederSumPopup_SetHandlers(nullptr, nullptr);
    DiscardPanel(record_->eval_panel);
    record_.reset();
    ShellTest::TearDown();
  }
  // Opens the popup and returns it (the panel just loaded).
  int open(int kind) {
    record_->file_type_kind = static_cast<int16_t>(kind);
    insert_summe_abgang(0, 0, EVENT_COMMIT, record_.get(), 540, 0);
    const int popup = GetActivePanel();
    int count = 0;
    GetNumListItems(popup, 2, &count);
    EXPECT_EQ(11, count);
    return popup;
  }
  evalfix::BufferPtr record_;
};

TEST_F(FeederSumPopupTest, CheckedItemSelectsTheFeederItNames) {
  struct Case {
    std::vector<int> items;
    // Item i sets flag i + 1: item 0 gives flags[1], item 10 gives flags[11], and flags[0] stays
    // 0.
    std::vector<int> feeders;  // indexes whose flag is 1
  } cases[] = {{{0}, {1}}, {{10}, {11}}, {{0, 4, 10}, {1, 5, 11}}};
  for (const Case &c : cases) {
    const int popup = open(11);
    for (int item : c.items) CheckListItem(popup, 2, item, 1);
    EXPECT_EQ(0, ubernehme_summe_abgang(popup, 3, EVENT_COMMIT, nullptr, 0, 0));
    ASSERT_EQ(1u, g_sums.size());
    std::vector<int> expected(kFeederSumFlags, 0);
    for (int f : c.feeders) expected[f] = 1;
    EXPECT_EQ(expected, g_sums[0]);
    // Without this the next round would find two entries and fail the size check.
    g_sums.clear();
  }
  EXPECT_EQ(540, popup_menu_item);
}

TEST_F(FeederSumPopupTest, NothingCheckedOrNoDataSumsNothing) {
  int popup = open(11);
  EXPECT_EQ(-1, ubernehme_summe_abgang(popup, 3, EVENT_COMMIT, nullptr, 0, 0));
  EXPECT_TRUE(g_sums.empty());

  popup = open(17);
  // An item is checked as well, so the -1 comes from the record and not from an empty selection.
  record_->buffers_freed = 1;
  CheckListItem(popup, 2, 0, 1);
  EXPECT_EQ(-1, ubernehme_summe_abgang(popup, 3, EVENT_COMMIT, nullptr, 0, 0));
  EXPECT_TRUE(g_sums.empty());
  int count = 0;
  EXPECT_GE(GetNumListItems(popup, 2, &count), 0) << "the online choice stays open";
  DiscardPanel(popup);

  g_actualAnswer = 0;  // the feeder record could not be prepared
  popup = open(11);
  CheckListItem(popup, 2, 1, 1);
  // The result is 0 here, not -1 as in the cases above, so only the empty g_sums shows that no sum
  // was requested.
  EXPECT_EQ(0, ubernehme_summe_abgang(popup, 3, EVENT_COMMIT, nullptr, 0, 0));
  EXPECT_TRUE(g_sums.empty());
}

}  // namespace
