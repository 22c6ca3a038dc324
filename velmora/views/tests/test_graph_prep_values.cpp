// The phasor and voltage-current front ends: their settings, captions, the
// graph display's defaults they set, and their export items.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/slot_values.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_ids.h"
#include "graph_prep_fixture.h"
#include "shell/custom_memory.h"
#include "shell/shell_standins.h"
#include "views/graph_prep_phasor.h"
#include "views/graph_prep_ui.h"

namespace {

// Indexes of the graph display's default attributes 6 and 12.
enum { kDefaultSix = 0, kDefaultTwelve = 5 };

// Copies the values into a block from callocmy. The caller hands the block on to a graph buffer
// and does not free it itself.
double *doubles(std::vector<double> v) {
  auto *p = static_cast<double *>(callocmy(static_cast<unsigned>(v.size()), sizeof(double)));
  for (size_t i = 0; i < v.size(); i++) p[i] = v[i];
  return p;
}

}  // namespace

// Adds a recorder evaluation with a spectrum to the common fixture, and a way to fill a panel with
// phasor diagrams without running the front end under test.
class ValuePrepTest : public GraphPrepTest {
 protected:
  // A recorder file of 1024 samples with "Kanal1" (order 1 on line 8) and
  // the spectrum entry "Spect1" of it.
  void spectrum() {
    times(6, std::vector<uint32_t>(1024, 1u));
    std::vector<float> wave(1024);
    for (int i = 0; i < 1024; i++) wave[i] = static_cast<float>(325.0 * std::cos(2 * std::numbers::pi * 8 * i / 1024));
    quantity("Kanal1", "7900 0.0#[V]#1#", {wave});
    // Number 3, since the times and "Kanal1" take 1 and 2. The tests select the spectrum by this
    // number.
    InfoBufferEntry &s = evalfix::name_entry(buffer_.get(), 3, "Spect1", "7900#[V]#4#");
    s.eval_type = 21;
    s.data_type = 3;
    s.slot_count = 1;
    SetCtrlVal(evalPanel_, 21, 1);
  }
  // A phasor diagram of the graph display's own (graph kind 101).
  static int show_phasor(int panel, const std::string &name) {
    // 15 and the graph kind 101 below are the values that gr_prepPhasor is expected to give its
    // own diagrams, so a panel filled here looks like one filled by it.
    graph_datastruct *d = constructor_graph_datastruct(1, 4, 4, 15, nullptr, 6);
    constructor_graph_bufstruct(d, 0, 15, 4, 8, doubles({0, 1, 1, 1}), 3, 0, 1, 0, 0, "x", "");
    constructor_graph_bufstruct(d, 1, 15, 4, 8, doubles({0, 0, 0, 0}), 3, 0, 1, 1, 0, "y", "");
    return graph_control(name.c_str(), d, panel, 101, "T", "x", "y", 1, 1, 0, 0);
  }
};

// A phasor diagram that succeeds: its kinds, its captions with the quantity on both axes, and the
// display's defaults back at 0 afterwards.
TEST_F(ValuePrepTest, PhasorSettingsAndDefaults) {
  spectrum();
  const uint16_t selection[kGraphChannels] = {3};
  const int panel = gr_prepPhasor(0, buffer_.get(), selection);
  ASSERT_GT(panel, 0);
  graph_datastruct *d = last_diagram(panel);
  EXPECT_EQ(d->chansel->prep_kind, 15);
  EXPECT_EQ(d->attr[2], 4);
  EXPECT_EQ(d->attr[3], 4);
  EXPECT_EQ(d->buffers[1].id, 15);
  EXPECT_EQ(record(panel)->graph_kind, 101);
  EXPECT_EQ(d->harmonic_number, 1);
  EXPECT_STREQ(d->title, "M6.005");
  EXPECT_STREQ(d->x_title, "U [V]");
  EXPECT_STREQ(d->y_title, "U [V]");
  EXPECT_EQ(graph_state.default_attributes[kDefaultSix], 0);
  EXPECT_EQ(graph_state.default_attributes[kDefaultTwelve], 0);
  // Unlike the time and voltage-current diagrams, a phasor diagram gives the export no item.
  EXPECT_TRUE(export_calls().empty());
}

TEST_F(ValuePrepTest, PhasorDefaultsGoBackAfterARefusal) {
  // The online panel takes every preparation up to 100 diagrams.
  spectrum();
  const int online = LoadPanel(0, "graph_d.uir", kGraphUirGraphPanel);
  ASSERT_GT(online, 0);
  // One hundred diagrams with names of their own, "P 0" to "P 99", bring the panel to its limit,
  // so the next one must be refused.
  for (int n = 0; n < 100; n++) ASSERT_EQ(show_phasor(online, "P " + std::to_string(n)), online) << n;
  ASSERT_EQ(record(online)->diagram_count, 100);
  cvi_test_clear_popups();
  const uint16_t selection[kGraphChannels] = {3};
  // The full panel is passed as the target. The refusal must leave its count alone and must not
  // skip putting the two defaults back.
  EXPECT_LE(gr_prepPhasor(static_cast<short>(online), buffer_.get(), selection), 0);
  EXPECT_EQ(record(online)->diagram_count, 100);
  EXPECT_EQ(graph_state.default_attributes[kDefaultSix], 0);
  EXPECT_EQ(graph_state.default_attributes[kDefaultTwelve], 0);
}

// The third selection is the phase, which picks the title: 1 to 3 have one each and 4 leaves it
// empty. The current is selected second but goes on the x axis, with the voltage on the y axis.
TEST_F(ValuePrepTest, VoltageCurrentDiagramByPhase) {
  struct Case {
    int phase;
    const char *title;
  };
  const Case cases[] = {{1, "M6.144"}, {2, "M6.145"}, {3, "M6.146"}, {4, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.phase);
    Standins_Reset();
    // The diagram leaves this default at 1. Without the reset, the check for 1 below would pass
    // from the second case on even if the front end did not set it.
    graph_state.default_attributes[kDefaultSix] = 0;
    times(3, {1000, 1600});
    // Mean squares: 230 V and currents of 10 and 20 A.
    const std::vector<float> squares = {52900.0f, 52900.0f};
    const std::vector<float> currents = {100.0f, 400.0f};
    quantity("U", "7900 0.0#[V]#1#", {squares, squares, squares, squares}).eval_type = 1;
    quantity("I", "7900 0.0#[A]#1#", {currents, currents, currents, currents}).eval_type = 1;
    // Both buffer captions are read from the current's entry: caption 0 for the x buffer and
    // caption 1 for the y buffer.
    std::snprintf(buffer_->entries[2].buffer_captions[0], kInfoCaptionSize, "I");
    std::snprintf(buffer_->entries[2].buffer_captions[1], kInfoCaptionSize, "U");
    const EvalSelection selection[kGraphChannels] = {2, 3, static_cast<EvalSelection>(c.phase)};
    const int panel = gr_prepUI(0, buffer_.get(), selection);
    ASSERT_GT(panel, 0);
    graph_datastruct *d = last_diagram(panel);
    EXPECT_STREQ(d->title, c.title);
    EXPECT_STREQ(d->x_title, "M6.142 [A]");
    EXPECT_STREQ(d->y_title, "U [V]");
    // The probability diagram has prep kind 5 as well, so this number alone does not tell the two
    // apart.
    EXPECT_EQ(d->chansel->prep_kind, 5);
    EXPECT_EQ(record(panel)->graph_kind, 2);
    ASSERT_EQ(d->buffer_count, 2);
    EXPECT_EQ(d->buffers[0].id, 5);
    EXPECT_STREQ(d->buffers[0].unit, "I");
    EXPECT_STREQ(d->buffers[1].unit, "U");
    ASSERT_EQ(d->buffers[0].count, 2);
    EXPECT_EQ(d->buffers[0].element_size, 4);
    const float *x = static_cast<const float *>(d->buffers[0].values);
    // The slots hold mean squares and the graph gets their roots: 100 gives 10 A, 400 gives 20 A,
    // and 52900 gives 230 V.
    EXPECT_FLOAT_EQ(x[0], 10.0f);
    EXPECT_FLOAT_EQ(x[1], 20.0f);
    ASSERT_NE(d->buffers[1].values, nullptr);
    EXPECT_FLOAT_EQ(static_cast<const float *>(d->buffers[1].values)[1], 230.0f);
    EXPECT_EQ(graph_state.default_attributes[kDefaultSix], 1) << "left on";
    ASSERT_EQ(export_calls().size(), 1u);
    // The item names the voltage, the first quantity selected, and counts its four slots.
    EXPECT_EQ(export_calls()[0], "add_to_protocol_ini 0 5 [U                        ] 4 -1 0");
    // This state outlasts the pass of the loop, so it is cleared before the next phase is drawn.
    graph_state.icon_graphpanel[1] = 0;
  }
}

// A slot is read within its block whatever type its reader asks for: two
// 32-bit time words give one double, not two.
TEST(SlotValues, ReadsStayInsideTheSlotsBlock) {
  uint32_t words[2] = {1000, 1600};
  // Two elements of 4 bytes make a block of 8. The reader's type sets the step: a double at index
  // 0 uses up all 8 bytes, and index 1 would need bytes 8 to 15. A 32-bit word at index 1 lies in
  // bytes 4 to 7 and can still be read.
  const InfoBufferSlot slot{2, 4, words};
  double real = -1.0;
  uint32_t word = 0;
  EXPECT_TRUE(slot_value(slot, 0, &real));
  EXPECT_FALSE(slot_value(slot, 1, &real)) << "past the 8 bytes";
  EXPECT_TRUE(slot_value(slot, 1, &word));
  EXPECT_EQ(word, 1600u);
  EXPECT_FALSE(slot_value(slot, 2, &word));
  // The type follows from the default value: 7.5 is a double, index 1 is past the block for
  // doubles, and so the default comes back.
  EXPECT_EQ(slot_value_or(slot, 1, 7.5), 7.5);
}
