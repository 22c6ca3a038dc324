// A trigger record the simulated recorder took on a dip of phase 1 and the
// program downloaded (see recorded_trg/README.md): 4096 samples at
// 10240 Hz of 230 V per phase with 10 A lagging 30 degrees, the first
// 1024 before the trigger, phase 1 at 115 V for 150 ms from the dip on.
// Prepared as the evaluation prepares it (the downloaded definition, the
// installed variable list, fgetvarname over the downloaded files), its
// channels, per-phase table and waveform graph hold the scenario's values.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "command_output.h"
#include "cvi_render.h"
#include "cvi_utility.h"
#include "definition/def_file.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/index_dat.h"
#include "evaluation/info_buffer.h"
#include "evaluation/record_layout.h"
#include "evaluation/time_base_offset.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_records.h"
#include "graph_prep_fixture.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/tests/shell_fixture.h"
#include "shell/velmora_main.h"
#include "trigger/trigger_prep.h"
#include "views/graph_prep_series.h"

namespace {

const std::string kFolder = std::string(EVALUATION_TEST_DIR) + "/recorded_trg";

// The scenario and the definition, independent of the program: 10240
// samples a second (a cycle is 204.8 of them), 1024 samples before the
// trigger ("XtPostTrig" 1023), and the trigger within a cycle after the dip
// began. The dip lasts 150 ms.
const double kRate = 10240.0;
const int kRows = 4096, kTriggerRow = 1024;
const double kNominal = 230.0, kDipped = 115.0, kCurrent = 10.0;
const double kPower = kNominal * kCurrent * std::cos(M_PI / 6);  // 1991.9 W

std::string command_output(const std::string &command) { return pq_test::CommandOutput(command); }

// RMS over whole cycles from a row on.
double rms(const std::vector<float> &v, int from, int cycles) {
  const int count = static_cast<int>(std::lround(cycles * kRate / 50.0));
  double sum = 0;
  for (int i = from; i < from + count; i++) sum += static_cast<double>(v[i]) * v[i];
  return std::sqrt(sum / count);
}

// The numbers of a table line after its caption; NaN for "---".
std::vector<double> numbers(const std::string &line, size_t captionWidth) {
  std::vector<double> out;
  char *rest = nullptr;
  std::string text = line.substr(std::min(captionWidth, line.size()));
  for (char *word = strtok_r(text.data(), " ", &rest); word; word = strtok_r(nullptr, " ", &rest))
    out.push_back(std::strcmp(word, "---") == 0 ? NAN : std::atof(word));
  return out;
}

}  // namespace

class RecordedTrigger : public GraphPrepTest {
 protected:
  void SetUp() override {
    GraphPrepTest::SetUp();
    installBuiltMessages();
    Messages_ResetForTests();
    // The program folder holds the shipped layout and trigger variable list.
    char programDir[1024] = "";
    GetProjectDir(programDir);
    const std::string config = std::string(VELMORA_SOURCE_DIR) + "/config", program = programDir;
    mkdir((program + "/VarListDef").c_str(), 0755);
    writeFile(program + "/format2k.dat", readFile(config + "/format2k.dat"));
    writeFile(program + "/VarListDef/VarList_TRG.csv", readFile(config + "/VarListDef/VarList_TRG.csv"));
    // The downloaded measurement: the record packed with xz, unpacked by
    // Python's lzma.
    mkdir(file("m").c_str(), 0755);
    command_output("python3 -c 'import lzma, sys\nopen(sys.argv[2], \"wb\").write(lzma.open(sys.argv[1]).read())' '" +
                   kFolder + "/trg.TRG.xz' '" + file("m/trg.TRG") + "'");
    writeFile(file("m/trg.TRI"), readFile(kFolder + "/trg.TRI"));
    writeFile(file("m/trg.def"), readFile(kFolder + "/trg.def"));
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", file("m/trg.def").c_str());
    // The program's own template gives the definition's keys.
    useTemplateText(readFile(config + "/ini7100.def"));
    const long size = static_cast<long>(readFile(g_DefFileName).size());
    ASSERT_GE(read_def(g_DefFileName, 0, size, 0), 0);
    FileTypeChooser_SetCurrent(dataTags_, &index_, g_DefFileName);
    ini_defdat_flag = 0;
    ASSERT_EQ(GetTimeInfo(&index_, g_DefFileName, 0, indexTags_, 7, 1), 0);
    ASSERT_NE(index_.kind[7], nullptr);
    // The evaluation panel is open, as when the program evaluates a
    // downloaded measurement: its definition gives the nominal frequency.
    if (!PanelCollection_Exists()) PanelCollection_Create();
    EvaluationPanel_RegisterCallbacks();
    auswert_ = LoadPanel(0, pq_joined_path(VELMORA_UIR_DIR, "/FileTyp_.uir"), 1);
    ASSERT_GT(auswert_, 0);
    PanelCollection_AddPanel(auswert_);
    ASSERT_EQ(PanelCollection_ExistPanel("AUSWERT"), auswert_);
    TriggerPrep_ResetForTests();
    buffer_ = evalfix::new_buffer();
    ASSERT_EQ(trigger_prep(buffer_.get(), 7, 0.0, 4294967295.0, 0, 0, nullptr), 0);
  }
  void TearDown() override {
    if (auswert_ > 0) {
      PanelCollection_RemovePanel(auswert_);
      DiscardPanel(auswert_);
    }
    GraphPrepTest::TearDown();
    free_index_dat(&index_);
    FileTypeChooser_SetCurrent(nullptr, nullptr, nullptr);
    defdat_vect_deinit_all();
    UNC_TIME_OFFS = static_cast<int>(2208988800u);
    g_DefFileName[0] = '\0';
  }
  int entry(const char *name) const {
    const int e = GetInfoBufferFromEvaluationName(buffer_.get(), name);
    EXPECT_GE(e, 0) << name;
    return e;
  }
  std::vector<float> channel(const char *name) const {
    const int e = entry(name);
    if (e < 0) return {};
    const InfoBufferSlot &s = buffer_->entries[e].slots[0];
    const float *p = static_cast<const float *>(s.data);
    return p ? std::vector<float>(p, p + s.count) : std::vector<float>{};
  }
  std::string line(const char *name, int slot) const {
    const int e = entry(name);
    if (e < 0 || !buffer_->entries[e].slots[slot].data) return "";
    return static_cast<const char *>(buffer_->entries[e].slots[slot].data);
  }

  char dataTags_[kFileTypeKinds][kFileTypeTagSize] = {"EN", "TD", "TL", "TSH", "CUT", "TVS", "MW", "TRG", "TN",
                                                       "RND", "",   "M4", "RTO", "RTT", "",    "RTC", "",   "RT4"};
  char indexTags_[kFileTypeKinds][kFileTypeTagSize] = {"ENI", "TDI", "TLI", "TSI", "CUI", "TVI", "MWI", "TRI", "TNI",
                                                        "RNI", "",    "M4I", "RTI", "RTJ", "",    "RCI", "",    "R4I"};
  IndexDat index_{};
  int auswert_ = 0;
};

// Phase 1 at 230 V for the first four cycles, at 115 V from one cycle after
// the trigger for five cycles; phases 2 and 3 at 230 V throughout; the
// sample interval the recorder's own list gives for the record.
TEST_F(RecordedTrigger, PhaseOneDipsToHalfAndTheOthersStay) {
  const std::vector<float> u1 = channel("Kanal1"), u2 = channel("Kanal2"), u3 = channel("Kanal3");
  ASSERT_EQ(u1.size(), static_cast<size_t>(kRows));
  ASSERT_EQ(u2.size(), static_cast<size_t>(kRows));
  ASSERT_EQ(u3.size(), static_cast<size_t>(kRows));
  EXPECT_NEAR(rms(u1, 0, 4), kNominal, kNominal * 0.01);
  EXPECT_NEAR(rms(u1, kTriggerRow + 205, 5), kDipped, kDipped * 0.02);
  for (const auto *u : {&u2, &u3}) {
    EXPECT_NEAR(rms(*u, 0, 4), kNominal, kNominal * 0.01);
    EXPECT_NEAR(rms(*u, kTriggerRow + 205, 5), kNominal, kNominal * 0.01);
  }
  // The record's span in the recorder's list: begin to end over 4095 steps.
  const std::string list = readFile(kFolder + "/trg_list.xml");
  static const std::regex span(
      "<size>(\\d+)</size>\\s*<time>\\s*<begin>\\s*<seconds>(\\d+)</seconds>\\s*<nanoseconds>(\\d+)</nanoseconds>"
      "[\\s\\S]*?<end>\\s*<seconds>(\\d+)</seconds>\\s*<nanoseconds>(\\d+)</nanoseconds>");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(list, m, span));
  ASSERT_EQ(std::stoi(m[1]), kRows);
  const double length = (std::stod(m[4]) - std::stod(m[2])) + (std::stod(m[5]) - std::stod(m[3])) * 1e-9;
  const int sampleTime = entry("Sampletime");
  ASSERT_GE(sampleTime, 0);
  ASSERT_NE(buffer_->entries[sampleTime].slots[0].data, nullptr);
  const float dt = *static_cast<const float *>(buffer_->entries[sampleTime].slots[0].data);
  EXPECT_NEAR(dt, length / (kRows - 1), 1e-3 / kRate);
  EXPECT_NEAR(dt, 1.0 / kRate, 0.01 / kRate);
}

// The per-phase table over the whole record (twenty whole cycles): phases
// 2 and 3 at the scenario's power, 230 V and 10 A, and their line-to-line
// voltage. Reactive power and power
// factor are checked on phase 2 only: in this record the recorder's samples
// of the third current lag one sample (1.76 degrees at 10240 Hz) behind the
// scenario, which a direct transform of the file shows as well, so phase 3's
// Q reads 6 % high while its P stays within 2 %.
TEST_F(RecordedTrigger, TheTableShowsThePowerOfTheUndippedPhases) {
  for (int row : {1, 2}) {
    SCOPED_TRACE("row " + std::to_string(row));
    const std::string text = line("tabelle", row);
    const std::vector<double> values = numbers(text, 5);
    ASSERT_EQ(values.size(), 5u) << text;
    EXPECT_NEAR(values[0], kNominal, kNominal * 0.01) << text;
    EXPECT_NEAR(values[1], kCurrent, kCurrent * 0.01) << text;
    EXPECT_NEAR(values[2], kPower, kPower * 0.02) << text;
    if (row == 1) {
      EXPECT_NEAR(values[3], kNominal * kCurrent * 0.5, kPower * 0.02) << text;
      EXPECT_NEAR(values[4], std::cos(M_PI / 6), 0.02) << text;
    }
  }
  // Between the undipped phases 2 and 3 the line-to-line voltage is
  // 230 * sqrt(3) V.
  const std::vector<double> l23 = numbers(line("verkettet", 1), 5);
  ASSERT_EQ(l23.size(), 1u) << line("verkettet", 1);
  EXPECT_NEAR(l23[0], kNominal * std::sqrt(3.0), kNominal * std::sqrt(3.0) * 0.01);
  // Phase 1 holds the dip: its table voltage lies between the two levels.
  const std::vector<double> first = numbers(line("tabelle", 0), 5);
  ASSERT_EQ(first.size(), 5u);
  EXPECT_LT(first[0], kNominal * 0.95);
  EXPECT_GT(first[0], kDipped * 1.05);
}

// Phase 1's waveform drawn: the diagram plots the prepared samples, whose
// peaks before the dip are 230 * sqrt(2) V, and the panel's SVG is well
// formed XML.
TEST_F(RecordedTrigger, TheWaveformOfPhaseOneIsDrawnWithItsPeaks) {
  const int kanal1 = entry("Kanal1");
  ASSERT_GE(kanal1, 0);
  uint16_t selection[kGraphChannels] = {static_cast<uint16_t>(kanal1)};
  const int panel = gr_prepXt(0, buffer_.get(), selection);
  ASSERT_GT(panel, 0);
  ASSERT_EQ(GraphPanelFormatierenUndAnzeigen(panel), 0);
  graph_datastruct *d = last_diagram(panel);
  ASSERT_NE(d, nullptr);
  ASSERT_GE(d->buffer_count, 2);
  ASSERT_EQ(d->buffers[1].count, kRows);
  ASSERT_EQ(d->buffers[1].element_size, 4);
  const float *y = static_cast<const float *>(d->buffers[1].values);
  const int before = kTriggerRow - 205;  // four cycles before the earliest dip
  const float high = *std::max_element(y, y + before), low = *std::min_element(y, y + before);
  const double peak = kNominal * std::sqrt(2.0);
  EXPECT_NEAR(high, peak, peak * 0.01);
  EXPECT_NEAR(low, -peak, peak * 0.01);
  const float dippedHigh = *std::max_element(y + kTriggerRow + 205, y + kTriggerRow + 205 + 1024);
  EXPECT_NEAR(dippedHigh, kDipped * std::sqrt(2.0), peak * 0.02);

  const std::string svg = file("waveform.svg");
  ASSERT_EQ(cvi_render_panel_svg(panel, svg.c_str()), 0);
  EXPECT_EQ(std::system(("xmllint --noout '" + svg + "'").c_str()), 0);
}

// The record's header promising more rows than its file records hold (5000
// of 4096) is refused, not read past the rows there are.
TEST_F(RecordedTrigger, AHeaderPromisingMoreRowsThanStoredIsRefused) {
  std::string data = readFile(file("m/trg.TRG"));
  // The group: its length word at 252, the group number, eight sensor
  // blocks of 139 bytes, then base time, fraction and the row count.
  const size_t points = 252 + 4 + 8 * 139 + 8;
  int32_t stored = 0;
  std::memcpy(&stored, data.data() + points, 4);
  ASSERT_EQ(stored, kRows);
  const int32_t promised = 5000;
  std::memcpy(data.data() + points, &promised, 4);
  writeFile(file("m/trg.TRG"), data);
  buffer_ = evalfix::new_buffer();
  EXPECT_EQ(trigger_prep(buffer_.get(), 7, 0.0, 4294967295.0, 0, 0, nullptr), -1);
  EXPECT_EQ(buffer_->entry_count, 0);
}
