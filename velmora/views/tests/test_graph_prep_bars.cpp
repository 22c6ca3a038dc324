// The spectrum, power-spectrum, symmetrical-component, harmonic, daily and
// feeder bar front ends: what each hands the graph display and the export
// stand-in, as a table; then their captions and names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "graph_prep_fixture.h"
#include "shell/shell_standins.h"
#include "views/graph_prep_bars.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::vector<std::string>>>;
const double kPi = std::acos(-1.0);
using FrontEnd = int (*)(short, InfoBuffer *, const uint16_t *);

// A whole number k puts exactly k periods into the n samples: k = 8 and n = 1024 give 128 samples
// per period, so the spectrum has its energy in one line and none leaks into the neighbours.
std::vector<float> cosine(double a, double k, int n, double phase = 0.0) {
  std::vector<float> v(n);
  for (int i = 0; i < n; i++) v[i] = static_cast<float>(a * std::cos(2 * kPi * k * i / n + phase));
  return v;
}

}  // namespace

// A helper fills the info buffer with record times and quantities, the first quantity at entry 2.
// A front end then runs on a selection of entry numbers, and the test reads the outcome from the
// panel's last diagram and from the recorded export calls.
class BarPrepTest : public GraphPrepTest {
 protected:
  void TearDown() override {
    // The system code is a global that the switch test changes. It goes back to 0 so that later
    // tests don't inherit the last case's code.
    messystemflag = 0;
    GraphPrepTest::TearDown();
  }
  // Sampled waveforms of a recorder file: 1024 records, entries 2 on from
  // the given names (phases 120 degrees apart).
  void waveforms(const std::vector<const char *> &names) {
    times(6, std::vector<uint32_t>(1024, 1u));
    // The shift repeats after three names: the first three lie at 0, -120 and -240 degrees, and a
    // fourth would be in phase with the first.
    for (size_t p = 0; p < names.size(); p++)
      quantity(names[p], "7900 0.0#[V]#1#", {cosine(325.0, 8, 1024, -2 * kPi / 3 * (p % 3))});
  }
  // Harmonic records: one record of 49 orders in three slots.
  void harmonics() {
    times(3, {1000});
    const std::vector<float> orders(49, 2.0f);
    quantity("UH", "7900 0.0#[V]#1#", {orders, orders, orders}, 49, 1).eval_type = 15;
  }
  // Ten-minute TSH records of one day.
  void day() {
    std::vector<uint32_t> t;
    std::vector<float> v;
    // 144 steps of 600 s make 86400 s, exactly one day, and the start is a multiple of 86400, so
    // the first record falls on a day boundary. Each value equals its record's position, 0 to 143.
    for (int i = 0; i < 144; i++) t.push_back(3786825600u + 600u * i), v.push_back(static_cast<float>(i));
    times(3, t);
    quantity("URms", "7900 0.0#[V]#1#", {v, v, v});
  }
  void feeders() {
    times(11, {1000, 1600});
    // Twelve feeders P0 to P11 land in entries 2 to 13, which is why the feeder tests select
    // exactly these numbers.
    for (int f = 0; f < 12; f++) quantity(("P" + std::to_string(f)).c_str(), "7900 0.0#[W]#1#", {{1.0f, 2.0f}});
  }
  void set_switch(int control, int on) { SetCtrlVal(evalPanel_, control, on); }
};

TEST_F(BarPrepTest, SettingsOfEachFrontEnd) {
  enum { kNotSet = -1000 };
  struct Case {
    const char *what;
    FrontEnd run;
    std::function<void()> build;
    std::vector<uint16_t> selection;
    int prepKind, xType, bufferId, displayLast, graphKind, attribute1;
    bool exports;
  };
  const std::vector<uint16_t> twelve = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  // In each row the preparation kind is also the id expected on all of the diagram's buffers. The
  // kinds don't follow the order of the rows: the negative sequence is 13 and the zero sequence
  // 12. The daily and feeder bars are the two that must not reach the export.
  const Case cases[] = {
      {"spectrum", gr_prepFFTbar, [&] { waveforms({"Kanal1"}); }, {2}, 1, 3, 1, 1, 1, -1, true},
      {"active power", gr_prepFFTLeistung_real, [&] { waveforms({"Kanal1", "Kanal5"}); }, {2, 3}, 9, 3, 9, 0, 1, -1,
       true},
      {"reactive power", gr_prepFFTLeistung_imag, [&] { waveforms({"Kanal1", "Kanal5"}); }, {2, 3}, 10, 3, 10, 0, 1,
       -1, true},
      {"positive sequence", gr_prepSymetrBar_mitsyst, [&] { waveforms({"Kanal1", "Kanal2", "Kanal3"}); }, {2, 3, 4},
       11, 1, 11, 1, 100, 39, true},
      {"negative sequence", gr_prepSymetrBar_gegensyst, [&] { waveforms({"Kanal1", "Kanal2", "Kanal3"}); },
       {2, 3, 4}, 13, 1, 13, 1, 100, 39, true},
      {"zero sequence", gr_prepSymetrBar_nullsyst, [&] { waveforms({"Kanal1", "Kanal2", "Kanal3"}); }, {2, 3, 4}, 12,
       1, 12, 1, 100, 39, true},
      {"maximum bars", gr_prepMaxBar, [&] { harmonics(); }, {2}, 8, 1, 8, 1, 100, -1, true},
      {"rms bars", gr_prepRmsBar, [&] { harmonics(); }, {2}, 14, 1, 14, 1, 100, -1, true},
      {"daily bars", gr_prepDAYBar, [&] { day(); }, {2}, 18, 1, 18, 1, 102, -1, false},
      {"feeder bars", gr_prepAbgangBar, [&] { feeders(); }, twelve, 19, 1, 19, 1, 103, -1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Calls recorded for an earlier case would otherwise count towards this one, and the check for
    // exactly one export call would fail.
    Standins_Reset();
    c.build();
    const int panel = c.run(0, buffer_.get(), c.selection.data());
    ASSERT_GT(panel, 0);
    graph_datastruct *d = last_diagram(panel);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->chansel->prep_kind, c.prepKind);
    EXPECT_EQ(d->attr[2], c.xType);
    EXPECT_EQ(d->attr[3], 3);
    EXPECT_EQ(d->attr[1], c.attribute1);
    // The value unit is that of the first selected entry, also where two, three or twelve entries
    // are combined.
    EXPECT_EQ(d->attr[0], buffer_->entries[c.selection[0]].y_unit);
    EXPECT_EQ(record(panel)->graph_kind, c.graphKind);
    // Without this check a diagram with no buffers would pass the loop below untested.
    ASSERT_GE(d->buffer_count, 2);
    for (int i = 0; i < d->buffer_count; i++) {
      EXPECT_EQ(d->buffers[i].id, c.bufferId) << i;
      EXPECT_EQ(d->buffers[i].value_type, 3) << i;
      EXPECT_EQ(d->buffers[i].arg_b, c.displayLast) << i;
    }
    const std::vector<std::string> calls = export_calls();
    ASSERT_EQ(calls.size(), c.exports ? 1u : 0u);
    if (c.exports) {
      // rfind with position 0 tests only the beginning of the text. The blank and bracket after
      // the number keep kind 1 from matching a call for kind 10.
      EXPECT_EQ(calls[0].rfind("add_to_protocol_ini 0 " + std::to_string(c.prepKind) + " [", 0), 0u);
    }
    // The next front end opens a panel of its own (the fixture frees them all).
    graph_state.icon_graphpanel[1] = 0;
  }
}

TEST_F(BarPrepTest, PowerSpectrumCaptionsAndExportName) {
  struct Case {
    FrontEnd run;
    const char *name;  // its tenth character is the phase
    const char *title, *yCaption, *diagramName;
  };
  // The selection is {2, 3} in each case, so the phase can only come from the name: "Sppow    2"
  // sits in entry 2 just like "Sppow    1", yet gives caption M6.062 and diagram name Kanal2
  // instead of M6.061 and Kanal1.
  const Case cases[] = {
      {gr_prepFFTLeistung_real, "Sppow    2", "M6.003", "P M6.062 [W]", "Kanal2"},
      {gr_prepFFTLeistung_real, "Sppow    1", "M6.003", "P M6.061 [W]", "Kanal1"},
      {gr_prepFFTLeistung_imag, "Spq      3", "M6.004", "Q M6.067 [Var]", "Kanal3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.yCaption);
    Standins_Reset();
    waveforms({c.name, "Kanal5"});
    const uint16_t selection[kGraphChannels] = {2, 3};
    const int panel = c.run(0, buffer_.get(), selection);
    ASSERT_GT(panel, 0);
    graph_datastruct *d = last_diagram(panel);
    EXPECT_STREQ(d->title, c.title);
    EXPECT_STREQ(d->y_title, c.yCaption);
    EXPECT_STREQ(d->name, c.diagramName);
    const std::vector<std::string> calls = export_calls();
    ASSERT_EQ(calls.size(), 1u);
    // The title padded with blanks to 25 characters.
    const std::string padded = std::string(c.title) + std::string(25 - std::strlen(c.title), ' ');
    // "M6.003" has 6 characters and is followed by 19 blanks. The brackets on both sides make a
    // longer or shorter padding fail.
    EXPECT_NE(calls[0].find(" [" + padded + "] "), std::string::npos) << calls[0];
    graph_state.icon_graphpanel[1] = 0;
  }
}

TEST_F(BarPrepTest, HarmonicBarTextFollowsTheSwitches) {
  struct Case {
    const char *what;
    FrontEnd run;
    int code, mode;
    std::vector<int> on;
    int interharmonic;
    const char *title, *xCaption;
  };
  // Each title is the text chosen by system code, mode and switches, directly followed by the
  // orders "2-50": "M6.089" gives "M6.0892-50". With no switch on, or with a code or mode outside
  // the table, only "2-50" remains.
  const Case cases[] = {
      {"later switch wins", gr_prepMaxBar, 3, 1, {20, 19}, 0, "M6.0892-50", "M6.092"},
      {"first switch", gr_prepMaxBar, 0, 0, {18}, 0, "M6.0712-50", "M6.092"},
      {"a switch without a text keeps the last", gr_prepMaxBar, 0, 2, {18, 17}, 0, "M6.0772-50", "M6.092"},
      {"no switch", gr_prepMaxBar, 0, 0, {}, 0, "2-50", "M6.092"},
      {"system code outside the table", gr_prepMaxBar, 5, 0, {18}, 0, "2-50", "M6.092"},
      {"mode outside the table", gr_prepMaxBar, 0, 3, {18}, 0, "2-50", "M6.092"},
      {"rms: control 10 after the fourth", gr_prepRmsBar, 0, 0, {18, 10}, 0, "M6.1142-50", "M6.126"},
      {"rms: control 9 of a paired system", gr_prepRmsBar, 1, 1, {9}, 0, "M6.1232-50", "M6.126"},
      {"rms with interharmonics", gr_prepRmsBar, 2, 0, {11}, 1, "M6.0942-50", "M6.141"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one evaluation panel, so a switch left on by the case before would change
    // this one's text.
    for (int control : {4, 5, 9, 10, 11, 12, 17, 18, 19, 20}) set_switch(control, 0);
    for (int control : c.on) set_switch(control, 1);
    // Control 16 holds the mode and control 25 the interharmonic option. Both are set in each
    // case, also when they are 0, for the same reason as the switches.
    set_switch(16, c.mode);
    set_switch(25, c.interharmonic);
    messystemflag = c.code;
    // A record holds 49 values for the orders 2 to 50, but 51 with interharmonics. The same number
    // is passed on as the quantity's values per record, so the two must change together.
    std::vector<float> orders(c.interharmonic ? 51 : 49, 2.0f);
    times(3, {1000});
    quantity("UH", "7900 0.0#[V]#1#", {orders}, static_cast<int>(orders.size()), 1).eval_type = 15;
    const uint16_t selection[kGraphChannels] = {2};
    const int panel = c.run(0, buffer_.get(), selection);
    ASSERT_GT(panel, 0);
    graph_datastruct *d = last_diagram(panel);
    EXPECT_STREQ(d->title, c.title);
    EXPECT_STREQ(d->x_title, c.xCaption);
    // Dropping the four characters of "2-50" leaves the bar text that also heads the value axis:
    // "M6.089 [V]". Without a text the axis reads " [V]", with its blank kept.
    const std::string bar = std::string(c.title).substr(0, std::strlen(c.title) - 4);
    EXPECT_EQ(std::string(d->y_title), bar + " [V]");
    graph_state.icon_graphpanel[1] = 0;
  }
}

TEST_F(BarPrepTest, SymmetricalComponentNamesKeepTheirBlanks) {
  struct Case {
    FrontEnd run;
    std::string name;
    const char *xCaption;
  };
  // The padded names are 26, 25 and 26 characters long, so the cut to 25 takes one blank from the
  // first and third and leaves the second whole.
  const Case cases[] = {
      {gr_prepSymetrBar_mitsyst, "mitsystem" + std::string(17, ' '), "M6.068"},
      {gr_prepSymetrBar_gegensyst, "gegensystem" + std::string(14, ' '), "M6.069"},
      {gr_prepSymetrBar_nullsyst, "nullsystem" + std::string(16, ' '), "M6.070"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Standins_Reset();
    waveforms({"Kanal1", "Kanal2", "Kanal3"});
    const uint16_t selection[kGraphChannels] = {2, 3, 4};
    const int panel = c.run(0, buffer_.get(), selection);
    ASSERT_GT(panel, 0);
    // The graph display keeps 25 characters of a diagram's name.
    EXPECT_EQ(std::string(last_diagram(panel)->name), c.name.substr(0, 25));
    EXPECT_STREQ(last_diagram(panel)->x_title, c.xCaption);
    ASSERT_EQ(export_calls().size(), 1u);
    // The export is given the name of the first selected entry, whereas the diagram carries the
    // name of the component.
    EXPECT_NE(export_calls()[0].find("[Kanal1"), std::string::npos) << "the entry's name";
    graph_state.icon_graphpanel[1] = 0;
  }
}

TEST_F(BarPrepTest, DailyBarsThatCannotBePreparedShowNothing) {
  struct Case {
    const char *what;
    int kind;
    const char *meanInterval;  // "" none
  };
  // An M4 interval of 800 mean periods is shorter than a second at 50 Hz:
  // the day would hold more than 86400 bins.
  const Case cases[] = {{"a kind without day bins", 6, ""}, {"M4 with more bins than seconds", 11, "800"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The first case still installs a definition, but with an unrelated key, so that no mean
    // interval can be found in it.
    install(0, *c.meanInterval ? Entries{{"MeanInterval", {c.meanInterval}}} : Entries{{"description", {"x"}}});
    Standins_Reset();
    times(c.kind, {1000, 1600});
    quantity("URms", "7900 0.0#[V]#1#", {{1.0f, 2.0f}});
    const uint16_t selection[kGraphChannels] = {2};
    EXPECT_EQ(gr_prepDAYBar(0, buffer_.get(), selection), 0);
    EXPECT_EQ(cvi_test_find_panel("GRPANEL"), 0);
    // A front end that gives up must also take back the wait cursor, or the program would go on
    // looking busy with no graph to show.
    EXPECT_EQ(GetWaitCursor(), 0);
    EXPECT_TRUE(export_calls().empty());
    // The two refusals differ: kind 6 ends without a popup, kind 11 must show one.
    EXPECT_EQ(cvi_test_popups().empty(), c.kind != 11) << "the M4 refusal tells why";
    cvi_test_clear_popups();
  }
}

TEST_F(BarPrepTest, DailyAndFeederBarCaptions) {
  day();
  const uint16_t selection[kGraphChannels] = {2};
  int panel = gr_prepDAYBar(0, buffer_.get(), selection);
  ASSERT_GT(panel, 0);
  EXPECT_STREQ(last_diagram(panel)->title, "U - M6.164");
  EXPECT_STREQ(last_diagram(panel)->x_title, "M6.165");
  EXPECT_STREQ(last_diagram(panel)->y_title, "U [V]");
  // Daily and feeder bars are told apart on the x axis by this kind, 6 here and 7 below.
  EXPECT_EQ(last_diagram(panel)->x_value_kind, 6);
  graph_state.icon_graphpanel[1] = 0;
  feeders();
  const uint16_t twelve[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  panel = gr_prepAbgangBar(0, buffer_.get(), twelve);
  ASSERT_GT(panel, 0);
  EXPECT_STREQ(last_diagram(panel)->title, "U - M6.166");
  EXPECT_STREQ(last_diagram(panel)->x_title, "M6.167");
  // The unit follows the selected entries, [W] for the feeders and [V] for the daily bars, while
  // the leading "U" is the same for both.
  EXPECT_STREQ(last_diagram(panel)->y_title, "U [W]");
  EXPECT_EQ(last_diagram(panel)->x_value_kind, 7);
}
