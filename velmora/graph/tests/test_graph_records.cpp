// The diagram records, their attributes and the graph display's defaults.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/m4_sums.h"
#include "graph/graph_records.h"
#include "shell/custom_memory.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"

namespace {

// Each test starts with a reset driver and one zeroed record hung on two panels. The record names
// just the first panel, so the second can play a foreign panel or the tool panel. Tests build
// diagrams with the constructor or add() and read them back by panel, diagram index and attribute
// number.
class GraphRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cvi_test_reset();
    GraphState_Reset();
    Standins_Reset();
    // Allocated before the first ASSERT, because TearDown runs even when SetUp stops early and
    // then reads diagram_count. The zero fill keeps that count at 0 until add() raises it.
    record = static_cast<graph_panelstruct *>(callocmy(1, sizeof(graph_panelstruct)));
    graph = LoadPanel(0, pq_joined_path(GRAPH_TEST_DIR, "/graph_panels.uir"), 1);
    other = LoadPanel(0, pq_joined_path(GRAPH_TEST_DIR, "/graph_panels.uir"), 2);
    ASSERT_GT(graph, 0);
    ASSERT_GT(other, 0);
    record->panel = graph;
    SetPanelAttribute(graph, ATTR_CALLBACK_DATA, static_cast<void *>(record));
    // The foreign panel carries a valid record on purpose: a refusal for it must come from
    // comparing record->panel with the panel asked for, not from absent callback data.
    SetPanelAttribute(other, ATTR_CALLBACK_DATA, static_cast<void *>(record));
  }
  void TearDown() override {
    for (int n = 0; n < record->diagram_count; n++) graph_free_diagram(record->diagrams[n]);
    std::free(record);
    ShellServices_Register(ShellServices{});
    Standins_Reset();
    cvi_test_reset();
  }
  // lastIndex is the highest buffer index, not a count, so add(1) yields two buffers. The record
  // takes ownership and TearDown frees the diagram.
  graph_datastruct *add(int lastIndex, int kind = 1) {
    graph_datastruct *d = constructor_graph_datastruct(lastIndex, 4, 3, 0, nullptr, kind);
    record->diagrams[record->diagram_count++] = d;
    return d;
  }
  graph_panelstruct *record = nullptr;
  int graph = 0, other = 0;
};

TEST_F(GraphRecordsTest, TheConstructorSetsTheStartValues) {
  for (int f = 0; f < 12; f++) m4_sum_selection[f] = f == 2;
  int16_t channels[12] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  // The arguments 4, 3 and 7 come back as attr[2], attr[3] and the preparation kind. With file
  // type 1 just the first channel is kept, so channels[0] is 3 and channels[1] stays 0.
  graph_datastruct *d = constructor_graph_datastruct(1, 4, 3, 7, channels, 1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->buffer_count, 2);
  EXPECT_EQ(d->harmonic_number, -1);
  EXPECT_EQ(d->x_axis_kind, 5);
  EXPECT_EQ(d->x_fraction_flag, 1);
  EXPECT_EQ(d->x_time_divisor, 1.0);
  EXPECT_EQ(d->x_time_unit, 4);
  EXPECT_EQ(d->attr[2], 4);
  EXPECT_EQ(d->attr[3], 3);
  EXPECT_EQ(d->file_type_kind, 1);
  EXPECT_EQ(d->chansel->prep_kind, 7);
  EXPECT_EQ(d->feeder_sum_flags[2], 1);
  EXPECT_EQ(d->feeder_sum_flags[3], 0);
  for (int &flag : m4_sum_selection) flag = 0;  // the selection outlives the test
  EXPECT_EQ(d->chansel->channels[0], 3);
  EXPECT_EQ(d->chansel->channels[1], 0);
  graph_free_diagram(d);
}

TEST_F(GraphRecordsTest, ChannelsByFileType) {
  int16_t twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The file type fixes how many channel entries are used: one for 6, three for 12, twelve for 17.
  // In the null cases the used entries become -1 and the rest stay 0; type 12 drops entries four
  // to twelve of a given list.
  struct Case {
    int kind;
    const int16_t *channels;
    std::vector<int16_t> expected;
  } cases[] = {
      {12, nullptr, {-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {12, twelve, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {17, twelve, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {6, nullptr, {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    graph_datastruct *d = constructor_graph_datastruct(2, 4, 4, 0, c.channels, c.kind);
    EXPECT_EQ(std::vector<int16_t>(d->chansel->channels, d->chansel->channels + 12), c.expected) << c.kind;
    graph_free_diagram(d);
  }
}

TEST_F(GraphRecordsTest, BuffersFromThePreparationRecord) {
  graph_datastruct *d = add(1);
  gr_prep_data *prep = static_cast<gr_prep_data *>(callocmy(1, sizeof(gr_prep_data)));
  ini_gr_prep_data(prep);
  prep->count[1] = 3;
  prep->element_size[1] = 4;
  prep->values[1] = callocmy(3, 4);
  prep->times[1] = static_cast<double *>(callocmy(3, 8));
  prep->status[1] = static_cast<uint32_t *>(callocmy(3, 4));
  // The array pointers move over uncopied, so the diagram owns them afterwards. The unit is
  // copied: its 80 characters are a temporary that is gone after this statement, and 63 of them
  // plus the terminator remain.
  ASSERT_EQ(ConstructorGraphBufferStruct(d, prep, 1, 5, 3, 1, 2, 1, 9, "URms", std::string(80, 'u').c_str()), 0);
  EXPECT_EQ(d->buffers[1].count, 3);
  EXPECT_EQ(d->buffers[1].values, prep->values[1]);
  EXPECT_EQ(d->buffers[1].x_values, prep->times[1]);
  EXPECT_EQ(d->buffers[1].status, prep->status[1]);
  EXPECT_STREQ(d->buffers[1].name, "URms");
  EXPECT_EQ(std::string(d->buffers[1].unit), std::string(63, 'u'));
  std::free(prep);  // the arrays went to the diagram
}

TEST_F(GraphRecordsTest, SetDatastrAttributeEmptiesTheTextFirst) {
  graph_datastruct *d = add(1);
  SetGraphDatastrAttribute(d, 103, "C:/data/m.def");
  EXPECT_STREQ(d->text, "C:/data/m.def");
  int value = 42;
  // Attribute 5 is not the text's own number, yet the path set before is gone afterwards; attr[0]
  // shows that 42 was not stored there.
  SetGraphDatastrAttribute(d, 5, &value);
  EXPECT_STREQ(d->text, "");
  EXPECT_EQ(d->attr[0], 0);
  SetGraphDatastrAttribute(d, 1, &value);
  EXPECT_EQ(d->attr[1], 42);
}

TEST_F(GraphRecordsTest, DatastrAttributesOfAPanelsDiagram) {
  graph_datastruct *one = add(1);
  one->plot_styles[1].colour = 0x00FF00;
  std::strcpy(one->title, "Title");
  one->start_time = 5.0;
  int colours[4] = {-1, -1, -1, -1};
  // Attribute 107 returns 1, matching the one colour written. Curves start at index 1, so the
  // colour of style 1 lands in colours[0], while colours[1] keeps its -1.
  EXPECT_EQ(GetGraphDatastrAttribute(graph, 0, 107, colours), 1);
  EXPECT_EQ(colours[0], 0x00FF00);
  EXPECT_EQ(colours[1], -1);
  char title[80] = "";
  EXPECT_EQ(GetGraphDatastrAttribute(graph, 0, 100, title), 0);
  EXPECT_STREQ(title, "Title");
  double start = 0;
  EXPECT_EQ(GetGraphDatastrAttribute(graph, 0, 101, &start), 0);
  EXPECT_EQ(start, 5.0);
}

TEST_F(GraphRecordsTest, TriggerPhaseFromTheDiagramName) {
  // MP in the name outranks the digit, so "U UMP3" gives 4 and not 3. Otherwise L2 or L3 gives 2
  // or 3, and a bare "U" gives 0. Type 6 gives 0 for a name that yields 3 under type 7.
  struct Case {
    int kind;
    const char *name;
    int phase;
  } cases[] = {{7, "U UMP3", 4}, {7, "I IMP", 4}, {7, "U UL3", 3}, {7, "U UL2", 2}, {7, "U", 0}, {6, "U UL3", 0}};
  for (const Case &c : cases) {
    graph_datastruct *d = add(1, c.kind);
    std::strcpy(d->name, c.name);
    EXPECT_EQ(GetGraphDatastrAttribute(graph, record->diagram_count - 1, 108, nullptr), c.phase) << c.name;
  }
}

TEST_F(GraphRecordsTest, ForeignPanelsAndMissingDiagramsAreRefused) {
  add(1);
  add(1);
  // 77 is a marker that each refused call must leave in place. With two diagrams the valid indexes
  // are 0 and 1, so 5 and -1 fall outside on either side.
  int out = 77;
  EXPECT_EQ(GetGraphDatastrAttribute(other, 0, 2, &out), -1);
  EXPECT_EQ(GetGraphDatastrAttribute(graph, 5, 2, &out), -1);
  EXPECT_EQ(GetGraphDatastrAttribute(graph, -1, 2, &out), -1);
  EXPECT_EQ(GetGraphAttribute(other, 2, &out), -1);
  EXPECT_EQ(out, 77);
  EXPECT_EQ(GetGraphDatastrAttribute(graph, 1, 2, &out), 0);
  EXPECT_EQ(out, 4);
}

TEST_F(GraphRecordsTest, PanelAttributesInFieldOrder) {
  // The position in this list is the attribute number, so 2 reads graph_kind and 13 reads
  // flagging_hidden; reordering the list breaks the match.
  int *fields[] = {&record->time_absolute, &record->zoom_depth, &record->graph_kind, &record->diagram_count,
                   &record->left_diagram, &record->right_diagram, &record->minmax_mode, &record->log_x,
                   &record->style_switch_locked, &record->time_switch_locked, &record->log_x_active,
                   &record->attr11, &record->table_layout, &record->flagging_hidden};
  graph_datastruct *d = constructor_graph_datastruct(1, 4, 4, 15, nullptr, 1);
  for (int id = 0; id < 14; id++) *fields[id] = 100 + id;
  record->diagrams[0] = d;
  // The loop above put 103 here. The true count must be back before anything walks the diagrams,
  // TearDown included.
  record->diagram_count = 1;
  for (int id = 0; id < 14; id++) {
    if (id == 3) continue;  // the diagram count stays the real one
    int out = -1;
    EXPECT_EQ(GetGraphAttribute(graph, id, &out), 0);
    EXPECT_EQ(out, 100 + id) << id;
  }
  int kind = -1;
  EXPECT_EQ(GetGraphAttribute(graph, 100, &kind), 0);
  EXPECT_EQ(kind, 15);
  record->stored_time = -1e10;
  double stored = 0;
  EXPECT_EQ(GetGraphAttribute(graph, 109, &stored), 0);
  EXPECT_EQ(stored, -1e10);
  int out = 5;
  EXPECT_EQ(GetGraphAttribute(graph, 14, &out), -1);
  EXPECT_EQ(out, 5);
}

TEST_F(GraphRecordsTest, ThePrintoutAsksTheGraphKindThroughTheService) {
  record->graph_kind = 101;
  int kind = 0;
  EXPECT_EQ(services::GetGraphAttribute(graph, 2, &kind), -1);  // the stand-in knows no kind
  ShellServices s{};
  s.GetGraphAttribute = GetGraphAttribute;
  ShellServices_Register(s);
  EXPECT_EQ(services::GetGraphAttribute(graph, 2, &kind), 0);
  EXPECT_EQ(kind, 101);
}

TEST_F(GraphRecordsTest, DefaultsAndOffsets) {
  EXPECT_EQ(SetGraphDefaultAttribute(10, 1), -1);
  EXPECT_EQ(SetGraphDefaultAttribute(6, 1), 0);
  EXPECT_EQ(graph_state.default_attributes[0], 1);
  EXPECT_EQ(SetGraphDefaultAttribute(12, 3), 0);
  EXPECT_EQ(graph_state.default_attributes[5], 3);

  graph_datastruct *d = add(2);
  SetGraphBuffer_X_Offset(d, 2, 0);
  EXPECT_EQ(d->buffers[0].x_offset, 0);
  // An offset of 16 on buffer 2 also sets buffer 0's x_offset to 1, which serves as a mark and not
  // a distance. The mark stays when buffer 1 later gets offset 0.
  SetGraphBuffer_X_Offset(d, 2, 16);
  EXPECT_EQ(d->buffers[2].x_offset, 16);
  EXPECT_EQ(d->buffers[0].x_offset, 1);
  SetGraphBuffer_X_Offset(d, 1, 0);
  EXPECT_EQ(d->buffers[0].x_offset, 1);

  // The minimum starts above the maximum, so the pair is no usable range until one is set. Mode 0
  // stores the given limits, mode 1 sets an inverted pair of extreme doubles, and mode 2 leaves
  // the stored minimum at DBL_MAX despite the 5.0 passed.
  EXPECT_EQ(graph_state.x_default_min, 1e32);
  EXPECT_EQ(graph_state.x_default_max, -1e32);
  SetGraphXAxisDefaultScalingMode(0, 2.0, 3.0);
  EXPECT_EQ(graph_state.x_default_min, 2.0);
  SetGraphXAxisDefaultScalingMode(1, 2.0, 3.0);
  EXPECT_EQ(graph_state.x_default_min, DBL_MAX);
  EXPECT_EQ(graph_state.x_default_max, -DBL_MAX);
  SetGraphXAxisDefaultScalingMode(2, 5.0, 6.0);
  EXPECT_EQ(graph_state.x_default_min, DBL_MAX);
  SetGraphYAxisDefaultScalingMode(0, -1.0, 1.0);
  EXPECT_EQ(graph_state.y_default_max, 1.0);

  SetGenericGraphEventToLeftDoubleClick(graph);
  EXPECT_EQ(record->generic_event, 4);
}

TEST_F(GraphRecordsTest, StartValuesOfTheModule) {
  const int colours[20] = {0x0000FF, 0xFF0000, 0x00E000, 0xE0E000, 0xFF00FF, 0x00E0E0, 0x800000,
                           0x000080, 0x008000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080,
                           0x000000, 0x0000FF, 0xFF0000, 0x00E000, 0xE0E000, 0xFF00FF};
  for (int k = 0; k < 20; k++) {
    EXPECT_EQ(graph_state.m_DefaultDiagrammFarben[k], colours[k]) << k;
    EXPECT_EQ(graph_state.m_DefaultDiagrammStrichStaerken[k], 1);
  }
  EXPECT_EQ(graph_state.m_DefaultFlaggingFarben, 0xFBBF84);
  EXPECT_EQ(Property_GetActiveGraphReferenzTime(), -1.0);
  Property_SetActiveGraphReferenzTime(12.5);
  EXPECT_EQ(Property_GetActiveGraphReferenzTime(), 12.5);
  for (int k = 0; k < 4; k++) EXPECT_EQ(graph_state.icon_graphpanel[k], 0);
  EXPECT_EQ(graph_state.cmTriggerTimeIniValue, -1.0);
}

TEST_F(GraphRecordsTest, TheActiveGraphPanelIsTheToolPanelsRecord) {
  EXPECT_EQ(GetActiveGraphPanel(), -1);
  // Slot 0 holds the tool panel. Its callback data leads to the record, whose panel field is the
  // answer, so graph comes back although other was entered.
  graph_state.icon_graphpanel[0] = other;
  EXPECT_EQ(GetActiveGraphPanel(), graph);
}

TEST_F(GraphRecordsTest, FreeingADiagramReleasesEveryArrayOnce) {
  // Kept out of the record, since TearDown would otherwise free it a second time.
  graph_datastruct *d = constructor_graph_datastruct(4, 4, 4, 0, nullptr, 1);
  for (int i = 0; i < kGraphBuffers; i++) {
    graph_bufstruct &b = d->buffers[i];
    b.values = callocmy(8, 8);
    b.x_values = static_cast<double *>(callocmy(8, 8));
    b.status = static_cast<uint32_t *>(callocmy(8, 4));
    b.work = callocmy(8, 8);
    b.segment_plots = static_cast<int *>(callocmy(10, 4));
    b.segment_keys = static_cast<int *>(callocmy(10, 4));
    b.flag_plots = static_cast<int *>(callocmy(10, 4));
  }
  graph_free_diagram(d);  // the sanitizer reports a leak or a second free
  graph_free_diagram(nullptr);
}

TEST_F(GraphRecordsTest, PlotListsGrowAndStayZeroTerminated) {
  // The list starts as a null pointer, so the first add has to create it. Zero marks the end,
  // which is why the values start at 1: a stored 0 would cut the list short.
  for (int k = 1; k <= 700; k++) ASSERT_EQ(graph_plotlist_add(&record->x_grid_plots, k), 0);
  int n = 0;
  while (record->x_grid_plots[n]) {
    EXPECT_EQ(record->x_grid_plots[n], n + 1);
    n++;
  }
  EXPECT_EQ(n, 700);
  graph_plotlist_free(&record->x_grid_plots);
  EXPECT_EQ(record->x_grid_plots, nullptr);
}

}  // namespace
