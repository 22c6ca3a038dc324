// The PC program's share of the whole chain on the kept EN 50160 week
// (tests/integration/corpus/en50160_week.tar.xz, unpacked once):
// - the EN 50160 evaluation of the week to its three outputs as the report
//   panel does it: the week's files loaded, the text view's ASCII report,
//   then its Word (rich text) and Excel (workbook) items; from loading the
//   files to the last output written;
// - the week's RMS graph (the 10-minute RMS values of the four voltages and
//   the four currents: 8 curves of 1008 points) prepared by the program's
//   graph preparation from the loaded values and written by the run-time's
//   PNG writer. Outside the timing: that all 8 x 1008 values were drawn.
//   Counters: the share of preparation, formatting and PNG writer.
// The program's state comes from the suites' fixtures, set up outside any
// timing, so the figures are those of the program's own code.
// "--keep-png=PATH" keeps a copy of the graph's PNG.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_graph_model.h"
#include "cvi_render.h"
#include "cvi_settings.h"
#include "cvi_testdriver.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/harmonic_list.h"
#include "evaluation/index_dat.h"
#include "evaluation/info_buffer.h"
#include "evaluation/rms_prep.h"
#include "evaluation/tests/eval_buffer.h"
#include "evaluation/time_base_offset.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_panel_window.h"
#include "graph/graph_records.h"
#include "program_services.h"
#include "reports/en50160_pages.h"
#include "reports/en50160_report.h"
#include "reports/en50160_report_panel.h"
#include "reports/en50160_services.h"
#include "reports/en50160_weekly.h"
#include "reports/tests/en50160_fixture.h"
#include "reports/tests/export_fixture.h"
#include "reports/tests/week_archive.h"
#include "reports/wordrpt_export.h"
#include "shell/cfg.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "views/flicker_front_end.h"
#include "views/frequency_front_end.h"
#include "views/graph_prep_series.h"
#include "views/harmonic_selection.h"
#include "views/harmonics_front_end.h"
#include "views/rms_front_end.h"
#include "views/unbalance_front_end.h"

namespace fs = std::filesystem;

namespace {

const char *const kPcDefinition = pq_joined_path(PQ_CORPUS_DIR, "/en50160_week.def");
const char kMeasurement[] = "enweek";
// 2024-01-01 00:00 and 2024-01-08 00:00 UTC: the report's week.
constexpr double kMonday = 1704067200.0, kNextMonday = 1704672000.0;
constexpr int kWeekIntervals = 1008;
constexpr int kCurves = 8;
// The choice panel's button of the RMS set.
constexpr int kRmsButton = 9;

std::string WeekFolder;
// "--keep-png=PATH": a copy of the graph's PNG, to look at.
std::string KeptPng;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The PC's copy of the week's definition: the limits the report reads.
DefEntries PcDefinition() {
  DefEntries keys;
  std::ifstream pc(kPcDefinition, std::ios::binary);
  std::string key, value, section;
  std::getline(pc, section);
  while (std::getline(pc, key) && std::getline(pc, value)) {
    if (!key.empty() && key.back() == '\r') key.pop_back();
    if (!value.empty() && value.back() == '\r') value.pop_back();
    std::istringstream words(value);
    std::vector<std::string> values;
    for (std::string w; words >> w;) values.push_back(w);
    keys.push_back({key, values});
  }
  return keys;
}

// The report panel's span as the program's evaluation panel gives it to the
// kernels: the report's week.
int WeekTimepan(void *, double *begin, double *end) {
  const double base = static_cast<std::uint32_t>(UNC_TIME_OFFS);
  *begin = base + kMonday;
  *end = base + kNextMonday;
  return 0;
}

// What the run-time said of a panel, control or menu entry the program used
// that no longer (or never) existed: a fault of the program, not a figure.
std::string HandleFault() {
  for (const std::string &line : cvi_test_log())
    if (line.find("does not exist") != std::string::npos)
      return "the run-time said: " + line;
  return "";
}

// The non-empty files of a folder with the extension.
std::vector<std::string> WrittenFiles(const std::string &folder, const char *extension) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == extension && fs::file_size(e.path(), ec) > 0) found.push_back(e.path().string());
  return found;
}

// The program folder of the report suites with the week's definition and
// the PC's limits; each run writes the three outputs into folders of its own.
class WeekReport : public En50160Test {
 public:
  void TestBody() override {}
  bool Start() {
    SetUp();
    installBuiltMessages();
    // The program's own main window, with the area, tool bar and status
    // line its windows are laid out in.
    if (DiplayMainPanel() != 0) return false;
    // No document viewer: the written files are the result.
    cvi_settings_use_text("");
    fs::copy(VELMORA_CONFIG_DIR, file("macros"), fs::copy_options::recursive);
    fs::copy_file(pq_joined_path(VELMORA_SOURCE_DIR, "/macros/WordExport.doc"), file("macros/WordExport.doc"));
    // The program folder's settings without "PltAveraging".
    writeFile(file("program.ini"), "[Option]\n");
    Vlm695_ResetIniForTests();
    WriteAppIniFile("EXPORT", "Export_CommonMakroPath", file("macros").c_str(), 1);
    return !::testing::Test::HasFailure();
  }
  void Stop() {
    PanelCollection_Free();
    TearDown();
  }

  // One run: the week's files loaded, the ASCII report of the text view,
  // its rich text and its workbook. The seconds it took; negative when an
  // output is missing.
  double Run(int n, std::string *error) {
    const std::string out = file("run" + std::to_string(n));
    fs::create_directories(out + "/archive");
    fs::create_directories(out + "/temp");
    WriteAppIniFile("EXPORT", "TempPath", (out + "/temp").c_str(), 1);
    WriteAppIniFile("EXPORT", "Export_ArchivePath", (out + "/temp").c_str(), 1);
    WriteAppIniFile("EXPORT", "ExcelExport_ArchivePath", (out + "/archive").c_str(), 1);
    cvi_test_clear_popups();
    const auto start = std::chrono::steady_clock::now();
    EN50160_ResetServices();  // the program's own loader over the files
    En50160Services services{};
    services.compareTimepan = WeekTimepan;
    EN50160_RegisterServices(services);
    const std::string definition = WeekFolder + "/" + kMeasurement + ".def";
    install(0, PcDefinition());
    SetDefDataCurrentBuffer(0);
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", definition.c_str());
    IndexDat index{};
    FileTypeChooser_SetCurrent(dataTags_, &index, g_DefFileName);
    if (GetTimeInfo(&index, g_DefFileName, 0, indexTags_, 0, 0) != 0) {
      *error = "the week's index files could not be read";
      return -1;
    }
    const int panel = LoadPanel(0, pq_joined_path(VELMORA_UIR_DIR, "/protokol.uir"), kProtokollPanelId);
    en50160_datastruct *record = EN50160_NewRecord();
    record->panel = panel;
    const double base = static_cast<std::uint32_t>(UNC_TIME_OFFS);
    // The intervals are stamped at their ends: the week's first ends at 00:10.
    const int prepared = wochenprotokoll_prep(record, base + kMonday + 600, base + kNextMonday, 0);
    const int view = prepared == 0 ? EN50160_PanelTextProtokoll_Laden(panel, record, 0) : -1;
    if (view > 0) {
      wordexport(0, kExportItemWord, nullptr, view);
      wordexport(0, kExportItemExcel, nullptr, view);
    }
    const double seconds = SecondsSince(start);
    if (view > 0) fenster_shut(view, 3, EVENT_COMMIT, nullptr, 0, 0);
    EN50160_FreeRecord(record);
    if (panel > 0) DiscardPanel(panel);
    free_index_dat(&index);
    FileTypeChooser_SetCurrent(nullptr, nullptr, nullptr);
    g_DefFileName[0] = '\0';
    if (prepared != 0 || view <= 0) {
      *error = "the week could not be prepared or its text view not written";
      return -1;
    }
    for (const auto &popup : cvi_test_popups()) {
      *error = "the program said: " + popup.title + ": " + popup.message;
      return -1;
    }
    if (!(*error = HandleFault()).empty()) return -1;
    // The report covers the whole week: every 10-minute interval present.
    std::ifstream ascii(out + "/temp/EN50160_Protocol.txt", std::ios::binary);
    std::ostringstream text;
    text << ascii.rdbuf();
    if (text.str().find("10-minute intervals present:  100.00%") == std::string::npos) {
      *error = "the ASCII report in " + out + "/temp does not cover the whole week";
      return -1;
    }
    if (WrittenFiles(out + "/archive", ".rtf").size() != 1) {
      *error = "no rich-text report in " + out + "/archive";
      return -1;
    }
    if (WrittenFiles(out + "/temp", ".xlsx").size() != 1) {
      *error = "no workbook in " + out + "/temp";
      return -1;
    }
    fs::remove_all(out);
    return seconds;
  }

 private:
  char dataTags_[kFileTypeKinds][kFileTypeTagSize] = {"EN", "TD", "TL", "TSH", "CUT", "TVS", "MW", "TRG", "TN",
                                                       "RND", "",   "M4", "RTO", "RTT", "",    "RTC", "",   "RT4"};
  char indexTags_[kFileTypeKinds][kFileTypeTagSize] = {"ENI", "TDI", "TLI", "TSI", "CUI", "TVI", "MWI", "TRI", "TNI",
                                                        "RNI", "",    "M4I", "RTI", "RTJ", "",    "RCI", "",    "R4I"};
};

void BM_En50160WeekToThreeOutputs(benchmark::State &state) {
  if (WeekFolder.empty()) {
    state.SkipWithError("the kept week could not be unpacked");
    return;
  }
  WeekReport report;
  if (!report.Start()) {
    state.SkipWithError("the program folder could not be set up");
    report.Stop();
    return;
  }
  int n = 0;
  double total = 0;
  for (auto _ : state) {
    std::string error;
    const double seconds = report.Run(n++, &error);
    if (seconds < 0) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  if (n > 0) state.counters["seconds"] = total / n;
  report.Stop();
}
BENCHMARK(BM_En50160WeekToThreeOutputs)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The program with its library set, the week opened in the evaluation panel
// with its 10-minute values over the whole span and its RMS set prepared.
class WeekGraph : public ExportTest {
 public:
  void TestBody() override {}
  bool Start(std::string *error) {
    SetUp();
    installBuiltMessages();
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
    if (DiplayMainPanel() != 0) return fail(error, "the main window did not open");
    Velmora_RegisterServices();
    EvaluationPanel_RegisterCallbacks();
    RmsFrontEnd_Register();
    UnbalanceFrontEnd_Register();
    HarmonicsFrontEnd_Register();
    FrequencyFrontEnd_Register();
    FlickerFrontEnd_Register();
    HarmonicList_Register();
    HarmonicSelection_Register();
    EN50160Pages_RegisterCallbacks();
    std::string types = "NrOfFiletypes\n5\n";
    int n = 1;
    for (const char *tag : {"EN ENI", "TD TDI", "TL TLI", "TSH TSI", "CUT CUI"})
      types += "Filetype" + std::to_string(n++) + "\n" + tag + " K31CX2\n";
    writeFile(file("Types.cfg"), types);
    if (FileTypenInitialisieren("Types.cfg") != 0) return fail(error, "the file types could not be set");
    char project[1024] = "";
    GetProjectDir(project);
    fs::copy(pq_joined_path(VELMORA_CONFIG_DIR, "/VarListDef"), std::string(project) + "/VarListDef",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy_file(pq_joined_path(VELMORA_CONFIG_DIR, "/format2k.dat"), std::string(project) + "/format2k.dat",
                  fs::copy_options::overwrite_existing);
    useTemplateText(readFile(pq_joined_path(VELMORA_CONFIG_DIR, "/ini7140.def")));
    GraphState_Reset();
    GraphControl_ResetForTests();
    Graph_RegisterCallbacks();
    HarmonicList_SetSelectedValue(1);

    const std::string definition = WeekFolder + "/" + kMeasurement + ".def";
    if (read_def(definition.c_str(), 0, static_cast<long>(fs::file_size(definition)), 0) < 0)
      return fail(error, "the week's definition could not be read");
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", definition.c_str());
    if (Auswert_Panel_Start_Proc() != 0) return fail(error, "the evaluation panel did not open");
    evaluation_ = PanelCollection_ExistPanel("AUSWERT");
    if (evaluation_ <= 0 || SetFileType(3) < 0) return fail(error, "the 10-minute values could not be chosen");
    int mode = 0;
    double lo = 0, hi = 0;
    GetAxisScalingMode(evaluation_, kAuswertGraph, VAL_XAXIS, &mode, &lo, &hi);
    SetGraphCursor(evaluation_, kAuswertGraph, 1, lo, 50.0);
    SetGraphCursor(evaluation_, kAuswertGraph, 2, hi, 50.0);
    PosCursor(evaluation_, kAuswertGraph, EVENT_VAL_CHANGED, nullptr, 0, 0);
    // The RMS set, chosen as by its button, prepared over the whole span.
    const int choicePanel = get_ChooseEvalSetHandle();
    void *chosen = nullptr;
    GetCtrlAttribute(choicePanel, kRmsButton, ATTR_CALLBACK_DATA, &chosen);
    if (!chosen) return fail(error, "no RMS set to choose");
    ChooseEvaluationSet(choicePanel, kRmsButton, EVENT_COMMIT, chosen, 0, 0);
    void *data = nullptr;
    const int setPanel = static_cast<InfoBuffer *>(chosen)->eval_panel;
    if (setPanel <= 0 || GetChainedPanelCallbackData(setPanel, "data", &data) < 0 || !data)
      return fail(error, "the RMS set has no data");
    rms_ = static_cast<InfoBuffer *>(data);
    // The report's week: its intervals are stamped at their ends, the first
    // at Monday 00:10, and the loader takes a stamp equal to the span's begin.
    const double base = static_cast<std::uint32_t>(UNC_TIME_OFFS);
    const double begin = base + kMonday + 600, end = base + kNextMonday;
    if (rms_prep(rms_, 3, begin, end, 0) != 0) return fail(error, "the RMS values could not be loaded");
    // The four voltages and the four currents: the three phases' and the
    // fourth input's RMS values.
    for (const char *name : {"Urms", "Ump", "Irms", "Imp"}) {
      const int entry = GetInfoBufferFromEvaluationName(rms_, name);
      if (entry < 0) return fail(error, "an RMS quantity is missing in the RMS set");
      entries_.push_back(static_cast<uint16_t>(entry));
    }
    return true;
  }
  void Stop() {
    discardGraphs();
    if (evaluation_ > 0 && PanelCollection_ExistPanel("AUSWERT") == evaluation_)
      Auswert_Pan_Close(evaluation_, kAuswertClose, EVENT_COMMIT, nullptr, 0, 0);
    g_DefFileName[0] = '\0';
    PanelCollection_Free();
    TearDown();
  }

  // The graph prepared and formatted as the program shows it, written as
  // PNG: the first quantity opens the graph panel, the others are added to it.
  int Draw(const std::string &png) {
    auto mark = std::chrono::steady_clock::now();
    int panel = 0;
    for (uint16_t entry : entries_) {
      uint16_t selection[kGraphChannels] = {entry};
      const int shown = gr_prepXt(0, rms_, selection);
      if (shown <= 0 || (panel > 0 && shown != panel)) return -1;
      // The graph panel's add switch on, as the user sets it: the next
      // quantities join this graph.
      if (panel == 0) Set_AddPlotsToGraph(shown);
      panel = shown;
    }
    prepSeconds_ += SecondsSince(mark);
    mark = std::chrono::steady_clock::now();
    if (GraphPanelFormatierenUndAnzeigen(panel) != 0) return -1;
    formatSeconds_ += SecondsSince(mark);
    mark = std::chrono::steady_clock::now();
    if (cvi_render_panel_png(panel, png.c_str()) != 0) return -1;
    pngSeconds_ += SecondsSince(mark);
    return panel;
  }

  // The values of each data curve drawn on the graph panel's graph. A
  // value stamped at its interval's end is drawn as a step over the
  // interval: a curve's first point is its first interval's begin, one
  // interval before the first value's stamp, at the first value.
  static std::vector<size_t> Curves(int panel) {
    std::vector<size_t> values;
    cvi::Ctrl *c = nullptr;
    cvi::GraphState *g = nullptr;
    if (cvi::lookup_graph(panel, kGrGraph, &c, &g) < 0) return values;
    for (const cvi::Plot &p : g->plots) {
      if (p.kind != cvi::PlotData || p.x.size() < 2) continue;
      const bool begins = p.x[1] - p.x[0] == 600 && p.y[0] == p.y[1];
      values.push_back(p.x.size() - (begins ? 1 : 0));
    }
    return values;
  }

  // The graph panels closed as their close button closes them.
  void discardGraphs() {
    for (int panel; (panel = cvi_test_find_panel("GRPANEL")) != 0;) {
      Reset_AddPlotsToGraph(panel);
      graph_close(panel);
    }
  }

  std::string Folder() const { return dir_; }
  // Where a drawing's time went, summed over the drawings.
  double prepSeconds_ = 0, formatSeconds_ = 0, pngSeconds_ = 0;

 private:
  bool fail(std::string *error, const char *what) {
    *error = what;
    return false;
  }
  int evaluation_ = 0;
  InfoBuffer *rms_ = nullptr;
  std::vector<uint16_t> entries_;
};

void BM_WeekRmsGraphToPng(benchmark::State &state) {
  if (WeekFolder.empty()) {
    state.SkipWithError("the kept week could not be unpacked");
    return;
  }
  WeekGraph graph;
  std::string error;
  if (!graph.Start(&error)) {
    state.SkipWithError(error.c_str());
    graph.Stop();
    return;
  }
  const std::string png = graph.Folder() + "/week_rms.png";
  bool checked = false;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int panel = graph.Draw(png);
    state.SetIterationTime(SecondsSince(start));
    if (panel <= 0) {
      state.SkipWithError("the graph was not drawn");
      break;
    }
    if (const std::string fault = HandleFault(); !fault.empty()) {
      state.SkipWithError(fault.c_str());
      break;
    }
    if (!checked) {
      // Every curve whole: 8 of the week's 1008 intervals each.
      const std::vector<size_t> curves = WeekGraph::Curves(panel);
      size_t values = 0;
      bool whole = curves.size() == kCurves;
      for (size_t n : curves) {
        values += n;
        whole = whole && n == kWeekIntervals;
      }
      struct stat st {};
      if (!whole || stat(png.c_str(), &st) != 0 || st.st_size < 1000) {
        const std::string said = "drawn " + std::to_string(curves.size()) + " curves, " + std::to_string(values) +
                                 " values; want " + std::to_string(kCurves) + " x " + std::to_string(kWeekIntervals);
        state.SkipWithError(said.c_str());
        break;
      }
      if (!KeptPng.empty()) fs::copy_file(png, KeptPng, fs::copy_options::overwrite_existing);
      state.counters["curves"] = static_cast<double>(curves.size());
      state.counters["points"] = static_cast<double>(values);
      state.counters["png_bytes"] = static_cast<double>(st.st_size);
      checked = true;
    }
    graph.discardGraphs();
  }
  if (state.iterations() > 0) {
    const double n = static_cast<double>(state.iterations());
    state.counters["prep_ms"] = 1e3 * graph.prepSeconds_ / n;
    state.counters["format_ms"] = 1e3 * graph.formatSeconds_ / n;
    state.counters["png_ms"] = 1e3 * graph.pngSeconds_ / n;
  }
  graph.Stop();
}
BENCHMARK(BM_WeekRmsGraphToPng)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  std::vector<char *> arguments;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--keep-png=", 11) == 0)
      KeptPng = argv[i] + 11;
    else
      arguments.push_back(argv[i]);
  }
  int count = static_cast<int>(arguments.size());
  WeekFolder = WeekArchive_Unpack("bench_week");
  benchmark::Initialize(&count, arguments.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  WeekArchive_Remove(&WeekFolder);
  return 0;
}
