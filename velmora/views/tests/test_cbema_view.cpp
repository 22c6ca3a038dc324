// The CBEMA data of a span read through a stand-in loader (the event
// records' variables given as raw words), and the CBEMA view drawing them:
// entries, durations in both time layouts, dropped kinds and short events,
// failures, the panel's title and its locked add-plots button.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/cbema_prep.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/prep_frame.h"
#include "evaluation/tests/prep_loader_standin.h"
#include "event_graph_fixture.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_ids.h"
#include "shell/custom_memory.h"
#include "views/cbema_view.h"
#include "views/ereign.h"

namespace {

// One event record as the recorder stores it.
struct Record {
  uint32_t time, timelo, begintime, begintimelw;
  uint8_t id, channel;
  float value;
};

const uint32_t kHalf = 0x80000000u;  // half a second as a fraction word

void load(const std::vector<Record> &records, const std::string &version = "20100101") {
  prepfix::use_loader();
  prepfix::Loader &l = prepfix::loader();
  l.records = static_cast<int>(records.size());
  l.version = version;
  std::vector<uint32_t> time, timelo, begin, beginlo;
  std::vector<uint8_t> id, channel;
  std::vector<float> value;
  for (const Record &r : records) {
    time.push_back(r.time);
    timelo.push_back(r.timelo);
    begin.push_back(r.begintime);
    beginlo.push_back(r.begintimelw);
    id.push_back(r.id);
    channel.push_back(r.channel);
    value.push_back(r.value);
  }
  prepfix::put("time", 1, time);
  prepfix::put("timelo", 1, timelo);
  prepfix::put("begintime", 1, begin);
  prepfix::put("begintimelw", 1, beginlo);
  prepfix::put("eventid", 1, id);
  prepfix::put("channelnr", 1, channel);
  prepfix::put("eventvalue", 1, value);
  for (int ch = 1; ch <= 3; ch++) {
    prepfix::put("Sensor_Id", ch, std::vector<char>(128 * records.size(), 'S'));
    prepfix::put("ac_offset", ch, std::vector<float>(records.size(), 0.5f));
    prepfix::put("dc_offset", ch, std::vector<int16_t>(records.size(), 7));
    prepfix::put("gain", ch, std::vector<float>(records.size(), 1.0f));
  }
}

// A buffer of callocmy, as the view obtains it (cbema_prep frees it on failure).
InfoBuffer *new_info() { return static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer))); }

struct InfoDeleter {
  void operator()(InfoBuffer *b) const {
    if (!b) return;
    for (InfoBufferEntry &e : b->entries)
      for (InfoBufferSlot &s : e.slots) std::free(s.data);
    std::free(b);
  }
};
using Info = std::unique_ptr<InfoBuffer, InfoDeleter>;

template <typename T>
std::vector<T> slot(const InfoBuffer *b, int e, int s) {
  const InfoBufferSlot &x = b->entries[e].slots[s];
  const T *p = static_cast<const T *>(x.data);
  return p ? std::vector<T>(p, p + x.count) : std::vector<T>{};
}

const char *kKindOrder[12][2] = {
    {"event_ID_U", "18001"},          {"event_ID_E", "18003"},          {"event_ID_K", "18005"},
    {"event_ID_L", "18007"},          {"event_ID_3P_U", "18013"},       {"event_ID_3P_E", "18023"},
    {"event_ID_3P_K", "18029"},       {"event_ID_3P_L", "18033"},       {"event_ID_mwuntrgren", "18009"},
    {"event_ID_mwobergren", "18011"}, {"event_ID_sinusgrenz", "18019"}, {"event_ID_trans", "18027"}};

std::string padded(const char *name) {
  std::string s(name);
  s.resize(25, ' ');
  return s;
}

}  // namespace

TEST_F(EventGraphTest, CbemaPrepBuildsSixteenEntries) {
  // A dip on channel 1 from 1000.5 s to 1002 s, a swell on channel 2, a
  // transient, and a THD event (id 51) and a digital one ('c') the view
  // does not show.
  load({{1002, 0, 1000, kHalf, 'U', 1, 13225.0f},
        {2010, 0, 2000, 0, 'E', 2, 70000.0f},
        {3000, 4294967, 3000, 0, 'k', 0x43, -500.0f},
        {4000, 0, 3990, 0, 51, 1, 9.0f},
        {5000, 0, 4990, 0, 'c', 1, 1.0f}});
  Info info(new_info());
  ASSERT_EQ(cbema_prep(info.get(), 4, 900.0, 6000.0), 0);
  EXPECT_EQ(prepfix::loader().lastMode, -1) << "all records of the span";
  const InfoBuffer *b = info.get();
  EXPECT_EQ(b->file_type_kind, 14);
  EXPECT_EQ(b->entry_count, 16);
  EXPECT_STREQ(b->file_version, "20100101");
  EXPECT_EQ(b->span_start, 900.0);
  EXPECT_EQ(b->span_end, 6000.0);
  EXPECT_EQ(b->buffers_freed, 0);

  // The sensor entries take the loaded sensor variables of channels 1 to 3.
  const struct {
    const char *name;
    int size;
  } sensors[] = {{"Header         ", 128}, {"AC-Offset         ", 4}, {"DC-Offset         ", 2}, {"Header_gain         ", 4}};
  for (int s = 0; s < 4; s++) {
    const InfoBufferEntry &e = b->entries[s];
    EXPECT_STREQ(e.text, sensors[s].name);
    EXPECT_EQ(e.slot_count, 3);
    EXPECT_EQ(e.header_kind, 1);
    EXPECT_EQ(e.eval_type, 0);
    for (int ch = 0; ch < 3; ch++) {
      EXPECT_EQ(e.slots[ch].count, 5);
      EXPECT_EQ(e.slots[ch].element_size, sensors[s].size);
      EXPECT_NE(e.slots[ch].data, nullptr);
    }
  }
  EXPECT_EQ(slot<int16_t>(b, 2, 1), (std::vector<int16_t>(5, 7)));

  EXPECT_EQ(std::string(b->entries[4].text), "event_ID_U               18001#[%]1[]2[]3[%]4[%]5[]6#2#");
  const int evalTypes[12] = {17, 17, 17, 17, 17, 17, 17, 17, 19, 19, 18, 18};
  for (int k = 0; k < 12; k++) {
    const InfoBufferEntry &e = b->entries[4 + k];
    EXPECT_EQ(std::string(e.text), padded(kKindOrder[k][0]) + kKindOrder[k][1] + "#[%]1[]2[]3[%]4[%]5[]6#2#");
    EXPECT_EQ(e.eval_type, evalTypes[k]) << k;
    EXPECT_EQ(e.y_unit, 900);
    EXPECT_EQ(e.values_per_record, 1);
    EXPECT_EQ(e.slot_count, 4);
  }
  // U: one event of 1.5 s beginning at 1000.5 s.
  EXPECT_EQ(slot<float>(b, 4, 0), (std::vector<float>{13225.0f}));
  // The fraction word counts 2.328306437e-10 s (2^-32 to ten digits).
  ASSERT_EQ(b->entries[4].slots[1].count, 1);
  EXPECT_NEAR(slot<double>(b, 4, 1)[0], 1.5, 1e-9);
  EXPECT_NEAR(slot<double>(b, 4, 2)[0], 1000.5, 1e-9);
  EXPECT_EQ(slot<uint8_t>(b, 4, 3), (std::vector<uint8_t>{1}));
  EXPECT_EQ(slot<double>(b, 5, 1), (std::vector<double>{10.0}));
  // The transient: 1 ms long; its channel byte as recorded.
  ASSERT_EQ(b->entries[15].slots[1].count, 1);
  EXPECT_NEAR(slot<double>(b, 15, 1)[0], 0.001, 1e-9);
  EXPECT_EQ(slot<uint8_t>(b, 15, 3), (std::vector<uint8_t>{0x43}));
  // Every other kind is empty without arrays; THD and digital events nowhere.
  int kept = 0;
  for (int k = 0; k < 12; k++) {
    const InfoBufferEntry &e = b->entries[4 + k];
    kept += e.slots[0].count;
    if (k != 0 && k != 1 && k != 11)
      for (int s = 0; s < 4; s++) {
        EXPECT_EQ(e.slots[s].count, 0);
        EXPECT_EQ(e.slots[s].data, nullptr);
      }
  }
  EXPECT_EQ(kept, 3);
}

TEST_F(EventGraphTest, CbemaDurationsInBothTimeLayoutsAndShortEvents) {
  struct Case {
    const char *what;
    std::string version;
    std::vector<Record> records;
    std::vector<double> durations;  // of the U entry
    std::vector<double> begins;
  };
  const Case cases[] = {
      // Timer ticks of 1/18.20648193 s: 182 ticks are 9.99644 s.
      {"old layout", "", {{1182, 0, 1000, 0, 'U', 1, 1.0f}}, {182 / 18.20648193}, {1000.0}},
      {"old layout, end word wrapped", "", {{0x10, 0, 0xFFFFFF00u, 0, 'U', 1, 1.0f}}, {272 / 18.20648193},
       {4294967040.0}},
      {"new layout", "20100101", {{1002, 0, 1000, kHalf, 'U', 1, 1.0f}}, {1.5}, {1000.5}},
      {"0.5 us, then 2 s: the short one is overwritten", "20100101",
       {{1000, 2147, 1000, 0, 'U', 1, 1.0f}, {3002, 0, 3000, 0, 'U', 2, 2.0f}}, {2.0}, {3000.0}},
      {"2 s, then an equal begin and end", "20100101",
       {{3002, 0, 3000, 0, 'U', 2, 2.0f}, {4000, 0, 4000, 0, 'U', 3, 3.0f}}, {2.0}, {3000.0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    load(c.records, c.version);
    Info info(new_info());
    ASSERT_EQ(cbema_prep(info.get(), 4, 0.0, 1e10), 0);
    const std::vector<double> d = slot<double>(info.get(), 4, 1);
    ASSERT_EQ(d.size(), c.durations.size());
    for (size_t i = 0; i < d.size(); i++) EXPECT_NEAR(d[i], c.durations[i], 1e-9);
    const std::vector<double> t = slot<double>(info.get(), 4, 2);
    ASSERT_EQ(t.size(), c.begins.size());
    for (size_t i = 0; i < t.size(); i++) EXPECT_NEAR(t[i], c.begins[i], 1e-9);
  }
  EXPECT_NEAR(182 / 18.20648193, 9.99644, 1e-5);
}

TEST_F(EventGraphTest, CbemaPrepFailuresFreeTheBuffer) {
  // No record in the span; records without their event ids. The buffer is
  // freed by the preparation (a sanitizer build sees a double free or a
  // leak otherwise).
  load({});
  EXPECT_EQ(cbema_prep(new_info(), 4, 0.0, 1.0), -1);
  load({{1002, 0, 1000, 0, 'U', 1, 1.0f}});
  prepfix::loader().variables.erase({"eventid", 1});
  EXPECT_EQ(cbema_prep(new_info(), 4, 0.0, 1.0), -1);
  EXPECT_EQ(cbema_prep(nullptr, 4, 0.0, 1.0), -1);
}

TEST_F(EventGraphTest, CbemaViewTitleAndLockedAddPlots) {
  struct Case {
    const char *activeCbema;  // null: no key
    const char *title;
  };
  const Case cases[] = {{"0", "ANSI curves"}, {"1", "CBEMA curves"}, {nullptr, "ANSI curves"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.activeCbema ? c.activeCbema : "missing");
    std::vector<std::pair<std::string, std::vector<std::string>>> keys = {{"nominalVoltage", {"230"}}};
    if (c.activeCbema) keys.push_back({"active_cbema", {c.activeCbema}});
    install(0, keys);
    // A dip to 115 V (stored as its square) for 100 ms and a transient.
    load({{1000, 429496730, 1000, 0, 'U', 1, 13225.0f}, {2000, 4294967, 2000, 0, 'k', 2, 325.27f}});
    cbema(0, 2, EVENT_COMMIT, nullptr, 0, 0);
    const int panel = cvi_test_find_panel("GRPANEL");
    ASSERT_GT(panel, 0);
    char title[256] = "";
    GetPanelAttribute(panel, ATTR_TITLE, title);
    EXPECT_STREQ(title, c.title);
    graph_panelstruct *ps = record(panel);
    ASSERT_EQ(ps->diagram_count, 2) << "U, then the transient, on one panel";
    EXPECT_EQ(std::string(ps->diagrams[0]->name), "U event_ID_U             ");
    EXPECT_EQ(std::string(ps->diagrams[1]->name), "U event_ID_trans         ");
    EXPECT_NEAR(static_cast<const float *>(ps->diagrams[0]->buffers[1].values)[0], 50.0f, 0.01);
    EXPECT_NEAR(static_cast<const double *>(ps->diagrams[0]->buffers[0].values)[0], 0.1, 1e-9);
    ASSERT_NE(ps->diagrams[1]->buffers[2].values, nullptr) << "channel 2 in slot 2";
    EXPECT_NEAR(static_cast<const float *>(ps->diagrams[1]->buffers[2].values)[0], 100.0f, 0.01);
    int on = -1;
    GetCtrlVal(panel, kGrAddPlots, &on);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(GraphPanel_OnOFF_Control_GRPANEL_ADD(panel, kGrAddPlots, -1), 1) << "locked";
    EXPECT_EQ(graph_state.icon_graphpanel[2], 0) << "no add target left";
    for (int k = 1; k <= 3; k++) EXPECT_EQ(graph_state.default_attributes[k], 0) << "attributes 7 to 9 reset";
    close_graph_panels();
  }
}

TEST_F(EventGraphTest, CbemaViewWithoutEventsShowsNoPanel) {
  install(0, {{"nominalVoltage", {"230"}}, {"active_cbema", {"1"}}});
  for (const std::vector<Record> &records :
       {std::vector<Record>{}, std::vector<Record>{{4000, 0, 3990, 0, 51, 1, 9.0f}}}) {
    load(records);
    cbema(0, 2, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(cvi_test_find_panel("GRPANEL"), 0);
  }
  // Only a commit acts.
  load({{1002, 0, 1000, 0, 'U', 1, 1.0f}});
  cbema(0, 2, EVENT_LEFT_CLICK, nullptr, 0, 0);
  EXPECT_EQ(prepfix::loader().calls, 0);
  EXPECT_EQ(cvi_test_find_panel("GRPANEL"), 0);
}

TEST_F(EventGraphTest, TheEventSetsCbemaButtonOpensTheView) {
  CbemaView_Register();
  EventPanel_RegisterCallbacks();  // the set's event button
  const int set = LoadPanel(0, "EvalSet_.uir", 4);
  ASSERT_GT(set, 0);
  install(0, {{"nominalVoltage", {"230"}}, {"active_cbema", {"1"}}});
  load({{1000, 429496730, 1000, 0, 'U', 1, 13225.0f}});
  cvi_input_commit(set, 2);
  cvi_test_run_until_idle();
  const int panel = cvi_test_find_panel("GRPANEL");
  ASSERT_GT(panel, 0);
  char title[256] = "";
  GetPanelAttribute(panel, ATTR_TITLE, title);
  EXPECT_STREQ(title, "CBEMA curves");
  close_graph_panels();
  // The file-type choice presses the button through the registration table.
  EXPECT_EQ(EvalForward_Press(8, "cbema", set, 2), 0);
  EXPECT_GT(cvi_test_find_panel("GRPANEL"), 0);
  DiscardPanel(set);
}
