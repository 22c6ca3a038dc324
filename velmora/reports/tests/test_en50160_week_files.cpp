// The EN 50160 week the simulated recorder recorded and the transfer kept
// (tests/integration/corpus/en50160_week.tar.xz, beside its scenario): the
// weekly preparation loads its files through the program's own loader, and
// the record and the overview chart's rows are checked against what the
// scenario gives (en50160_week_expected.py, independent of the program); the
// events against a tally of the recorder's own reply kept in the archive.
// PQ_EN50160_WEEK_ARCHIVE names another archive (a shortened recording);
// without an archive the tests are skipped.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cvi_graph.h"
#include "cvi_graph_model.h"
#include "cvi_render.h"
#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "en50160_fixture.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/harmonics_prep.h"
#include "evaluation/header_scale.h"
#include "evaluation/index_dat.h"
#include "evaluation/info_buffer.h"
#include "evaluation/rms_prep.h"
#include "evaluation/time_base_offset.h"
#include "office_test_support.h"
#include "reports/en50160_kernels.h"
#include "reports/en50160_pages.h"
#include "reports/en50160_report.h"
#include "reports/en50160_report_panel.h"
#include "reports/en50160_result_panel.h"
#include "reports/en50160_services.h"
#include "reports/en50160_tally.h"
#include "reports/en50160_weekly.h"
#include "reports/wordrpt_export.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "week_archive.h"

namespace {

const char *const kScenario = pq_joined_path(PQ_CORPUS_DIR, "/en50160_week.scn");
const char *const kPcDefinition = pq_joined_path(PQ_CORPUS_DIR, "/en50160_week.def");
const char kMeasurement[] = "enweek";
// 2024-01-01 00:00 and 2024-01-08 00:00 UTC: the report's week.
constexpr double kMonday = 1704067200.0, kNextMonday = 1704672000.0;


std::string run(const std::string &command) {
  std::string output;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
  EXPECT_EQ(pclose(p), 0) << command;
  return output;
}

std::map<std::string, double> expectations(const std::string &text) {
  std::map<std::string, double> out;
  std::istringstream in(text);
  std::string kind, name;
  double value;
  while (in >> kind >> name >> value)
    if (kind == "expect") out[name] = value;
  return out;
}

// The PC's definition of the week (the keys the recording was defined
// with; the recorder keeps no limits), each key's value split into words.
DefEntries weekKeys() {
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

// The chart as plotted: a row's share is its green or its red bar.
struct ChartRows {
  std::vector<double> green, red;
  std::map<int, std::string> texts;
};

ChartRows chartRowsOf(int panel) {
  ChartRows chart;
  cvi::Ctrl *c = nullptr;
  cvi::GraphState *g = nullptr;
  if (cvi::lookup_graph(panel, kProtokollChart, &c, &g) < 0) return chart;
  for (const cvi::Plot &p : g->plots) {
    if (p.kind == cvi::PlotLabel)
      chart.texts[static_cast<int>(std::lround(p.y[0] + 0.9))] = p.text;
    else if (p.kind == cvi::PlotData && p.color == 0x00FF00)
      chart.green = p.x;
    else if (p.kind == cvi::PlotData && p.color == 0xFF0000)
      chart.red = p.x;
  }
  return chart;
}

// The evaluation panel's span as the program's panel gives the kernels: the
// report's week (the two-hour Plt blocks are aligned to its begin).
int weekTimepan(void *, double *begin, double *end) {
  const double base = static_cast<std::uint32_t>(UNC_TIME_OFFS);
  *begin = base + kMonday;
  *end = base + kNextMonday;
  return 0;
}

class En50160WeekFiles : public En50160Test {
 protected:
  static void SetUpTestSuite() { folder_ = WeekArchive_Unpack("en50160_week"); }
  static void TearDownTestSuite() { WeekArchive_Remove(&folder_); }

  void SetUp() override {
    En50160Test::SetUp();
    if (folder_.empty()) GTEST_SKIP() << "no recorded week at " << WeekArchive_Path();
    installBuiltMessages();
    loadMainWindow();
    EN50160_ResetServices();  // the program's own loader over the files
    En50160Services services{};
    services.compareTimepan = weekTimepan;
    EN50160_RegisterServices(services);
    definition_ = folder_ + "/" + kMeasurement + ".def";
    struct stat st {};
    ASSERT_EQ(stat(definition_.c_str(), &st), 0) << definition_;
    // The report reads its limits from the PC's copy of the definition, the
    // keys the recording was defined with; the recorder keeps no limits.
    const DefEntries keys = weekKeys();
    ASSERT_GT(keys.size(), 20u) << kPcDefinition;
    install(0, keys);
    SetDefDataCurrentBuffer(0);
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", definition_.c_str());
    FileTypeChooser_SetCurrent(dataTags_, &index_, g_DefFileName);
    ASSERT_EQ(GetTimeInfo(&index_, g_DefFileName, 0, indexTags_, 0, 0), 0);
    savedOffset_ = UNC_TIME_OFFS;
    // The program folder's settings without "PltAveraging".
    writeFile(file("program.ini"), "[Option]\n");
  }
  void TearDown() override {
    if (panel_ > 0) DiscardPanel(panel_);
    free_index_dat(&index_);
    FileTypeChooser_SetCurrent(nullptr, nullptr, nullptr);
    g_DefFileName[0] = '\0';
    En50160Test::TearDown();
  }

  // A copy of the week in its own folder with one file changed, its index
  // read from the copy's own layouts as the program reads a damaged copy.
  void loadDamagedCopy(const std::string &name, const std::string &suffix,
                       const std::function<void(std::string &bytes)> &change) {
    namespace fs = std::filesystem;
    const std::string copy = file(name);
    fs::create_directories(copy);
    for (const auto &entry : fs::directory_iterator(folder_))
      fs::copy_file(entry.path(), copy + "/" + entry.path().filename().string(), fs::copy_options::overwrite_existing);
    const std::string changed = copy + "/" + kMeasurement + "." + suffix;
    std::string bytes = readFile(changed);
    change(bytes);
    writeFile(changed, bytes);
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s/%s.def", copy.c_str(), kMeasurement);
    cvi_test_clear_popups();
    ini_defdat_flag = 2;  // the copy's layouts from its own files
    ASSERT_EQ(GetTimeInfo(&index_, g_DefFileName, 0, indexTags_, 0, 0), 0);
  }

  // The report over the week (or the shortened recording's part of it).
  en50160_datastruct *prepare() {
    panel_ = LoadPanel(0, pq_joined_path(VELMORA_UIR_DIR, "/protokol.uir"), kProtokollPanelId);
    EXPECT_GT(panel_, 0);
    en50160_datastruct *record = EN50160_NewRecord();
    records_.push_back(record);
    record->panel = panel_;
    // The intervals are stamped at their ends: the week's first ends at
    // Monday 00:10, and the loader takes a stamp equal to the span's begin.
    const double base = static_cast<std::uint32_t>(UNC_TIME_OFFS);
    EXPECT_EQ(wochenprotokoll_prep(record, base + kMonday + 600, base + kNextMonday, 0), 0);
    return record;
  }

  // The stamps of the record's intervals (UTC seconds).
  static std::vector<double> stamps(const en50160_datastruct *record) {
    std::vector<double> out;
    const auto *t = static_cast<const std::uint32_t *>(record->slots[0].data);
    for (int i = 0; t && i < record->slots[0].count; ++i) out.push_back(t[i]);
    return out;
  }

  std::map<std::string, double> expected(double first, double last) {
    const std::string command = "python3 " + shell_quote(std::string(EN50160_TEST_DIR) + "/en50160_week_expected.py") +
                                " " + shell_quote(kScenario) + " " + shell_quote(kPcDefinition) + " " +
                                std::to_string(static_cast<long long>(first)) + " " +
                                std::to_string(static_cast<long long>(last));
    return expectations(run(command));
  }

  // The tally of the recorder's own reply of its events, as the report
  // panel's phase-set switch and the definition's short limit sort them.
  std::map<std::string, double> replyTally() {
    int phaseSwitch = 0;
    GetCtrlVal(panel_, kProtokollPhaseSet, &phaseSwitch);
    float shortLimit = 0;
    EXPECT_GE(get_float("ShortVintrlim", 1, &shortLimit), 0);
    return expectations(run("python3 " + shell_quote(std::string(EN50160_TEST_DIR) + "/en50160_week_expected.py") +
                            " events " + shell_quote(folder_ + "/cut_reply.xml") + " " +
                            std::to_string(phaseSwitch != 0) + " " + std::to_string(shortLimit)));
  }

  static std::string folder_;
  std::string definition_;
  IndexDat index_{};
  int panel_ = 0;
  int savedOffset_ = 0;
  char dataTags_[kFileTypeKinds][kFileTypeTagSize] = {"EN", "TD", "TL", "TSH", "CUT", "TVS", "MW", "TRG", "TN",
                                                       "RND", "",   "M4", "RTO", "RTT", "",    "RTC", "",   "RT4"};
  char indexTags_[kFileTypeKinds][kFileTypeTagSize] = {"ENI", "TDI", "TLI", "TSI", "CUI", "TVI", "MWI", "TRI", "TNI",
                                                        "RNI", "",    "M4I", "RTI", "RTJ", "",    "RCI", "",    "R4I"};
};

std::string En50160WeekFiles::folder_;

// Chart rows of the criteria; a three-phase criterion draws L3 in its first
// row and L1 in its last. Limit 95 or 100 %.
struct RowCheck {
  const char *name;  // the script's name, ".<phase>" added for three phases
  int firstRow, phases;
  double limit;
  double below, above;  // the tolerance around the script's share
};
const RowCheck kRows[] = {
    {"harmonics", 29, 3, 95, 0.15, 0.15}, {"slow95", 21, 3, 95, 0.15, 0.15},  {"slow100", 17, 3, 100, 0.15, 0.15},
    {"unbalance", 10, 1, 95, 0.15, 0.15}, {"frequency95", 6, 1, 95, 0.15, 0.15}, {"frequency100", 2, 1, 100, 0.15, 0.15},
    // A block where the flicker starts may pass or fail.
    {"plt", 25, 3, 95, 3.6, 0.5},
};

TEST_F(En50160WeekFiles, TheWeekLoadsWholeAndTheChartShowsTheScenariosShares) {
  en50160_datastruct *record = prepare();
  const std::vector<double> t = stamps(record);
  ASSERT_GT(t.size(), 12u);
  // The interval stamps follow each other by 600 s from the week's first,
  // and a whole week has 1008; a shortened recording fewer.
  EXPECT_EQ(static_cast<long long>(t.front()), static_cast<long long>(kMonday) + 600);
  for (size_t i = 1; i < t.size(); ++i)
    ASSERT_EQ(static_cast<long long>(t[i] - t[i - 1]), 600) << "interval " << i << " at " << static_cast<long long>(t[i]);
  if (WeekArchive_IsWholeWeek()) {
    EXPECT_EQ(t.size(), 1008u);
  }
  // Ten-minute values, their headers, the events and their two headers.
  EXPECT_EQ(record->slotCount, 137);
  ASSERT_NE(EN50160_Header(record, 135), nullptr);
  EXPECT_STREQ(EN50160_Header(record, 135)->name, "HeaderCUT ");
  ASSERT_NE(EN50160_Header(record, 136), nullptr);
  EXPECT_STREQ(EN50160_Header(record, 136)->name, "Ereignisse    ");

  const std::map<std::string, double> want = expected(t.front(), t.back());
  ASSERT_EQ(want.at("intervals"), static_cast<double>(t.size()));

  // The flagged interval is left out of every phase's count.
  int counted[3] = {0, 0, 0};
  float share[3] = {0, 0, 0};
  const float unit[3] = {1.0f, 1.0f, 1.0f};
  ASSERT_EQ(langsame_kern(record, counted, share, unit), 0);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(counted[p], want.at("counted")) << "phase " << p;

  const ChartRows chart = chartRowsOf(panel_);
  ASSERT_EQ(chart.green.size(), 33u);
  ASSERT_EQ(chart.red.size(), 33u);
  for (const RowCheck &k : kRows)
    for (int p = 0; p < k.phases; ++p) {
      const std::string name = k.phases == 3 ? std::string(k.name) + "." + std::to_string(p) : k.name;
      const int row = k.firstRow + (k.phases == 3 ? 2 - p : 0);
      const double expected = want.at(name);
      const bool passes = expected >= k.limit;
      const double shown = passes ? chart.green[row] : chart.red[row];
      EXPECT_GE(shown, expected - k.below) << name << " row " << row;
      EXPECT_LE(shown, expected + k.above) << name << " row " << row;
      EXPECT_EQ(passes ? chart.red[row] : chart.green[row], 0.0) << name << " row " << row << " has both colours";
    }
  // Extremes and 95 % values (volts, percent, hertz) through the scale
  // factors of the record's sensor block.
  float scale[3];
  for (int c = 0; c < 3; ++c)
    scale[c] = getscale(static_cast<const char *>(record->slots[1 + c].data),
                        static_cast<const float *>(record->slots[10 + c].data), -1);
  float r95[3][3], r100[3][3];
  std::uint32_t whenMaximum[3], whenMinimum[3];
  ASSERT_EQ(langsame_kernTallybox(record, counted, scale, r95, r100, whenMaximum, whenMinimum), 0);
  for (int p = 0; p < 3; ++p) EXPECT_NEAR(r100[p][1], want.at("minimum." + std::to_string(p)), 1.0) << p;
  float harmonics95[3][25], harmonicsMaximum[3][25];
  std::uint32_t harmonicsWhen[3][25];
  ASSERT_EQ(oberharm_kernTallybox(record, counted, harmonics95, harmonicsMaximum, harmonicsWhen), 0);
  for (int p = 0; p < 3; ++p) EXPECT_NEAR(harmonics95[p][4], want.at("h05p95." + std::to_string(p)), 0.1) << p;
  int unbalanceCounted = 0;
  float unbalance95 = 0, unbalanceMaximum = 0;
  std::uint32_t unbalanceWhen = 0;
  ASSERT_EQ(symmetr_kernTallybox(record, &unbalanceCounted, &unbalance95, &unbalanceMaximum, &unbalanceWhen), 0);
  EXPECT_NEAR(unbalance95, want.at("unbalance.p95"), 0.1);
  EXPECT_NEAR(unbalanceMaximum, want.at("unbalance.maximum"), 0.1);
  int updates = 0;
  float f100[2], f95[2], minimum = 0, lower95 = 0;
  std::int32_t fMaximumWhen = 0, fMinimumWhen = 0;
  ASSERT_EQ(freq100_kernTallybox(record, &updates, f100, &minimum, f95, &lower95, &fMaximumWhen, &fMinimumWhen), 0);
  EXPECT_NEAR(minimum, want.at("frequency.minimum"), 0.01);

  // The rapid voltage changes pass on every phase.
  for (int row = 13; row <= 15; ++row) EXPECT_GE(chart.green[row], 99.0) << "row " << row;
  EXPECT_TRUE(chart.texts.empty());

  // Each of the 18 named rows shows its name on the left axis, its line
  // clear of the next one's (the rows stand closer than a line of 11-pixel
  // text, so the names are drawn smaller, never over each other).
  std::vector<CviDrawnText> drawn;
  ASSERT_EQ(cvi_render_panel_texts(panel_, &drawn), 0);
  const std::string axis = "axis " + std::to_string(panel_) + ":" + std::to_string(kProtokollChart) + ":1";
  std::vector<std::pair<double, double>> lines;
  for (const CviDrawnText &d : drawn)
    if (d.role == axis) lines.push_back({d.top, d.top + d.height});
  ASSERT_EQ(lines.size(), 18u);
  std::sort(lines.begin(), lines.end());
  for (size_t k = 1; k < lines.size(); ++k)
    EXPECT_GE(lines[k].first, lines[k - 1].second) << "name " << k << " overlaps the one above";
}

// The event kernel's results equal the tally of the recorder's own reply,
// and the reply holds Monday's dip, swell and interruption.
TEST_F(En50160WeekFiles, TheEventsEqualTheRecordersReply) {
  en50160_datastruct *record = prepare();
  double durationU[4], durationE[4], durationK[4], durationL[4];
  float largestU[4], smallestE[4];
  int countU[4], countE[4], countK[4], countL[4];
  ASSERT_EQ(ereign_kern(record, durationU, durationE, durationK, durationL, largestU, smallestE, countU, countE,
                        countK, countL),
            0);
  const std::map<std::string, double> want = replyTally();
  ASSERT_FALSE(want.empty());
  const struct {
    const char *kind;
    const int *count;
    const double *longest;
    const float *extreme;
  } kinds[] = {{"U", countU, durationU, largestU},
               {"E", countE, durationE, smallestE},
               {"K", countK, durationK, nullptr},
               {"L", countL, durationL, nullptr}};
  // Phases 0 to 2 as the recorder gave them; the three-phase index 3 holds
  // the program's events joined from them, at least as long as the longest
  // (of the dips, those outside interruptions).
  for (const auto &k : kinds) {
    double longest = 0;
    int count = 0;
    const std::string count_of = k.count == countE ? ".dips_count" : ".count";
    const std::string longest_of = k.count == countE ? ".dips_longest" : ".longest";
    for (int p = 0; p < 3; ++p) {
      const std::string name = std::string("events.") + k.kind + "." + std::to_string(p);
      longest = std::max(longest, want.at(name + longest_of));
      count += static_cast<int>(want.at(name + count_of));
    }
    EXPECT_EQ(k.count[3] > 0, count > 0) << k.kind;
    EXPECT_GE(k.longest[3], longest - 1e-6) << k.kind;
  }
  for (const auto &k : kinds)
    for (int p = 0; p < 3; ++p) {
      const std::string name = std::string("events.") + k.kind + "." + std::to_string(p);
      if (k.count == countE) continue;  // the dips: below, apart from the interruptions
      EXPECT_EQ(k.count[p], want.at(name + ".count")) << name;
      EXPECT_NEAR(k.longest[p], want.at(name + ".longest"), 1e-6) << name;
      if (k.extreme) {
        EXPECT_NEAR(k.extreme[p], want.at(name + ".extreme"), 1e-3) << name;
      }
    }
  // Monday 12:00:30 the dip to 50 % for 100 ms on every phase, 12:01:00
  // L1's swell to 120 %, 12:02:00 the interruption of 2 s. The recorder's
  // dip trigger fires during the interruption too (a dip to nothing); the
  // report counts that as the interruption alone, so each phase's dips are
  // the reply's dips outside interruptions: the 50 % dip, 115 V for 100 ms.
  for (int p = 0; p < 3; ++p) {
    const std::string name = "events.E." + std::to_string(p);
    EXPECT_GT(want.at(name + ".count"), want.at(name + ".dips_count")) << "phase " << p;
    EXPECT_EQ(countE[p], want.at(name + ".dips_count")) << "phase " << p;
    EXPECT_NEAR(durationE[p], want.at(name + ".dips_longest"), 1e-6) << "phase " << p;
    EXPECT_NEAR(smallestE[p], want.at(name + ".dips_smallest"), 1e-3) << "phase " << p;
    EXPECT_NEAR(smallestE[p], 115.0, 1.0) << "phase " << p;
    EXPECT_NEAR(durationE[p], 0.11, 0.015) << "phase " << p;
    EXPECT_GE(countK[p], 1) << "phase " << p;
    EXPECT_NEAR(durationK[p], 2.0, 0.05) << "phase " << p;
  }
  EXPECT_GE(countU[0], 1);
  EXPECT_NEAR(largestU[0], 276.0, 1.5);
}

// The result pages over the week: each phase's share where the scenario puts
// it, red exactly where it misses its required share, and the event page's
// limits the recorder detected with.
TEST_F(En50160WeekFiles, TheResultPagesShowTheWeeksJudgement) {
  en50160_datastruct *record = prepare();
  const std::vector<double> t = stamps(record);
  ASSERT_GT(t.size(), 12u);
  const std::map<std::string, double> want = expected(t.front(), t.back());
  EN50160Pages_RegisterCallbacks();
  auto checkShares = [&](const char *name, int phases, double required, double tolerance) {
    int page = cvi_test_find_panel("EN50160_A");
    ASSERT_GT(page, 0) << name;
    for (int p = 0; p < phases; ++p) {
      const std::string key = phases == 3 ? std::string(name) + "." + std::to_string(p) : name;
      const int control = phases == 3 ? kPageAShare[p] : kPageAShare[1];
      double shown = 0;
      GetCtrlVal(page, control, &shown);
      EXPECT_NEAR(shown, want.at(key), tolerance) << key;
      int colour = 0;
      GetCtrlAttribute(page, control, ATTR_TEXT_COLOR, &colour);
      EXPECT_EQ(colour == VAL_RED, want.at(key) < required) << key;
    }
    std::string png = file(std::string(name) + ".png");
    ASSERT_EQ(cvi_render_panel_png(page, png.c_str()), 0);
    EXPECT_GT(readFile(png).size(), 100u) << name;
  };
  LangsameSpannungsAenderung(0, record);
  checkShares("slow95", 3, 95, 0.15);
  LangsameSpannungsAenderung(1, record);
  checkShares("slow100", 3, 100, 0.15);
  int page = cvi_test_find_panel("EN50160_A");
  for (int p = 0; p < 3; ++p) {
    char shown[64] = "";
    GetCtrlVal(page, kPageALowRow.value[p], shown);
    EXPECT_NEAR(std::atof(shown), want.at("minimum." + std::to_string(p)), 1.0) << p;
  }
  SpannungsUnSymmetrie(0, record);
  checkShares("unbalance", 1, 95, 0.15);
  page = cvi_test_find_panel("EN50160_A");
  char shown[64] = "";
  GetCtrlVal(page, kPageAHighRow.value[0], shown);
  EXPECT_NEAR(std::atof(shown), want.at("unbalance.maximum"), 0.1);
  int colour = 0;
  GetCtrlAttribute(page, kPageAHighRow.value[0], ATTR_TEXT_COLOR, &colour);
  EXPECT_NE(colour, VAL_RED);
  NetzFrequenz(0, record);
  checkShares("frequency95", 1, 95, 0.15);
  NetzFrequenz(1, record);
  page = cvi_test_find_panel("EN50160_A");
  GetCtrlVal(page, kPageALowRow.value[0], shown);
  EXPECT_NEAR(std::atof(shown), want.at("frequency.minimum"), 0.01);
  Flicker(0, record);
  checkShares("plt", 3, 95, 3.6);

  // Order 5: L3 misses its 95 % (92.85), L1 and L2 pass whole.
  OberSchwingungen(0, record, 1, 0);
  const int harmonics = cvi_test_find_panel("OBERSCHWINGUNG");
  ASSERT_GT(harmonics, 0);
  char row[1024] = "";
  GetLabelFromIndex(harmonics, 3, 4, row);
  EXPECT_NE(std::string(row).find("\033p200r\033fg000000100.00%\033p300r\033fg000000100.00%\033p400r\033fgFF0000"),
            std::string::npos)
      << row;
  const std::string l3 = std::string(row).substr(std::string(row).rfind("FF0000") + 6);
  EXPECT_NEAR(std::atof(l3.c_str()), 92.85, 0.15) << row;
  cvi_input_commit(harmonics, 8);
  cvi_test_run_until_idle();
  GetLabelFromIndex(harmonics, 3, 4, row);
  const std::string redL3 = "\033p400r\033fgFF0000";
  const std::string l3p95 = std::string(row).substr(std::string(row).rfind(redL3) + redL3.size());
  EXPECT_NEAR(std::atof(l3p95.c_str()), want.at("h05p95.2"), 0.1) << row;
  cvi_input_commit(harmonics, 2);
  cvi_test_run_until_idle();

  Ereignisse(record);
  const int events = cvi_test_find_panel("EREIGNISSE");
  ASSERT_GT(events, 0);
  const std::string volt = LRST(13.080f);
  char limit[512] = "";
  GetCtrlVal(events, 87, limit);
  EXPECT_NE(std::string(limit).find("184.00" + volt), std::string::npos) << limit;
  GetCtrlVal(events, 90, limit);
  EXPECT_NE(std::string(limit).find("264.50" + volt), std::string::npos) << limit;
}

// The week's report as the customer gets it: the red marks fall on exactly
// the shares the scenario leaves below their requirement.
TEST_F(En50160WeekFiles, TheReportMarksExactlyTheWeeksViolations) {
  en50160_datastruct *record = prepare();
  ASSERT_GT(record->slotCount, 0);
  std::string marked[2];
  for (int option = 0; option < 2; ++option) {
    // Only the option changes; the rest of the PC definition stays.
    DefEntries keys;
    for (const auto &entry : weekKeys())
      if (entry.first != "FreqOption95") keys.push_back(entry);
    keys.push_back({"FreqOption95", {option ? "1" : "0"}});
    install(0, keys);
    SetDefDataCurrentBuffer(0);
    char captions[4][kEn50160CaptionSize] = {};
    KanalBeschriftungErmitteln(captions);
    KeyedCollection cells = nullptr;
    Collection_New(&cells);
    EN50160_ReportTables(record, captions, &cells, kReportAscii);
    for (int i = 1; i <= Collection_Counts(&cells); ++i) {
      const std::string value = Collection_ReadIndex(&cells, i);
      if (!value.empty() && value.back() == '*') marked[option] += std::string(Collection_ReadKey(&cells, i)) + " ";
    }
    std::free(cells);
  }
  auto has = [](const std::string &list, const char *key) { return list.find(std::string(key) + " ") != std::string::npos; };
  auto shareTable = [](const std::string &key) {
    int table = std::atoi(key.c_str() + 1);
    return table == 1 || table == 3 || table == 5 || table == 7 || table == 8 || table == 10;
  };
  // A shortened recording need not reach the week's violations.
  const bool wholeWeek = WeekArchive_IsWholeWeek();
  for (int option = 0; wholeWeek && option < 2; ++option) {
    std::istringstream in(marked[option]);
    std::vector<std::string> shares;
    for (std::string key; in >> key;)
      if (shareTable(key)) shares.push_back(key);
    std::sort(shares.begin(), shares.end());
    std::vector<std::string> want = {"T1,10,4", "T3,2,3", "T5,2,3", "T5,3,4", "T8,2,2"};
    if (option == 1) want.push_back("T10,2,2");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(shares, want) << "FreqOption95 " << option;
    for (const char *key : {"T2,12,4", "T4,1,3", "T6,3,7", "T9,2,2"}) EXPECT_TRUE(has(marked[option], key)) << key;
  }
  char path[260] = "";
  mkdir(file("archive").c_str(), 0755);
  WriteAppIniFile("EXPORT", "Export_ArchivePath", file("archive").c_str(), 1);
  WriteAppIniFile("EXPORT", "Export_CommonMakroPath", VELMORA_CONFIG_DIR, 1);
  ASSERT_EQ(EN50160_Protokoll(kReportAscii, 0, path, record), 0);
  std::string text = readFile(path);
  EXPECT_NE(text.find("10-minute intervals present:  "), std::string::npos);
  if (wholeWeek) {
    EXPECT_NE(text.find("10-minute intervals present:  100.00%"), std::string::npos);
  }
}

// The week's report as the customer reads it, in its text form: the fifteen
// tables numbered in the order they stand, the 95 % tables' column
// headings, the customer data of the description line by line, "---" with
// its reason where a channel had no event of a kind, and the dips counted
// apart from the interruption (the recorder's own reply tallied).
TEST_F(En50160WeekFiles, TheReportTellsTheCustomerWhatEachTableHolds) {
  en50160_datastruct *record = prepare();
  ASSERT_GT(record->slotCount, 0);
  DefEntries keys = weekKeys();
  keys.push_back({"description", {"Site: Hollmark substation\\nCustomer: Brightwater Dairy\\nRemark: week survey"}});
  install(0, keys);
  SetDefDataCurrentBuffer(0);
  mkdir(file("archive").c_str(), 0755);
  WriteAppIniFile("EXPORT", "Export_ArchivePath", file("archive").c_str(), 1);
  WriteAppIniFile("EXPORT", "Export_CommonMakroPath", VELMORA_CONFIG_DIR, 1);
  char path[260] = "";
  ASSERT_EQ(EN50160_Protokoll(kReportAscii, 0, path, record), 0);
  std::string text = readFile(path);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  EXPECT_EQ(En50160_TitleFaults(text), "");
  const size_t customer = text.find("Customer data\n");
  ASSERT_NE(customer, std::string::npos);
  EXPECT_EQ(text.substr(customer, text.find("\nLimits\n") - customer),
            "Customer data\n  Site:                       Hollmark substation\n"
            "  Customer:                   Brightwater Dairy\n  Remark:                     week survey\n");

  // A table's lines, its title's line first.
  auto lines = [&](int n) {
    std::vector<std::string> out;
    std::istringstream in(text.substr(text.find("Table " + std::to_string(n) + ". ")));
    for (std::string line; std::getline(in, line) && !line.empty();) out.push_back(line);
    return out;
  };
  auto cells = [](const std::string &line) {
    std::vector<std::string> out;
    for (size_t at = 30; at < line.size(); at += 18) {
      std::string cell = line.substr(at, 18);
      cell.erase(cell.find_last_not_of(' ') + 1);
      out.push_back(cell);
    }
    return out;
  };
  const struct {
    int table;
    std::vector<std::string> heading;
  } headings[] = {
      {2, {"Limit (%)", "95 % value", "95 % value", "95 % value", "Maximum", "Maximum", "Maximum"}},
      {4, {"Limit", "95 % value", "95 % value", "95 % value", "Maximum", "Maximum", "Maximum"}},
      {6, {"Limit 95 %", "95 % value", "95 % value", "95 % value", "Limit 100 %", "Extreme", "Extreme", "Extreme"}},
      {9, {"Limit (%)", "95 % value", "Maximum"}},
      {11, {"Limit 95 %", "95 % value", "Limit 100 %", "Extreme"}},
  };
  for (const auto &h : headings) EXPECT_EQ(cells(lines(h.table)[1]), h.heading) << "Table " << h.table;

  const std::map<std::string, double> want = replyTally();
  ASSERT_FALSE(want.empty());
  const std::string why = std::string("  ---: ") + LRST(13.161f);
  // Tables 12 to 15: swells, dips (those outside the interruption), short
  // and long interruptions; the rows of count, extreme and duration.
  const struct {
    int table;
    const char *count;
    int extremeRow;  // 0: none
  } events[] = {{12, ".U.%d.count", 3}, {13, ".E.%d.dips_count", 3}, {14, ".K.%d.count", 0}, {15, ".L.%d.count", 0}};
  for (const auto &e : events) {
    const std::vector<std::string> t = lines(e.table);
    ASSERT_GE(t.size(), 4u) << e.table;
    const std::vector<std::string> count = cells(t[2]), duration = cells(t[e.extremeRow ? 4 : 3]);
    bool none = false;
    for (int p = 0; p < 3; ++p) {
      char name[40];
      std::snprintf(name, sizeof name, e.count, p);
      const int events = static_cast<int>(want.at(std::string("events") + name));
      EXPECT_EQ(count[p], std::to_string(events)) << "Table " << e.table << " phase " << p;
      EXPECT_EQ(duration[p] == "---", events == 0) << "Table " << e.table << " phase " << p;
      if (e.extremeRow) {
        EXPECT_EQ(cells(t[e.extremeRow])[p] == "---", events == 0) << "Table " << e.table;
      }
      none = none || events == 0;
    }
    const long notes = std::count(t.begin(), t.end(), why);
    if (none) {
      EXPECT_EQ(notes, 1) << "Table " << e.table;
    } else if (count[3] != "0") {
      EXPECT_EQ(notes, 0) << "Table " << e.table;
    }
  }
  // Monday's dip to 50 %, 115 V, on each phase; the interruption's nothing is not a dip.
  for (int p = 0; p < 3; ++p) EXPECT_NEAR(std::atof(cells(lines(13)[3])[p].c_str()), 115.0, 1.0) << p;
}

// The older family's panel over the same week: its slow-voltage maximum
// bars are 100 x the largest deviation / (Overvoltage100 - 100) of the
// scenario's three stretches (L1 200 V and L2 205 V with their 3 % fifth,
// L2 at its flicker's low level, 0.402 % down; L3 190 V), and the 100 %
// line is drawn.
TEST_F(En50160WeekFiles, TheOlderFamilysChartDrawsTheWeeksSlowVoltageBars) {
  int panel = LoadPanel(0, pq_joined_path(VELMORA_UIR_DIR, "/proto_m.uir"), kTallyPanelId);
  ASSERT_GT(panel, 0);
  en50160_datastruct *record = EN50160_NewRecord();
  records_.push_back(record);
  record->panel = panel;
  const double base = static_cast<std::uint32_t>(UNC_TIME_OFFS);
  EXPECT_EQ(wochenprotokoll_prepTallybox(record, base + kMonday + 600, base + kNextMonday, 5), 0);
  float scale[3] = {1.0f, 1.0f, 1.0f};
  EN50160_ScaleFactors(record, scale);
  float maximum[kTallyBarPositions], value95[kTallyBarPositions];
  EN50160_TallyBars(record, scale, maximum, value95);
  if (WeekArchive_IsWholeWeek()) {
    const double fifth = std::sqrt(1.0 + 0.03 * 0.03);
    const double lowest[3] = {200.0 * fifth, 205.0 * (1.0 - 0.00402) * fifth, 190.0};
    for (int p = 0; p < 3; ++p)
      EXPECT_NEAR(maximum[1 + p], 100.0 * (230.0 - lowest[p]) / 230.0 / 0.15, 0.5) << "phase " << p + 1;
  }
  cvi::Ctrl *c = nullptr;
  cvi::GraphState *g = nullptr;
  ASSERT_GE(cvi::lookup_graph(panel, kTallyChart, &c, &g), 0);
  bool line = false;
  for (const cvi::Plot &plot : g->plots)
    line = line || (plot.kind == cvi::PlotSegment && plot.color == 0x800000 && plot.y.size() == 2 && plot.y[0] == 100.0);
  EXPECT_TRUE(line);
  DiscardPanel(panel);
}

// What openpyxl finds wrong in the report's workbook: a column narrower
// than a text in it (a title alone in its row runs on over the empty cells
// beside it), a title or column heading not bold, a missing heading.
const char kWorkbookCheck[] = R"(import sys, openpyxl
from openpyxl.utils import get_column_letter
sheet = openpyxl.load_workbook(sys.argv[1]).active
rows = [list(r) for r in sheet.iter_rows()]
last = sheet.max_column
widths = [sheet.column_dimensions[get_column_letter(c)].width or 8.43 for c in range(1, last + 1)]
merged = {str(m).split(":")[0]: str(m) for m in sheet.merged_cells.ranges}
def runs_on(r, column):
    # Text that ends its row left of the last column runs on over the cells beside it.
    return isinstance(r[column - 1].value, str) and column < last and all(c.value is None for c in r[column:])
for column in range(1, last + 1):
    texts = [str(r[column - 1].value) for r in rows if r[column - 1].value is not None and not runs_on(r, column)]
    longest = max(texts, key=len, default="")
    if len(longest) > widths[column - 1]:
        print("column", get_column_letter(column), widths[column - 1], "wide for", repr(longest))
    for r in rows:
        cell = r[column - 1]
        if runs_on(r, column) and len(cell.value) > sum(widths[column - 1:]) and (
                merged.get(cell.coordinate, "").split(":")[-1] != get_column_letter(last) + str(cell.row)
                or not cell.alignment.wrap_text):
            print("runs past the last column:", repr(cell.value))
for r in rows:
    first = r[0].value
    if isinstance(first, str) and first.startswith("Table ") and not r[0].font.b:
        print("title not bold:", first)
    filled = [c for c in r if c.value is not None]
    if first is None and filled and all(isinstance(c.value, str) for c in filled) and not all(c.font.b for c in filled):
        print("column heading not bold:", [c.value for c in filled])
for heading in ("Customer data", "Limits"):
    if not any(r[0].value == heading and r[0].font.b for r in rows):
        print("no bold heading", heading)
)";

// The report's cells as the text view writes them: key -> text, a failing
// verdict ending in "*".
std::map<std::string, std::string> reportCells(en50160_datastruct *record, int kind) {
  std::map<std::string, std::string> out;
  char captions[4][kEn50160CaptionSize] = {};
  KanalBeschriftungErmitteln(captions);
  KeyedCollection cells = nullptr;
  Collection_New(&cells);
  EN50160_ReportTables(record, captions, &cells, kind);
  for (int i = 1; i <= Collection_Counts(&cells); ++i) out[Collection_ReadKey(&cells, i)] = Collection_ReadIndex(&cells, i);
  std::free(cells);
  return out;
}

// The text view's Word and Excel items over the week: the report goes
// through the stand-in Word document into the archive folder, where
// LibreOffice reads its limits and shares, colours exactly the failing
// verdicts red and finds its one picture; the Excel item's workbook holds
// the same shares for openpyxl and LibreOffice, the failing ones marked.
// The week's text report in its window: a person reaches its last line by
// Ctrl+End (the line the renderer then draws is the text's last) and the
// widest table's right end by End, and the text lines up in a fixed-width
// face: the report's columns stand at the same pixel in every row.
TEST_F(En50160WeekFiles, TheWeeksTextReportIsReadToItsLastLineAndItsTablesRightEnd) {
  namespace fs = std::filesystem;
  en50160_datastruct *record = prepare();
  ASSERT_GT(record->slotCount, 0);
  if (!PanelCollection_Exists()) PanelCollection_Create();
  fs::copy(VELMORA_CONFIG_DIR, file("macros"), fs::copy_options::recursive);
  mkdir(file("temp").c_str(), 0755);
  WriteAppIniFile("EXPORT", "TempPath", file("temp").c_str(), 1);
  WriteAppIniFile("EXPORT", "Export_ArchivePath", file("temp").c_str(), 1);
  WriteAppIniFile("EXPORT", "Export_CommonMakroPath", file("macros").c_str(), 1);
  const int view = EN50160_PanelTextProtokoll_Laden(panel_, record, 0);
  ASSERT_GT(view, 0);
  const int box = 2;
  int lines = 0, shown = 0;
  GetNumTextBoxLines(view, box, &lines);
  GetCtrlAttribute(view, box, ATTR_VISIBLE_LINES, &shown);
  ASSERT_GT(lines, 100);
  ASSERT_LT(shown, lines) << "the report holds more than its window shows";
  // The last line with a word on it (the report ends its last line).
  std::string last;
  for (int k = lines - 1; k >= 0 && last.empty(); k--) {
    char line[1024] = "";
    GetTextBoxLine(view, box, k, line);
    last = line;
    while (!last.empty() && last.back() == ' ') last.pop_back();
  }
  ASSERT_FALSE(last.empty());
  SetActiveCtrl(view, box);
  ASSERT_EQ(cvi_input_key(view, VAL_MENUKEY_MODIFIER | VAL_END_VKEY), 0);
  cvi_test_run_until_idle();
  int first = -1;
  GetCtrlAttribute(view, box, ATTR_FIRST_VISIBLE_LINE, &first);
  EXPECT_EQ(first, lines - shown);
  std::vector<CviDrawnText> texts;
  ASSERT_EQ(cvi_render_panel_texts(view, &texts), 0);
  bool drawn = false;
  for (const CviDrawnText &t : texts) drawn = drawn || t.text.rfind(last, 0) == 0;
  EXPECT_TRUE(drawn) << "the last line \"" << last << "\" is not drawn";
  // The header of the harmonics' second table: its last column's heading
  // stands beyond the window until End takes the view to its line's end.
  int header = -1;
  for (int k = 0; k < lines && header < 0; k++) {
    char line[1024] = "";
    GetTextBoxLine(view, box, k, line);
    if (std::string(line).find("Maximum") != std::string::npos) header = k;
  }
  ASSERT_GE(header, 0);
  SetCtrlAttribute(view, box, ATTR_FIRST_VISIBLE_LINE, header);
  int start = 0;
  for (int k = 0; k < header; k++) {
    int length = 0;
    GetTextBoxLineLength(view, box, k, &length);
    start += length + 1;
  }
  SetCtrlAttribute(view, box, ATTR_TEXT_SELECTION_START, start);
  ASSERT_EQ(cvi_input_key(view, VAL_END_VKEY), 0);
  cvi_test_run_until_idle();
  int column = 0;
  GetCtrlAttribute(view, box, ATTR_FIRST_VISIBLE_COLUMN, &column);
  EXPECT_GT(column, 0) << "the line's end lies beyond the window's width";
  ASSERT_EQ(cvi_render_panel_texts(view, &texts), 0);
  bool maximum = false;
  for (const CviDrawnText &t : texts) maximum = maximum || t.text.find("Maximum") != std::string::npos;
  EXPECT_TRUE(maximum) << "the table's last heading is not drawn at the line's end";
  char font[64] = "";
  GetCtrlAttribute(view, box, ATTR_TEXT_FONT, font);
  EXPECT_STREQ(font, VAL_EDITOR_META_FONT);
}

TEST_F(En50160WeekFiles, TheTextViewsWordAndExcelItemsCarryTheWeeksVerdicts) {
  namespace fs = std::filesystem;
  en50160_datastruct *record = prepare();
  ASSERT_GT(record->slotCount, 0);
  if (!PanelCollection_Exists()) PanelCollection_Create();
  OfficeFolder office;
  fs::copy(VELMORA_CONFIG_DIR, file("macros"), fs::copy_options::recursive);
  fs::copy_file(pq_joined_path(VELMORA_SOURCE_DIR, "/macros/WordExport.doc"), file("macros/WordExport.doc"));
  mkdir(file("archive").c_str(), 0755);
  mkdir(file("temp").c_str(), 0755);
  WriteAppIniFile("EXPORT", "TempPath", file("temp").c_str(), 1);
  WriteAppIniFile("EXPORT", "Export_ArchivePath", file("temp").c_str(), 1);
  WriteAppIniFile("EXPORT", "Export_CommonMakroPath", file("macros").c_str(), 1);
  WriteAppIniFile("EXPORT", "ExcelExport_ArchivePath", file("archive").c_str(), 1);
  const int view = EN50160_PanelTextProtokoll_Laden(panel_, record, 0);
  ASSERT_GT(view, 0);
  // The verdicts as the report marks them ("*" in its plain form).
  const std::map<std::string, std::string> cells = reportCells(record, kReportAscii);
  std::set<std::string> failing;
  for (const auto &kv : cells)
    if (!kv.second.empty() && kv.second.back() == '*') failing.insert(kv.second.substr(0, kv.second.size() - 1));
  cvi_test_clear_popups();

  wordexport(0, kExportItemWord, nullptr, view);
  std::vector<std::string> written;
  for (const auto &entry : fs::directory_iterator(file("archive"))) written.push_back(entry.path());
  ASSERT_EQ(written.size(), 1u);
  const std::string rtf = written[0];
  const std::string text = read_file(convert(office, rtf, "txt:Text", "txt"));
  ASSERT_FALSE(text.empty()) << "LibreOffice could not open " << rtf;
  // The slow-voltage limits: 90 % and 110 % of the definition's 230 V.
  EXPECT_NE(text.find("207.00"), std::string::npos);
  EXPECT_NE(text.find("253.00"), std::string::npos);
  const std::vector<double> t = stamps(record);
  const std::map<std::string, double> want = expected(t.front(), t.back());
  for (int p = 0; p < 3; ++p) {
    // Each phase's slow-voltage share as the script counts it, to two decimals.
    const double share = want.at("slow95." + std::to_string(p));
    bool shown = false;
    for (double d = -0.15; d <= 0.1501 && !shown; d += 0.01) {
      char number[32];
      std::snprintf(number, sizeof number, "%.2f", share + d);
      shown = text.find(number) != std::string::npos;
    }
    EXPECT_TRUE(shown) << "slow share of phase " << p << ", " << share;
  }
  // Red in LibreOffice's HTML: exactly the failing verdicts.
  const std::string html = read_file(convert(office, rtf, "html", "html"));
  ASSERT_FALSE(html.empty());
  std::set<std::string> red;
  const std::regex redText("<font color=\"#ff0000\"[^>]*>((?:[^<]|<(?!/font>))*)</font>", std::regex::icase);
  for (auto m = std::sregex_iterator(html.begin(), html.end(), redText); m != std::sregex_iterator(); ++m) {
    std::string inner = std::regex_replace((*m)[1].str(), std::regex("<[^>]*>"), "");
    inner = std::regex_replace(inner, std::regex("^\\s+|\\s+$|\\*$"), "");
    if (!inner.empty()) red.insert(inner);
  }
  EXPECT_EQ(red, failing);
  if (WeekArchive_IsWholeWeek()) {
    bool l2 = false;
    for (const std::string &f : failing) l2 = l2 || std::fabs(std::atof(f.c_str()) - 94.04) <= 0.15;
    EXPECT_TRUE(l2) << "L2's slow share of 94.04 fails";
  }
  // The report's picture, once.
  const std::string pdf = convert(office, rtf, "pdf", "pdf");
  ASSERT_FALSE(pdf.empty());
  const std::string images = run("pdfimages -list " + shell_quote(pdf) + " | tail -n +3");
  EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 1) << images;
  // The picture is the whole report panel as the renderer draws it.
  std::istringstream image(images);
  std::string page, number, type, width, height;
  image >> page >> number >> type >> width >> height;
  int panelWidth = 0, panelHeight = 0;
  GetPanelAttribute(panel_, ATTR_WIDTH, &panelWidth);
  GetPanelAttribute(panel_, ATTR_HEIGHT, &panelHeight);
  EXPECT_EQ(width + "x" + height, std::to_string(panelWidth) + "x" + std::to_string(panelHeight)) << images;
  // The tables in the order they stand, 1 to 15, as LibreOffice lays them out.
  EXPECT_EQ(En50160_TitleFaults(run("pdftotext -layout " + shell_quote(pdf) + " -")), "");

  // The Excel item: the report file as a workbook beside it.
  wordexport(0, kExportItemExcel, nullptr, view);
  const std::string xlsx = file("temp/EN50160_Protocol.xlsx");
  ASSERT_TRUE(fs::exists(xlsx));
  // Every column as wide as its longest text, titles and column headings
  // bold, and the rich text's headings.
  writeFile(file("workbook.py"), kWorkbookCheck);
  EXPECT_EQ(run(python() + " " + shell_quote(file("workbook.py")) + " " + shell_quote(xlsx)), "");
  const std::string read = openpyxl_cells(xlsx);
  std::set<std::string> marked;
  std::istringstream lines(read);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line.back() == '*') marked.insert(line.substr(line.rfind(' ') + 1, std::string::npos));
  std::set<std::string> failingMarked;
  for (const std::string &f : failing) failingMarked.insert(f + "*");
  EXPECT_EQ(marked, failingMarked) << read.substr(0, 3000);
  const std::string csv = read_file(convert(office, xlsx, "csv", "csv"));
  ASSERT_FALSE(csv.empty());
  for (const std::string &m : marked) EXPECT_NE(csv.find(m), std::string::npos) << m;
  EXPECT_TRUE(cvi_test_popups().empty());
  fenster_shut(view, 3, EVENT_COMMIT, nullptr, 0, 0);
  PanelCollection_Free();
}

// Cut and changed copies of the week's files, one fault each, as a full disk,
// a pulled cable or a foreign writer leaves them: each is told to the user
// with the file's name and what is wrong, no byte past a loaded array is
// read, and the report keeps what the other file of the week holds.
TEST_F(En50160WeekFiles, CutOrChangedFilesAreToldAndTheOtherFileStaysUsable) {
  namespace fs = std::filesystem;
  const int savedFlag = ini_defdat_flag;
  enum Part { kNone = 0, kTenMinutes = 1, kEvents = 2 };
  struct Case {
    const char *what;
    const char *file;  // the short name of the file changed
    std::function<void(std::string &bytes)> change;
    const char *toldFile;  // the file the popup names
    const char *told;      // what it says of it
    int kept;          // what the report still holds
  };
  // Where the versioned index's 28-byte entries begin: its header length,
  // the file's first word.
  auto firstEntry = [](const std::string &index) {
    return static_cast<size_t>(*reinterpret_cast<const std::uint32_t *>(index.data()));
  };
  const Case cases[] = {
      {"cut in the header", "EN", [](std::string &b) { b.resize(10); }, "EN",
       ": its record layout (section \"AppendixEN\") cannot be read", kEvents},
      {"cut in the appendix", "EN", [](std::string &b) { b.resize(b.find("EnRmsValues") + 5); }, "EN",
       ": its record layout (section \"AppendixEN\") cannot be read", kEvents},
      {"cut in the index", "ENI", [&](std::string &b) { b.resize(firstEntry(b) + 3 * 28 + 13); }, "ENI",
       ": it ends 13 bytes into entry 4; the entries before it are read", kTenMinutes | kEvents},
      {"cut mid-record", "EN", [](std::string &b) { b.resize(b.size() / 2 + 7); }, "EN",
       ": its index promises groups up to byte ", kTenMinutes | kEvents},
      {"a group length doubled", "ENI",
       [&](std::string &b) {
         auto *length = reinterpret_cast<std::uint32_t *>(&b[firstEntry(b) + 2 * 28 + 24]);
         *length *= 2;
       },
       "EN", " is cut or damaged; the records before it are read", kTenMinutes | kEvents},
      // 39 orders become 20: the fill behind them takes the bytes, so the
      // record keeps its length and its check bytes.
      {"an order list shortened", "EN",
       [](std::string &b) {
         b.replace(b.find("\nEnRmsValues\r\n156\r\n"), 19, "\nEnRmsValues\r\n80\r\n");
         b.replace(b.find("\nStatus_EnRmsValues_32\r\n4\r\n"), 27, "\nStatus_EnRmsValues_32\r\n80\r\n");
       },
       "EN", ": \"EnRmsValues\" holds 80 bytes a record, the EN 50160 report reads 156; the file is not evaluated",
       kEvents},
      {"the event file cut mid-record", "CUT", [](std::string &b) { b.resize(b.size() - 40); }, "CUT",
       ": its index promises groups up to byte ", kTenMinutes | kEvents},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("damaged_") + c.file + std::to_string(&c - cases);
    loadDamagedCopy(name, c.file, c.change);
    if (HasFatalFailure()) return;
    const std::string copy = file(name);
    en50160_datastruct *record = prepare();
    bool told = false;
    for (const CviPopupShown &p : cvi_test_popups())
      told = told || (p.message.rfind(copy + "/" + kMeasurement + "." + c.toldFile + ": ", 0) == 0 &&
                      p.message.find(c.told) != std::string::npos);
    EXPECT_TRUE(told) << (cvi_test_popups().empty() ? "no popup" : cvi_test_popups().front().message);
    const bool tenMinutes = EN50160_FindGroup(record, "TimeEN ", 7) >= 0;
    const bool events = EN50160_FindGroup(record, "Ereignisse ", 11) >= 0;
    EXPECT_EQ(tenMinutes, (c.kept & kTenMinutes) != 0);
    EXPECT_EQ(events, (c.kept & kEvents) != 0);
    // What is kept gives its report.
    if (tenMinutes) {
      EXPECT_GT(record->slots[0].count, 0);
    }
    mkdir(file("archive").c_str(), 0755);
    WriteAppIniFile("EXPORT", "Export_ArchivePath", file("archive").c_str(), 1);
    WriteAppIniFile("EXPORT", "Export_CommonMakroPath", VELMORA_CONFIG_DIR, 1);
    char path[260] = "";
    EXPECT_EQ(EN50160_Protokoll(kReportAscii, 0, path, record), 0);
    DiscardPanel(panel_);
    panel_ = 0;
  }
  ini_defdat_flag = savedFlag;
}

// The week's TD file, cut or changed as above, through the RMS and the
// harmonics preparations: a variable whose layout gives it fewer bytes a
// record than its evaluation reads is refused with the file and the
// variable named and its entries hidden; the other variables of the file
// stay usable, and a cut file keeps the records before the cut.
TEST_F(En50160WeekFiles, CutOrChangedRmsFilesAreToldAndTheOtherVariablesStayUsable) {
  namespace fs = std::filesystem;
  const int savedFlag = ini_defdat_flag;
  fs::copy(pq_joined_path(VELMORA_CONFIG_DIR, "/VarListDef"), file("VarListDef"),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  cvi_set_project_dir(file("").c_str());
  enum { kTd = 1 };
  struct Case {
    const char *what;
    std::function<void(std::string &bytes)> change;
    const char *told;                   // what the popup says of the TD file
    std::vector<const char *> hidden;   // entries refused
    std::vector<const char *> usable;   // entries that keep their values
  };
  // A variable made narrower gives its bytes to the status word behind it,
  // so the record keeps its length and its check bytes.
  auto narrower = [](const char *from, const char *to) {
    return [from, to](std::string &b) {
      const size_t at = b.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      b.replace(at, std::strlen(from), to);
    };
  };
  const Case cases[] = {
      {"a scalar half as wide",
       narrower("\nUrms\r\n4\r\nStatus_Urms_32\r\n4\r\n", "\nUrms\r\n2\r\nStatus_Urms_32\r\n6\r\n"),
       ": \"Urms\" (channel 1) holds 2 bytes a record, its evaluation reads 4", {"Urms"}, {"Irms", "URmsFUND"}},
      {"an order list shortened", narrower("\nUHarm\r\n204\r\nStatus_UHarm_32\r\n4\r\n",
                                           "\nUHarm\r\n200\r\nStatus_UHarm_32\r\n8\r\n"),
       ": \"UHarm\" (channel 1) holds 200 bytes a record, its evaluation reads 204",
       {"URmsDCCOMP", "URmsFUND", "URmsValues"}, {"Urms", "IRmsFUND", "IRmsValues"}},
      {"cut mid-record", [](std::string &b) { b.resize(b.size() - 100); }, ": its index promises groups up to byte ",
       {}, {"Urms", "Irms", "URmsFUND", "IRmsValues"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "damaged_TD" + std::to_string(&c - cases);
    loadDamagedCopy(name, "TD", c.change);
    if (HasFatalFailure()) return;
    const std::string copy = file(name);
    InfoBuffer rms{}, harmonics{};
    EXPECT_EQ(rms_prep(&rms, kTd, 0.0, 4294967295.0, 0), 0);
    EXPECT_EQ(ob_prep(&harmonics, kTd, 0.0, 4294967295.0, 0, 0), 0);
    bool told = false;
    for (const CviPopupShown &p : cvi_test_popups())
      told = told || (p.message.rfind(copy + "/" + kMeasurement + ".TD: ", 0) == 0 &&
                      p.message.find(c.told) != std::string::npos);
    EXPECT_TRUE(told) << (cvi_test_popups().empty() ? "no popup" : cvi_test_popups().front().message);
    auto entry = [&](const char *name) -> const InfoBufferEntry * {
      for (InfoBuffer *b : {&rms, &harmonics}) {
        const int e = GetInfoBufferFromEvaluationName(b, name);
        if (e >= 0) return &b->entries[e];
      }
      return nullptr;
    };
    for (const char *name : c.hidden) EXPECT_EQ(entry(name), nullptr) << name;
    for (const char *name : c.usable) {
      const InfoBufferEntry *e = entry(name);
      ASSERT_NE(e, nullptr) << name;
      EXPECT_NE(e->slots[0].data, nullptr) << name;
      EXPECT_GT(e->slots[0].count, 0) << name;
    }
    dealloc_data_buf(&rms);
    dealloc_data_buf(&harmonics);
  }
  ini_defdat_flag = savedFlag;
  cvi_set_project_dir(nullptr);
}

}  // namespace
