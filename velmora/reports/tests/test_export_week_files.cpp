// The export chain over the EN 50160 week the simulated recorder recorded
// and the transfer kept (tests/integration/corpus/en50160_week.tar.xz): the
// measurement is opened in the evaluation panel as a user opens it, graphs
// are shown through the graph preparations with the item list editor open,
// the list is saved, and after a restart of the program's state the export
// generator replays it on the reloaded measurement. Values are checked
// against the scenario (en50160_week.scn), never against the program's own
// output. PQ_EN50160_WEEK_ARCHIVE names another archive (a shortened
// recording: the checks that need Tuesday to Sunday are left out there);
// without an archive the tests are skipped.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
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
#include "evaluation/fre_prep.h"
#include "evaluation/harmonic_list.h"
#include "evaluation/harmonics_prep.h"
#include "evaluation/info_buffer.h"
#include "evaluation/rms_prep.h"
#include "evaluation/tests/eval_buffer.h"
#include "export_fixture.h"
#include "graph/graph_control.h"
#include "graph/graph_records.h"
#include "office_test_support.h"
#include "program_services.h"
#include "reports/en50160_pages.h"
#include "reports/en50160_report_panel.h"
#include "reports/export_generator.h"
#include "reports/export_item_list.h"
#include "reports/export_protocol_object.h"
#include "reports/export_runs.h"
#include "reports/export_settings.h"
#include "reports/wordrpt_export.h"
#include "shell/cfg.h"
#include "shell/custom_naming.h"
#include "shell/office_automation.h"
#include "shell/panel_collection.h"
#include "shell/program_type.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "views/export_recording.h"
#include "views/flicker_front_end.h"
#include "views/frequency_front_end.h"
#include "views/graph_prep_bars.h"
#include "views/graph_prep_series.h"
#include "views/harmonic_selection.h"
#include "views/harmonics_front_end.h"
#include "views/rms_front_end.h"
#include "views/unbalance_front_end.h"
#include "week_archive.h"

namespace fs = std::filesystem;

namespace {

const char kExportedMeasurement[] = "enweek";
// 2024-01-01 00:00 UTC, and the seconds from 1900 to 1970 the evaluation counts.
constexpr double kExportedMonday = 1704067200.0, kFrom1900 = 2208988800.0;
// The recording began an hour before Monday.
constexpr double kRecordingBegin = kExportedMonday - 3600.0;
// L1 at 200 V on Tuesday 00:00-08:00.
constexpr double kTuesdayBegin = kExportedMonday + 86400.0, kTuesdayEnd = kTuesdayBegin + 8 * 3600.0;
// The choice panel's buttons of the three sets.
enum { kFrequencyButton = 4, kRmsButton = 9, kHarmonicsButton = 13 };
// The harmonics panel's ring of absolute and relative values.
enum { kRelativeControl = 16, kRelativeToFundamental = 2 };


void *chained(int panel, const char *name) {
  void *data = nullptr;
  if (panel <= 0 || GetChainedPanelCallbackData(panel, name, &data) < 0) return nullptr;
  return data;
}

std::vector<std::string> fieldsOf(const std::string &line) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t at; (at = line.find(';', from)) != std::string::npos; from = at + 1) fields.push_back(line.substr(from, at - from));
  fields.push_back(line.substr(from));
  return fields;
}

// Column bits of an item with n data columns: the time column's and one per data column.
int columnBits(int n) { return 128 * ((1 << (n + 1)) - 1); }

class ExportWeekFiles : public ExportTest {
 protected:
  static void SetUpTestSuite() { folder_ = WeekArchive_Unpack("export_week"); }
  static void TearDownTestSuite() { WeekArchive_Remove(&folder_); }

  void SetUp() override {
    ExportTest::SetUp();
    if (folder_.empty()) GTEST_SKIP() << "no recorded week at " << WeekArchive_Path();
    installBuiltMessages();
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
    if (!PanelCollection_Exists()) PanelCollection_Create();
    // The program's library set, as the program registers it at start-up.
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
    EN50160Report_RegisterCallbacks();
    WordExport_RegisterCallbacks();
    // The file types of a second-generation recorder the transfer keeps.
    std::string types = "NrOfFiletypes\n5\n";
    int n = 1;
    for (const char *tag : {"EN ENI", "TD TDI", "TL TLI", "TSH TSI", "CUT CUI"})
      types += "Filetype" + std::to_string(n++) + "\n" + tag + " K31CX2\n";
    writeFile(file("Types.cfg"), types);
    ASSERT_EQ(FileTypenInitialisieren("Types.cfg"), 0);
    // The program folder's layout and variable lists the preparations read.
    char project[1024] = "";
    GetProjectDir(project);
    fs::copy(pq_joined_path(VELMORA_CONFIG_DIR, "/VarListDef"), std::string(project) + "/VarListDef",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy_file(pq_joined_path(VELMORA_CONFIG_DIR, "/format2k.dat"), std::string(project) + "/format2k.dat",
                  fs::copy_options::overwrite_existing);
    // Definitions are read through the program's template of a
    // second-generation recorder, as the program does.
    useTemplateText(readFile(pq_joined_path(VELMORA_CONFIG_DIR, "/ini7140.def")));
    resetGraphs();
    list_ = file("week_items.ini");
  }
  void TearDown() override {
    if (!folder_.empty()) {
      closeMeasurement();
      if (ProtocolObject *left = NewProtocolObject()) DelProtocolObject(left);
      if (g_ListBoxHandle > 0) DiscardPanel(g_ListBoxHandle);
      g_ListBoxHandle = -1;
      ExportRecording_Register(nullptr);
      HarmonicList_SetSelectedValue(1);
      PanelCollection_Free();
    }
    ExportTest::TearDown();
  }

  void resetGraphs() {
    GraphState_Reset();
    GraphControl_ResetForTests();
    Graph_RegisterCallbacks();
    HarmonicList_SetSelectedValue(1);
  }
  void discardGraphs() {
    // Discarding a graph panel frees its record and diagrams.
    while (int panel = cvi_test_find_panel("GRPANEL")) DiscardPanel(panel);
  }

  // The week's definition opened in the evaluation panel, its 10-minute
  // values (TSH) chosen with the cursors over the whole span.
  void openMeasurement() {
    const std::string definition =
        (measurement_.empty() ? folder_ : measurement_) + "/" + kExportedMeasurement + ".def";
    ASSERT_TRUE(fs::exists(definition)) << definition;
    ASSERT_GE(read_def(definition.c_str(), 0, static_cast<long>(fs::file_size(definition)), 0), 0);
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", definition.c_str());
    EvaluationPanel_RegisterCallbacks();
    ASSERT_EQ(Auswert_Panel_Start_Proc(), 0);
    evaluation_ = PanelCollection_ExistPanel("AUSWERT");
    ASSERT_GT(evaluation_, 0);
    ASSERT_GE(SetFileType(3), 0);
    int mode = 0;
    double lo = 0, hi = 0;
    GetAxisScalingMode(evaluation_, kAuswertGraph, VAL_XAXIS, &mode, &lo, &hi);
    SetGraphCursor(evaluation_, kAuswertGraph, 1, lo, 50.0);
    SetGraphCursor(evaluation_, kAuswertGraph, 2, hi, 50.0);
    PosCursor(evaluation_, kAuswertGraph, EVENT_VAL_CHANGED, nullptr, 0, 0);
  }
  void closeMeasurement() {
    discardGraphs();
    if (evaluation_ > 0 && PanelCollection_ExistPanel("AUSWERT") == evaluation_)
      Auswert_Pan_Close(evaluation_, kAuswertClose, EVENT_COMMIT, nullptr, 0, 0);
    evaluation_ = 0;
    g_DefFileName[0] = '\0';
  }

  // A set chosen as by its button; its display record.
  InfoBuffer *choose(int button) {
    const int choicePanel = get_ChooseEvalSetHandle();
    EXPECT_GT(choicePanel, 0);
    void *record = nullptr;
    GetCtrlAttribute(choicePanel, button, ATTR_CALLBACK_DATA, &record);
    EXPECT_NE(record, nullptr) << "button " << button;
    if (!record) return nullptr;
    ChooseEvaluationSet(choicePanel, button, EVENT_COMMIT, record, 0, 0);
    const int setPanel = static_cast<InfoBuffer *>(record)->eval_panel;
    EXPECT_GT(setPanel, 0) << "button " << button;
    auto *data = static_cast<InfoBuffer *>(chained(setPanel, "data"));
    EXPECT_NE(data, nullptr) << "button " << button;
    return data;
  }
  static int entry(InfoBuffer *data, const char *name) {
    const int e = GetInfoBufferFromEvaluationName(data, name);
    EXPECT_GE(e, 0) << name;
    return e;
  }

  // With the item list editor open, the three graphs shown on the week:
  // the RMS level-time graph of "Urms" over the 10-minute values, the
  // harmonics spectrum of order 5 relative to the fundamental and the
  // frequency's probability graph. relative_ is control 16 as it was.
  void showThreeGraphs() {
    ASSERT_NO_FATAL_FAILURE(openMeasurement());
    ASSERT_EQ(openEditor(list_), 0);
    ASSERT_EQ(get_add_ini_on(), 1);
    double begin = 0, end = 0;

    // The RMS level-time graph.
    InfoBuffer *rms = choose(kRmsButton);
    ASSERT_NE(rms, nullptr);
    compare_timepan(rms, &begin, &end);
    ASSERT_EQ(rms_prep(rms, 3, begin, end, 0), 0);
    const uint16_t urms[kGraphChannels] = {static_cast<uint16_t>(entry(rms, "Urms"))};
    ASSERT_GT(gr_prepXt(0, rms, urms), 0);

    // The spectrum of order 5.
    InfoBuffer *harmonics = choose(kHarmonicsButton);
    ASSERT_NE(harmonics, nullptr);
    // Order 5 picked in the harmonics list popup.
    ASSERT_GT(g_ListBoxHandle, 0);
    FillHarmonicListWithDate(g_ListBoxHandle, 2, 0);
    HarmonicList_SetSelectedValue(5);
    const int harmonicsPanel = harmonics->eval_panel;
    SetCtrlAttribute(harmonicsPanel, kRelativeControl, ATTR_DIMMED, 0);
    SetCtrlVal(harmonicsPanel, kRelativeControl, kRelativeToFundamental);
    GetCtrlVal(harmonicsPanel, kRelativeControl, &relative_);
    compare_timepan(harmonics, &begin, &end);
    ASSERT_EQ(ob_prep(harmonics, 3, begin, end, 0, 0), 0);
    const uint16_t spectrum[kGraphChannels] = {static_cast<uint16_t>(entry(harmonics, "URmsValues"))};
    ASSERT_GT(gr_prepRmsBar(0, harmonics, spectrum), 0);

    // The frequency's probability graph.
    InfoBuffer *frequency = choose(kFrequencyButton);
    ASSERT_NE(frequency, nullptr);
    compare_timepan(frequency, &begin, &end);
    ASSERT_EQ(frequenz_prep(frequency, 3, begin, end, 0), 0);
    const uint16_t fmean[kGraphChannels] = {static_cast<uint16_t>(entry(frequency, "fmean"))};
    ASSERT_GT(gr_prepP(0, frequency, fmean), 0);
  }

  // The program restarted: nothing of the session is left but its files;
  // the measurement opened again and the generator's settings completed.
  void restart() {
    closeMeasurement();
    ExportItems_Free();
    resetGraphs();
    ASSERT_NO_FATAL_FAILURE(openMeasurement());
    g_ListBoxHandle = LoadPanel(0, "lstpopup.uir", 1);
    ASSERT_GT(g_ListBoxHandle, 0);
  }

  static std::string folder_;
  std::string measurement_;  // a copy of the week's folder, else the unpacked one
  std::string list_;
  int relative_ = -1;
  int evaluation_ = 0;
};

std::string ExportWeekFiles::folder_;

// Seconds since 1970 of an item's time value.
double unixSeconds(const prot_datastruct *item, double x) { return item->begin_time + x - kFrom1900; }

std::string readFileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<double> columnValues(const prot_bufstruct &b) {
  std::vector<double> out;
  for (int k = 0; k < b.count; k++) {
    if (b.element_kind == kProtElementFloat) out.push_back(static_cast<const float *>(b.values)[k]);
    else if (b.element_kind == kProtElementTime) out.push_back(static_cast<const double *>(b.values)[k]);
    else out.push_back(static_cast<const int32_t *>(b.values)[k]);
  }
  return out;
}

TEST_F(ExportWeekFiles, TheShownGraphsAreRecordedAndReplayedAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(showThreeGraphs());
  ASSERT_EQ(saveEditor(list_), 0);
  EXPECT_EQ(get_add_ini_on(), 0);
  const IniRead ini = readIni(list_);
  ASSERT_EQ(ini.keys("TSH"), (std::vector<std::string>{"Item1", "Item2", "Item3"})) << readFile(list_);
  // Saved group by group; each line keeps its item number in field 0.
  std::map<std::string, std::vector<std::string>> byNumber;
  for (const char *key : {"Item1", "Item2", "Item3"}) {
    const std::vector<std::string> fields = fieldsOf(ini.value("TSH", key));
    byNumber[fields[0]] = fields;
  }
  const std::vector<std::string> item1 = byNumber["1"], item2 = byNumber["2"], item3 = byNumber["3"];
  ASSERT_GE(item1.size(), 10u);
  ASSERT_GE(item2.size(), 10u);
  ASSERT_GE(item3.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(item1.begin(), item1.begin() + 9),
            (std::vector<std::string>{"1", "eval_rms", "xt", "Urms", "", "", std::to_string(columnBits(3)), "-1", "0"}));
  EXPECT_EQ(std::vector<std::string>(item2.begin(), item2.begin() + 4),
            (std::vector<std::string>{"2", "eval_ober", "rms_bar(-1, " + std::to_string(relative_) + ")", "URmsValues"}));
  EXPECT_EQ(item2[6], std::to_string(columnBits(3)));
  EXPECT_EQ(std::vector<std::string>(item3.begin(), item3.begin() + 4),
            (std::vector<std::string>{"3", "eval_freq", "p", "fmean"}));
  EXPECT_EQ(item3[6], std::to_string(columnBits(1)));
  EXPECT_EQ(programIni().value("EXPORT", "ExportGenerator_ConfigFile"), list_);

  ASSERT_NO_FATAL_FAILURE(restart());
  writeFile(file("macro.xls"), "macro");
  WriteAppIniFile("EXPORT", "ExportGenerator_MacroFile", file("macro.xls").c_str(), 0);
  WriteAppIniFile("EXPORT", "ExcelExport_ArchivePath", dir_.c_str(), 0);
  ProtocolObject *object = start_protocol_server();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(ExportGenerator_LeftOut(), 0);
  ASSERT_EQ(object->processed_items, 3);
  ASSERT_EQ(object->item_count, 3);
  // One position per item in the order of the list's keys, each with its number.
  const prot_datastruct *numbered[4] = {};
  for (int k = 0; k < 3; k++) {
    const int number = object->items[k]->item_flags & kProtItemNumberMask;
    EXPECT_EQ(std::to_string(number), fieldsOf(ini.value("TSH", "Item" + std::to_string(k + 1)))[0]) << "position " << k;
    ASSERT_TRUE(number >= 1 && number <= 3 && !numbered[number]) << "position " << k << " number " << number;
    numbered[number] = object->items[k];
  }

  // RMS: L1 at 230 V, and 200 V inside the Tuesday stretch (an interval
  // on either side of its edges is left out: the signal started with the
  // recorder's first read, seconds after the scenario's clock).
  const prot_datastruct *level = numbered[1];
  ASSERT_GE(level->buffer_count, 4);
  const std::vector<double> times = columnValues(level->buffers[0]);
  const std::vector<double> l1 = columnValues(level->buffers[1]);
  ASSERT_EQ(times.size(), l1.size());
  ASSERT_GT(times.size(), 12u);
  int outside = 0, inside = 0;
  const double first = unixSeconds(level, times.front()), last = unixSeconds(level, times.back());
  EXPECT_GE(first, kRecordingBegin) << "inside the measurement";
  EXPECT_LE(last, kExportedMonday + 7 * 86400.0 + 600.0) << "inside the measurement";
  const auto *status = static_cast<const uint32_t *>(level->buffers[1].aux2);
  int missing = 0;
  for (size_t r = 0; r < times.size(); r++) {
    const double t = unixSeconds(level, times[r]);  // the interval's end
    // An interval the recorder did not store is kept as missing (status bit
    // 0, or a zero where the item carries no status words).
    if ((status && (status[r] & 1u)) || l1[r] == 0.0) {
      missing++;
      continue;
    }
    if (t - 600.0 >= kTuesdayBegin + 600.0 && t <= kTuesdayEnd - 600.0) {
      inside++;
      EXPECT_NEAR(l1[r], 200.0, 2.0) << "interval ending " << static_cast<long long>(t);
    } else if (t <= kTuesdayBegin - 600.0 || t - 600.0 >= kTuesdayEnd + 600.0) {
      outside++;
      EXPECT_NEAR(l1[r], 230.0, 2.3) << "interval ending " << static_cast<long long>(t);
    }
  }
  EXPECT_GT(outside, 12);
  if (WeekArchive_IsWholeWeek()) {
    EXPECT_GE(inside, 40);
    EXPECT_LE(missing, 2) << "only the first intervals may be incomplete";
  }

  // Order 5: 3 % on L1 and L2.
  const prot_datastruct *fifth = numbered[2];
  // The spectrum of the week (the harmonics panel's bar spectrum, its ring
  // at absolute values): the orders, then a column of each phase. Order 5
  // stands out on L1 and L2; over the whole week it is 3 % of 230 V (the
  // level stretches of L1 and L2 lower it by less than 0.05 V).
  ASSERT_GE(fifth->buffer_count, 4);
  const std::vector<double> orders = columnValues(fifth->buffers[0]);
  const size_t five = std::find(orders.begin(), orders.end(), 5.0) - orders.begin();
  ASSERT_LT(five, orders.size());
  for (int p = 1; p <= 2; p++) {
    const std::vector<double> values = columnValues(fifth->buffers[p]);
    ASSERT_GT(values.size(), five) << "phase " << p;
    for (size_t k = 0; k < values.size(); k++) {
      if (k != five) {
        EXPECT_LT(values[k], values[five] / 10) << "phase " << p << " order " << orders[k];
      }
    }
    if (WeekArchive_IsWholeWeek()) {
      EXPECT_NEAR(values[five], 0.03 * 230.0, 0.001 * 230.0) << "phase " << p;
    }
  }
  // L3 has no fifth but Friday's 250 Hz burst of 16.1 V for 12 of the
  // span's 169 hours (from Sunday 23:00): their quadratic mean.
  if (WeekArchive_IsWholeWeek()) {
    EXPECT_NEAR(columnValues(fifth->buffers[3])[five], 16.1 * std::sqrt(12.0 / 169.0), 0.05) << "L3";
  } else {
    EXPECT_LT(columnValues(fifth->buffers[3])[five], 0.1 * columnValues(fifth->buffers[1])[five]) << "L3";
  }

  // Frequency: a distribution centred at 50.00 Hz; the ramp to 49.3 Hz of
  // Sunday 22:00 holds 12 of the week's 1008 intervals.
  const prot_datastruct *distribution = numbered[3];
  ASSERT_GE(distribution->buffer_count, 2);
  const std::vector<double> hertz = columnValues(distribution->buffers[0]);
  const std::vector<double> share = columnValues(distribution->buffers[1]);
  ASSERT_EQ(hertz.size(), share.size());
  ASSERT_FALSE(hertz.empty());
  double total = 0, weighted = 0, low = 0;
  for (size_t k = 0; k + 1 < share.size(); k++) {
    // A probability curve: the share of the values above each class. An
    // interval the recorder did not store reads 0 Hz: not a frequency.
    if (hertz[k] < 45.0) continue;
    const double in = std::fabs(share[k] - share[k + 1]);
    total += in;
    weighted += in * hertz[k];
    if (std::fabs(hertz[k] - 49.3) < 0.05) low += in;
  }
  ASSERT_GT(total, 0.0);
  // Centred at 50.00 Hz, within a class of the curve.
  const double classWidth = hertz.size() > 1 ? std::fabs(hertz[1] - hertz[0]) : 0.0;
  EXPECT_NEAR(weighted / total, 50.0, std::max(0.01, classWidth) + (WeekArchive_IsWholeWeek() ? 0.01 : 0.0));
  if (WeekArchive_IsWholeWeek()) {
    EXPECT_GE(100.0 * low / total, 1.0);
    EXPECT_LE(100.0 * low / total, 1.5);
  }
  DelProtocolObject(object);
}

// The cells of a workbook's first sheet as openpyxl reads them: row ->
// column letter -> (type, text).
std::map<int, std::map<std::string, std::pair<std::string, std::string>>> workbookCells(const std::string &xlsx) {
  std::map<int, std::map<std::string, std::pair<std::string, std::string>>> cells;
  std::istringstream in(openpyxl_cells(xlsx));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string coordinate, type, text;
    words >> coordinate >> type;
    std::getline(words, text);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    size_t digits = coordinate.find_first_of("0123456789");
    if (digits == std::string::npos || digits == 0) continue;
    cells[std::atoi(coordinate.c_str() + digits)][coordinate.substr(0, digits)] = {type, text};
  }
  return cells;
}

// "dd.mm.yyyy hh:mm:ss..." as UTC seconds since 1970, or -1.
double cellTime(const std::string &text) {
  int d = 0, m = 0, y = 0, hh = 0, mm = 0, ss = 0;
  if (std::sscanf(text.c_str(), "%d.%d.%d %d:%d:%d", &d, &m, &y, &hh, &mm, &ss) != 6) return -1;
  struct tm t {};
  t.tm_mday = d;
  t.tm_mon = m - 1;
  t.tm_year = y - 1900;
  t.tm_hour = hh;
  t.tm_min = mm;
  t.tm_sec = ss;
  return static_cast<double>(timegm(&t));
}

// L1's value of every dated row of a CSV LibreOffice wrote (comma
// separated, points as decimal separators; the flag column between the
// time and L1): date text -> value.
std::map<std::string, double> libreOfficeL1(const std::string &csv) {
  std::map<std::string, double> out;
  std::istringstream in(readFileText(csv));
  for (std::string line; std::getline(in, line);) {
    // The time text holds a comma: LibreOffice quotes it.
    if (line.empty() || line[0] != '"') continue;
    const size_t quote = line.find('"', 1);
    if (quote == std::string::npos || quote + 1 >= line.size() || line[quote + 1] != ',') continue;
    const std::string time = line.substr(1, quote - 1);
    if (cellTime(time) < 0) continue;
    std::string rest = line.substr(quote + 2);
    rest.erase(0, rest.find(',') + 1);  // the flag column
    out[time] = std::atof(rest.substr(0, rest.find(',')).c_str());
  }
  return out;
}

// The Excel run of the item list after a restart, the week's definition
// with flagging on: the export data file and the workbook the macro
// stand-in makes of it, read by openpyxl and by LibreOffice. The RMS block
// is the first: its time column, the flag column, then L1, L2 and L3. The
// flag marks exactly the interval of Monday's dip, swell and interruption.
TEST_F(ExportWeekFiles, TheExcelRunWritesTheRmsBlockOfTheWeek) {
  ASSERT_NO_FATAL_FAILURE(showThreeGraphs());
  ASSERT_EQ(saveEditor(list_), 0);
  ASSERT_NO_FATAL_FAILURE(restart());
  OfficeFolder office;
  Export_DefaultPfadeSetzen();
  fs::create_directories(file("Export"));
  fs::copy_file(pq_joined_path(VELMORA_SOURCE_DIR, "/export/Export_to_Word.xls"), file("Export/Export_to_Word.xls"),
                fs::copy_options::overwrite_existing);
  WriteAppIniFile("EXPORT", "ExportGenerator_MacroFile", file("Export/Export_to_Word.xls").c_str(), 0);
  fs::create_directories(file("archive"));
  WriteAppIniFile("EXPORT", "ExcelExport_ArchivePath", file("archive").c_str(), 0);
  WriteAppIniFile_Integer("EXPORT", "ExportGenerator_AddEN50160", 0);
  cvi_test_clear_popups();
  ASSERT_EQ(Start_Excel_Eval(), 0);
  for (const auto &shown : cvi_test_popups()) ADD_FAILURE() << shown.title << ": " << shown.message;
  ShutdownExcel(1);
  EXPECT_TRUE(fs::exists(file("Temp/TmpData.csv")));
  std::string xlsx;
  for (const auto &e : fs::directory_iterator(file("archive")))
    if (e.path().extension() == ".xlsx") xlsx = e.path().string();
  ASSERT_FALSE(xlsx.empty()) << "no workbook in the archive folder";
  const auto cells = workbookCells(xlsx);
  int outside = 0, inside = 0, missing = 0;
  std::vector<double> flagged;
  std::map<std::string, double> read;
  for (const auto &row : cells) {
    auto a = row.second.find("A");
    if (a == row.second.end()) continue;
    const double t = cellTime(a->second.second);
    if (t < 0) continue;
    auto flag = row.second.find("B");
    if (flag != row.second.end() && flag->second.second == FlaggedCharacter()) flagged.push_back(t);
    auto b = row.second.find("C");
    ASSERT_NE(b, row.second.end()) << "row " << row.first;
    EXPECT_TRUE(b->second.first == "float" || b->second.first == "int") << "row " << row.first << " " << b->second.second;
    const double l1 = std::atof(b->second.second.c_str());
    read[a->second.second] = l1;
    if (l1 == 0.0) {
      missing++;  // an interval the recorder did not store
      continue;
    }
    if (t - 600.0 >= kTuesdayBegin + 600.0 && t <= kTuesdayEnd - 600.0) {
      inside++;
      EXPECT_NEAR(l1, 200.0, 2.0) << "row " << row.first;
    } else if (t <= kTuesdayBegin - 600.0 || t - 600.0 >= kTuesdayEnd + 600.0) {
      outside++;
      EXPECT_NEAR(l1, 230.0, 2.3) << "row " << row.first;
    }
  }
  EXPECT_GT(outside, 12);
  if (WeekArchive_IsWholeWeek()) {
    EXPECT_GE(inside, 40);
    EXPECT_LE(missing, 2);
  }
  // The row stamped at the end of Monday 12:00-12:10.
  EXPECT_EQ(flagged, std::vector<double>{kExportedMonday + 12 * 3600.0 + 600.0});
  // LibreOffice reads the same workbook alike.
  const std::string csv = convert(office, xlsx, "csv", "csv");
  ASSERT_FALSE(csv.empty()) << "LibreOffice could not open " << xlsx;
  const std::map<std::string, double> libre = libreOfficeL1(csv);
  ASSERT_EQ(libre.size(), read.size());
  for (const auto &kv : read) {
    ASSERT_TRUE(libre.count(kv.first)) << kv.first;
    EXPECT_NEAR(libre.at(kv.first), kv.second, 0.006) << kv.first;
  }
}

// The ASCII run of the same list: a fixed-width report whose RMS rows hold
// the 30-character time, the one-character flag column and L1 in the next
// 20 characters (columns 32-51), with decimal commas; the same scenario
// values as the workbook, the flag on Monday's events interval alone.
TEST_F(ExportWeekFiles, TheAsciiRunWritesTheRmsValuesInFixedColumns) {
  ASSERT_NO_FATAL_FAILURE(showThreeGraphs());
  ASSERT_EQ(saveEditor(list_), 0);
  ASSERT_NO_FATAL_FAILURE(restart());
  Export_DefaultPfadeSetzen();
  // The generator asks for the macro workbook even when the run writes text.
  fs::create_directories(file("Export"));
  fs::copy_file(pq_joined_path(VELMORA_SOURCE_DIR, "/export/Export_to_Word.xls"), file("Export/Export_to_Word.xls"),
                fs::copy_options::overwrite_existing);
  const std::string chosen = file("week_report.txt");
  cvi_test_clear_popups();
  cvi_test_queue_popup_answer(VAL_NEW_FILE_SELECTED, chosen.c_str());
  ASSERT_EQ(Start_Ascii_Eval(), 0);
  std::istringstream report(readFileText(chosen));
  int outside = 0, inside = 0;
  std::vector<double> flagged;
  for (std::string line; std::getline(report, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 51) continue;
    const double t = cellTime(line.substr(0, 30));
    if (t < 0) continue;
    EXPECT_LE(t, kExportedMonday + 7 * 86400.0 + 600.0) << "inside the measurement";
    if (line[30] == FlaggedCharacter()[0]) flagged.push_back(t);
    std::string l1 = line.substr(31, 20);
    std::replace(l1.begin(), l1.end(), ',', '.');
    const double value = std::atof(l1.c_str());
    if (value == 0.0) continue;  // an interval the recorder did not store
    if (t - 600.0 >= kTuesdayBegin + 600.0 && t <= kTuesdayEnd - 600.0) {
      inside++;
      EXPECT_NEAR(value, 200.0, 2.0) << line;
    } else if (t <= kTuesdayBegin - 600.0 || t - 600.0 >= kTuesdayEnd + 600.0) {
      outside++;
      EXPECT_NEAR(value, 230.0, 2.3) << line;
    }
  }
  EXPECT_GT(outside, 12);
  if (WeekArchive_IsWholeWeek()) {
    EXPECT_GE(inside, 40);
  }
  EXPECT_EQ(flagged, std::vector<double>{kExportedMonday + 12 * 3600.0 + 600.0});
}

// The Excel run with the EN 50160 add-on on: the report's Word document
// appears in the archive folder beside the workbook and LibreOffice reads
// it. The restarted program opens a copy of the week whose definition holds
// the PC's limits too (the recorder keeps none).
TEST_F(ExportWeekFiles, WithTheEn50160AddOnTheWordReportIsBesideTheWorkbook) {
  ASSERT_NO_FATAL_FAILURE(showThreeGraphs());
  ASSERT_EQ(saveEditor(list_), 0);
  // The restarted program opens a copy whose definition holds the limits too.
  measurement_ = file("week");
  fs::copy(folder_, measurement_, fs::copy_options::recursive);
  std::string limits = readFileText(pq_joined_path(PQ_CORPUS_DIR, "/en50160_week.def"));
  limits.erase(0, limits.find('\n') + 1);  // its section line
  std::string definition = readFileText(measurement_ + "/" + kExportedMeasurement + ".def");
  // Its keys and values alternate line by line: no blank line between.
  while (!definition.empty() && (definition.back() == '\n' || definition.back() == '\r')) definition.pop_back();
  definition += "\r\n";
  writeFile(measurement_ + "/" + kExportedMeasurement + ".def", definition + limits);
  ASSERT_NO_FATAL_FAILURE(restart());
  OfficeFolder office;
  Export_DefaultPfadeSetzen();
  fs::copy(VELMORA_CONFIG_DIR, file("macros"), fs::copy_options::recursive);
  fs::copy_file(pq_joined_path(VELMORA_SOURCE_DIR, "/macros/WordExport.doc"), file("macros/WordExport.doc"));
  WriteAppIniFile("EXPORT", "Export_CommonMakroPath", file("macros").c_str(), 1);
  fs::create_directories(file("Export"));
  fs::copy_file(pq_joined_path(VELMORA_SOURCE_DIR, "/export/Export_to_Word.xls"), file("Export/Export_to_Word.xls"),
                fs::copy_options::overwrite_existing);
  WriteAppIniFile("EXPORT", "ExportGenerator_MacroFile", file("Export/Export_to_Word.xls").c_str(), 0);
  fs::create_directories(file("archive"));
  WriteAppIniFile("EXPORT", "ExcelExport_ArchivePath", file("archive").c_str(), 0);
  WriteAppIniFile_Integer("EXPORT", "ExportGenerator_AddEN50160", 1);
  cvi_test_clear_popups();
  ASSERT_EQ(Start_Excel_Eval(), 0);
  ShutdownExcel(1);
  std::string xlsx, rtf;
  for (const auto &e : fs::directory_iterator(file("archive"))) {
    if (e.path().extension() == ".xlsx") xlsx = e.path().string();
    if (e.path().extension() == ".rtf") rtf = e.path().string();
  }
  ASSERT_FALSE(xlsx.empty()) << "no workbook in the archive folder";
  ASSERT_FALSE(rtf.empty()) << "no Word report beside the workbook";
  const std::string text = read_file(convert(office, rtf, "txt:Text", "txt"));
  ASSERT_FALSE(text.empty()) << "LibreOffice could not open " << rtf;
  EXPECT_NE(text.find("EN 50160"), std::string::npos) << text.substr(0, 2000);
  EXPECT_NE(text.find(std::string(kExportedMeasurement) + ".def"), std::string::npos)
      << "the report names its definition";
  // The slow-voltage band from the definition's limits (90 % and 110 % of
  // 230 V) and each phase's share within it, of the week's 1007 counted
  // intervals: L1 out for Tuesday 00:00-08:00 (48), L2 for Wednesday
  // 00:00-10:00 (60), L3 for Thursday 00:00-01:00 (6).
  // (The three shares follow the band, a cell each.)
  const size_t band = text.find("207.00 - 253.00");
  ASSERT_NE(band, std::string::npos) << "the 95 % band row";
  std::istringstream row(text.substr(band + 15));
  double shares[3] = {-1, -1, -1};
  row >> shares[0] >> shares[1] >> shares[2];
  const double out[3] = {48, 60, 6};
  for (int p = 0; p < 3; p++) {
    const double want = WeekArchive_IsWholeWeek() ? 100.0 * (1.0 - out[p] / 1007.0) : 100.0;
    EXPECT_NEAR(shares[p], want, 0.15) << "L" << p + 1;
  }
  // Red in LibreOffice's HTML where a share misses its band's requirement:
  // L2 the 95 % band's 95 %, L3 (190 V, under the 100 % band's 195.5 V) the
  // 100 % band's 100 %; L1's 200 V lies inside the 100 % band.
  const std::string html = read_file(convert(office, rtf, "html", "html"));
  ASSERT_FALSE(html.empty());
  std::set<std::string> red;
  const std::regex redText("<font color=\"#ff0000\"[^>]*>((?:[^<]|<(?!/font>))*)</font>", std::regex::icase);
  for (auto m = std::sregex_iterator(html.begin(), html.end(), redText); m != std::sregex_iterator(); ++m)
    red.insert(std::regex_replace(std::regex_replace((*m)[1].str(), std::regex("<[^>]*>"), ""),
                                  std::regex("^\\s+|\\s+$|\\*$"), ""));
  for (int p = 0; p < 3; p++) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", shares[p]);
    EXPECT_EQ(red.count(text) == 1, WeekArchive_IsWholeWeek() && p != 0) << "L" << p + 1 << " " << text;
  }
}

}  // namespace
