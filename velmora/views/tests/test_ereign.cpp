// The event panel through the test driver, on the recorded list of the
// loader stand-in: opening (filter of the run, labels, one panel per
// buffer), the all and active toggles, the filter change with its checks
// kept, the event table, the event graphs through a stand-in graph
// preparation, closing, and the button queries of the file-type choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "event_list_fixture.h"
#include "graph/graph_control.h"
#include "graph/graph_records.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/tests/service_doubles.h"
#include "views/ereign.h"

namespace {

std::vector<int> g_drawnEntries;
int g_graphPanel = 0;
int g_previousAddPlots = 0;

// Notes the entry it was asked to draw, reports the earlier state of control 8 through addPlots,
// and switches that control on. The event panel is then expected to put the earlier state back
// once it has drawn its kinds.
int fake_graph_prep(int16_t, InfoBuffer *, const uint16_t *entry, int *addPlots) {
  g_drawnEntries.push_back(*entry);
  if (addPlots) *addPlots = g_previousAddPlots;
  SetCtrlVal(g_graphPanel, 8, 1);  // as the preparation leaves it to gather the kinds
  return -g_graphPanel;            // the caller takes the absolute value
}

// Each event lasts one second. Channel and status keep the defaults of CutRecord unless a test
// sets them.
CutRecord event(uint8_t id, uint32_t begin) {
  CutRecord r;
  r.eventid = id;
  r.begintime = begin;
  r.time = begin + 1;
  r.eventvalue = 100.0f;
  return r;
}

class EventPanelTest : public EventListTest {
 protected:
  // The panel made by the base fixture is dropped and both handles are zeroed, because here the
  // program has to create the panel itself. The two buffers are chained to the button panel under
  // the names "data" and "dimm_data", and an opening is expected to store the new panel in both.
  void SetUp() override {
    EventListTest::SetUp();
    DiscardPanel(events_);
    events_ = 0;
    buffer_->event_panel = 0;
    buffer_->file_type_kind = 4;
    dimm_ = static_cast<InfoBuffer *>(std::calloc(1, sizeof(InfoBuffer)));
    // A dimmed button takes no user input in CVI, so it is enabled before the tests press it.
    SetCtrlAttribute(buttons_, 3, ATTR_DIMMED, 0);
    ChainPanelCallback(buttons_, nullptr, buffer_, "data");
    ChainPanelCallback(buttons_, nullptr, dimm_, "dimm_data");
    g_drawnEntries.clear();
    g_graphPanel = 0;
    g_previousAddPlots = 0;
  }
  void TearDown() override {
    // Catches a panel that was opened without open() and is known only to the buffer. One that
    // events_ also holds is skipped here.
    if (buffer_->event_panel > 0 && buffer_->event_panel != events_) DiscardPanel(buffer_->event_panel);
    std::free(dimm_);
    EventPanel_SetGraphPrep(nullptr);
    EventListTest::TearDown();
  }
  // Presses the event button, lets the pending events run, and only then reads the handle. The
  // helpers below query events_, so a test has to come through here before it uses them.
  int open() {
    cvi_input_commit(buttons_, 3);
    cvi_test_run_until_idle();
    events_ = buffer_->event_panel;
    return events_;
  }
  int ring() const {
    int value = -1;
    GetCtrlVal(events_, 7, &value);
    return value;
  }
  // Returns the zero-based rows that carry a check mark, in ascending order.
  std::vector<int> checked() const {
    std::vector<int> out;
    for (size_t i = 0; i < rows().size(); i++) {
      int c = 0;
      IsListItemChecked(events_, 2, static_cast<int>(i), &c);
      if (c) out.push_back(static_cast<int>(i));
    }
    return out;
  }
  int toggle(int control) const {
    int on = -1;
    GetCtrlVal(events_, control, &on);
    return on;
  }
  // A discarded handle makes the query return a negative error. The visibility itself is ignored,
  // so a hidden panel counts as alive.
  static bool alive(int panel) {
    int visible = 0;
    return GetPanelAttribute(panel, ATTR_VISIBLE, &visible) >= 0;
  }
  InfoBuffer *dimm_ = nullptr;
};

TEST_F(EventPanelTest, TheFirstOpeningShowsTheListWithFilterZero) {
  useRecords({event('U', 1000), event('U', 1010)});
  ASSERT_GT(open(), 0);
  EXPECT_EQ(dimm_->event_panel, events_);
  EXPECT_EQ(event_filter_mode, 0);
  EXPECT_EQ(ring(), 0);
  char title[256] = "", label[256] = "";
  GetPanelAttribute(events_, ATTR_TITLE, title);
  EXPECT_STREQ(title, LRST(27.002f));
  GetCtrlAttribute(events_, 9, ATTR_LABEL_TEXT, label);
  EXPECT_STREQ(label, LRST(27.008f));
  int visible = 0;
  GetPanelAttribute(events_, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
  EXPECT_EQ(rows().size(), 71u);
  // The ring lists 27.003 (1), 27.004 (0), 27.005 (2).
  int value = -1;
  // The value of a ring item is the filter mode, not its position: index 0 carries mode 1. Code
  // that sets the ring has to go by value.
  GetValueFromIndex(events_, 7, 0, &value);
  EXPECT_EQ(value, 1);
  GetValueFromIndex(events_, 7, 2, &value);
  EXPECT_EQ(value, 2);
}

TEST_F(EventPanelTest, TheVariantEditionMovesTheGraphButtonOutOfSight) {
  Set_ProgrammType(2);
  useRecords({event('U', 1000)});
  ASSERT_GT(open(), 0);
  int top = 0;
  GetCtrlAttribute(events_, 6, ATTR_TOP, &top);
  // The button is pushed down to 1000 and not removed, so its control number stays valid.
  EXPECT_EQ(top, 1000);
  EXPECT_EQ(rows().size(), 8u);
}

TEST_F(EventPanelTest, ASecondRecordedOpeningDiscardsTheFirstPanel) {
  useRecords({event('U', 1000)});
  const int first = open();
  ASSERT_GT(first, 0);
  // open() moves events_ on to the new panel, so the first handle is kept in a local for the check
  // that it is gone.
  const int second = open();
  ASSERT_GT(second, 0);
  EXPECT_FALSE(alive(first));
  EXPECT_TRUE(alive(second));
  EXPECT_EQ(dimm_->event_panel, second);
}

TEST_F(EventPanelTest, AnOpeningWithoutEventsLeavesThePanelHidden) {
  useRecords({});
  const int panel = open();
  // A list that could not be built does not undo the opening: the panel exists and keeps its
  // handle, but is not shown.
  ASSERT_GT(panel, 0);
  int visible = 1;
  GetPanelAttribute(panel, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);
}

TEST_F(EventPanelTest, TheActiveAndAllTogglesCheckTheRows) {
  useRecords({event('U', 1000), event('U', 1010), event('U', 1020)});
  ASSERT_GT(open(), 0);
  // SetCtrlVal changes the control without running its callback, so "all" is on while no row is
  // checked. The commit on "active" must then check the one row with events and switch "all" off.
  SetCtrlVal(events_, 3, 1);
  cvi_input_set_and_commit(events_, 4, 1);
  cvi_test_run_until_idle();
  EXPECT_EQ(checked(), std::vector<int>{0});
  EXPECT_EQ(toggle(3), 0);
  cvi_input_set_and_commit(events_, 3, 1);
  cvi_test_run_until_idle();
  EXPECT_EQ(checked().size(), rows().size());
  EXPECT_EQ(toggle(4), 0);
  cvi_input_set_and_commit(events_, 3, 0);
  cvi_test_run_until_idle();
  EXPECT_TRUE(checked().empty());
}

TEST_F(EventPanelTest, AFilterChangeKeepsTheChecksAndShowsTheTableAgain) {
  CutRecord flagged = event('U', 1000);
  // Bit 0x10 separates the two U events: mode 2 keeps only this one, mode 1 only the other.
  flagged.status = 0x10;
  useRecords({flagged, event('U', 1010), event(51, 1020)});
  ASSERT_GT(open(), 0);
  EXPECT_EQ(rows()[0].substr(rows()[0].size() - 2), " 2");
  // Without checks the filter change shows no table.
  cvi_input_set_and_commit(events_, 7, 2);
  cvi_test_run_until_idle();
  EXPECT_EQ(event_filter_mode, 2);
  EXPECT_TRUE(tableWindows().empty());
  EXPECT_EQ(rows()[0].substr(rows()[0].size() - 2), " 1");

  // The row under which the event with id 51 is counted.
  const int thd = 20;
  CheckListItem(events_, 2, 0, 1);
  CheckListItem(events_, 2, thd, 1);
  // The list is filled anew for mode 1, yet rows 0 and 20 must come back checked, and the table
  // opens again for them.
  cvi_input_set_and_commit(events_, 7, 1);
  cvi_test_run_until_idle();
  EXPECT_EQ(event_filter_mode, 1);
  EXPECT_EQ(checked(), (std::vector<int>{0, thd}));
  const auto windows = tableWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(TableTest::rows(windows[0]), 2);  // the clear U event and the thd event
}

TEST_F(EventPanelTest, TheTableShowsTheEventsOfTheCheckedKinds) {
  useRecords({event('U', 1000), event('U', 1010), event('E', 1020), event('K', 1030)});
  ASSERT_GT(open(), 0);
  CheckListItem(events_, 2, 0, 1);
  CheckListItem(events_, 2, 1, 1);
  // The callback is called directly with the buffer as its data. Rows 0 and 1 are checked, so the
  // two U events and the E event give three table rows and the K event is left out.
  show_events(events_, 5, EVENT_COMMIT, buffer_, 0, 0);
  cvi_test_run_until_idle();
  const auto windows = tableWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(TableTest::rows(windows[0]), 3);
}

TEST_F(EventPanelTest, TheGraphsDrawEveryCheckedKindWithEvents) {
  Graph_RegisterCallbacks();
  useRecords({event('U', 1000), event('E', 1010)});
  ASSERT_GT(open(), 0);
  g_graphPanel = LoadPanel(0, "graph_d.uir", 3);
  ASSERT_GT(g_graphPanel, 0);
  g_previousAddPlots = 0;
  EventPanel_SetGraphPrep(fake_graph_prep);
  for (int row : {0, 1, 2}) CheckListItem(events_, 2, row, 1);  // K has no events
  cvi_input_commit(events_, 6);
  cvi_test_run_until_idle();
  // Rows 0 and 1 are entries 4 and 5. Row 2 is checked too, but without events it must not reach
  // the preparation.
  EXPECT_EQ(g_drawnEntries, (std::vector<int>{4, 5}));
  char title[256] = "";
  GetPanelAttribute(g_graphPanel, ATTR_TITLE, title);
  EXPECT_STREQ(title, LRST(27.007f));
  int addPlots = -1;
  GetCtrlVal(g_graphPanel, 8, &addPlots);
  EXPECT_EQ(addPlots, 0);
  EXPECT_EQ(GetWaitCursor(), 0);
  DiscardPanel(g_graphPanel);
}

// Without a stand-in the graph button draws through the event graph
// preparation: one graph panel for the checked kinds, titled 27.007.
TEST_F(EventPanelTest, TheGraphButtonDrawsThroughTheEventGraphPreparation) {
  Graph_RegisterCallbacks();
  CutRecord onThree = event('U', 1010);
  // The two U events now lie on different channels, and together with the E kind they must still
  // share one graph panel.
  onThree.channelnr = 3;
  useRecords({event('U', 1000), onThree, event('E', 1020)});
  ASSERT_GT(open(), 0);
  CheckListItem(events_, 2, 0, 1);
  CheckListItem(events_, 2, 1, 1);
  cvi_input_commit(events_, 6);
  cvi_test_run_until_idle();
  const int graph = cvi_test_find_panel("GRPANEL");
  ASSERT_GT(graph, 0);
  char title[256] = "";
  GetPanelAttribute(graph, ATTR_TITLE, title);
  EXPECT_STREQ(title, LRST(27.007f));
  int addPlots = -1;
  GetCtrlVal(graph, 8, &addPlots);
  EXPECT_EQ(addPlots, 0);
  EXPECT_EQ(GetWaitCursor(), 0);
  MyDiscardPanel(graph);
}

TEST_F(EventPanelTest, ClosingReleasesTheListAndForgetsThePanel) {
  useRecords({event('U', 1000)});
  const int panel = open();
  ASSERT_GT(panel, 0);
  cvi_input_commit(panel, 8);
  cvi_test_run_until_idle();
  EXPECT_FALSE(alive(panel));
  EXPECT_EQ(buffer_->event_panel, 0);
  EXPECT_EQ(dimm_->event_panel, 0);
  EXPECT_EQ(buffer_->buffers_freed, 1);
  // The panel is already gone, so the handle is cleared to keep the tear-down from using it.
  events_ = 0;
}

TEST_F(EventPanelTest, ARefusedOnlineListDiscardsItsPanel) {
  // Kind 15 gets its list through the mailbox, and the reply "NOK" refuses it. The panel must not
  // remain in the buffer, and the last popup names the reason.
  buffer_->file_type_kind = 15;
  Standins_SetMailboxReply("NOK");
  cvi_input_commit(buttons_, 3);
  cvi_test_run_until_idle();
  EXPECT_EQ(buffer_->event_panel, 0);
  const auto popups = cvi_test_popups();
  ASSERT_FALSE(popups.empty());
  EXPECT_EQ(popups.back().title, LRST(24.001f));
}

TEST_F(EventPanelTest, TheButtonQueriesOfTheFileTypeChoice) {
  struct Case {
    int cbema, events, expected;
  };
  // The result is the number of the button that is on, and button 2 wins when both are. With
  // neither on it is -1.
  for (const Case &c : {Case{1, 1, 2}, Case{0, 1, 3}, Case{0, 0, -1}}) {
    SetCtrlVal(buttons_, 2, c.cbema);
    SetCtrlVal(buttons_, 3, c.events);
    EXPECT_EQ(get_controls_ereign_on(buttons_), c.expected);
  }
  // Both buttons are enabled first, so that the dimming afterwards can only come from the call.
  SetCtrlAttribute(buttons_, 2, ATTR_DIMMED, 0);
  SetCtrlAttribute(buttons_, 3, ATTR_DIMMED, 0);
  EXPECT_EQ(Ereigniss_dimm(buttons_), 0);
  int dimmed = 0;
  GetCtrlAttribute(buttons_, 2, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);
  GetCtrlAttribute(buttons_, 3, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);
}

}  // namespace
