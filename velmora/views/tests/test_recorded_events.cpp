// The events the simulated recorder measured and the program downloaded
// (see recorded_events/README.md): a dip of phase 1 to 115 V for 100 ms and
// a swell of phase 2 to 264.5 V for 200 ms at 230 V, caught by the
// definition's default dip and swell triggers. Read from the kept CUT files
// through the event list, its panel, the event table, the event graph and
// the CBEMA view; the durations are the recorder's own, decoded by Python
// from its get_trigger_record_data reply.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "command_output.h"
#include "cvi_graph_model.h"
#include "cvi_render.h"
#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "evaluation/cbema_prep.h"
#include "evaluation/er_prep.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/index_dat.h"
#include "evaluation/record_layout.h"
#include "evaluation/time_base_offset.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_ids.h"
#include "graph/table_panel_ids.h"
#include "graph/table_window.h"
#include "graph_prep_fixture.h"
#include "shell/custom_memory.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "views/ereign.h"
#include "views/event_graph_prep.h"

namespace {

const std::string kKept = std::string(EVALUATION_TEST_DIR) + "/recorded_events";
// The scenario's levels: 230 V, the dip to half of it, the swell to 115 %.
const double kDipVolts = 115.0, kSwellVolts = 264.5;

std::string run(const std::string &command) { return pq_test::CommandOutput(command); }

// One event of the recorder's own reply, decoded by Python.
struct ReplyEvent {
  char kind = 0;
  int phase = 0;
  double value = 0, duration = 0, begin = 0;
  std::string date;  // the begin as the event table shows it, in UTC
};

std::map<char, ReplyEvent> reply_events() {
  std::map<char, ReplyEvent> out;
  const std::string text = run("python3 '" + std::string(EVALUATION_TEST_DIR) + "/trigger_reply_events.py' '" +
                               kKept + "/cut_reply.xml'");
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    ReplyEvent e;
    char day[16] = "", clock[32] = "";
    if (std::sscanf(text.substr(at, end - at).c_str(), " %c %d %lf %lf %lf %15s %31s", &e.kind, &e.phase, &e.value,
                    &e.duration, &e.begin, day, clock) == 7) {
      e.date = std::string(day) + " " + clock;
      out[e.kind] = e;
    }
    at = end + 1;
  }
  return out;
}

// A number cell with either decimal mark.
std::string with_point(std::string cell) {
  for (char &c : cell)
    if (c == ',') c = '.';
  return cell;
}

// Seconds of a duration cell such as "109,96ms".
double cell_seconds(const std::string &cell) {
  const std::string text = with_point(cell);
  char *rest = nullptr;
  const double v = std::strtod(text.c_str(), &rest);
  if (rest == text.c_str()) return NAN;
  std::string u = rest;
  while (!u.empty() && u.front() == ' ') u.erase(0, 1);
  while (!u.empty() && u.back() == ' ') u.pop_back();
  if (u == "ms") return v / 1e3;
  if (u == "us" || u == "\xb5s" || u == "µs") return v / 1e6;
  if (u == "s" || u.empty()) return v;
  if (u == "min") return v * 60;
  return NAN;
}

}  // namespace

class RecordedEvents : public GraphPrepTest {
 protected:
  void SetUp() override {
    GraphPrepTest::SetUp();
    installBuiltMessages();
    Messages_ResetForTests();
    for (const char *name : {"events.def", "events.CUT", "events.CUI"})
      writeFile(file(name), readFile(kKept + "/" + name));
    // The program folder (the test's own) holds the shipped appendix file.
    writeFile(file("format2k.dat"), readFile(std::string(VELMORA_SOURCE_DIR) + "/config/format2k.dat"));
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", file("events.def").c_str());
    // The program's own template, through which the definition is read.
    std::snprintf(referencename, sizeof referencename, "%s", (std::string(VELMORA_SOURCE_DIR) + "/config/ini7100.def").c_str());
    ASSERT_GE(read_def(g_DefFileName, 0, static_cast<long>(readFile(g_DefFileName).size()), 0), 0);
    int measureVersion = 0;
    ASSERT_EQ(get_int("MeasureVersion", 1, &measureVersion), 0) << "the definition's keys are read";
    FileTypeChooser_SetCurrent(dataTags_, &index_, g_DefFileName);
    ASSERT_EQ(GetTimeInfo(&index_, g_DefFileName, 0, indexTags_, kCut, 1), 0);
    ASSERT_NE(index_.kind[kCut], nullptr);
    Set_ProgrammType(4);
    EventPanel_RegisterCallbacks();
    EventPanel_ResetForTests();
    events_ = LoadPanel(0, "ereignis.uir", 1);
    ASSERT_GT(events_, 0);
    set_event_filter_defaults(events_);
    info_ = static_cast<InfoBuffer *>(std::calloc(1, sizeof(InfoBuffer)));
    info_->eval_panel = evalPanel_;
    info_->event_panel = events_;
    info_->buffers_freed = 1;
    reply_ = reply_events();
  }
  void TearDown() override {
    if (TableForUpdate > 0) {
      DiscardPanel(TableForUpdate);
      TableWindow_ResetForTests();
    }
    if (info_) {
      dealloc_data_buf(info_);
      std::free(info_);
    }
    if (events_ > 0) DiscardPanel(events_);
    Set_ProgrammType(1);
    FileTypeChooser_SetCurrent(nullptr, nullptr, nullptr);
    free_index_dat(&index_);
    defdat_vect_deinit_all();
    g_DefFileName[0] = '\0';
    referencename[0] = '\0';
    GraphPrepTest::TearDown();
  }

  // The whole recording's event list.
  int prepare() { return ereigniss_prep(info_, kCut, 0.0, 4294967295.0, 0); }
  int entry(const std::string &tag) const {
    const std::string name = "event_ID_" + tag + " ";
    for (int e = 0; e < info_->entry_count; e++)
      if (std::strncmp(info_->entries[e].text, name.c_str(), name.size()) == 0) return e;
    return -1;
  }
  int row_of(const std::string &tag) const {
    int n = 0;
    GetNumListItems(events_, 2, &n);
    for (int i = 0; i < n; i++) {
      char value[300] = "";
      GetValueFromIndex(events_, 2, i, value);
      if (std::string(value).rfind("event_ID_" + tag + " ", 0) == 0) return i;
    }
    return -1;
  }
  std::string row_label(int row) const {
    char label[300] = "";
    GetLabelFromIndex(events_, 2, row, label);
    return label;
  }

  enum { kCut = 4 };
  char dataTags_[kFileTypeKinds][kFileTypeTagSize] = {"EN", "TD", "TL", "TSH", "CUT", "TVS", "MW", "TRG", "TN",
                                                       "RND", "",   "M4", "RTO", "RTT", "",    "RTC", "",   "RT4"};
  char indexTags_[kFileTypeKinds][kFileTypeTagSize] = {"ENI", "TDI", "TLI", "TSI", "CUI", "TVI", "MWI", "TRI", "TNI",
                                                        "RNI", "",    "M4I", "RTI", "RTJ", "",    "RCI", "",    "R4I"};
  IndexDat index_{};
  int events_ = 0;
  InfoBuffer *info_ = nullptr;
  std::map<char, ReplyEvent> reply_;
};

// The recorder's own reply holds the scenario's two events: the dip ("E")
// on phase 1 and the swell ("U") on phase 2, as mean squares.
TEST_F(RecordedEvents, TheRecordersReplyHoldsTheScenariosDipAndSwell) {
  ASSERT_EQ(reply_.size(), 2u);
  EXPECT_EQ(reply_['E'].phase, 1);
  EXPECT_NEAR(std::sqrt(reply_['E'].value), kDipVolts, 0.1);
  EXPECT_EQ(reply_['U'].phase, 2);
  EXPECT_NEAR(std::sqrt(reply_['U'].value), kSwellVolts, 0.1);
  // Half-cycle values: a condition of 100 ms is seen for 100 ms and up to
  // two half cycles more (the recorder's own checks allow +-15 ms).
  EXPECT_GE(reply_['E'].duration, 0.095);
  EXPECT_LE(reply_['E'].duration, 0.125);
  EXPECT_GE(reply_['U'].duration, 0.195);
  EXPECT_LE(reply_['U'].duration, 0.225);
}

// The event panel lists the dip and the swell once each, and the
// three-phase event the download added to each; every other kind is empty.
// The rows name the dip a dip and the swell a swell.
TEST_F(RecordedEvents, ThePanelListsTheDipTheSwellAndTheirThreePhaseEvents) {
  ASSERT_EQ(prepare(), 0);
  EXPECT_EQ(info_->file_type_kind, kCut);
  const std::vector<std::string> found = {"U", "E", "3P_U", "3P_E"};
  for (const std::string &tag : found) {
    SCOPED_TRACE(tag);
    const int e = entry(tag);
    ASSERT_GE(e, 0);
    EXPECT_EQ(info_->entries[e].slots[0].count, 1);
    const int row = row_of(tag);
    ASSERT_GE(row, 0);
    const std::string label = row_label(row);
    ASSERT_GT(label.size(), 30u) << label;
    EXPECT_EQ(label.substr(29), " 1") << label;
  }
  for (int e = 4; e < info_->entry_count; e++) {
    const std::string name = info_->entries[e].text;
    bool listed = false;
    for (const std::string &tag : found) listed = listed || name.rfind("event_ID_" + tag + " ", 0) == 0;
    if (!listed) {
      EXPECT_EQ(info_->entries[e].slots[0].count, 0) << name;
    }
  }
  EXPECT_EQ(row_label(row_of("E")).substr(0, 29), std::string("Dips (E)") + std::string(21, ' '));
  EXPECT_EQ(row_label(row_of("U")).substr(0, 29), std::string("Swells (U)") + std::string(19, ' '));
  EXPECT_EQ(row_label(row_of("3P_E")).rfind("Three-phase dips", 0), 0u);
  EXPECT_EQ(row_label(row_of("3P_U")).rfind("Three-phase swells", 0), 0u);

  // The active toggle checks exactly these four rows.
  SetCtrlVal(events_, 4, 1);
  aktive_ereignisse(events_, 4, EVENT_COMMIT, info_, 0, 0);
  int n = 0;
  GetNumListItems(events_, 2, &n);
  std::vector<int> checked, expected;
  for (int i = 0; i < n; i++) {
    int c = 0;
    IsListItemChecked(events_, 2, i, &c);
    if (c) checked.push_back(i);
  }
  for (int i = 0; i < n; i++)
    for (const std::string &tag : found)
      if (row_of(tag) == i) expected.push_back(i);
  EXPECT_EQ(checked, expected);
}

// The event table of the dip and swell rows: the dip on phase 1 at 115 V
// and the swell on phase 2 at 264.5 V (the stored mean squares are
// single-precision values, so a tenth of a volt), each with the duration
// of the recorder's own reply.
TEST_F(RecordedEvents, TheEventTableShowsTheRecordersValuesAndDurations) {
  ASSERT_EQ(prepare(), 0);
  ASSERT_EQ(reply_.size(), 2u);
  CheckListItem(events_, 2, row_of("E"), 1);
  CheckListItem(events_, 2, row_of("U"), 1);
  show_events(events_, 0, EVENT_COMMIT, info_, 0, 0);
  const int table = TableForUpdate;
  ASSERT_GT(table, 0);
  int rows = 0;
  GetNumTableRows(table, kTableControl, &rows);
  ASSERT_EQ(rows, 2);
  struct Expected {
    char kind;
    const char *phase;
    double volts;
  } expected[] = {{'E', "L1", kDipVolts}, {'U', "L2", kSwellVolts}};
  int seen = 0;
  for (int r = 1; r <= rows; r++) {
    char cells[6][64] = {};
    for (int c = 1; c <= 6; c++) GetTableCellVal(table, kTableControl, MakePoint(c, r), cells[c - 1]);
    SCOPED_TRACE(std::string(cells[0]) + "|" + cells[1] + "|" + cells[2] + "|" + cells[3] + "|" + cells[4]);
    for (const Expected &x : expected) {
      if (std::strstr(cells[1], x.phase) == nullptr) continue;
      seen++;
      EXPECT_NEAR(std::atof(with_point(cells[4]).c_str()), x.volts, 0.1);
      // The recorder keeps UTC: its begin to the microsecond.
      EXPECT_EQ(with_point(cells[2]).substr(1), with_point(reply_[x.kind].date));
      EXPECT_NE(std::string(cells[4]).find("V"), std::string::npos);
      EXPECT_NEAR(cell_seconds(cells[3]), reply_[x.kind].duration, 1e-3);
    }
  }
  EXPECT_EQ(seen, 2);
}


namespace {

// The points a graph control draws: every data plot's (x, y) pairs.
std::vector<std::pair<double, double>> drawn_points(int panel) {
  std::vector<std::pair<double, double>> out;
  cvi::Ctrl *graph = nullptr;
  cvi::GraphState *state = nullptr;
  if (cvi::lookup_graph(panel, kGrGraph, &graph, &state) < 0) return out;
  for (const cvi::Plot &p : state->plots)
    if (p.kind == cvi::PlotData)
      for (size_t i = 0; i < p.x.size() && i < p.y.size(); i++) out.push_back({p.x[i], p.y[i]});
  return out;
}

// Whether a drawn point lies within the tolerances of (x, y).
bool has_point(const std::vector<std::pair<double, double>> &points, double x, double dx, double y, double dy) {
  for (const auto &p : points)
    if (std::fabs(p.first - x) <= dx && std::fabs(p.second - y) <= dy) return true;
  return false;
}

bool svg_well_formed(const std::string &svg) {
  return std::system(("xmllint --noout '" + svg + "'").c_str()) == 0;
}

}  // namespace

// The event graph of the dip row, as the panel's graph button draws it:
// the dip on phase 1 at (its duration, 115 V), and the panel's SVG is well
// formed.
TEST_F(RecordedEvents, TheEventGraphPlacesTheDipAtItsDurationAnd115Volts) {
  ASSERT_EQ(prepare(), 0);
  const double duration = reply_['E'].duration;
  ASSERT_GT(duration, 0.0);
  CheckListItem(events_, 2, row_of("E"), 1);
  ergraph(events_, 0, EVENT_COMMIT, info_, 0, 0);
  const int panel = cvi_test_find_panel("GRPANEL");
  ASSERT_GT(panel, 0);
  graph_panelstruct *ps = record(panel);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(ps->diagram_count, 1) << "phase voltages only";
  const graph_datastruct *d = ps->diagrams[0];
  EXPECT_EQ(std::string(d->name).substr(0, 12), "U event_ID_E");
  ASSERT_EQ(d->buffers[0].count, 1);
  ASSERT_EQ(d->buffers[1].count, 1) << "phase 1";
  EXPECT_NEAR(static_cast<const double *>(d->buffers[0].values)[0], duration, 1e-6);
  EXPECT_NEAR(static_cast<const float *>(d->buffers[1].values)[0], kDipVolts, 0.1);
  const std::vector<std::pair<double, double>> points = drawn_points(panel);
  // The graph maps the diagram's values onto its axis with the diagram's scale.
  EXPECT_TRUE(has_point(points, duration, 1e-6, d->y_scale_factor * kDipVolts + d->y_scale_offset,
                        0.1 * std::fabs(d->y_scale_factor)))
      << points.size() << " points drawn";
  const std::string svg = file("event_graph.svg");
  ASSERT_EQ(cvi_render_panel_svg(panel, svg.c_str()), 0);
  EXPECT_TRUE(svg_well_formed(svg));
}

// The duration axis is logarithmic and labelled at its decades, the dip's
// duration between two of them, as a person reads a duration off it (the
// recording's dip and swell last about 110 ms each); labels below a
// millisecond read in "us".
TEST_F(RecordedEvents, TheEventGraphsDurationAxisIsLabelledAtItsDecades) {
  ASSERT_EQ(prepare(), 0);
  const double duration = reply_['E'].duration;
  ASSERT_GT(duration, 0.0);
  CheckListItem(events_, 2, row_of("E"), 1);
  ergraph(events_, 0, EVENT_COMMIT, info_, 0, 0);
  const int panel = cvi_test_find_panel("GRPANEL");
  ASSERT_GT(panel, 0);
  int count = 0;
  GetNumAxisItems(panel, kGrGraph, VAL_XAXIS, &count);
  std::vector<double> decades;
  std::string said;
  for (int i = 0; i < count; i++) {
    char text[64] = "";
    double value = 0;
    GetAxisItem(panel, kGrGraph, VAL_XAXIS, i, text, &value);
    said += std::string(" ") + text;
    ASSERT_GT(value, 0.0) << text;
    if (value < 1e-3) {
      EXPECT_EQ(std::string(text).substr(std::strlen(text) - 2), "us") << text;
    }
    if (std::fabs(std::log10(value) - std::round(std::log10(value))) < 1e-9) decades.push_back(value);
  }
  ASSERT_GE(decades.size(), 2u) << "labels:" << said;
  EXPECT_LE(*std::min_element(decades.begin(), decades.end()), duration) << said;
  EXPECT_GE(*std::max_element(decades.begin(), decades.end()), duration) << said;
}

// The CBEMA data of the recording: the dip at 50 % of the definition's
// 230 V and the swell at 115 %, each at the recorder's duration, drawn on
// one panel titled by the definition's curve kind ("active_cbema" 1).
TEST_F(RecordedEvents, TheCbemaViewPlacesTheDipAtFiftyPercent) {
  auto *cbemaData = static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer)));
  ASSERT_NE(cbemaData, nullptr);
  ASSERT_EQ(cbema_prep(cbemaData, kCut, 0.0, 4294967295.0), 0);  // frees the buffer when it fails
  info_->entry_count = 0;
  dealloc_data_buf(info_);
  std::free(info_);
  info_ = cbemaData;
  EXPECT_EQ(info_->file_type_kind, kCbemaFileType);
  struct Expected {
    const char *kind;
    char replyKind;
    double percent;
  } expected[] = {{"E", 'E', 50.0}, {"U", 'U', 115.0}};
  // As the view draws them: points on logarithmic durations.
  for (int id : {7, 8, 9}) SetGraphDefaultAttribute(id, 1);
  int panel = 0;
  for (const Expected &x : expected) {
    SCOPED_TRACE(x.kind);
    const int e = entry(x.kind);
    ASSERT_GE(e, 0);
    EXPECT_EQ(info_->entries[e].slots[0].count, 1);
    const uint16_t index = static_cast<uint16_t>(e);
    const int result = gr_prep_ereign(0, info_, &index, nullptr);
    ASSERT_NE(result, 0);
    panel = result < 0 ? -result : result;
    graph_panelstruct *ps = record(panel);
    ASSERT_NE(ps, nullptr);
    const graph_datastruct *d = ps->diagrams[ps->diagram_count - 1];
    EXPECT_EQ(d->file_type_kind, kCbemaFileType);
    int slot = 0;
    for (int s = 1; s < d->buffer_count; s++)
      if (d->buffers[s].count > 0) slot = s;
    ASSERT_GT(slot, 0);
    EXPECT_NEAR(static_cast<const double *>(d->buffers[0].values)[0], reply_[x.replyKind].duration, 1e-6);
    EXPECT_NEAR(static_cast<const float *>(d->buffers[slot].values)[0], x.percent, 0.05);
  }
  for (int id : {7, 8, 9}) SetGraphDefaultAttribute(id, 0);
  ASSERT_GT(panel, 0);
  ASSERT_EQ(GraphPanelFormatierenUndAnzeigen(panel), 0);
  const std::vector<std::pair<double, double>> points = drawn_points(panel);
  // The graph maps a diagram's values onto its axis with the diagram's scale.
  graph_panelstruct *ps = record(panel);
  ASSERT_EQ(ps->diagram_count, 2);
  for (int n = 0; n < 2; n++) {
    const graph_datastruct *d = ps->diagrams[n];
    const double percent = expected[n].percent, duration = reply_[expected[n].replyKind].duration;
    EXPECT_TRUE(has_point(points, duration, 1e-6, d->y_scale_factor * percent + d->y_scale_offset,
                          0.05 * std::fabs(d->y_scale_factor)))
        << expected[n].kind << ": " << points.size() << " points drawn";
  }
  const std::string svg = file("cbema.svg");
  ASSERT_EQ(cvi_render_panel_svg(panel, svg.c_str()), 0);
  EXPECT_TRUE(svg_well_formed(svg));
}
