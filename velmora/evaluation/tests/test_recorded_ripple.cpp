// A ripple-control burst the simulated recorder measured and the program
// downloaded (recorded_ripple/README.md): 2.3 V at 175 Hz on L1 for 45 s,
// recorded only as the action of the signalling trigger at 1 V, forty 3-s
// records of which ten lie before the trigger. The RND files and the
// downloaded definition are read through the ripple-control preparation as
// the evaluation reads them, and shown on the ripple-control panel as a
// level-time diagram.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_file.h"
#include "eval_buffer.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/info_buffer.h"
#include "evaluation/interval_length.h"
#include "evaluation/rnd_prep.h"
#include "evaluation/signal_frequency.h"
#include "evaluation_panel_fixture.h"
#include "graph/graph_control.h"
#include "graph/graph_records.h"
#include "measurement_test.h"
#include "shell/cfg.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "views/rnd_front_end.h"

namespace {

const std::string kRecorded = std::string(EVALUATION_TEST_DIR) + "/recorded_ripple";
const int kRnd = 9;  // the file-type kind of the ripple-control files

// The burst of the kept scenario ("ripple = <Hz> <V> <start>s <length>s"
// on L1); zeros when the line is missing.
struct Burst {
  double frequency = 0, volts = 0, start = 0, seconds = 0;
};
Burst scenario_burst() {
  Burst b;
  std::ifstream in(kRecorded + "/ripple.scn");
  std::string line;
  while (std::getline(in, line))
    if (std::sscanf(line.c_str(), "ripple = %lf %lf %lfs %lfs", &b.frequency, &b.volts, &b.start, &b.seconds) == 4)
      break;
  return b;
}
const Burst kScenario = scenario_burst();
const double kBurst = kScenario.volts, kBurstSeconds = kScenario.seconds;
// The definition's signalling interval; one count of the simulated inputs
// is 1/50 V.
const double kInterval = 3.0, kCount = 1.0 / 50;

// The frequency as the header texts write it.
std::string frequency_text(const char *format) {
  char text[32];
  std::snprintf(text, sizeof text, format, kScenario.frequency);
  return text;
}

class RecordedRipple : public MeasurementTest {
 protected:
  void SetUp() override {
    MeasurementTest::SetUp();
    for (const char *tag : {"def", "RND", "RNI"})
      writeFile(kindFile(tag), readFile(kRecorded + "/ripple." + tag));
    // The program folder: the shipped layout and the ripple-control list.
    GetProjectDir(programDir_);
    const std::string config = std::string(VELMORA_SOURCE_DIR) + "/config";
    mkdir(file("program").c_str(), 0755);
    mkdir(file("program/VarListDef").c_str(), 0755);
    writeFile(file("program/format2k.dat"), readFile(config + "/format2k.dat"));
    writeFile(file("program/VarListDef/VarList_RND.csv"), readFile(config + "/VarListDef/VarList_RND.csv"));
    cvi_set_project_dir(file("program").c_str());
    Vlm695_ResetIniForTests();
    // The downloaded definition, read through the program's own template
    // as the evaluation panel reads it.
    useTemplateText(readFile(config + "/ini7100.def"));
    const std::string text = readFile(defPath());
    ASSERT_GE(read_def(defPath().c_str(), 0, static_cast<long>(text.size()), 0), 0);
    ASSERT_EQ(GetTimeInfo(&index_, g_DefFileName, 0, indexTags_, kRnd, 1), 0);
    buffer_ = evalfix::new_buffer();
    buffer_->buffers_freed = 1;
    ASSERT_EQ(rnd_prep(buffer_.get(), kRnd, 0, 1e10, 0), 0);
    records_ = buffer_->entries[0].slots[0].count;
  }
  void TearDown() override {
    if (buffer_) dealloc_data_buf(buffer_.get());
    buffer_.reset();
    cvi_set_project_dir(programDir_);
    Vlm695_ResetIniForTests();
    MeasurementTest::TearDown();
  }
  template <typename T = float>
  std::vector<T> values(const char *name, int s) const {
    const int e = GetInfoBufferFromEvaluationName(buffer_.get(), name);
    EXPECT_GE(e, 0) << name;
    if (e < 0) return {};
    EXPECT_EQ(buffer_->entries[e].slots[s].count, records_) << name << " slot " << s;
    return evalfix::slot_values<T>(buffer_.get(), e, s, static_cast<size_t>(records_));
  }
  std::string text(const char *name) const {
    const int e = GetInfoBufferFromEvaluationName(buffer_.get(), name);
    return e < 0 ? std::string() : std::string(buffer_->entries[e].text);
  }

  evalfix::BufferPtr buffer_;
  int records_ = 0;
  char programDir_[1024] = "";
};

// The records come 3 s apart, as the definition's signalling interval says;
// L1 reads the burst's 2.3 V in every record wholly inside it and the
// quantisation floor outside, the burst's share of the two records it
// begins and ends in adds up to the 45 s it lasts, and L2 and L3, which
// carry no signal, read nothing.
TEST_F(RecordedRipple, EveryRecordWhollyInsideTheBurstReadsItsLevel) {
  ASSERT_EQ(kBurst, 2.3) << "the kept scenario's burst";
  ASSERT_EQ(kBurstSeconds, 45.0);
  ASSERT_EQ(records_, 40) << "the trigger's forty records";
  EXPECT_FLOAT_EQ(GetIntervalLength(kRnd), static_cast<float>(kInterval));
  const std::vector<uint32_t> seconds = values<uint32_t>("Time", 0);
  for (int r = 1; r < records_; r++)
    EXPECT_NEAR(static_cast<double>(seconds[r] - seconds[r - 1]), kInterval, 1.0) << "record " << r;

  const std::vector<float> l1 = values("Urms", 0);  // mean squares
  ASSERT_EQ(l1.size(), static_cast<size_t>(records_));
  int first = -1, last = -1;
  for (int r = 0; r < records_; r++)
    if (std::sqrt(l1[r]) > 10 * kCount) {
      if (first < 0) first = r;
      last = r;
    }
  ASSERT_GE(first, 0) << "no record holds the burst";
  // Ten records before the trigger; the burst reaches the trigger level
  // in the record that follows them.
  EXPECT_EQ(first, 10);
  const int whole = static_cast<int>(kBurstSeconds / kInterval);
  EXPECT_GE(last - first + 1, whole);
  EXPECT_LE(last - first + 1, whole + 1);
  double burstShare = 0;
  for (int r = 0; r < records_; r++) {
    SCOPED_TRACE("record " + std::to_string(r));
    const double u = std::sqrt(l1[r]);
    if (r < first || r > last) {
      EXPECT_LT(u, kCount) << "outside the burst";
    } else if (r > first && r < last) {
      EXPECT_NEAR(u, kBurst, kCount) << "wholly inside the burst";
    } else {
      EXPECT_LE(u, kBurst + kCount) << "the burst's edge";
    }
    burstShare += l1[r] / (kBurst * kBurst);
  }
  EXPECT_NEAR(burstShare * kInterval, kBurstSeconds, kInterval * 0.1);
  for (int phase : {1, 2}) {
    const std::vector<float> other = values("Urms", phase);
    ASSERT_EQ(other.size(), static_cast<size_t>(records_));
    for (int r = 0; r < records_; r++)
      EXPECT_LT(std::sqrt(other[r]), kCount) << "phase " << phase + 1 << " record " << r;
  }
}

// The currents carry no signal, so the signal's power stays at the
// quantisation floor throughout the burst.
TEST_F(RecordedRipple, TheCurrentsCarryNoSignalPower) {
  for (int phase = 0; phase < 3; phase++) {
    const std::vector<float> current = values("Irms", phase), power = values("P", phase);
    ASSERT_EQ(current.size(), static_cast<size_t>(records_));
    ASSERT_EQ(power.size(), static_cast<size_t>(records_));
    for (int r = 0; r < records_; r++) {
      EXPECT_LT(std::sqrt(current[r]), kCount) << "phase " << phase + 1 << " record " << r;
      // At most the burst's voltage times a count of current.
      EXPECT_LT(std::fabs(power[r]), kBurst * kCount) << "phase " << phase + 1 << " record " << r;
    }
  }
}

// A second-generation record holds no signal samples: the header texts of
// the shown quantities carry the definition's centre frequency.
TEST_F(RecordedRipple, TheHeaderTextsCarryTheCentreFrequency) {
  char frequency[16] = "";
  ASSERT_EQ(SignallingVoltageFrequency(buffer_.get(), frequency), 0);
  ASSERT_EQ(kScenario.frequency, 175.0);
  EXPECT_EQ(frequency, frequency_text("%.1f"));
  for (const char *name : {"Urms", "Irms", "P", "Ump"}) {
    const std::string t = text(name);
    ASSERT_FALSE(t.empty()) << name;
    EXPECT_NE(t.find(" " + frequency_text("%.1f") + "#["), std::string::npos) << name << ": " << t;
  }
  EXPECT_EQ(text("Time").find(frequency_text("%.1f")), std::string::npos) << "a record's time is no signal quantity";
}

// The ripple-control panel over the recording, as the program shows it: the
// evaluation panel opened on the downloaded definition with the RND files
// chosen over their whole span, "Urms" switched on and its level-time
// diagram drawn through the real preparation. L1's curve holds the burst's
// 2.3 V in every record wholly inside it.
class RecordedRipplePanel : public EvaluationPanelTest {
 protected:
  void SetUp() override {
    EvaluationPanelTest::SetUp();
    installBuiltMessages();
    Messages_ResetForTests();
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
    GraphState_Reset();
    GraphControl_ResetForTests();
    Graph_RegisterCallbacks();
    RndFrontEnd_Register();
    // The measurement folder and, in the program folder (the test's own),
    // the layout, the ripple-control list and the one file type.
    mkdir(file("m").c_str(), 0755);
    for (const char *tag : {"def", "RND", "RNI"})
      writeFile(file(std::string("m/measure.") + tag), readFile(kRecorded + "/ripple." + tag));
    const std::string config = std::string(VELMORA_SOURCE_DIR) + "/config";
    mkdir(file("VarListDef").c_str(), 0755);
    writeFile(file("format2k.dat"), readFile(config + "/format2k.dat"));
    writeFile(file("VarListDef/VarList_RND.csv"), readFile(config + "/VarListDef/VarList_RND.csv"));
    writeFile(file("Types.cfg"), "NrOfFiletypes\n1\nFiletype1\nRND RNI K31CX2\n");
    ASSERT_EQ(FileTypenInitialisieren("Types.cfg"), 0);
    useTemplateText(readFile(config + "/ini7100.def"));
    const std::string definition = file("m/measure.def");
    ASSERT_EQ(read_def(definition.c_str(), 0, static_cast<long>(readFile(definition).size()), 0), 0);
    buffer_ = evalfix::new_buffer();
    buffer_->buffers_freed = 1;
  }
  void TearDown() override {
    // The evaluation panel closes first: its closing still reaches the
    // graph panel it opened.
    if (int open = PanelCollection_ExistPanel("AUSWERT")) Auswert_Pan_Close(open, kAuswertClose, EVENT_COMMIT, nullptr, 0, 0);
    for (int role = 1; role <= 3; role++) graph_state.icon_graphpanel[role] = 0;
    // Discarding a graph panel frees its record and diagrams.
    while (int graph = cvi_test_find_panel("GRPANEL")) DiscardPanel(graph);
    GraphControl_ResetForTests();
    if (ripple_ > 0) DiscardPanel(ripple_);
    if (buffer_) dealloc_data_buf(buffer_.get());
    buffer_.reset();
    EvaluationPanelTest::TearDown();
  }
  static graph_datastruct *drawn() {
    const int graph = cvi_test_find_panel("GRPANEL");
    void *data = nullptr;
    if (graph <= 0 || GetPanelAttribute(graph, ATTR_CALLBACK_DATA, &data) < 0 || !data) return nullptr;
    auto *ps = static_cast<graph_panelstruct *>(data);
    return ps->diagram_count > 0 ? ps->diagrams[ps->diagram_count - 1] : nullptr;
  }

  evalfix::BufferPtr buffer_;
  int ripple_ = 0;
};

TEST_F(RecordedRipplePanel, TheLevelTimeDiagramOfUrmsShowsTheBurst) {
  const int panel = openPanel();
  FileTypeChoose *chooser = FileTypeChooser_Current();
  ASSERT_NE(chooser, nullptr);
  void *type = nullptr;
  GetCtrlAttribute(panel, chooser->rowButtons[0], ATTR_CALLBACK_DATA, &type);
  ASSERT_NE(type, nullptr);
  FileTypeActive(panel, chooser->rowButtons[0], EVENT_COMMIT, type, 0, 0);
  ASSERT_EQ(getActualFileType(), kRnd);
  int mode = 0;
  double lo = 0, hi = 0;
  GetAxisScalingMode(panel, kAuswertGraph, VAL_XAXIS, &mode, &lo, &hi);
  SetGraphCursor(panel, kAuswertGraph, 1, lo, 50.0);
  SetGraphCursor(panel, kAuswertGraph, 2, hi, 50.0);
  PosCursor(panel, kAuswertGraph, EVENT_VAL_CHANGED, nullptr, 0, 0);

  ripple_ = LoadPanel(0, "EvalSet_.uir", 15);
  ASSERT_GT(ripple_, 0);
  ASSERT_EQ(Rnd_actual(buffer_.get()), 0);
  Rnd_SearchInfoBuffer(ripple_, 10, EVENT_COMMIT, buffer_.get());  // "Urms"
  int dimmed = 1;
  GetCtrlAttribute(ripple_, 13, ATTR_DIMMED, &dimmed);
  ASSERT_EQ(dimmed, 0) << "the level-time diagram is offered for Urms";
  rundxt(ripple_, 13, EVENT_COMMIT, buffer_.get(), 0, 0);
  graph_datastruct *d = drawn();
  ASSERT_NE(d, nullptr) << "no diagram drawn";
  ASSERT_GE(d->buffer_count, 2);
  const graph_bufstruct &curve = d->buffers[1];
  ASSERT_EQ(curve.count, 40);
  const auto *volts = static_cast<const float *>(curve.values);
  // The trigger's record is the eleventh, after the ten before it; the
  // 45-s burst begins inside it and ends fifteen intervals later, inside
  // record 25.
  int inside = 0;
  for (int r = 0; r < curve.count; r++) {
    if (r < 10 || r > 25) {
      EXPECT_LT(volts[r], kCount) << "record " << r;
    } else if (r > 10 && r < 25) {
      inside++;
      EXPECT_NEAR(volts[r], kBurst, kCount) << "record " << r;
    }
  }
  EXPECT_EQ(inside, static_cast<int>(kBurstSeconds / kInterval) - 1);
  // The header texts' frequency reaches the diagram's value axis.
  EXPECT_NE(std::string(d->y_title).find(frequency_text("(%.0fHz)")), std::string::npos) << d->y_title;
}

}  // namespace
