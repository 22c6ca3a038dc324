// The time, digital, probability and 24-hour front ends on small info
// buffers: what reaches the graph panel (name, title, captions, kind,
// buffers, range) and what the export stand-in was told.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/harmonic_list.h"
#include "evaluation/m4_sums.h"
#include "evaluation/time_axes.h"
#include "graph/graph_control.h"
#include "graph_prep_fixture.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"
#include "views/graph_prep_common.h"
#include "views/graph_prep_series.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::vector<std::string>>>;
// The seconds from 1900 to 1970. The record times are handed in small, and the diagram is expected
// to hold them shifted by this amount: a record at 1000 gives a start time of 2208989800.
const double kUnix1900 = 2208988800.0;
const std::vector<float> kSlot = {230.0f, 231.0f, 232.0f};
// "<text_id> <frequency>#<unit>#<membership>#": message 6.900 is "U",
// 6.901 "U #h#" (integer form: section + 1, then the entry).
const char *kVoltage = "7900 0.0#[V]#1#";

// Takes off the padding that fills a name up to 25 characters. The check for empty comes first
// because back() on an empty string is undefined, so a name of blanks alone gives "".
std::string trimmed(const char *text) {
  std::string s(text);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// The basic case that the later tests vary: one quantity with three slots of three records,
// followed from the info buffer to the diagram and on to the export call.
TEST_F(GraphPrepTest, TimeSeriesOfThreeSlots) {
  times(3, {1000, 1600, 2200});
  InfoBufferEntry &entry = quantity("URms", kVoltage, {kSlot, kSlot, kSlot});
  // Caption 1 belongs to the first slot and turns up below as the unit of graph buffer 1. Caption
  // 0 is the one the feeder test fills for the y axis.
  std::snprintf(entry.buffer_captions[1], kInfoCaptionSize, "L1");
  // The 20 bytes are the letters alone, without the literal's terminator. The diagram's tag text
  // is expected to keep 19 of them and end itself, so the last "t" is dropped.
  std::memcpy(buffer_->diagram_text, "10 min interval text", 20);
  // The selection counts the entries from 1. The first quantity is number 2, as the times come
  // before it, and the channels not named here are zero.
  const uint16_t selection[kGraphChannels] = {2};
  const int panel = gr_prepXt(0, buffer_.get(), selection);
  ASSERT_GT(panel, 0);
  graph_datastruct *d = last_diagram(panel);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(record(panel)->diagram_count, 1);
  // Three slots and the time axis make four buffers, while attribute 3 counts the slots alone.
  EXPECT_EQ(d->buffer_count, 4);
  EXPECT_EQ(d->attr[2], 4);
  EXPECT_EQ(d->attr[3], 3);
  EXPECT_EQ(d->chansel->prep_kind, 0);
  // The name keeps the entry's 25 characters; its text is "URms".
  EXPECT_EQ(trimmed(d->name), "URms");
  EXPECT_STREQ(d->title, "Time graph");
  // "[M6.009" (TSH) right-aligned in 11, then "]".
  EXPECT_STREQ(d->x_title, "M6.020     [M6.009]");
  EXPECT_STREQ(d->y_title, "U [V]");
  // The value kind is the membership digit of the info text, here the 1 in "#1#".
  EXPECT_EQ(d->y_value_kind, 1);
  EXPECT_EQ(std::string(d->tag_text), std::string("10 min interval tex")) << "19 characters and a terminator";
  EXPECT_EQ(d->start_time, kUnix1900 + 1000);
  EXPECT_EQ(d->end_time, kUnix1900 + 2200);
  // Buffer 0 the time axis, 600 s apart; buffers 1 to 3 the slots.
  ASSERT_EQ(d->buffers[0].count, 3);
  EXPECT_EQ(d->buffers[0].element_size, 8);
  const double *x = static_cast<const double *>(d->buffers[0].values);
  // The differences are compared, not the axis values themselves: 1600 - 1000 and 2200 - 1600 are
  // both 600, whatever origin the axis counts from.
  EXPECT_DOUBLE_EQ(x[1] - x[0], 600.0);
  EXPECT_DOUBLE_EQ(x[2] - x[1], 600.0);
  for (int i = 1; i <= 3; i++) {
    ASSERT_EQ(d->buffers[i].count, 3) << i;
    EXPECT_EQ(static_cast<const float *>(d->buffers[i].values)[2], 232.0f) << i;
  }
  EXPECT_STREQ(d->buffers[1].unit, "L1");
  EXPECT_EQ(get_icon_graphpanel(), buffer_->eval_panel);
  const std::vector<std::string> calls = export_calls();
  ASSERT_EQ(calls.size(), 1u);
  // The second number is the prep kind and the one after the name is the number of slots. The name
  // keeps its padding to 25 characters, and -1 stands where a day profile passes its weekday mask.
  EXPECT_EQ(calls[0], "add_to_protocol_ini 0 0 [URms                     ] 3 -1 0");
}

TEST_F(GraphPrepTest, HarmonicNumberAndFrequencyInTheCaption) {
  struct Case {
    const char *info;
    int selected;  // harmonic list value: the order (1 for none)
    int interharmonicSwitch;
    const char *yCaption;
    const char *name;
  };
  const Case cases[] = {
      {"7901 0.0#[V]#1#", 3, 0, "U h03 [V]", "URms 3"},
      {"7901 0.0#[V]#1#", 3, 1, "U ih03 [V]", "URms 3"},
      {"7901 0.0#[V]#1#", 12, 0, "U h12 [V]", "URms 12"},
      {"7900 216.67#[V]#1#", 1, 0, "U (217Hz) [V]", "URms"},
      {"7900 0.0#[V]#1#", 1, 0, "U [V]", "URms"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.yCaption);
    // Empties the list of export calls, so that the count of one below holds for this case and not
    // for the sum of the cases.
    Standins_Reset();
    times(3, {1000, 1600});
    // Two records of 49 values each for a harmonic quantity. All are 1.0, since only the captions
    // and names are looked at here.
    std::vector<float> rows(2 * 49, 1.0f);
    quantity("URms", c.info, {rows}, c.selected > 1 ? 49 : 1, c.selected > 1 ? 2 : -1).eval_type =
        c.selected > 1 ? 15 : 10;
    HarmonicList_SetSelectedValue(c.selected);
    // The switch outlasts a case, so it is set in each one, also to 0. Otherwise the "ih" of the
    // second case would carry over into "U h12 [V]".
    interharmonic_switch(c.interharmonicSwitch);
    const uint16_t selection[kGraphChannels] = {2};
    const int panel = gr_prepXt(0, buffer_.get(), selection);
    ASSERT_GT(panel, 0);
    graph_datastruct *d = last_diagram(panel);
    EXPECT_STREQ(d->y_title, c.yCaption);
    EXPECT_EQ(trimmed(d->name), c.name);
    ASSERT_EQ(export_calls().size(), 1u);
    // The diagram is called "URms 3", but the export item must name the quantity as the info
    // buffer does, without the order.
    EXPECT_NE(export_calls()[0].find("[URms                     ]"), std::string::npos) << "the plain name";
  }
}

// For kinds 11 and 17 the feeder unit replaces the unit of the info text. With "[V]" or "[kV]" the
// entry's caption 0 also replaces the "U", while "[A]" and "[VA]" leave the "U" in place. Kind 3
// ignores the feeder unit, so "[A]" there still gives "U [V]". An empty membership is read as the
// terminator: 0 minus the character '0' (48) is -48.
TEST_F(GraphPrepTest, FeederRuleAndMembership) {
  struct Case {
    int kind;
    const char *feederUnit;
    const char *info;
    const char *yCaption;
    int yValueKind;
  };
  const Case cases[] = {
      {11, "[V]", kVoltage, "Feeder 3 [V]", 1},
      {11, "[A]", kVoltage, "U [A]", 1},
      {17, "[VA]", kVoltage, "U [VA]", 1},
      {17, "[kV]", kVoltage, "Feeder 3 [kV]", 1},
      {3, "[A]", kVoltage, "U [V]", 1},   // not a feeder kind: no rule
      {3, "", "7900 0.0#[V]##", "U [V]", -48},  // empty membership
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.yCaption);
    times(c.kind, {1000, 1600});
    InfoBufferEntry &entry = quantity("PFeed", c.info, {{1.0f, 2.0f}});
    // Set in all cases, also in those that expect "U", so that these show the caption being passed
    // over and not merely missing.
    std::snprintf(entry.buffer_captions[0], kInfoCaptionSize, "Feeder 3");
    std::snprintf(entry.feeder_unit, kInfoFeederUnitSize, "%s", c.feederUnit);
    const uint16_t selection[kGraphChannels] = {2};
    const int panel = gr_prepXt(0, buffer_.get(), selection);
    ASSERT_GT(panel, 0);
    EXPECT_STREQ(last_diagram(panel)->y_title, c.yCaption);
    EXPECT_EQ(last_diagram(panel)->y_value_kind, c.yValueKind);
  }
}

// The group size is the number of values per record. With 0 the axis must still move on by one
// record at a time: three times come out, and the last lies 2200 - 1000 = 1200 s after the first.
TEST_F(GraphPrepTest, ZeroGroupSizeStillGivesEachRecordItsTime) {
  times(3, {1000, 1600, 2200});
  quantity("URms", kVoltage, {kSlot}, 0);
  const uint16_t selection[kGraphChannels] = {2};
  const int panel = gr_prepXt(0, buffer_.get(), selection);
  ASSERT_GT(panel, 0);
  const graph_bufstruct &axis = last_diagram(panel)->buffers[0];
  ASSERT_EQ(axis.count, 3);
  const double *x = static_cast<const double *>(axis.values);
  EXPECT_DOUBLE_EQ(x[2] - x[0], 1200.0);
}

TEST_F(GraphPrepTest, RefusedDiagramAddsNoExportItem) {
  // 101 quantities of their own names: the add target takes 100 diagrams.
  times(3, {1000, 1600});
  // Quantity n is selected as 2 + n, so U0 is number 2 and U100, the one too many, is number 102.
  for (int n = 0; n <= 100; n++) quantity(("U" + std::to_string(n)).c_str(), kVoltage, {{1.0f, 2.0f}});
  const uint16_t first[] = {2};
  const int panel = gr_prepXt(0, buffer_.get(), first);
  ASSERT_GT(panel, 0);
  // From here on a call with panel 0 draws into this panel and opens no new one, which is how the
  // loop fills it: one diagram before it and 99 in it make 100.
  Set_AddPlotsToGraph(panel);
  for (int n = 1; n < 100; n++) {
    const uint16_t selection[kGraphChannels] = {static_cast<uint16_t>(2 + n)};
    ASSERT_EQ(gr_prepXt(0, buffer_.get(), selection), panel) << n;
  }
  ASSERT_EQ(record(panel)->diagram_count, 100);
  cvi_test_clear_popups();
  // Drops the export calls of the first 100 diagrams, so that an empty list afterwards speaks for
  // the refused call alone.
  Standins_Reset();
  const uint16_t last[] = {102};
  // A refusal may come back as zero or as a negative number; callers have to test for a panel
  // greater than 0.
  EXPECT_LE(gr_prepXt(0, buffer_.get(), last), 0);
  EXPECT_TRUE(export_calls().empty());
  EXPECT_EQ(record(panel)->diagram_count, 100);
}

// The counterpart of the refused diagram: a held panel keeps its old diagram, yet the call returns
// the panel as a success and the export is told of the quantity.
TEST_F(GraphPrepTest, HeldPanelStillGetsTheExportItem) {
  times(3, {1000, 1600});
  quantity("URms", kVoltage, {{1.0f, 2.0f}});
  const uint16_t selection[kGraphChannels] = {2};
  const int panel = gr_prepXt(0, buffer_.get(), selection);
  ASSERT_GT(panel, 0);
  graph_datastruct *first = last_diagram(panel);
  Set_HoldGraph(panel);
  Standins_Reset();
  EXPECT_EQ(gr_prepXt(static_cast<short>(panel), buffer_.get(), selection), panel);
  EXPECT_EQ(record(panel)->diagram_count, 1);
  // The same pointer, not just the same count: the held diagram was not replaced by an equal one.
  EXPECT_EQ(last_diagram(panel), first);
  ASSERT_EQ(export_calls().size(), 1u);
  // The next diagram opens a new panel; the kept one is freed then (the
  // leak checker of the sanitizer build sees it).
  const int next = gr_prepXt(0, buffer_.get(), selection);
  EXPECT_GT(next, 0);
  EXPECT_NE(next, panel);
}

// Where the y caption of a digital input comes from: the installed text "DIName3" if there is one,
// else "Kanal" with the number, and for kind 12 the online name.
TEST_F(GraphPrepTest, DigitalInputChannelNames) {
  struct Case {
    int kind;
    bool withKey;
    const char *yCaption;
  };
  const Case cases[] = {{3, true, "Door"}, {3, false, "Kanal 3"}, {12, false, "Input two"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.yCaption);
    install(0, c.withKey ? Entries{{"DIName3", {"Door"}}} : Entries{{"description", {"x"}}});
    Standins_Reset();
    // The online names as the stand-in gives them: the program's own answer
    // (the digital-input choice) is set aside for this test.
    ShellServices services = ShellServices_Get();
    // The change is made in a copy of the services and takes effect only when that copy is
    // registered on the next line.
    services.get_digital_online_kanal_name = nullptr;
    ShellServices_Register(services);
    // The online names count from 0, so the input that the texts call 3 is found at index 2.
    Standins_SetDigitalInputName(2, "Input two");
    times(c.kind, {1000, 1600});
    // The digital inputs have a time entry of their own at number 2, with doubles in its slot.
    // This moves "DigIn" to number 3, hence the selection below.
    evalfix::name_entry(buffer_.get(), 2, "DigitalTime");
    evalfix::set_slot(buffer_.get(), 2, 0, std::vector<double>{0.5, 1.5});
    quantity("DigIn", "3 0.0#[-]#0#", {{0.0f, 1.0f}});
    const uint16_t selection[kGraphChannels] = {3};
    const int panel = gr_prepDIG_Xt(0, buffer_.get(), selection);
    ASSERT_GT(panel, 0);
    graph_datastruct *d = last_diagram(panel);
    EXPECT_STREQ(d->y_title, c.yCaption);
    // The graph display puts the online prefix before an RTO title.
    const std::string title = d->title;
    EXPECT_EQ(c.kind == 12 ? title.substr(title.size() - 6) : title, "M6.001");
    EXPECT_EQ(d->chansel->prep_kind, 16);
    EXPECT_EQ(d->buffers[1].id, 16);
    ASSERT_EQ(export_calls().size(), 1u);
    // rfind from position 0 compares the start only, so the padding and the numbers after the name
    // are left open.
    EXPECT_EQ(export_calls()[0].rfind("add_to_protocol_ini 0 16 [DigIn", 0), 0u);
  }
}

// The quantity moves to the x axis here and the y axis takes a fixed text. Both value kinds are
// the membership 2 of the info text.
TEST_F(GraphPrepTest, ProbabilityDiagram) {
  times(3, {1000, 1600, 2200});
  quantity("URms", "7900 0.0#[V]#2#", {{1.0f, 2.0f, 3.0f}});
  const uint16_t selection[kGraphChannels] = {2};
  const int panel = gr_prepP(0, buffer_.get(), selection);
  ASSERT_GT(panel, 0);
  graph_datastruct *d = last_diagram(panel);
  EXPECT_EQ(d->chansel->prep_kind, 5);
  EXPECT_EQ(d->attr[2], 3);
  EXPECT_EQ(d->attr[3], 3);
  EXPECT_STREQ(d->title, "U - M6.052");
  EXPECT_STREQ(d->x_title, "U [V]");
  EXPECT_STREQ(d->y_title, "M6.053");
  EXPECT_EQ(d->x_value_kind, 2);
  EXPECT_EQ(d->y_value_kind, 2);
  ASSERT_EQ(export_calls().size(), 1u);
  EXPECT_EQ(export_calls()[0].rfind("add_to_protocol_ini 0 5 [URms", 0), 0u);
}

// The mode sets the prefix of the diagram's name and the kind told to the export, while the
// diagram's own prep kind stays 17 in all three modes. Five weekdays set give the mask 1 + 2 + 4 +
// 8 + 16 = 31, which the export call carries after the slot count.
TEST_F(GraphPrepTest, DayProfileNamesKindsAndWeekdayMask) {
  struct Case {
    int mode;
    const char *name;
    int exportKind;
  };
  const Case cases[] = {{1, "1URms", 20}, {0, "2URms", 21}, {2, "URms", 17}};
  const int16_t weekdays[] = {1, 1, 1, 1, 1, 0, 0};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Standins_Reset();
    // Ten-minute TSH records over one day.
    std::vector<uint32_t> t;
    std::vector<float> v;
    // The first time is a whole number of days (43829 * 86400), so record 0 lies at midnight and
    // record 143 at 23:50.
    for (int i = 0; i < 144; i++) t.push_back(3786825600u + 600u * i), v.push_back(static_cast<float>(i));
    times(3, t);
    quantity("URms", kVoltage, {v});
    const uint16_t selection[kGraphChannels] = {2};
    const int panel = gr_prep24h_Rms(0, buffer_.get(), selection, weekdays, c.mode);
    ASSERT_GT(panel, 0);
    graph_datastruct *d = last_diagram(panel);
    EXPECT_STREQ(d->name, c.name);
    EXPECT_STREQ(d->title, "M6.163");
    EXPECT_STREQ(d->x_title, "M6.161     [M6.160]");
    EXPECT_STREQ(d->y_title, "U [V]");
    EXPECT_EQ(d->chansel->prep_kind, 17);
    const graph_bufstruct &axis = d->buffers[0];
    ASSERT_EQ(axis.count, 144);
    const double *x = static_cast<const double *>(axis.values);
    // A record is drawn 600 s after its time of day: record 0 at 600 and record 143 at 85800 + 600
    // = 86400. The axis therefore runs up to the end of the day and has no point at 0.
    EXPECT_EQ(x[0], 600.0);
    EXPECT_EQ(x[143], 86400.0);
    ASSERT_EQ(export_calls().size(), 1u);
    EXPECT_EQ(export_calls()[0], "add_to_protocol_ini 0 " + std::to_string(c.exportKind) +
                                     " [URms                     ] 1 31 0");
  }
}

TEST_F(GraphPrepTest, DayProfileOfAKindWithoutDayAxisShowsNothing) {
  times(6, {1000, 1600});
  quantity("URms", kVoltage, {{1.0f, 2.0f}});
  const uint16_t selection[kGraphChannels] = {2};
  const int16_t weekdays[] = {1, 1, 1, 1, 1, 1, 1};
  // Kind 6 is turned down with -1 before anything can be seen: no graph panel is left, the wait
  // cursor is off and the export is not called.
  EXPECT_EQ(gr_prep24h_Rms(0, buffer_.get(), selection, weekdays, 2), -1);
  EXPECT_EQ(cvi_test_find_panel("GRPANEL"), 0);
  EXPECT_EQ(GetWaitCursor(), 0);
  EXPECT_TRUE(export_calls().empty());
}

TEST_F(GraphPrepTest, AuxiliaryOperations) {
  // Feeder f counts as bit f of the result, so the first and the last flag give 1 + 2048 = 2049.
  for (int f = 0; f < 12; f++) m4_sum_selection[f] = f == 0 || f == 11;
  EXPECT_EQ(gr_prep_Abgaenge(), 2049);
  for (int &flag : m4_sum_selection) flag = 0;  // the selection outlives the test
  gr_prep_data record{};
  ini_gr_prep_data(&record);
  record.harmonic_number = 5;
  char text[64] = "U #h#";
  // The order is appended as two digits, 5 as "05". The "#h#" already in the text is not replaced
  // by this call.
  Y_Beschriftung_Harmonische_Anfuegen(&record, text);
  EXPECT_STREQ(text, "U #h#05");
  // Cut at the field: a full field stays as it is.
  char full[8] = "1234567";
  Y_Beschriftung_Harmonische_Anfuegen(&record, full, sizeof full);
  EXPECT_STREQ(full, "1234567");
  EXPECT_EQ(buf_mem_alloc(), 0);
}
