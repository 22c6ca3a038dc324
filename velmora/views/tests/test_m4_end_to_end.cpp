// A first-generation feeder measurement from the recorder's disk to the
// engineer's results: the files the independent Python writer puts on the
// recorder's share (m4_feeder_measurement.py) are copied to the PC by the
// transfer panel, prepared by the feeder preparation over the copied files,
// and shown as the feeder panel, its graphs and its result table show them.
// The scenario's own numbers are the expectations: 100 A and 20 kW per phase
// on outgoing feeder 3, 50 A and 10 kW on outgoing feeder 5, one-minute
// records.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_clock.h"
#include "cvi_graph.h"
#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "download/tests/scripted_recorder.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/index_dat.h"
#include "evaluation/m4_prep.h"
#include "evaluation/m4_sums.h"
#include "evaluation/prep_frame.h"
#include "evaluation/record_layout.h"
#include "evaluation/time_base_offset.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_ids.h"
#include "graph_prep_fixture.h"
#include "link/remote_files.h"
#include "shell/cfg.h"
#include "shell/panel_collection.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "transfer/transf.h"
#include "views/graph_prep_bars.h"
#include "views/graph_prep_series.h"
#include "views/m4_front_end.h"
#include "views/m4_table.h"

namespace {

enum { kKindM4 = 11, kRecords = 120 };
enum { k1N = 2, kRms = 15, kI = 6 };
const double kWhPerRecordFeeder3 = 20000.0 * 60 / 3600;  // 20 kW over one minute

class M4EndToEndTest : public GraphPrepTest {
 protected:
  void SetUp() override {
    GraphPrepTest::SetUp();
    share_ = file("k618");
    komm_ = share_ + "/komm";
    mkdir(share_.c_str(), 0755);
    mkdir(komm_.c_str(), 0755);
    mkdir(file("dst").c_str(), 0755);
    const std::string line = "python3 '" + std::string(EVALUATION_TEST_DIR) + "/m4_feeder_measurement.py' '" + komm_ +
                             "' M";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
    definition_ = readFile(komm_ + "/M.def");
    ASSERT_FALSE(definition_.empty());
    // The copy on the PC is written through a template holding the
    // recorder's keys.
    useTemplateText(definition_.substr(0, definition_.find("[AppendixM4]")));
    loadMainWindow();
    if (!PanelCollection_Exists()) PanelCollection_Create();
    Transfer_RegisterCallbacks();
    setkomm(0);
    WriteAppIniFile("Shares", "k618_02", share_.c_str(), 0);
    writeFile(file("Test.cfg"), "NrOfFiletypes\n1\nFiletype1\nM4 M4I K31CX1\n");
    ASSERT_EQ(FileTypenInitialisieren("Test.cfg"), 0);
    connectAs(1, "\\\\k618_02\\komm");
    cvi_clock_set_virtual(1);
    PrepFrame_SetLoader(nullptr);
    M4FrontEnd_Register();
  }
  void TearDown() override {
    if (int panel = PanelCollection_ExistPanel("TRANSFER")) Transfer_Pan_Close(panel, 9, EVENT_COMMIT, nullptr, 0, 0);
    if (m4_table_panel > 0) DiscardPanel(m4_table_panel);
    m4_table_panel = m4_table_open = 0;
    M4Table_ForgetRows();
    for (int &flag : m4_sum_selection) flag = 0;
    if (feederPanel_ > 0) DiscardPanel(feederPanel_);
    GraphPrepTest::TearDown();
    free_index_dat(&index_);
    FileTypeChooser_SetCurrent(nullptr, nullptr, nullptr);
    defdat_vect_deinit_all();
    FileTypenDeInitialisieren();
    setkomm(0);
    UNC_TIME_OFFS = static_cast<int>(2208988800u);
    g_DefFileName[0] = '\0';
  }

  // The transfer panel over the whole span, then its copy button.
  void transfer() {
    ScriptedRecorder recorder(komm_, {"OK M.def " + std::to_string(definition_.size())});
    ASSERT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), 0);
    const int p = PanelCollection_ExistPanel("TRANSFER");
    ASSERT_GT(p, 0);
    int mode = 0;
    double lo = 0, hi = 0;
    GetAxisScalingMode(p, kTransferGraph, VAL_XAXIS, &mode, &lo, &hi);
    SetGraphCursor(p, kTransferGraph, 1, lo, 1.0);
    SetGraphCursor(p, kTransferGraph, 2, hi, 1.0);
    TransferPosCursor(p, kTransferGraph, EVENT_VAL_CHANGED, nullptr, 0, 0);
    ASSERT_EQ(cvi_input_commit(p, kTransferCopy), 0);
    cvi_test_run_until_idle();
    Transfer_Pan_Close(p, 9, EVENT_COMMIT, nullptr, 0, 0);
  }

  // The copied measurement opened as the evaluation opens it, and prepared
  // over its whole span.
  void prepare() {
    const std::string def = file("dst/M.def");
    ASSERT_EQ(read_def(def.c_str(), 0, 0, 0), 0);
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", def.c_str());
    FileTypeChooser_SetCurrent(dataTags_, &index_, g_DefFileName);
    ASSERT_EQ(GetTimeInfo(&index_, g_DefFileName, 0, indexTags_, kKindM4, 1), 0);
    const IndexDatKind *m4 = index_.kind[kKindM4];
    ASSERT_NE(m4, nullptr);
    int last = 0;
    while (m4->entries[last + 1].group != -1) last++;
    buffer_ = evalfix::new_buffer();
    ASSERT_EQ(m4_prep(buffer_.get(), kKindM4, m4->entries[0].begin, m4->entries[last].end, 0, ""), 0);
    ASSERT_EQ(buffer_->file_type_kind, kKindM4);
  }

  int entry(const char *prefix) const {
    for (int e = 0; e < buffer_->entry_count; e++)
      if (std::strncmp(buffer_->entries[e].text, prefix, std::strlen(prefix)) == 0 &&
          buffer_->entries[e].text[std::strlen(prefix)] == ' ')
        return e;
    return -1;
  }
  const float *slot(const char *prefix, int phase) const {
    const int e = entry(prefix);
    return e < 0 ? nullptr : static_cast<const float *>(buffer_->entries[e].slots[phase].data);
  }

  // The feeder panel with its feeder list, the current entries of every
  // feeder found for 1N rms currents.
  void choose_currents() {
    feederPanel_ = LoadPanel(0, "EvalSet_.uir", 8);
    ASSERT_GT(feederPanel_, 0);
    for (int f = 0; f < 12; f++) InsertListItem(feederPanel_, 23, -1, ("F" + std::to_string(f)).c_str(), f);
    for (int c = 2; c <= 16; c++) SetCtrlVal(feederPanel_, c, 0);
    for (int c : {k1N, kRms, kI}) SetCtrlVal(feederPanel_, c, 1);
    SetCtrlIndex(feederPanel_, 23, 3);
    m4auswert(feederPanel_, kI, EVENT_COMMIT, buffer_.get(), 0, 0);
  }

  std::vector<std::string> table_lines() const {
    int length = 0;
    GetCtrlAttribute(m4_table_panel, 4, ATTR_STRING_TEXT_LENGTH, &length);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetCtrlVal(m4_table_panel, 4, &text[0]);
    std::istringstream in(text.c_str());
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  std::string share_, komm_, definition_;
  int feederPanel_ = 0;
  char dataTags_[kFileTypeKinds][kFileTypeTagSize] = {"", "", "", "", "", "", "", "", "",
                                                       "", "", "M4", "", "", "", "", "", ""};
  char indexTags_[kFileTypeKinds][kFileTypeTagSize] = {"", "", "", "", "", "", "", "", "",
                                                        "", "", "M4I", "", "", "", "", "", ""};
  IndexDat index_{};
};

TEST_F(M4EndToEndTest, AFeederMeasurementCopiedFromTheRecorderGivesTheScenariosValues) {
  ASSERT_NO_FATAL_FAILURE(transfer());
  // The whole span copied: every group lands as the recorder holds it.
  EXPECT_EQ(readFile(file("dst/M.M4")), readFile(komm_ + "/M.M4"));
  EXPECT_EQ(readFile(file("dst/M.M4I")), readFile(komm_ + "/M.M4I"));
  EXPECT_NE(readFile(file("dst/M.def")).find("[AppendixM4]"), std::string::npos) << "the layout travels along";

  ASSERT_NO_FATAL_FAILURE(prepare());
  short count = 0, evaluations[8] = {}, chosen = 0;
  IniEvalSet(kKindM4, &count, evaluations, &chosen);
  EXPECT_NE(std::find(evaluations, evaluations + count, 13), evaluations + count) << "the feeder evaluation is offered";

  // Every record of the two hours, the currents as squares of 100 A.
  for (int p = 0; p < 3; p++) {
    const float *current = slot("I rms 1N Abgang 3", p);
    ASSERT_NE(current, nullptr) << p;
    EXPECT_EQ(buffer_->entries[entry("I rms 1N Abgang 3")].slots[p].count, kRecords);
    EXPECT_NEAR(std::sqrt(current[0]), 100.0, 1e-3);
    EXPECT_NEAR(std::sqrt(current[kRecords - 1]), 100.0, 1e-3);
    EXPECT_STREQ(buffer_->entries[entry("I rms 1N Abgang 3")].buffer_captions[0], "Press")
        << "the definition's feeder 4 names outgoing feeder 3";
    EXPECT_NEAR(std::sqrt(slot("I rms 1N Abgang 5", p)[0]), 50.0, 1e-3);
    EXPECT_EQ(slot("I rms 1N Abgang 4", p)[0], 0.0f) << "an idle feeder";
    EXPECT_NEAR(std::sqrt(slot("U rms 1N NoName", p)[0]), 230.0, 1e-3);
  }

  // The active energy of feeder 3 grows by 20 kW over one minute a record.
  for (int p = 0; p < 3; p++) {
    const float *energy = slot("W rms 1N Abgang 3", p);
    ASSERT_NE(energy, nullptr) << p;
    for (int k : {0, 1, 2, 60, kRecords - 1})
      EXPECT_NEAR(energy[k], k * kWhPerRecordFeeder3, 1e-4 * (k + 1) * kWhPerRecordFeeder3) << "record " << k;
  }

  // The level-time diagram of the feeder's current: 100 A on every phase.
  ASSERT_NO_FATAL_FAILURE(choose_currents());
  EXPECT_EQ(m4_selected_entry[0], entry("I rms 1N Abgang 3"));
  const uint16_t selection[kGraphChannels] = {m4_selected_entry[0]};
  const int graph = gr_prepXt(0, buffer_.get(), selection);
  ASSERT_GT(graph, 0);
  ASSERT_EQ(GraphPanelFormatierenUndAnzeigen(graph), 0);
  graph_datastruct *level = last_diagram(graph);
  ASSERT_NE(level, nullptr);
  EXPECT_NE(std::string(level->name).find("I rms 1N Abgang 3"), std::string::npos) << level->name;
  ASSERT_EQ(level->buffer_count, 4);
  for (int b = 1; b <= 3; b++) {
    ASSERT_EQ(level->buffers[b].count, kRecords) << b;
    ASSERT_EQ(level->buffers[b].element_size, 4) << b;
    const float *plotted = static_cast<const float *>(level->buffers[b].values);
    int off = 0;
    for (int k = 0; k < kRecords; k++) off += std::fabs(plotted[k] - 100.0f) > 1e-3f;
    EXPECT_EQ(off, 0) << "phase " << b << " records not at 100 A";
  }
  EXPECT_LE(level->y_data_min, 100.0);
  EXPECT_GE(level->y_data_max, 100.0);

  // Line sums over feeders 3 and 5 in the result table: 150 A and 30 kW a phase.
  int flags[12] = {0, 0, 0, 1, 0, 1};
  Summe_actual(buffer_.get(), flags);
  for (int p = 0; p < 3; p++) {
    EXPECT_NEAR(slot("I rms Line NoName", p)[0], 150.0, 1e-3) << p;
    EXPECT_NEAR(slot("P rms Line NoName", p)[0], 30000.0, 1e-1) << p;
  }
  for (const char *line : {"I rms Line NoName", "P rms Line NoName"}) {
    m4_selected_entry[0] = static_cast<uint16_t>(entry(line));
    M4_Tabelle(0, 22, EVENT_COMMIT, buffer_.get(), 0, 0);
    SetCtrlVal(m4_table_panel, 3, 1);  // append the next entry
  }
  // A header line, then one line a phase: unit, the sum's definition
  // feeders, phase and value ("%-14s %-8s %-18s %-14s %12s").
  const std::vector<std::string> rows = table_lines();
  ASSERT_EQ(rows.size(), 7u);
  for (size_t r = 1; r < rows.size(); r++) {
    const std::string &row = rows[r];
    ASSERT_EQ(row.size(), 14u + 1 + 8 + 1 + 18 + 1 + 14 + 1 + 12) << row;
    const bool current = r <= 3;
    std::string value = row.substr(row.size() - 12);
    std::replace(value.begin(), value.end(), ',', '.');
    EXPECT_NEAR(std::atof(value.c_str()), current ? 150.0 : 30000.0, current ? 0.01 : 1.0) << row;
    EXPECT_EQ(row.substr(15, 8), current ? "[A]     " : "[W]     ") << row;
    EXPECT_NE(row.substr(24, 18).find("(4 6)"), std::string::npos) << "the definition's feeders: " << row;
    EXPECT_EQ(row.substr(43, 14), std::to_string((r - 1) % 3 + 1) + std::string(13, ' ')) << row;
  }
}

// The bar chart per feeder of the 1N rms currents, as drawn: the bars of
// feeder 3 stand twice as high as those of feeder 5, the others at 0.
TEST_F(M4EndToEndTest, TheFeederBarsStandInTheRatioOfTheFeedersCurrents) {
  ASSERT_NO_FATAL_FAILURE(transfer());
  ASSERT_NO_FATAL_FAILURE(prepare());
  ASSERT_NO_FATAL_FAILURE(choose_currents());
  const int panel = gr_prepAbgangBar(0, buffer_.get(), m4_feeder_entries);
  ASSERT_GT(panel, 0);
  ASSERT_EQ(GraphPanelFormatierenUndAnzeigen(panel), 0);
  graph_datastruct *d = last_diagram(panel);
  ASSERT_NE(d, nullptr);
  const std::string png = file("feeders.png");
  ASSERT_EQ(cvi_render_panel_png(panel, png.c_str()), 0);
  cairo_surface_t *image = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  int top = 0, left = 0, areaTop = 0, areaLeft = 0, width = 0, height = 0;
  GetCtrlAttribute(panel, kGrGraph, ATTR_TOP, &top);
  GetCtrlAttribute(panel, kGrGraph, ATTR_LEFT, &left);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_TOP, &areaTop);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_LEFT, &areaLeft);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_WIDTH, &width);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_HEIGHT, &height);
  const int colour = d->plot_styles[1].colour;
  const unsigned char *pixels = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  // The bars' heights: the pixels of the first curve's colour in each
  // column, the columns grouped into runs (one run a bar).
  std::vector<int> bars;
  int run = 0;
  for (int x = left + areaLeft; x <= left + areaLeft + width; x++) {
    int n = 0;
    for (int y = top + areaTop; y < top + areaTop + height; y++)
      n += (*reinterpret_cast<const unsigned *>(pixels + y * stride + x * 4) & 0xFFFFFF) ==
           static_cast<unsigned>(colour);
    if (n > 10) {
      run = std::max(run, n);
    } else if (run) {
      bars.push_back(run);
      run = 0;
    }
  }
  if (run) bars.push_back(run);
  cairo_surface_destroy(image);
  // Each feeder's three phase inputs side by side: feeder 3's, then 5's.
  ASSERT_EQ(bars.size(), 6u) << "two feeders carry current";
  for (int p = 0; p < 3; p++) {
    EXPECT_GT(bars[p], 50) << "a bar tall enough to tell";
    EXPECT_NEAR(static_cast<double>(bars[p]) / bars[p + 3], 2.0, 0.05) << bars[p] << " : " << bars[p + 3];
  }
}

}  // namespace

namespace {
// A first-generation feeder file stores its record times as clock ticks
// from the measurement period's start: the level-time diagram of the
// copied files spans the two recorded hours from the period's first minute,
// and its curve lies on that axis one minute a point.
TEST_F(M4EndToEndTest, TheLevelTimeDiagramSpansTheRecordedHours) {
  ASSERT_NO_FATAL_FAILURE(transfer());
  ASSERT_NO_FATAL_FAILURE(prepare());
  ASSERT_NO_FATAL_FAILURE(choose_currents());
  const uint16_t selection[kGraphChannels] = {m4_selected_entry[0]};
  const int graph = gr_prepXt(0, buffer_.get(), selection);
  ASSERT_GT(graph, 0);
  ASSERT_EQ(GraphPanelFormatierenUndAnzeigen(graph), 0);
  graph_panelstruct *ps = record(graph);
  graph_datastruct *d = last_diagram(graph);
  ASSERT_NE(d, nullptr);
  // The scenario's period starts 1704067200 s after 1970; record k ends
  // minute k + 1. The display's time base is the stored one plus the offset.
  const double periodStart = 1704067200.0 + static_cast<uint32_t>(UNC_TIME_OFFS);
  EXPECT_NEAR(d->start_time, periodStart + 60, 1.0);
  EXPECT_NEAR(d->end_time, periodStart + 60.0 * static_cast<int>(kRecords), 1.0);
  EXPECT_NEAR(ps->start_time, d->start_time, 1e-6);
  char begin[64] = "", end[64] = "";
  GetCtrlVal(graph, kGrBeginDate, begin);
  GetCtrlVal(graph, kGrEndDate, end);
  for (const char *date : {begin, end}) {
    const std::string text(date);
    EXPECT_TRUE(text.find(".2023") != std::string::npos || text.find(".2024") != std::string::npos) << text;
  }
  // The curve's times: a minute apart, every one within the axis range.
  const double *x = static_cast<const double *>(d->buffers[0].values);
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(d->buffers[0].count, kRecords);
  int outside = 0, offStep = 0;
  for (int k = 0; k < kRecords; k++) {
    outside += x[k] < ps->x_default_min || x[k] > ps->x_default_max;
    if (k > 0) offStep += std::fabs(x[k] - x[k - 1] - 60.0) > 0.1;
  }
  EXPECT_EQ(outside, 0) << "points off the axis";
  EXPECT_EQ(offStep, 0) << "points not a minute apart";
  EXPECT_NEAR(x[kRecords - 1] - x[0], 60.0 * (kRecords - 1), 0.1);
}
}  // namespace
