// The event graphs on event entries built here in the record layout of the
// event list (values, durations, begin times, channel bytes): which
// diagrams a call draws, what their slots hold, the header scaling, the
// ranks, the unit class, CBEMA percentages and axes, the add-plots hand
// over and the double-click routing.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "event_graph_fixture.h"
#include "graph/graph_control.h"
#include "graph/graph_mouse.h"
#include "graph/graph_panel_ids.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"
#include "views/event_graph_prep.h"

namespace {

// Six bracketed units, each followed by its place 1 to 6, and then the flag digit between the last
// two hash signs. Channel groups pick their unit by place, and the digit comes back as
// y_value_kind, here 1.
const char *kUInfo = "27003#[V]1[]2[]3[V]4[V]5[]6#1#";

// n counts array elements, not events: a slot with count 3 holds nine doubles, the values followed
// by two copies of their ranks. The cast is unchecked, so the slot must be non-null and hold
// doubles, as slot 0 does.
std::vector<double> doubles(const graph_bufstruct &b, int n) {
  const double *p = static_cast<const double *>(b.values);
  return std::vector<double>(p, p + n);
}
// The same for the channel slots 1 to 4, whose values and ranks are floats. Reading slot 0 with it
// would misread the bytes of its doubles.
std::vector<float> floats(const graph_bufstruct &b, int n) {
  const float *p = static_cast<const float *>(b.values);
  return std::vector<float>(p, p + n);
}

}  // namespace

TEST_F(EventGraphTest, ChannelsOneAndThreeGiveOneVoltageDiagram) {
  // Two events on channel 1, one on channel 3, in mixed list order.
  const std::vector<Event> events = {{231.0f, 0.5, 1000.25, 1}, {180.0f, 2.0, 1100.5, 3}, {250.0f, 0.02, 1200.75, 1}};
  // Evaluation type 18 shows the values as stored, so 231, 180 and 250 can be looked for unchanged
  // in the slots.
  const int e = event_entry("event_ID_U", kUInfo, 18, 100, events);
  // The fraction .9 tells cutting off from rounding: the diagram must start at 1000, where
  // rounding would give 1001.
  buffer_->span_start = 1000.9;
  buffer_->span_end = 2000.2;
  // Starts at a value the button cannot have, so that the 0 checked further down proves that the
  // call wrote the state.
  int addPlots = -1;
  const int panel = draw(e, &addPlots);
  ASSERT_GT(panel, 0);
  ASSERT_EQ(record(panel)->diagram_count, 1);
  graph_datastruct *d = last_diagram(panel);
  // Twelve characters of text are followed by thirteen blanks. Comparing as std::string makes the
  // padding to 25 characters part of the check.
  EXPECT_EQ(std::string(d->name), "U event_ID_U             ") << "prefix and 23 characters of the entry name";
  EXPECT_EQ(d->file_type_kind, 4);
  EXPECT_EQ(d->attr[2], VAL_DOUBLE);
  EXPECT_EQ(d->attr[3], VAL_FLOAT);
  // One slot for the durations and four for the channel places of the group. Places without events
  // are counted too, so a slot number follows from the channel and not from the number of channels
  // in use.
  EXPECT_EQ(d->buffer_count, 5);
  EXPECT_EQ(d->start_time, 1000.0);
  EXPECT_EQ(d->end_time, 2000.0);
  EXPECT_EQ(d->y_value_kind, 1) << "the flag digit";
  EXPECT_STREQ(d->x_title, "Duration [s]");
  EXPECT_STREQ(d->y_title, "Dip Ux [V]");
  EXPECT_EQ(record(panel)->graph_kind, 2);

  // Slot 0: channel 1's durations in list order, then channel 3's, then
  // twice the duration ranks; the begin times in the same order.
  const graph_bufstruct &x = d->buffers[0];
  // The count is the number of events, while the array behind it is three times as long.
  ASSERT_EQ(x.count, 3);
  EXPECT_EQ(x.element_size, 8);
  // Sorted, the durations are 0.02, 0.5, 2.0, so in slot order 0.5 has rank 1, 0.02 rank 0 and 2.0
  // rank 2. The ranks 1, 0, 2 then stand twice behind the values.
  EXPECT_EQ(doubles(x, 9), (std::vector<double>{0.5, 0.02, 2.0, 1, 0, 2, 1, 0, 2}));
  ASSERT_NE(x.x_values, nullptr);
  EXPECT_EQ(std::vector<double>(x.x_values, x.x_values + 3), (std::vector<double>{1000.25, 1200.75, 1100.5}));

  // Slot 1 (channel 1) and slot 3 (channel 3); the value ranks run over both.
  const graph_bufstruct &one = d->buffers[1], &three = d->buffers[3];
  ASSERT_EQ(one.count, 2);
  ASSERT_EQ(three.count, 1);
  // Over both channels the order is 180, 231, 250. Channel 1 therefore gets ranks 1 and 2, and the
  // 180 on channel 3 gets rank 0.
  EXPECT_EQ(floats(one, 6), (std::vector<float>{231.0f, 250.0f, 1, 2, 1, 2}));
  EXPECT_EQ(floats(three, 3), (std::vector<float>{180.0f, 0, 0}));
  EXPECT_EQ(one.index, 1);
  EXPECT_EQ(three.index, 3);
  EXPECT_EQ(one.x_offset, 0);
  // The offset is in bytes into slot 0: the durations of channel 3 begin after two doubles. It is
  // tied to the channel-by-channel order of slot 0, and a change of one needs the other.
  EXPECT_EQ(three.x_offset, 8 * 2) << "8 bytes per channel-1 event";
  EXPECT_EQ(std::string(three.name), "event_ID_U               ");
  // A channel without events keeps its slot with a null array and count 0, so code that walks the
  // slots has to test for null before it reads.
  EXPECT_EQ(d->buffers[2].values, nullptr);
  EXPECT_EQ(d->buffers[4].values, nullptr);
  EXPECT_EQ(d->buffers[2].count, 0);

  // The panel routes double clicks to the link and is the active one; the
  // add-plots button was off before and is on now.
  EXPECT_EQ(addPlots, 0);
  int on = 0;
  GetCtrlVal(panel, kGrAddPlots, &on);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(GetActiveGraphPanel(), panel);
  EXPECT_EQ(record(panel)->generic_event, EVENT_LEFT_DOUBLE_CLICK);
  // Without the program's link the stand-in records the hand-over.
  const ShellServices program = ShellServices_Get();
  // The service table is shared by the whole program. The test changes one link in a copy and puts
  // the saved table back right after the click, before a check can end the test, so that later
  // tests find the links as they were.
  ShellServices recorded = program;
  recorded.link_from_event_to_xt_graph = nullptr;
  ShellServices_Register(recorded);
  GraphPanel_GraphCallBack(panel, kGrGraph, EVENT_LEFT_DOUBLE_CLICK, nullptr, 0, 0);
  ShellServices_Register(program);
  std::vector<std::string> links;
  for (const std::string &call : Standins_EvaluationCalls())
    if (call.rfind("link_from_event_to_xt_graph", 0) == 0) links.push_back(call);
  // The callback receives a double click but hands on EVENT_COMMIT, together with the panel and
  // the graph control. One entry in the list also shows that the link was called once.
  EXPECT_EQ(links, (std::vector<std::string>{"link_from_event_to_xt_graph " + std::to_string(panel) + " " +
                                             std::to_string(kGrGraph) + " " + std::to_string(EVENT_COMMIT)}));
}

// The low six bits of the channel byte are the code that picks the group: 0x41 masks to 1 and
// lands in U, 0x85 masks to 5 and lands in I.
TEST_F(EventGraphTest, GroupsByChannelCode) {
  struct Case {
    const char *what;
    std::vector<int> channels;
    int system;
    std::vector<std::string> names;  // the diagrams' prefixes, in drawing order
  };
  const Case cases[] = {
      {"every group, star system", {1, 5, 9, 27, 30, 33, 34}, 0, {"U ", "I ", "P ", "UV ", "IV ", "U3P ", "I3P "}},
      {"power only in systems 0, 2, 4", {1, 5, 9}, 1, {"U ", "I "}},
      {"power in system 2", {9, 12}, 2, {"P "}},
      {"high bits ignored", {0x41, 0x85}, 0, {"U ", "I "}},
      {"codes without a group", {0, 13, 26, 35, 38, 39}, 0, {}},
      {"codes 40 to 63 are not staged", {0x3F, 40, 0x28 | 0xC0}, 0, {}},
      {"code 63 beside channel 1", {0x3F, 1, 63}, 0, {"U "}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new buffer for each case, so that the entry holds the events of this case and none of the
    // case before.
    new_buffer(4);
    messystemflag = c.system;
    std::vector<Event> events;
    // Value, duration and begin time all grow with the index, so no two events tie for a rank. The
    // second event, for example, gets 101.0, 0.2 and 1001.
    for (size_t i = 0; i < c.channels.size(); i++)
      events.push_back({100.0f + i, 0.1 * (i + 1), 1000.0 + i, static_cast<unsigned char>(c.channels[i])});
    const int e = event_entry("event_ID_U", kUInfo, 18, 100, events);
    const int panel = draw(e);
    // When no event belongs to a group the call returns 0 and leaves no panel behind, not even an
    // empty one.
    if (c.names.empty()) {
      EXPECT_EQ(panel, 0);
      EXPECT_EQ(cvi_test_find_panel("GRPANEL"), 0);
      continue;
    }
    ASSERT_GT(panel, 0);
    ASSERT_EQ(record(panel)->diagram_count, static_cast<int>(c.names.size()));
    for (size_t n = 0; n < c.names.size(); n++) {
      const std::string name = record(panel)->diagrams[n]->name;
      // Comparing three characters beyond the prefix shows that the entry name follows it
      // directly, as in "U3P eve".
      EXPECT_EQ(name.substr(0, c.names[n].size() + 3), c.names[n] + "eve") << n;
    }
    int drawn = 0;
    for (int n = 0; n < record(panel)->diagram_count; n++) drawn += record(panel)->diagrams[n]->buffers[0].count;
    int grouped = 0;
    for (int ch : c.channels) {
      const int code = ch & 0x3F;
      // Counts the events by a rule of its own, apart from the drawing code: codes 1 to 12 without
      // power in system 1, and codes 27 to 34. For channels 1, 5, 9 in system 1 that gives 2, for
      // 0x3F, 1, 63 it gives 1.
      if ((code >= 1 && code <= 12 && (code < 9 || c.system != 1)) || (code >= 27 && code <= 34)) grouped++;
    }
    EXPECT_EQ(drawn, grouped) << "each grouped event drawn once";
    // An open panel would take in the diagrams of the next case, and diagram_count would run on
    // from this one.
    close_graph_panels();
  }
}

TEST_F(EventGraphTest, HeaderFactorsScaleChannelsOneToThreeOnly) {
  // Factors 2, 3, 4 for channels 1, 2, 3 (the header lines' fourth field
  // times a gain of 1).
  header_entries({2.0f, 3.0f, 4.0f});
  // The stored value is 10 throughout, so a result shows its factor directly. Channel 4 stands
  // before channel 3 and channel 1 comes first and last, which would expose a factor taken by list
  // position instead of channel.
  const std::vector<Event> events = {
      {10.0f, 1.0, 1000, 1}, {10.0f, 1.0, 1001, 2}, {10.0f, 1.0, 1002, 4}, {10.0f, 1.0, 1003, 3}, {10.0f, 1.0, 1004, 1}};
  const int e = event_entry("event_ID_U", kUInfo, 18, 100, events);
  const int panel = draw(e);
  ASSERT_GT(panel, 0);
  graph_datastruct *d = last_diagram(panel);
  EXPECT_EQ(floats(d->buffers[1], 2), (std::vector<float>{20.0f, 20.0f}));
  EXPECT_EQ(floats(d->buffers[2], 1)[0], 30.0f);
  EXPECT_EQ(floats(d->buffers[3], 1)[0], 40.0f);
  EXPECT_EQ(floats(d->buffers[4], 1)[0], 10.0f) << "channel 4 unscaled";
}

// A mean square is shown as its root: 52900 becomes 230 and 25 becomes 5. Type 18 passes 52900
// through, and type 19 turns 400 into 20 on channels 1 and 5 but leaves it at 400 on channel 9.
TEST_F(EventGraphTest, DisplayedValueByEvaluationType) {
  struct Case {
    int evalType;
    int channel;
    float stored;
    float shown;
  };
  // Types 17 and 20 hold mean squares; 19 is linear for power channels only.
  const Case cases[] = {
      {17, 1, 52900.0f, 230.0f}, {20, 1, 25.0f, 5.0f},  {18, 1, 52900.0f, 52900.0f},
      {19, 1, 400.0f, 20.0f},    {19, 9, 400.0f, 400.0f}, {19, 5, 400.0f, 20.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.evalType) + " on " + std::to_string(c.channel));
    new_buffer(4);
    const int e = event_entry("event_ID_mwuntrgren", "27013#[V]1[A]2[W]3[V]4[V]5[]6#1#", c.evalType, 700,
                              {{c.stored, 1.0, 1000, static_cast<unsigned char>(c.channel)}});
    const int panel = draw(e);
    ASSERT_GT(panel, 0);
    // Slot 1 is right for channels 1, 5 and 9 alike, since each is the first place of its own
    // group and the slots count within the group.
    EXPECT_FLOAT_EQ(floats(last_diagram(panel)->buffers[1], 1)[0], c.shown);
    close_graph_panels();
  }
}

TEST_F(EventGraphTest, RanksRunOverAllChannelsOfAGroup) {
  // Counts 2, 0, 3, 1 on channels 1 to 4, values chosen so their order
  // over all six is known: 5 3 | - | 1 6 2 | 4 (ranks 4 2 | 0 5 1 | 3).
  const std::vector<Event> events = {{5, 0.6, 0, 1}, {3, 0.1, 0, 1}, {1, 0.5, 0, 3}, {6, 0.3, 0, 3},
                                     {2, 0.2, 0, 3}, {4, 0.4, 0, 4}};
  // The begin times are all 0 and the durations run in another order than the values, so value
  // ranks and duration ranks cannot be mistaken for one another.
  const int panel = draw(event_entry("event_ID_U", kUInfo, 18, 100, events));
  ASSERT_GT(panel, 0);
  graph_datastruct *d = last_diagram(panel);
  EXPECT_EQ(floats(d->buffers[1], 6), (std::vector<float>{5, 3, 4, 2, 4, 2}));
  // The empty channel 2 takes no rank and does not move the others up: channel 3 stays in slot 3.
  EXPECT_EQ(d->buffers[2].values, nullptr);
  EXPECT_EQ(floats(d->buffers[3], 9), (std::vector<float>{1, 6, 2, 0, 5, 1, 0, 5, 1}));
  EXPECT_EQ(floats(d->buffers[4], 3), (std::vector<float>{4, 3, 3}));
  EXPECT_EQ(d->buffers[3].x_offset, 16);
  EXPECT_EQ(d->buffers[4].x_offset, 40) << "two plus three earlier events";
  // Durations 0.6 0.1 0.5 0.3 0.2 0.4 rank 5 0 4 2 1 3.
  EXPECT_EQ(doubles(d->buffers[0], 18),
            (std::vector<double>{0.6, 0.1, 0.5, 0.3, 0.2, 0.4, 5, 0, 4, 2, 1, 3, 5, 0, 4, 2, 1, 3}));
}

TEST(EventGraphRanks, SortsThatIgnoreOtherKindsAndEmptyArrays) {
  // The caller provides room for three times the count: two values here, then space for two copies
  // of their ranks.
  float a[6] = {2.5f, -1.0f, 0, 0, 0, 0};
  float d[3] = {0.5f, 0, 0};
  // The first four arguments are the counts of the four arrays. An array with count 0 may be null,
  // and the foreign element kind still returns 0, so the result does not tell whether ranks were
  // written.
  EXPECT_EQ(qsort_to_get_index(2, 0, 0, 1, a, nullptr, nullptr, d, 4), 0);
  EXPECT_EQ(a[2], 0.0f) << "element kind 4 leaves the arrays alone";
  qsort_to_get_index(2, 0, 0, 1, a, nullptr, nullptr, d, 3);
  // Over both arrays the order is -1.0, 0.5, 2.5: the first array gets ranks 2 and 0, the second
  // gets 1.
  EXPECT_EQ((std::vector<float>(a, a + 6)), (std::vector<float>{2.5f, -1.0f, 2, 0, 2, 0}));
  EXPECT_EQ((std::vector<float>(d, d + 3)), (std::vector<float>{0.5f, 1, 1}));
  // A NaN sorts last instead of breaking the order of the others.
  float n[9] = {NAN, 3.0f, 1.0f};
  // Comparisons with a NaN are false in both directions, so a plain less-than would treat it as
  // equal to 3 and to 1 at once, which is no valid order. Expected are rank 0 for 1.0, 1 for 3.0
  // and 2 for the NaN.
  qsort_to_get_index(3, 0, 0, 0, n, nullptr, nullptr, nullptr, 3);
  EXPECT_EQ((std::vector<float>(n + 3, n + 6)), (std::vector<float>{2, 1, 0}));
  double t[6] = {7.0, 7.5, 0, 0, 0, 0};
  qsort_time_to_get_index(2, t);
  EXPECT_EQ((std::vector<double>(t, t + 6)), (std::vector<double>{7.0, 7.5, 0, 1, 0, 1}));
}

TEST_F(EventGraphTest, UnitClassFromTheUnitsWhenTheEntryDependsOnThem) {
  struct Case {
    const char *info;
    int membership;
    int channel;
    int system;
    int expected;
  };
  // Membership 700 makes the class follow the unit of the channel's group, so one entry gives
  // current for channel 5 and power for channel 9. Memberships 100 and 800 pass through unchanged,
  // even when channel 5 meets a voltage entry.
  const Case cases[] = {
      {"27013#[V]1[A]2[W]3[V]4[V]5[]6#1#", 700, 5, 0, kYUnitCurrent},
      {"27013#[V]1[A]2[W]3[V]4[V]5[]6#1#", 700, 1, 0, kYUnitVoltage},
      {"27013#[V]1[A]2[W]3[V]4[V]5[]6#1#", 700, 9, 0, kYUnitPower},
      {"27035#[%]1[%]2[]3[%]4[%]5[]6#1#", 700, 1, 0, kYUnitNone},
      {"27013#[V]1[A]2[W]3[kV]4[A]5[]6#1#", 700, 5, 1, kYUnitCurrent},  // systems 1, 3 read 4 to 6
      {"27003#[V]1[]2[]3[V]4[V]5[]6#1#", 100, 5, 0, kYUnitVoltage},   // membership as stored
      {"27025#[\xB0]1[\xB0]2[]3[\xB0]4[\xB0]5[]6#0#", 800, 1, 0, 800},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.info);
    new_buffer(4);
    messystemflag = c.system;
    const int panel = draw(event_entry("event_ID_mwuntrgren", c.info, 18, c.membership,
                                       {{1.0f, 1.0, 1000, static_cast<unsigned char>(c.channel)}}));
    ASSERT_GT(panel, 0);
    EXPECT_EQ(last_diagram(panel)->attr[0], c.expected);
    close_graph_panels();
  }
  EXPECT_EQ(selectY_einh_membership("[A]"), kYUnitCurrent);
  EXPECT_EQ(selectY_einh_membership("[%]"), kYUnitNone);
  EXPECT_EQ(selectY_einh_membership("[W]"), kYUnitPower);
  // An empty and a null unit text give the same class as percent, so a caller needs no check of
  // its own before asking.
  EXPECT_EQ(selectY_einh_membership(""), kYUnitNone);
  EXPECT_EQ(selectY_einh_membership(nullptr), kYUnitNone);
}

TEST_F(EventGraphTest, LabelsByMeasuringSystem) {
  struct Case {
    int system;
    int channel;
    const char *yTitle;
    int flag;
  };
  // Systems 1 and 3 caption voltage and current with t1 and their suffixes.
  const Case cases[] = {
      {0, 1, "Dip Ux [V]", 1}, {0, 5, "Dip Ix [A]", 1}, {0, 9, "Dip Px [W]", 1},
      {1, 1, "Dip Ux Sv [kV]", 1}, {3, 5, "Dip Ux Si [mA]", 1},
  };
  // The info text has a different unit in each filled place, so the caption shows which one was
  // read: system 0 takes [V], [A], [W] from places 1 to 3, system 1 takes [kV] from place 4 and
  // system 3 takes [mA] from place 5.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.yTitle);
    new_buffer(4);
    messystemflag = c.system;
    const int panel = draw(event_entry("event_ID_U", "27003#[V]1[A]2[W]3[kV]4[mA]5[]6#1#", 18, 100,
                                       {{1.0f, 1.0, 1000, static_cast<unsigned char>(c.channel)}}));
    ASSERT_GT(panel, 0);
    EXPECT_STREQ(last_diagram(panel)->y_title, c.yTitle);
    EXPECT_EQ(last_diagram(panel)->y_value_kind, c.flag);
    close_graph_panels();
  }
  // The phase-angle kind's flag digit 0, and none at all (0 too).
  for (const char *info : {"27025#[V]1[]2[]3[V]4[V]5[]6#0#", "27025#[V]1[]2[]3[V]4[V]5[]6"}) {
    new_buffer(4);
    messystemflag = 0;
    const int panel = draw(event_entry("event_ID_sinusphase", info, 18, 800, {{1.0f, 1.0, 1000, 1}}));
    ASSERT_GT(panel, 0);
    EXPECT_EQ(last_diagram(panel)->y_value_kind, 0) << info;
    close_graph_panels();
  }
}

TEST_F(EventGraphTest, CbemaDataInPercentOfTheNominalVoltage) {
  struct Case {
    const char *kind;
    int evalType;
    float stored;                // as recorded: mean squares for type 17
    std::vector<int> channels;   // every channel given the same event
    int system;
    const char *nominal;         // null: no key
    std::vector<std::string> diagrams;
    float percent;               // of the first diagram's first value
  };
  // Mean squares are rooted first: 115 of 230 V is 50 percent, 253 is 110 and 55 of 110 V is 50.
  // Peak kinds are measured against 230 times the root of 2, about 325.27. Channel 5 yields a
  // diagram in system 1 but not in system 0, and channel 9 yields none in either.
  const Case cases[] = {
      {"event_ID_U", 17, 115.0f * 115.0f, {1, 5, 9, 33}, 0, "230", {"U ", "U3P "}, 50.0f},
      {"event_ID_U", 17, 115.0f * 115.0f, {1, 5, 9}, 1, "230", {"U ", "I "}, 50.0f},
      {"event_ID_3P_U", 17, 253.0f * 253.0f, {33}, 2, "230", {"U3P "}, 110.0f},
      {"event_ID_sinusgrenz", 18, -325.27f, {1}, 0, "230", {"U "}, 100.0f},  // peak and absolute
      {"event_ID_trans", 18, -325.27f, {1}, 0, "230", {"U "}, -100.0f},      // peak, signed
      {"event_ID_mwobergren", 19, 55.0f * 55.0f, {1}, 0, "110", {"U "}, 50.0f},
      {"event_ID_U", 17, 115.0f * 115.0f, {1}, 0, nullptr, {"U "}, 50.0f},   // no key: 230 V
      {"event_ID_U", 17, 115.0f * 115.0f, {1}, 0, "volts", {"U "}, 50.0f},   // unreadable: 230 V
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.stored) + " system " + std::to_string(c.system));
    new_buffer(14);
    messystemflag = c.system;
    // Without a nominal voltage a definition with another key is still installed, so the default
    // of 230 V is reached through a missing key and not through a missing definition.
    if (c.nominal) install(0, {{"nominalVoltage", {c.nominal}}});
    else install(0, {{"description", {"none"}}});
    std::vector<Event> events;
    for (int ch : c.channels) events.push_back({c.stored, 0.1, 1000, static_cast<unsigned char>(ch)});
    const int panel = draw(event_entry(c.kind, "18001#[%]1[]2[]3[%]4[%]5[]6#2#", c.evalType, 900, events));
    ASSERT_GT(panel, 0);
    graph_panelstruct *ps = record(panel);
    ASSERT_EQ(ps->diagram_count, static_cast<int>(c.diagrams.size()));
    for (size_t n = 0; n < c.diagrams.size(); n++) {
      const graph_datastruct *d = ps->diagrams[n];
      EXPECT_EQ(std::string(d->name).substr(0, c.diagrams[n].size()), c.diagrams[n]);
      EXPECT_EQ(d->file_type_kind, 14);
      EXPECT_EQ(d->attr[0], 900) << "CBEMA percent class";
      EXPECT_EQ(d->y_value_kind, 2);
    }
    EXPECT_NEAR(floats(ps->diagrams[0]->buffers[1], 1)[0], c.percent, 0.01);
    // The axes preset for the tolerance curves hold for the call only.
    EXPECT_EQ(graph_state.x_default_min, DBL_MAX);
    // A minimum of DBL_MAX and a maximum of -DBL_MAX form an empty range, which stands for no
    // preset. A range left over from this call would also apply to later diagrams.
    EXPECT_EQ(graph_state.y_default_max, -DBL_MAX);
    EXPECT_EQ(graph_state.default_attributes[0], 0) << "attribute 6 reset";
    EXPECT_EQ(graph_state.default_attributes[5], 0) << "attribute 12 reset";
    close_graph_panels();
  }
}

TEST_F(EventGraphTest, DiagramsOfLaterCallsJoinTheFirstPanel) {
  const int u = event_entry("event_ID_U", kUInfo, 18, 100, {{1.0f, 1.0, 1000, 1}});
  const int e = event_entry("event_ID_E", "27005#[V]1[]2[]3[V]4[V]5[]6#1#", 18, 100, {{2.0f, 1.0, 1000, 2}});
  int before = -1;
  const int first = draw(u, &before);
  ASSERT_GT(first, 0);
  EXPECT_EQ(before, 0);
  int again = -1;
  // The second entry has another name but also belongs to the U group. It still becomes a diagram
  // of its own, because joining depends on the add-plots button and not on the name.
  const int second = draw(e, &again);
  EXPECT_EQ(second, first);
  EXPECT_EQ(again, 1) << "the button as the first call left it";
  EXPECT_EQ(record(first)->diagram_count, 2);
}

TEST_F(EventGraphTest, NothingToDrawGivesZero) {
  // No events, a null buffer, an index past the entries, a missing slot.
  const int empty = event_entry("event_ID_U", kUInfo, 18, 100, {});
  EXPECT_EQ(draw(empty), 0);
  uint16_t index = 0;
  // The buffer is null while the index is valid, and the next call turns this round, so each guard
  // is tested alone.
  EXPECT_EQ(gr_prep_ereign(0, nullptr, &index, nullptr), 0);
  index = 499;
  EXPECT_EQ(gr_prep_ereign(0, buffer_.get(), &index, nullptr), 0);
  const int e = event_entry("event_ID_U", kUInfo, 18, 100, {{1.0f, 1.0, 1000, 1}});
  std::free(buffer_->entries[e].slots[2].data);
  // Slot 2 holds the begin times. The pointer is cleared after the free so that the call meets a
  // missing slot and not released memory.
  buffer_->entries[e].slots[2].data = nullptr;
  EXPECT_EQ(draw(e), 0);
  EXPECT_EQ(cvi_test_find_panel("GRPANEL"), 0);
}

TEST_F(EventGraphTest, ShorterSlotsBoundTheEventsRead) {
  // Three channel bytes but only two durations: two events are drawn.
  const int e = event_entry("event_ID_U", kUInfo, 18, 100, {{1.0f, 1.0, 1000, 1}, {2.0f, 2.0, 1001, 1}, {3.0f, 3.0, 1002, 1}});
  // Just the count shrinks, the third duration stays in memory. The smallest count among the slots
  // has to bound the loop, or the event with value 3 would be drawn as well.
  buffer_->entries[e].slots[1].count = 2;
  const int panel = draw(e);
  ASSERT_GT(panel, 0);
  EXPECT_EQ(last_diagram(panel)->buffers[0].count, 2);
  EXPECT_EQ(floats(last_diagram(panel)->buffers[1], 2), (std::vector<float>{1.0f, 2.0f}));
}
