// The online refresh: the interval and the automatic switch, a tick while a
// refresh runs, a refused configuration stopping the automatic refresh, the
// graph windows of the active file type prepared again (their zoom kept),
// the settings pages' and selection table's stops, and the time range of an
// online event list.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition_doubles.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "evaluation/eig_prep.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/info_buffer.h"
#include "evaluation/tests/eval_buffer.h"
#include "evaluation/time_base_offset.h"
#include "graph/graph_mouse.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_records.h"
#include "online/online_acquisition.h"
#include "online/online_panel.h"
#include "online/online_settings.h"
#include "online_panel_fixture.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"
#include "shell/vlm695.h"
#include "views/ereign.h"
#include "views/graph_prep_phasor.h"
#include "views/graph_prep_series.h"

namespace {

using Calls = std::vector<std::string>;

// Starts the online panel with two file types, RTO and RTT, and lets the tests call its control
// callbacks directly, passing the event a user or the timer would cause. The acquisition is
// replaced by doubles that record their calls, so a test can compare what a refresh requested with
// an exact list.
class OnlineRefreshTest : public OnlineModuleTest {
 protected:
  // The types are set before the panel is started. The call list is cleared last, so that calls
  // made while starting do not appear in a test's expectation. A failed ASSERT here makes
  // googletest skip the test body.
  void SetUp() override {
    OnlineModuleTest::SetUp();
    useOnlineTypes({"RTO", "RTT"});
    ASSERT_EQ(Rt_Panel_Start_Proc(), 0);
    panel_ = onlinePanel();
    ASSERT_GT(panel_, 0);
    AcquisitionDoubles_ClearCalls();
  }
  // Activates the oscilloscope without opening its panel, as the user's
  // click does but for the panel.
  void activateOscilloscope() {
    void *type = nullptr;
    GetCtrlAttribute(panel_, button(0), ATTR_CALLBACK_DATA, &type);
    FileRtTypeActive(panel_, button(0), EVENT_COMMIT, type, 0, 1);
    AcquisitionDoubles_ClearCalls();
  }
  // SetCtrlVal changes the value without raising an event, so the switch's callback is called by
  // hand; without it the timer and the refresh button would keep their old state.
  void automatic(int on) {
    SetCtrlVal(panel_, kOnlineAutoRefresh, on);
    timer_manual(panel_, kOnlineAutoRefresh, EVENT_COMMIT, nullptr, 0, 0);
  }
  int attribute(int control, int id) const {
    int value = -1;
    GetCtrlAttribute(panel_, control, id, &value);
    return value;
  }
  std::string osc(int flag) const { return "OnlineOscSettings " + std::to_string(oscPage_) + " " + std::to_string(flag); }
  static int index(int panel, int control) {
    int value = -1;
    GetCtrlIndex(panel, control, &value);
    return value;
  }
  // The display record of set 14 as the oscilloscope's preparation leaves
  // it: a time entry and one voltage of three records.
  InfoBuffer *fillOscilloscopeRecord() {
    // The record hangs on the set's panel as callback data, so the test edits the same object the
    // refresh reads. A missing record gives null, since ASSERT cannot be used in a function that
    // returns a value; the callers check for it.
    void *data = nullptr;
    EXPECT_GE(GetChainedPanelCallbackData(get_eval_set_handle(14), "data", &data), 0);
    auto *buffer = static_cast<InfoBuffer *>(data);
    if (!buffer) return nullptr;
    std::snprintf(buffer->file_version, sizeof buffer->file_version, "2.0");
    evalfix::name_entry(buffer, 0, "Time");
    evalfix::set_slot(buffer, 0, 0, std::vector<uint32_t>{1000, 1600, 2200});
    evalfix::name_entry(buffer, 1, "timelo");
    evalfix::set_slot(buffer, 1, 0, std::vector<uint32_t>(3, 0));
    InfoBufferEntry &entry = evalfix::name_entry(buffer, 2, "URms", "7900 0.0#[V]#1#");
    entry.eval_type = 10;
    entry.data_type = 3;
    entry.values_per_record = 1;
    evalfix::set_slot(buffer, 2, 0, std::vector<float>{230.0f, 231.0f, 232.0f});
    // Zero marks the slots as filled. With 1 the refresh treats the record as empty and leaves its
    // graph alone, as the end of the zoom test shows.
    buffer->buffers_freed = 0;
    return buffer;
  }
  int panel_ = 0;
};

// The three controls are kept in step: with the automatic refresh on, the timer runs and the
// manual button is dimmed; with it off, both are reversed. turnoff_timer has to bring about the
// same state as a user switching it off, the switch itself included.
TEST_F(OnlineRefreshTest, TheIntervalAndTheSwitchDriveTheTimer) {
  SetCtrlVal(panel_, kOnlineRefreshInterval, 2.5);
  timerin(panel_, kOnlineRefreshInterval, EVENT_COMMIT, nullptr, 0, 0);
  double interval = 0;
  GetCtrlAttribute(panel_, kOnlineRefreshTimer, ATTR_INTERVAL, &interval);
  EXPECT_EQ(interval, 2.5);

  automatic(1);
  EXPECT_EQ(attribute(kOnlineRefreshTimer, ATTR_ENABLED), 1);
  EXPECT_EQ(attribute(kOnlineRefreshButton, ATTR_DIMMED), 1);
  automatic(0);
  EXPECT_EQ(attribute(kOnlineRefreshTimer, ATTR_ENABLED), 0);
  EXPECT_EQ(attribute(kOnlineRefreshButton, ATTR_DIMMED), 0);

  automatic(1);
  turnoff_timer(panel_);
  int on = -1;
  GetCtrlVal(panel_, kOnlineAutoRefresh, &on);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(attribute(kOnlineRefreshTimer, ATTR_ENABLED), 0);
  EXPECT_EQ(attribute(kOnlineRefreshButton, ATTR_DIMMED), 0);
}

TEST_F(OnlineRefreshTest, ATickWhileARefreshRunsChangesNothing) {
  activateOscilloscope();
  automatic(1);
  // Set by hand, the flag stands for a refresh in progress. The tick must return -1 before it asks
  // the acquisition for anything or changes the timer control or the cursor.
  m_OnlineRefreshBusy = 1;
  EXPECT_EQ(Online_All_Refresh(panel_, kOnlineRefreshTimer, EVENT_TIMER_TICK, nullptr, 0, 0), -1);
  EXPECT_TRUE(AcquisitionDoubles_Calls().empty());
  EXPECT_EQ(attribute(kOnlineRefreshTimer, ATTR_DIMMED), 0);
  EXPECT_EQ(attribute(kOnlineRefreshTimer, ATTR_ENABLED), 1);
  EXPECT_EQ(GetWaitCursor(), 0);
  // The flag belongs to the running refresh; a rejected tick that cleared it would let the next
  // tick start a second refresh inside the first.
  EXPECT_EQ(m_OnlineRefreshBusy, 1);
}

TEST_F(OnlineRefreshTest, ARefusedConfigurationStopsTheAutomaticRefresh) {
  activateOscilloscope();
  automatic(1);
  // A refused data request is the acquisition's own message: the automatic refresh goes on.
  EXPECT_EQ(Online_All_Refresh(panel_, kOnlineRefreshTimer, EVENT_TIMER_TICK, nullptr, 0, 0), 0);
  EXPECT_EQ(AcquisitionDoubles_Calls(), Calls{osc(0)});
  EXPECT_EQ(attribute(kOnlineRefreshTimer, ATTR_ENABLED), 1);

  // From here the settings call itself fails. The refresh then returns -1 and switches the
  // automatic refresh off, otherwise the same refusal would come back at each interval.
  AcquisitionDoubles_SetOscResult(-1);
  EXPECT_EQ(Online_All_Refresh(panel_, kOnlineRefreshTimer, EVENT_TIMER_TICK, nullptr, 0, 0), -1);
  int on = -1;
  GetCtrlVal(panel_, kOnlineAutoRefresh, &on);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(attribute(kOnlineRefreshTimer, ATTR_ENABLED), 0);
  EXPECT_EQ(attribute(kOnlineRefreshButton, ATTR_DIMMED), 0);
  EXPECT_EQ(attribute(kOnlineRefreshTimer, ATTR_DIMMED), 0) << "the firing control is usable again";
  // The failing path has to undo what a refresh sets while it runs: the wait cursor and the busy
  // flag. A flag left at 1 would turn away later refreshes.
  EXPECT_EQ(GetWaitCursor(), 0);
  EXPECT_EQ(m_OnlineRefreshBusy, 0);
}

TEST_F(OnlineRefreshTest, WithoutAnActiveFileTypeNothingIsRefreshed) {
  EXPECT_EQ(Online_All_Refresh(panel_, kOnlineRefreshButton, EVENT_COMMIT, nullptr, 0, 0), -1);
  EXPECT_TRUE(AcquisitionDoubles_Calls().empty());
  EXPECT_EQ(attribute(kOnlineRefreshButton, ATTR_DIMMED), 0);
  EXPECT_EQ(m_OnlineRefreshBusy, 0);
  // Other events only bring the panel to the front.
  EXPECT_EQ(Online_All_Refresh(panel_, kOnlineRefreshButton, EVENT_GOT_FOCUS, nullptr, 0, 0), 0);
  EXPECT_TRUE(AcquisitionDoubles_Calls().empty());
}

TEST_F(OnlineRefreshTest, AZoomedGraphStaysZoomedWhenItsDataAreRedrawn) {
  activateOscilloscope();
  InfoBuffer *data = fillOscilloscopeRecord();
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->file_type_kind, 12);
  const uint16_t selection[kGraphChannels] = {2};
  gr_prepXt(0, data, selection);
  const int graph = PanelCollection_ExistPanel("GRPANEL");
  ASSERT_GT(graph, 0);
  int key = -1;
  // The refresh key ties a graph window to a file type. It has to equal the record's kind, 12, for
  // the refresh to count this window among those of the oscilloscope.
  PanelCollection_GetAttribute(graph, kPanelAttrRefreshKey, &key);
  ASSERT_EQ(key, 12) << "the graph is a window of the oscilloscope";
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  GetZoomAxisRange(graph, &x0, &x1, &y0, &y1);
  const double zx0 = x0 + (x1 - x0) / 4, zx1 = x1 - (x1 - x0) / 4;
  // 230.5 to 231.5 lies inside the first voltages, 230 to 232, but outside the refreshed ones, 240
  // to 242. If the refresh scaled the axis to the new data, the later comparison would fail.
  ASSERT_GT(ZoomInXYAxis(graph, zx0, zx1, 230.5, 231.5), 0);
  const graph_datastruct *before = record(graph)->diagrams[0];
  // The serial is copied because the refresh may replace the diagram; the pointer is not used
  // after it.
  const int serial = before->serial;

  // New data: the voltage rose by 10 V.
  auto *values = static_cast<float *>(data->entries[2].slots[0].data);
  for (int i = 0; i < 3; i++) values[i] += 10.0f;
  EXPECT_EQ(Online_All_Refresh(panel_, kOnlineRefreshButton, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_EQ(AcquisitionDoubles_Calls(), Calls{osc(0)});
  graph_panelstruct *after = record(graph);
  ASSERT_NE(after, nullptr);
  ASSERT_EQ(after->diagram_count, 1);
  EXPECT_NE(after->diagrams[0]->serial, serial) << "the diagram was prepared again";
  double rx0 = 0, rx1 = 0, ry0 = 0, ry1 = 0;
  EXPECT_GT(GetZoomAxisRange(graph, &rx0, &rx1, &ry0, &ry1), 0);
  EXPECT_DOUBLE_EQ(rx0, zx0);
  EXPECT_DOUBLE_EQ(rx1, zx1);
  EXPECT_DOUBLE_EQ(ry0, 230.5);
  EXPECT_DOUBLE_EQ(ry1, 231.5);
  EXPECT_EQ(attribute(kOnlineRefreshButton, ATTR_DIMMED), 0);
  EXPECT_EQ(m_OnlineRefreshBusy, 0);

  // A record without data (invalid) redraws nothing.
  const int redrawn = record(graph)->diagrams[0]->serial;
  // A freed record is not an error: the refresh still returns 0, but the serial shows that the old
  // diagram stayed. Just the flag is changed here and the slots are left as they were, so it is
  // set back before the teardown.
  data->buffers_freed = 1;
  EXPECT_EQ(Online_All_Refresh(panel_, kOnlineRefreshButton, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_EQ(record(graph)->diagrams[0]->serial, redrawn);
  data->buffers_freed = 0;
}

// A phasor diagram turns the fundamental to 90 degrees by the reference it
// takes from its first data. Each refresh takes the reference again from
// the new data: a recorder whose phase moved still shows its fundamental
// upright, not turned by the old reference.
TEST_F(OnlineRefreshTest, APhasorTakesItsReferenceAgainFromEachRefresh) {
  activateOscilloscope();
  InfoBuffer *data = fillOscilloscopeRecord();
  ASSERT_NE(data, nullptr);
  // The order of the phasor is read from the evaluation panel's field.
  const int setPanel = data->eval_panel;
  // The order is read from control 21 of this panel, and 1 is the fundamental. The set's own panel
  // handle is put back at the end, because the record goes on belonging to that set.
  data->eval_panel = evalPanel_;
  SetCtrlVal(evalPanel_, 21, 1);
  // Spectrum lines of a fundamental of 325 V at phase `phase`; every line
  // alike, so the fundamental's line is found whatever the line spacing.
  InfoBufferEntry &spectrum = evalfix::name_entry(data, 3, "Spect1", "7900#[V]#4#");
  spectrum.eval_type = 21;
  spectrum.data_type = 3;
  // Fills the slot with 1024 pairs of cosine and sine parts. A phase of 0.3 gives 310.5 and 96.0
  // in each pair. Element count and size are passed because one element is two floats.
  const auto lines = [&](double phase) {
    std::vector<float> pairs;
    for (int line = 0; line < 1024; line++) {
      pairs.push_back(static_cast<float>(325.0 * std::cos(phase)));
      pairs.push_back(static_cast<float>(325.0 * std::sin(phase)));
    }
    evalfix::set_slot(data, 3, 0, pairs, 1024, 2 * sizeof(float));
  };
  const double quarter = std::acos(-1.0) / 2;
  lines(0.3);
  const uint16_t selection[kGraphChannels] = {3};
  ASSERT_GT(gr_prepPhasor(0, data, selection), 0);
  const int graph = PanelCollection_ExistPanel("GRPANEL");
  ASSERT_GT(graph, 0);
  // Shown, the phasor takes its reference from the first data.
  GraphPanelFormatierenUndAnzeigen(graph);
  double reference = 0;
  ASSERT_EQ(GetGraphAttribute(graph, 109, &reference), 0);
  EXPECT_NEAR(reference, quarter - 0.3, 1e-5) << "the first data set the reference";

  // The recorder's phase moved by 0.8 rad.
  lines(1.1);
  EXPECT_EQ(Online_All_Refresh(panel_, kOnlineRefreshButton, EVENT_COMMIT, nullptr, 0, 0), 0);
  ASSERT_EQ(GetGraphAttribute(graph, 109, &reference), 0);
  // A reference kept from the first data, 1.5708 - 0.3 = 1.2708, would show the fundamental at
  // 1.2708 + 1.1 = 2.3708 rad. Taken again it is 1.5708 - 1.1 = 0.4708, and the sum is a right
  // angle.
  EXPECT_NEAR(reference, quarter - 1.1, 1e-5) << "the reference comes from the refreshed data";
  graph_panelstruct *after = record(graph);
  ASSERT_NE(after, nullptr);
  ASSERT_EQ(after->diagram_count, 1);
  EXPECT_EQ(after->diagrams[0]->chansel->prep_kind, 15) << "still the phasor";

  // A second refresh of unchanged data keeps it.
  EXPECT_EQ(Online_All_Refresh(panel_, kOnlineRefreshButton, EVENT_COMMIT, nullptr, 0, 0), 0);
  ASSERT_EQ(GetGraphAttribute(graph, 109, &reference), 0);
  // The reference is computed from the data, not added to the last one, so repeating the refresh
  // must not make it drift.
  EXPECT_NEAR(reference, quarter - 1.1, 1e-5);
  data->eval_panel = setPanel;
}

// A ring change reaches the neighbours of its group, tried here with the middle ring of each: 2 to
// 4 move together and so do 6 to 8, while 5 and 9 stand alone. For ring 3 the indices of 2, 3 and
// 4 become 2 and those of 5 to 9 stay 0.
TEST_F(OnlineRefreshTest, TheVoltageAndCurrentRingsMoveTogether) {
  struct Case {
    int ring;
    std::vector<int> moved;  // rings that take the index too
  };
  const Case cases[] = {{3, {2, 4}}, {7, {6, 8}}, {5, {}}, {9, {}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ring);
    for (int ring = 2; ring <= 9; ring++) SetCtrlIndex(oscPage_, ring, 0);
    automatic(1);
    g_RtOscConfig = 1;
    SetCtrlIndex(oscPage_, c.ring, 2);
    EXPECT_EQ(Reset_Online_Refresh(oscPage_, c.ring, EVENT_VAL_CHANGED, nullptr, 0, 0), 0);
    for (int ring = 2; ring <= 9; ring++) {
      const bool moves = ring == c.ring || std::find(c.moved.begin(), c.moved.end(), ring) != c.moved.end();
      EXPECT_EQ(index(oscPage_, ring), moves ? 2 : 0) << ring;
    }
    EXPECT_EQ(g_RtOscConfig, 0);
    EXPECT_EQ(attribute(kOnlineRefreshTimer, ATTR_ENABLED), 0) << "the automatic refresh stops";
  }
  // The transient page marks its acquisition; another panel is not a page.
  automatic(1);
  g_RtTnConfig = 1;
  EXPECT_EQ(Reset_Online_Refresh(tnPage_, 3, EVENT_VAL_CHANGED, nullptr, 0, 0), 0);
  EXPECT_EQ(g_RtTnConfig, 0);
  EXPECT_EQ(attribute(kOnlineRefreshTimer, ATTR_ENABLED), 0);
  automatic(1);
  // Both flags start at 1 so that a wrong clearing shows. The foreign panel is turned away with
  // -1, while a commit on a real page returns 0 without effect; the checks below cover both calls.
  g_RtOscConfig = g_RtTnConfig = 1;
  const int other = LoadPanel(0, pq_joined_path(ONLINE_TEST_DIR, "/online_pages.uir"), 3);
  EXPECT_EQ(Reset_Online_Refresh(other, 2, EVENT_VAL_CHANGED, nullptr, 0, 0), -1);
  EXPECT_EQ(Reset_Online_Refresh(oscPage_, 3, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_EQ(g_RtOscConfig, 1);
  EXPECT_EQ(g_RtTnConfig, 1);
  EXPECT_EQ(attribute(kOnlineRefreshTimer, ATTR_ENABLED), 1);
  DiscardPanel(other);
}

TEST_F(OnlineRefreshTest, AToggledChannelAsksForANewConfiguration) {
  const int tablePanel = NewPanel(0, "channels", 0, 0, 200, 200);
  const int table = NewCtrl(tablePanel, CTRL_TABLE, "", 0, 0);
  automatic(1);
  g_RtOscConfig = 1;
  toggle_active(tablePanel, table, EVENT_VAL_CHANGED, nullptr, 0, 0);
  EXPECT_EQ(g_RtOscConfig, 1);
  EXPECT_EQ(attribute(kOnlineRefreshTimer, ATTR_ENABLED), 1);
  // The mouse release and the double click both count as a toggle, while a changed value does not.
  // The casts give the list one element type.
  for (int event : {static_cast<int>(EVENT_LEFT_MOUSE_UP), static_cast<int>(EVENT_LEFT_DOUBLE_CLICK)}) {
    SCOPED_TRACE(event);
    automatic(1);
    g_RtOscConfig = 1;
    toggle_active(tablePanel, table, event, nullptr, 0, 0);
    EXPECT_EQ(g_RtOscConfig, 0);
    EXPECT_EQ(attribute(kOnlineRefreshTimer, ATTR_ENABLED), 0);
  }
  DiscardPanel(tablePanel);
}

TEST_F(OnlineRefreshTest, TheCancelButtonClosesItsPanel) {
  const int popup = NewPanel(0, "hardware", 0, 0, 100, 100);
  EXPECT_EQ(OnlineHwCancel(popup, 2, EVENT_VAL_CHANGED, nullptr, 0, 0), 0);
  int visible = -1;
  EXPECT_GE(GetPanelAttribute(popup, ATTR_VISIBLE, &visible), 0) << "only the commit closes";
  EXPECT_EQ(OnlineHwCancel(popup, 2, EVENT_COMMIT, nullptr, 0, 0), 0);
  // A discarded panel's handle is no longer valid, so the attribute call fails with a negative
  // result. This tells closed from merely hidden.
  EXPECT_LT(GetPanelAttribute(popup, ATTR_VISIBLE, &visible), 0);
  EXPECT_EQ(online_refresh(panel_, 2, EVENT_COMMIT), 0);
}

TEST(OnlineEventTimes, TheRangeRunsFromTheSmallestToTheLargestTick) {
  const int savedStart = ereig_MeasPeriodStart, savedOffset = UNC_TIME_OFFS;
  evalfix::BufferPtr buffer = evalfix::new_buffer();
  // The smallest tick stands in the middle, so taking the first one as the start would fail.
  const unsigned ticks[] = {182, 91, 364};
  ereig_MeasPeriodStart = 1000;
  UNC_TIME_OFFS = 500;
  EXPECT_EQ(zeit_ini_onlineereig(ticks, 3, 15, buffer.get()), 0);
  // 91 and 364 ticks at 18.20648193 ticks per second.
  EXPECT_NEAR(buffer->span_start, 1500 + 4.998220, 1e-6);
  EXPECT_NEAR(buffer->span_end, 1500 + 19.992880, 1e-6);
  EXPECT_EQ(buffer->file_type_kind, 15);
  // A negative int sum counts as an unsigned number of seconds.
  struct Case {
    int start, offset;
    double base;
  };
  // The sum has to be formed modulo 2^32: -1000 becomes 4294966296, and 2000000000 twice gives
  // 4000000000, which a 32-bit int cannot hold. A negative span_start would mean the sum was read
  // as signed.
  const Case cases[] = {{-1000, 0, 4294966296.0}, {2000000000, 2000000000, 4000000000.0}, {INT_MIN, 0, 2147483648.0}};
  for (const Case &c : cases) {
    ereig_MeasPeriodStart = c.start;
    UNC_TIME_OFFS = c.offset;
    zeit_ini_onlineereig(ticks, 3, 15, buffer.get());
    EXPECT_GT(buffer->span_start, 2147483647.0);
    EXPECT_NEAR(buffer->span_start, c.base + 4.998220, 1e-6);
  }
  ereig_MeasPeriodStart = savedStart;
  UNC_TIME_OFFS = savedOffset;
}

}  // namespace

namespace {

// The online event list refreshed: the recorder's events are read again
// and the kinds the user checked stay checked.
class OnlineEventRefreshTest : public OnlineModuleTest {
 protected:
  // Sets up a recorder on disk: the share name EVREC leads to the folder rec, GETEVENTS gets a
  // canned reply and the event file is written. This has to be in place before Ereignis opens the
  // list, which is filled from these events.
  void SetUp() override {
    OnlineModuleTest::SetUp();
    std::filesystem::create_directories(file("rec"));
    WriteAppIniFile("Shares", "EVREC", file("rec").c_str(), 0);
    connectAs(4, "\\\\EVREC");
    // Head line, then the measuring system at column 39.
    std::string head = "OK 5000 2024 3 12 72 10 0 0";
    // The head is 27 characters long, so 12 blanks bring the "2" to offset 39, counted from 0. A
    // head longer than 39 would make the unsigned subtraction wrap.
    replies_["GETEVENTS\r\n"] = head + std::string(39 - head.size(), ' ') + "2\r\n";
    writeEvents({"100,0,85,1,101,0,0,200.5", "102,0,73,2,103,0,0,12.5"});
    useOnlineTypes({"RTC"});
    ASSERT_EQ(Rt_Panel_Start_Proc(), 0);
    panel_ = onlinePanel();
    void *type = nullptr;
    GetCtrlAttribute(panel_, button(0), ATTR_CALLBACK_DATA, &type);
    FileRtTypeActive(panel_, button(0), EVENT_COMMIT, type, 0, 0);
    // The set's event button opens the online event list.
    const int set = get_eval_set_handle(16);
    ASSERT_GT(set, 0);
    void *data = nullptr;
    GetChainedPanelCallbackData(set, "data", &data);
    buffer_ = static_cast<InfoBuffer *>(data);
    ASSERT_NE(buffer_, nullptr);
    Ereignis(set, 2, EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_GT(buffer_->event_panel, 0);
  }
  void writeEvents(const std::vector<std::string> &records) {
    // The records are put in single quotes to reach the script as one argument each, so a record
    // must not contain a single quote.
    std::string line = "python3 '" + std::string(EVALUATION_TEST_DIR) + "/online_events.py' '" +
                       file("rec/00000001.rt") + "' 28";
    for (const std::string &r : records) line += " '" + r + "'";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  }
  std::vector<int> checks() const {
    int n = 0;
    GetNumListItems(buffer_->event_panel, 2, &n);
    std::vector<int> out(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; i++) IsListItemChecked(buffer_->event_panel, 2, i, &out[static_cast<size_t>(i)]);
    return out;
  }
  void TearDown() override {
    // An event table a refresh showed goes as its close button takes it,
    // its rows with it.
    while (int table = PanelCollection_ExistPanel("ER_TABLE")) MyDiscardPanel(table);
    OnlineModuleTest::TearDown();
  }
  int panel_ = 0;
  InfoBuffer *buffer_ = nullptr;
};

TEST_F(OnlineEventRefreshTest, TheCheckedEventKindsStayCheckedAndTheirTableIsShownAgain) {
  std::vector<int> before = checks();
  ASSERT_GE(before.size(), 2u);
  // Just the second kind is checked, so a refresh that rebuilt the list with everything or nothing
  // checked would be noticed.
  for (size_t i = 0; i < before.size(); i++) CheckListItem(buffer_->event_panel, 2, static_cast<int>(i), i == 1);
  before = checks();
  ASSERT_EQ(PanelCollection_ExistPanel("ER_TABLE"), 0);
  sent_.clear();
  // A new event arrived.
  writeEvents({"100,0,85,1,101,0,0,200.5", "102,0,73,2,103,0,0,12.5", "104,0,85,1,105,0,0,190.0"});
  EXPECT_EQ(Online_All_Refresh(panel_, kOnlineRefreshButton, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_EQ(sent_, std::vector<std::string>{"GETEVENTS\r\n"});
  EXPECT_EQ(checks(), before);
  EXPECT_GT(PanelCollection_ExistPanel("ER_TABLE"), 0) << "a kind was checked: its table is shown";
  EXPECT_EQ(m_OnlineRefreshBusy, 0);
  int dim = -1;
  GetCtrlAttribute(panel_, kOnlineRefreshButton, ATTR_DIMMED, &dim);
  EXPECT_EQ(dim, 0);
}

TEST_F(OnlineEventRefreshTest, NothingCheckedShowsNoTableAndARefusalStopsTheAutomaticRefresh) {
  for (size_t i = 0; i < checks().size(); i++) CheckListItem(buffer_->event_panel, 2, static_cast<int>(i), 0);
  EXPECT_EQ(Online_All_Refresh(panel_, kOnlineRefreshButton, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_EQ(PanelCollection_ExistPanel("ER_TABLE"), 0);

  SetCtrlVal(panel_, kOnlineAutoRefresh, 1);
  timer_manual(panel_, kOnlineAutoRefresh, EVENT_COMMIT, nullptr, 0, 0);
  // The recorder now refuses the event request. As with the oscilloscope, the refresh returns -1
  // and must leave the switch and the timer off, the busy flag clear and the wait cursor gone.
  replies_["GETEVENTS\r\n"] = "NOK";
  EXPECT_EQ(Online_All_Refresh(panel_, kOnlineRefreshTimer, EVENT_TIMER_TICK, nullptr, 0, 0), -1);
  int on = -1, enabled = -1;
  GetCtrlVal(panel_, kOnlineAutoRefresh, &on);
  GetCtrlAttribute(panel_, kOnlineRefreshTimer, ATTR_ENABLED, &enabled);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(m_OnlineRefreshBusy, 0);
  EXPECT_EQ(GetWaitCursor(), 0);
}

}  // namespace
