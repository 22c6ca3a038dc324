// A recording the simulated recorder measured and the program downloaded
// (see recorded_transients/README.md): 230 V per phase with 10 A lagging 30
// degrees, a dip of all three phases to 115 V for 100 ms, and an impulse of
// 1000 board counts lasting 50 us on transient channel 1, 50 ms after the
// dip began; the transient trigger took a transient record and a trigger
// record, the RMS values ran on at 3 s.
// The transient record prepares through the installed list into the
// impulse's height at the row where Python, reading the file on its own,
// finds it; a double click on the dip in the event graph opens the trigger
// waveform and the RMS graph around the dip, whose trigger record's table
// shows the RMS of the dipped phase over the record's span.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "command_output.h"
#include "cvi_graph.h"
#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_file.h"
#include "evaluation/er_prep.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/index_dat.h"
#include "evaluation/info_buffer.h"
#include "evaluation/record_layout.h"
#include "evaluation/rms_prep.h"
#include "evaluation/time_base_offset.h"
#include "graph/graph_control.h"
#include "graph/graph_mouse.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_panel_window.h"
#include "graph/graph_records.h"
#include "graph_prep_fixture.h"
#include "shell/cfg.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/program_type.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"
#include "shell/velmora_main.h"
#include "trigger/event_links.h"
#include "trigger/transient_prep.h"
#include "trigger/trigger_prep.h"
#include "views/cbema_view.h"
#include "views/ereign.h"
#include "views/event_graph_prep.h"
#include "views/event_panel_list.h"
#include "views/graph_prep_series.h"

namespace {

const std::string kKeptTransients = std::string(EVALUATION_TEST_DIR) + "/recorded_transients";
const std::string kConfig = std::string(VELMORA_SOURCE_DIR) + "/config";

// The scenario and the definition, independent of the program.
const double kImpulseCounts = 1000.0;  // the impulse's peak in board counts
const double kCountFactor = 0.02;      // the recorder keeps counts times the inputs' probe factor
const double kBoardRate = 2e6;         // "Abtastfreq"
const double kImpulseAfterDip = 0.050 + 25e-6;  // the half sine's top after the dip's start
const double kDipSeconds = 0.100;
const double kTransientNominal = 230.0, kTransientDipped = 115.0;
const double kTriggerRate = 10240.0;  // the trigger record's samples a second
const int kTriggerRows = 4096;
const double kFrom1970 = 2208988800.0;  // the evaluation counts seconds from 1900

std::string run_command(const std::string &command) { return pq_test::CommandOutput(command); }

// The transient record as transient_record_rows.py reads it.
struct TnFile {
  int rows = 0, mode = 0, peakRow = -1, nonZero = 0;
  double interval = 0, peak = 0, peakTime = 0;
};

// One event of the recorder's own reply (trigger_reply_events.py).
struct TransientReplyEvent {
  char kind = 0;
  int phase = 0;
  double value = 0, duration = 0, begin = 0;
};

std::vector<TransientReplyEvent> transient_reply_events() {
  std::vector<TransientReplyEvent> out;
  const std::string text = run_command("python3 '" + std::string(EVALUATION_TEST_DIR) + "/trigger_reply_events.py' '" +
                                       kKeptTransients + "/cut_reply.xml'");
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    TransientReplyEvent e;
    if (std::sscanf(text.substr(at, end - at).c_str(), " %c %d %lf %lf %lf", &e.kind, &e.phase, &e.value, &e.duration,
                    &e.begin) == 5)
      out.push_back(e);
    at = end + 1;
  }
  return out;
}

const TransientReplyEvent *dip_of_phase(const std::vector<TransientReplyEvent> &events, int phase) {
  for (const TransientReplyEvent &e : events)
    if (e.kind == 'E' && e.phase == phase) return &e;
  return nullptr;
}

// The numbers of a table line after its caption; NaN for "---".
std::vector<double> table_numbers(const std::string &line, size_t captionWidth) {
  std::vector<double> out;
  char *rest = nullptr;
  std::string text = line.substr(std::min(captionWidth, line.size()));
  for (char *word = strtok_r(text.data(), " ", &rest); word; word = strtok_r(nullptr, " ", &rest))
    out.push_back(std::strcmp(word, "---") == 0 ? NAN : std::atof(word));
  return out;
}

}  // namespace

// The downloaded measurement in "m/" of the test folder, the program folder
// holding the shipped layout and variable lists, the definition read.
class RecordedTransientFiles : public GraphPrepTest {
 protected:
  void SetUp() override {
    GraphPrepTest::SetUp();
    installBuiltMessages();
    Messages_ResetForTests();
    char programDir[1024] = "";
    GetProjectDir(programDir);
    const std::string program = programDir;
    mkdir((program + "/VarListDef").c_str(), 0755);
    writeFile(program + "/format2k.dat", readFile(kConfig + "/format2k.dat"));
    for (const char *list : {"VarList_TN.csv", "VarList_TRG.csv", "VarList_MW.csv"})
      writeFile(program + "/VarListDef/" + list, readFile(kConfig + "/VarListDef/" + list));
    mkdir(file("m").c_str(), 0755);
    // The data files packed with xz, unpacked by Python's lzma.
    for (const char *packed : {"tn.TN", "tn.TRG", "tn.MW"})
      run_command("python3 -c 'import lzma, sys\nopen(sys.argv[2], \"wb\").write(lzma.open(sys.argv[1]).read())' '" +
                  kKeptTransients + "/" + packed + ".xz' '" + file(std::string("m/") + packed) + "'");
    for (const char *name : {"tn.TNI", "tn.TRI", "tn.MWI", "tn.CUT", "tn.CUI", "tn.def"})
      writeFile(file(std::string("m/") + name), readFile(kKeptTransients + "/" + name));
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", file("m/tn.def").c_str());
    useTemplateText(readFile(kConfig + "/ini7100.def"));
    ASSERT_GE(read_def(g_DefFileName, 0, static_cast<long>(readFile(g_DefFileName).size()), 0), 0);
    reply_ = transient_reply_events();
  }
  void TearDown() override {
    GraphPrepTest::TearDown();
    defdat_vect_deinit_all();
    UNC_TIME_OFFS = static_cast<int>(2208988800u);
    g_DefFileName[0] = '\0';
  }

  TnFile tn_file(int channel) {
    TnFile f;
    const std::string line =
        run_command("python3 '" + std::string(EVALUATION_TEST_DIR) + "/transient_record_rows.py' '" + file("m/tn.TN") +
                    "' '" + file("m/tn.TNI") + "' " + std::to_string(channel));
    EXPECT_EQ(std::sscanf(line.c_str(), "%d %d %lf %d %lf %d %lf", &f.rows, &f.mode, &f.interval, &f.peakRow, &f.peak,
                          &f.nonZero, &f.peakTime),
              7)
        << line;
    return f;
  }

  std::vector<TransientReplyEvent> reply_;
};

// The transient record prepared on its own, as the file-type chooser of a
// downloaded measurement leaves it.
class RecordedTransients : public RecordedTransientFiles {
 protected:
  void SetUp() override {
    RecordedTransientFiles::SetUp();
    FileTypeChooser_SetCurrent(dataTags_, &index_, g_DefFileName);
    ini_defdat_flag = 0;
    ASSERT_EQ(GetTimeInfo(&index_, g_DefFileName, 0, indexTags_, kTn, 1), 0);
    ASSERT_NE(index_.kind[kTn], nullptr);
    buffer_ = evalfix::new_buffer();
  }
  void TearDown() override {
    buffer_.reset();
    free_index_dat(&index_);
    FileTypeChooser_SetCurrent(nullptr, nullptr, nullptr);
    RecordedTransientFiles::TearDown();
  }
  int prepare() { return transient_prep(buffer_.get(), kTn, 0.0, 4294967295.0, 0, 0); }
  int entry(const char *name) const { return GetInfoBufferFromEvaluationName(buffer_.get(), name); }
  template <typename T>
  std::vector<T> values(const char *name) const {
    const int e = entry(name);
    if (e < 0) return {};
    const InfoBufferSlot &s = buffer_->entries[e].slots[0];
    const T *p = static_cast<const T *>(s.data);
    return p ? std::vector<T>(p, p + s.count) : std::vector<T>{};
  }

  enum { kTn = 8 };
  char dataTags_[kFileTypeKinds][kFileTypeTagSize] = {"EN", "TD", "TL", "TSH", "CUT", "TVS", "MW", "TRG", "TN",
                                                       "RND", "",   "M4", "RTO", "RTT", "",    "RTC", "",   "RT4"};
  char indexTags_[kFileTypeKinds][kFileTypeTagSize] = {"ENI", "TDI", "TLI", "TSI", "CUI", "TVI", "MWI", "TRI", "TNI",
                                                        "RNI", "",    "M4I", "RTI", "RTJ", "",    "RCI", "",    "R4I"};
  IndexDat index_{};
};

// Kanal1 holds the impulse: its top of 1000 board counts (as the recorder
// keeps them, times 0.02) at the row where the file has it, about 100
// samples of its 50 us at 2 MHz above zero; the other board channels saw
// nothing. The rows step by the board's sample period, and the impulse lies
// 50 ms after the dip's start, which the recorder's dip event marks within
// a half cycle.
TEST_F(RecordedTransients, TheImpulseShowsInChannelOneAtItsRowAndHeight) {
  const TnFile f = tn_file(1);
  ASSERT_EQ(f.rows, 2048);
  ASSERT_EQ(f.mode, 3) << "every row stamped by GPS";
  ASSERT_EQ(prepare(), 0);

  const std::vector<float> k1 = values<float>("Kanal1");
  ASSERT_EQ(k1.size(), static_cast<size_t>(f.rows));
  const auto top = std::max_element(k1.begin(), k1.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
  EXPECT_NEAR(*top, kImpulseCounts * kCountFactor, 1.0 * kCountFactor) << "one board count";
  EXPECT_EQ(top - k1.begin(), f.peakRow) << "the row the file holds it in";
  EXPECT_EQ(std::count_if(k1.begin(), k1.end(), [](float v) { return v != 0.0f; }), f.nonZero);
  EXPECT_NEAR(f.nonZero, 50e-6 * kBoardRate, 2);
  for (const char *quiet : {"Kanal2", "Kanal3", "Kanal4"}) {
    const std::vector<float> k = values<float>(quiet);
    ASSERT_EQ(k.size(), static_cast<size_t>(f.rows)) << quiet;
    EXPECT_EQ(std::count(k.begin(), k.end(), 0.0f), f.rows) << quiet;
  }

  const std::vector<double> dt = values<double>("Sampletime");
  ASSERT_EQ(dt.size(), 1u);
  EXPECT_NEAR(dt[0], 1.0 / kBoardRate, 1e-3 / kBoardRate);
  const std::vector<double> t = values<double>("Time");
  ASSERT_EQ(t.size(), static_cast<size_t>(f.rows));
  EXPECT_NEAR(t[f.peakRow] - t[0], f.peakRow / kBoardRate, 1e-3 / kBoardRate * f.peakRow);

  const TransientReplyEvent *dip = dip_of_phase(reply_, 1);
  ASSERT_NE(dip, nullptr);
  const double afterDipEvent = f.peakTime - dip->begin;
  EXPECT_LE(afterDipEvent, kImpulseAfterDip + 5e-4);
  EXPECT_GE(afterDipEvent, kImpulseAfterDip - 0.0105) << "the dip event begins within a half cycle of the dip";
}

// The waveform of Kanal1 drawn: the diagram plots the prepared samples with
// the impulse's top, and the panel renders to a PNG.
TEST_F(RecordedTransients, TheImpulsesWaveformIsDrawn) {
  ASSERT_EQ(prepare(), 0);
  const int kanal1 = entry("Kanal1");
  ASSERT_GE(kanal1, 0);
  uint16_t selection[kGraphChannels];
  for (uint16_t &s : selection) s = 0xFFFF;
  selection[0] = static_cast<uint16_t>(kanal1);
  const int panel = gr_prepXt(0, buffer_.get(), selection);
  ASSERT_GT(panel, 0);
  ASSERT_EQ(GraphPanelFormatierenUndAnzeigen(panel), 0);
  graph_datastruct *d = last_diagram(panel);
  ASSERT_NE(d, nullptr);
  ASSERT_GE(d->buffer_count, 2);
  ASSERT_EQ(d->buffers[1].count, 2048);
  const float *y = static_cast<const float *>(d->buffers[1].values);
  EXPECT_NEAR(*std::max_element(y, y + 2048), kImpulseCounts * kCountFactor, kCountFactor);

  const std::string png = file("impulse.png");
  ASSERT_EQ(cvi_render_panel_png(panel, png.c_str()), 0);
  const std::string bytes = readFile(png);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

// A window inside the record, as a link from the transient's event asks
// for it: 20 us around the impulse's top give the 40 rows stamped within
// it, the top among them.
TEST_F(RecordedTransients, AWindowInsideTheRecordGivesItsOwnRows) {
  const TnFile f = tn_file(1);
  const double top = f.peakTime + kFrom1970;
  ASSERT_EQ(transient_prep(buffer_.get(), kTn, top - 10e-6, top + 10e-6, 0, 0), 0);
  const std::vector<float> k1 = values<float>("Kanal1");
  EXPECT_NEAR(static_cast<double>(k1.size()), 20e-6 * kBoardRate, 1);
  ASSERT_FALSE(k1.empty());
  EXPECT_NEAR(*std::max_element(k1.begin(), k1.end()), kImpulseCounts * kCountFactor, kCountFactor);
}

// The record's header promising more rows than its file records hold (5000
// of 2048) is refused, not read past the rows there are.
TEST_F(RecordedTransients, AHeaderPromisingMoreRowsThanStoredIsRefused) {
  std::string data = readFile(file("m/tn.TN"));
  // The group at 223 (after the file's appendix text): its number, four
  // sensor blocks of 133 bytes, then base time, fraction and the row count.
  const size_t points = 223 + 4 + 4 * 133 + 8;
  int32_t stored = 0;
  std::memcpy(&stored, data.data() + points, 4);
  ASSERT_EQ(stored, 2048);
  const int32_t promised = 5000;
  std::memcpy(data.data() + points, &promised, 4);
  writeFile(file("m/tn.TN"), data);
  EXPECT_EQ(prepare(), -1);
  EXPECT_EQ(buffer_->entry_count, 0);
}

// The evaluation panel of the downloaded measurement with its RMS and
// trigger sets built, and the event list of its CUT files.
class RecordedTransientLinks : public RecordedTransientFiles {
 protected:
  void SetUp() override {
    RecordedTransientFiles::SetUp();
    ASSERT_EQ(DiplayMainPanel(), 0);
    EvaluationPanel_RegisterCallbacks();
    EventPanel_RegisterCallbacks();
    CbemaView_Register();
    EvalForward_Clear();
    EvalSets_ResetForTests();
    EvaluationPanel_ResetForTests();
    Standins_Reset();
    GraphState_Reset();
    GraphControl_ResetForTests();
    Graph_RegisterCallbacks();
    EventPanelList_ResetForTests();
    EventLinks_ResetForTests();
    // Every file type of a second-generation recorder, in the order of their
    // kinds (CUT 4, MW 6, TRG 7, TN 8).
    std::string types = "NrOfFiletypes\n10\n";
    int n = 1;
    for (const char *type : {"EN ENI", "TD TDI", "TL TLI", "TSH TSI", "CUT CUI", "TVS TVI", "MW MWI", "TRG TRI",
                             "TN TNI", "RND RNI"})
      types += "Filetype" + std::to_string(n++) + "\n" + type + " K31CX2\n";
    writeFile(file("Types.cfg"), types);
    ASSERT_EQ(FileTypenInitialisieren("Types.cfg"), 0);
    ASSERT_EQ(Auswert_Panel_Start_Proc(), 0);
    panel_ = PanelCollection_ExistPanel("AUSWERT");
    ASSERT_GT(panel_, 0);
    for (int number : {4, 7})
      construct_eval_set(number, get_ChooseEvalSetHandle(), ChoiceButton_OfEvaluation(number), nullptr);
    ASSERT_NE(set(7), nullptr);
    ASSERT_NE(set(4), nullptr);
    // What the file-type dimmer leaves: the entries, no window.
    // (No records lie in the empty window: both answer -1 with their entries.)
    trigger_prep(set(7), 7, 0, 0, 1, 0, nullptr);
    rms_prep(set(4), 6, 0, 0, 1);
    ASSERT_GT(set(7)->entry_count, 0);
    ASSERT_GT(set(4)->entry_count, 0);

    // The event list of the whole recording.
    events_ = LoadPanel(0, "ereignis.uir", 1);
    ASSERT_GT(events_, 0);
    set_event_filter_defaults(events_);
    info_ = static_cast<InfoBuffer *>(std::calloc(1, sizeof(InfoBuffer)));
    info_->eval_panel = evalPanel_;
    info_->event_panel = events_;
    info_->buffers_freed = 1;
    SetFileType(4);
    ASSERT_EQ(ereigniss_prep(info_, 4, 0.0, 4294967295.0, 0), 0);
  }
  void TearDown() override {
    for (int role = 1; role <= 3; role++) graph_state.icon_graphpanel[role] = 0;
    // Discarding a graph panel frees its record and diagrams.
    while (int panel = cvi_test_find_panel("GRPANEL")) DiscardPanel(panel);
    GraphControl_ResetForTests();
    EventPanelList_ResetForTests();
    if (info_) {
      dealloc_data_buf(info_);
      std::free(info_);
    }
    if (events_ > 0) DiscardPanel(events_);
    if (int open = PanelCollection_ExistPanel("AUSWERT"))
      Auswert_Pan_Close(open, kAuswertClose, EVENT_COMMIT, nullptr, 0, 0);
    FileTypenDeInitialisieren();
    EvalForward_Clear();
    EvalSets_ResetForTests();
    RecordedTransientFiles::TearDown();
  }
  static InfoBuffer *set(int number) {
    void *data = nullptr;
    const int panel = get_eval_set_handle(number);
    if (panel <= 0 || GetChainedPanelCallbackData(panel, "dimm_data", &data) < 0) return nullptr;
    return static_cast<InfoBuffer *>(data);
  }
  int event_entry(const char *tag) const {
    const std::string name = std::string("event_ID_") + tag + " ";
    for (int e = 0; e < info_->entry_count; e++)
      if (std::strncmp(info_->entries[e].text, name.c_str(), name.size()) == 0) return e;
    return -1;
  }
  static std::vector<std::string> diagrams(int place) {
    std::vector<std::string> names;
    graph_panelstruct *ps = GraphPanel_Record(EventPanelList[place].panel);
    for (int n = 0; ps && n < ps->diagram_count; n++) {
      std::string name = ps->diagrams[n]->name;
      name.erase(name.find(' '));
      names.push_back(name);
    }
    return names;
  }
  double cursor(int which) const {
    double x = 0, y = 0;
    GetGraphCursor(panel_, kAuswertGraph, which, &x, &y);
    return x;
  }
  std::string table_line(InfoBuffer *b, int slot) const {
    const int e = GetInfoBufferFromEvaluationName(b, "tabelle");
    if (e < 0 || !b->entries[e].slots[slot].data) return "";
    return static_cast<const char *>(b->entries[e].slots[slot].data);
  }

  int panel_ = 0, events_ = 0;
  InfoBuffer *info_ = nullptr;
};

// A double click on phase 1's dip in the event graph: the trigger record's
// phase-1 waveform opens in the first place and the RMS values in the
// second, the file-type cursors at the dip's begin and end as the recorder
// measured them (within 20 ms, a cursor's window), 100 ms apart. The
// trigger record is prepared for that window: its waveform and table hold
// the window's rows, and over its whole span the table shows phase 1's RMS
// with the whole dip in its 0.4 s: sqrt((0.3 * 230^2 + 0.1 * 115^2) / 0.4).
TEST_F(RecordedTransientLinks, ADoubleClickOnTheDipOpensItsWaveformAndRmsValues) {
  const TransientReplyEvent *dip = dip_of_phase(reply_, 1);
  ASSERT_NE(dip, nullptr);
  const int e = event_entry("E");
  ASSERT_GE(e, 0);
  const uint16_t index = static_cast<uint16_t>(e);
  // Drawn as the event panel draws it: on a logarithmic duration axis.
  for (int id : {7, 8, 9}) SetGraphDefaultAttribute(id, 1);
  const int diagramPanel = gr_prep_ereign(0, info_, &index, nullptr);
  for (int id : {7, 8, 9}) SetGraphDefaultAttribute(id, 0);
  ASSERT_GT(diagramPanel, 0);
  GraphPanelFormatierenUndAnzeigen(diagramPanel);
  graph_panelstruct *ps = GraphPanel_Record(diagramPanel);
  ASSERT_NE(ps, nullptr);
  ASSERT_GE(ps->diagram_count, 1);
  const graph_datastruct *d = ps->diagrams[0];
  ASSERT_EQ(std::string(d->name).substr(0, 2), "U ");
  ASSERT_GT(d->buffers[1].plot_handle, 0) << "phase 1's point";
  SetCursorAttribute(diagramPanel, kGrGraph, 1, ATTR_CURSOR_MODE, 1);
  ASSERT_GE(SetGraphCursorIndex(diagramPanel, kGrGraph, 1, d->buffers[1].plot_handle, 0), 0);
  EXPECT_EQ(dimm_CUT_link_icon(diagramPanel), 0);

  const ShellServices before = ShellServices_Get();
  ShellServices withLinks = before;
  withLinks.link_from_event_to_xt_graph = link_from_event_to_xt_graph;
  withLinks.process_to_link_from_event = process_to_link_from_event;
  ShellServices_Register(withLinks);
  GraphPanel_GraphCallBack(diagramPanel, kGrGraph, EVENT_LEFT_DOUBLE_CLICK, ps, 0, 0);
  ShellServices_Register(before);

  EXPECT_EQ(diagrams(0), (std::vector<std::string>{"Kanal1"}));
  EXPECT_EQ(diagrams(1), (std::vector<std::string>{"Urms"}));
  EXPECT_NEAR(cursor(1), dip->begin + kFrom1970, 0.020);
  EXPECT_NEAR(cursor(2), dip->begin + dip->duration + kFrom1970, 0.020);
  EXPECT_NEAR(cursor(2) - cursor(1), kDipSeconds, 0.020);

  // The trigger waveform shows the record's rows within the window, each
  // 1/10240 s apart.
  graph_panelstruct *waveform = GraphPanel_Record(EventPanelList[0].panel);
  ASSERT_NE(waveform, nullptr);
  ASSERT_EQ(waveform->diagram_count, 1);
  EXPECT_NEAR(waveform->diagrams[0]->buffers[1].count, (cursor(2) - cursor(1)) * kTriggerRate, 2);

  // The dip on the recorder's clock: the impulse, which the transient
  // record stamps, lies 50 ms after its start.
  const double dipStart = tn_file(1).peakTime - kImpulseAfterDip;
  const auto rms = [&](double from, double to) {
    const double dipped = std::max(0.0, std::min(to, dipStart + kDipSeconds) - std::max(from, dipStart));
    return std::sqrt(
        ((to - from - dipped) * kTransientNominal * kTransientNominal + dipped * kTransientDipped * kTransientDipped) /
        (to - from));
  };
  // The table of the linked window.
  InfoBuffer *trigger = set(7);
  ASSERT_NE(trigger, nullptr);
  const double inWindow = rms(cursor(1) - kFrom1970, cursor(2) - kFrom1970);
  std::vector<double> phase1 = table_numbers(table_line(trigger, 0), 5);
  ASSERT_GE(phase1.size(), 1u) << table_line(trigger, 0);
  EXPECT_NEAR(phase1[0], inWindow, inWindow * 0.01) << table_line(trigger, 0);

  // The whole record's table: its own span, from its begin in the
  // recorder's list over its rows at its rate, holds the whole dip.
  const std::string list = readFile(kKeptTransients + "/trg_list.xml");
  static const std::regex record(
      "<size>(\\d+)</size>\\s*<time>\\s*<begin>\\s*<seconds>(\\d+)</seconds>\\s*<nanoseconds>(\\d+)</nanoseconds>");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(list, m, record));
  ASSERT_EQ(std::stoi(m[1]), kTriggerRows);
  const double begin = std::stod(m[2]) + std::stod(m[3]) * 1e-9, span = kTriggerRows / kTriggerRate;
  const double whole = rms(begin, begin + span);
  EXPECT_LT(whole, kTransientNominal * 0.95) << "the record holds the dip";
  SetFileType(7);
  ASSERT_EQ(trigger_prep(trigger, 7, 0.0, 4294967295.0, 0, 0, nullptr), 0);
  phase1 = table_numbers(table_line(trigger, 0), 5);
  ASSERT_GE(phase1.size(), 1u) << table_line(trigger, 0);
  EXPECT_NEAR(phase1[0], whole, whole * 0.01) << table_line(trigger, 0);
}
