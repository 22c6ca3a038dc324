// The weekly preparation over loads the Python script made (a stand-in data
// loader hands them out through the service table): the record it builds,
// the lists it asks for, the title, page buttons and period display, and the
// overview chart as plotted and as drawn.
#include <gtest/gtest.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cvi_graph.h"
#include "cvi_graph_model.h"
#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "en50160_fixture.h"
#include "evaluation/time_base_offset.h"
#include "reports/en50160_services.h"
#include "reports/en50160_weekly.h"
#include "shell/messages.h"

namespace {

struct Load {
  std::string identifier;
  int count = 0;
  std::vector<std::string> names, data;
};

// The layout is a 4-byte mark, a 9-byte identifier and two 32-bit counts, then for each entry a
// 16-bit name length, the name, a 32-bit data length and the data. Integers are taken in the
// machine's own byte order. A missing file, a wrong mark or a short file gives false, and entries
// read before the break stay in the load.
bool readLoad(const std::string &path, Load *load) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char magic[4], id[9];
  std::uint32_t count = 0, names = 0;
  in.read(magic, 4).read(id, 9).read(reinterpret_cast<char *>(&count), 4).read(reinterpret_cast<char *>(&names), 4);
  if (!in || std::memcmp(magic, "EN5L", 4) != 0) return false;
  // strnlen stops at nine bytes, so an identifier that fills the whole field without a terminating
  // zero is still read within bounds.
  load->identifier.assign(id, strnlen(id, 9));
  load->count = static_cast<int>(count);
  for (std::uint32_t i = 0; i < names; ++i) {
    std::uint16_t nameLength = 0;
    std::uint32_t length = 0;
    in.read(reinterpret_cast<char *>(&nameLength), 2);
    std::string name(nameLength, '\0');
    in.read(&name[0], nameLength).read(reinterpret_cast<char *>(&length), 4);
    std::string bytes(length, '\0');
    in.read(&bytes[0], length);
    // One check is enough for all four reads, because a stream that has failed stays failed and
    // the later reads do nothing.
    if (!in) return false;
    load->names.push_back(name);
    load->data.push_back(bytes);
  }
  return true;
}

std::vector<std::string> namesIn(const char *text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// What the stand-in loader was asked, per file-type index.
struct Asked {
  std::vector<std::string> names;
  std::vector<int> channels;
  bool asked = false;
};

std::string g_case;  // folder/name of the case the stand-in answers from
// An entry appears as soon as a file type is requested, so an empty map means that no load was
// asked for. Indexing it with [] in a test adds an entry as well.
std::map<int, Asked> g_asked;
int g_checkAnswer = 0;
std::vector<std::string> g_checked;

// Notes the request first and only then looks for the file, the case path plus ".k" and the kind.
// A type without a file therefore still shows up in g_asked, while the caller gets 0 variables and
// 0 records. Each result is a malloc copy that is not freed here; it passes to the caller.
int standinGetVariables(IndexDat *, const char *names, const unsigned short *channels, void **results, double,
                        double, int kind, int *recordCount, int, char *identifier, int *sizes) {
  Asked &a = g_asked[kind];
  a.asked = true;
  a.names = namesIn(names);
  // The caller has to pass one channel number per name, as the array carries no length of its own.
  // Names are replaced on a repeated request, channels are appended.
  for (size_t i = 0; i < a.names.size(); ++i) a.channels.push_back(channels[i]);
  *recordCount = 0;
  Load load;
  if (!readLoad(g_case + ".k" + std::to_string(kind), &load)) return 0;
  // Stops at the shorter list, so a load file with more entries than names asked for cannot write
  // past the last requested result.
  for (size_t i = 0; i < load.data.size() && i < a.names.size(); ++i) {
    results[i] = std::malloc(load.data[i].size());
    std::memcpy(results[i], load.data[i].data(), load.data[i].size());
    // A record array's bytes per record; a header value's whole length.
    const size_t records = load.count > 0 && i >= 12 ? static_cast<size_t>(load.count) : 1;
    // With 1008 records, an array of 4032 bytes gives 4 bytes per record. The first twelve entries
    // are header values and keep their whole length, so a 128-byte text stays 128. A count of 0
    // divides by 1.
    sizes[i] = static_cast<int>(load.data[i].size() / records);
  }
  // strncpy adds no zero when the source has eight or more characters, hence the explicit one at
  // index 8. The caller's buffer must hold nine bytes.
  std::strncpy(identifier, load.identifier.c_str(), 8);
  identifier[8] = '\0';
  *recordCount = load.count;
  return static_cast<int>(a.names.size());
}

int standinCheckVariables(int, const char *names, double, double, int) {
  g_checked.push_back(names);
  return g_checkAnswer;
}

IndexDat *noWeeklyIndex(void) { return nullptr; }

// One case file in parsed form: set holds the inputs prepare applies, definition the entries it
// installs, and the other members what the tests compare with. textRows lists the chart rows that
// must carry a text mark instead of a bar.
struct WeekCase {
  std::map<std::string, std::string> set;
  std::map<std::string, double> expect;
  std::map<int, std::string> shown;
  std::map<int, std::vector<int>> channels;
  std::set<int> textRows;
  DefEntries definition;
};

// Each line starts with a word that selects its kind; lines with an unknown word are skipped. A
// file that cannot be opened gives an empty case, which shows later when want finds no expected
// value.
WeekCase readWeekCase(const std::string &path) {
  WeekCase c;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string kind, name;
    w >> kind;
    if (kind == "set") {
      std::string value;
      w >> name >> value;
      c.set[name] = value;
    } else if (kind == "expect") {
      double value;
      w >> name >> value;
      c.expect[name] = value;
    } else if (kind == "text") {
      int row;
      w >> row;
      c.textRows.insert(row);
    } else if (kind == "show") {
      int control;
      w >> control;
      std::string rest;
      std::getline(w, rest);
      // getline leaves the blank after the control number in front of the text, and substr(1)
      // removes just that one, so blanks inside the text survive. A line that ends right after the
      // number would make substr throw.
      c.shown[control] = rest.substr(1);
    } else if (kind == "channels") {
      int k, ch;
      w >> k;
      while (w >> ch) c.channels[k].push_back(ch);
    } else if (kind == "def") {
      w >> name;
      std::vector<std::string> values;
      std::string v;
      while (w >> v) values.push_back(v);
      c.definition.push_back({name, values});
    }
  }
  return c;
}

const std::string &weekCasesDir() {
  static const std::string dir = BuiltCasesDir() + "/week";
  return dir;
}

// Builds every case in one run of the script (its start is the costly part),
// when the process first asks for one.
void buildWeekCase(const std::string &name) {
  // The text file of the one case stands for the whole folder: if it is readable, the script is
  // not run again.
  if (access((weekCasesDir() + "/" + name + ".txt").c_str(), R_OK) == 0) return;
  std::string command = "python3 " + shell_quote(std::string(EN50160_TEST_DIR) + "/en50160_week_loads.py") +
                        " build " + shell_quote(weekCasesDir());
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The chart as plotted: the two bar series by colour and the text plots.
struct Chart {
  // Both series are indexed by chart row, as they are the x values of a plot with one bar per row.
  std::vector<double> green, red;
  std::map<int, std::string> texts;  // row -> text
  int plots = 0;
};

// Reads the plots back from the graph model and sorts them by kind and colour. An unknown graph
// gives an empty chart with plots at 0, so callers check the series' size before indexing. A
// second series of the same colour would replace the first.
Chart chartOf(int panel) {
  Chart chart;
  cvi::Ctrl *c = nullptr;
  cvi::GraphState *g = nullptr;
  if (cvi::lookup_graph(panel, kProtokollChart, &c, &g) < 0) return chart;
  for (const cvi::Plot &p : g->plots) {
    ++chart.plots;
    if (p.kind == cvi::PlotLabel) {
      EXPECT_EQ(p.font, "NIAppMetaFont");
      EXPECT_EQ(p.color, 0xFF0000);
      EXPECT_DOUBLE_EQ(p.x[0], 80.0);
      // A label sits 0.9 below its row: a y of 25.1 becomes 26.0 and so row 26. Rounding keeps a
      // small floating-point error from picking the neighbouring row.
      chart.texts[static_cast<int>(std::lround(p.y[0] + 0.9))] = p.text;
    } else if (p.kind == cvi::PlotData && p.color == 0x00FF00) {
      chart.green = p.x;
    } else if (p.kind == cvi::PlotData && p.color == 0xFF0000) {
      chart.red = p.x;
    }
  }
  return chart;
}

// Replaces the loader services and saves the two globals that prepare overwrites. The panel is
// kept for the whole test, so several prepare calls in one test also exercise a panel with the
// previous case's state on it.
class WeeklyPrepTest : public En50160Test {
 protected:
  void SetUp() override {
    En50160Test::SetUp();
    installBuiltMessages();
    loadMainWindow();
    En50160Services services{};
    services.sourceIndex = noWeeklyIndex;
    services.getVariables = standinGetVariables;
    services.checkVariables = standinCheckVariables;
    EN50160_RegisterServices(services);
    savedOffset_ = UNC_TIME_OFFS;
    savedSystem_ = messystemflag;
  }
  // The panel goes before the base class tears down its own set-up, and the saved globals return
  // to their values so that later tests in the process do not inherit a case's time offset or
  // measuring system.
  void TearDown() override {
    if (panel_ > 0) DiscardPanel(panel_);
    UNC_TIME_OFFS = savedOffset_;
    messystemflag = savedSystem_;
    g_asked.clear();
    g_checked.clear();
    En50160Test::TearDown();
  }

  // Loads the panel on first use only. After a failed load panel_ is not positive, so the next
  // call tries again.
  int panel() {
    if (panel_ <= 0) panel_ = LoadPanel(0, pq_joined_path(VELMORA_UIR_DIR, "/protokol.uir"), kProtokollPanelId);
    EXPECT_GT(panel_, 0);
    return panel_;
  }

  // Runs the preparation of a case on a fresh record of the panel.
  en50160_datastruct *prepare(const std::string &name) {
    buildWeekCase(name);
    g_case = weekCasesDir() + "/" + name;
    g_asked.clear();
    g_checked.clear();
    week_ = readWeekCase(g_case + ".txt");
    install(0, week_.definition);
    SetDefDataCurrentBuffer(0);
    // A setting missing from the case reads as an empty string, which atoi turns into 0. The
    // offset is different: stoll throws on an empty string, so every case must give one.
    messystemflag = std::atoi(week_.set["system"].c_str());
    // The detour over 64 and unsigned 32 bits accepts an offset written either way: 4294963696 and
    // -3600 both end up as -3600.
    UNC_TIME_OFFS = static_cast<int>(static_cast<std::uint32_t>(std::stoll(week_.set["offset"])));
    g_checkAnswer = std::atoi(week_.set["check"].c_str());
    writeFile(file("program.ini"), "[Option]\nPltAveraging=" + week_.set["plt"] + "\n");
    en50160_datastruct *record = EN50160_NewRecord();
    records_.push_back(record);
    record->panel = panel();
    // The panel is shared between runs, so old plots have to go first. Without this, a case that
    // draws nothing would show the previous case's chart and the checks for 0 plots would fail.
    DeleteGraphPlot(record->panel, kProtokollChart, -1, VAL_IMMEDIATE_DRAW);
    EXPECT_EQ(wochenprotokoll_prep(record, 0.0, 1e10, std::atoi(week_.set["kind"].c_str())), 0);
    return record;
  }

  bool dimmed(int control) {
    int d = -1;
    GetCtrlAttribute(panel(), control, ATTR_DIMMED, &d);
    return d != 0;
  }

  // A missing name fails the test and gives a number no real expectation should equal, so the test
  // can go on. find is used because [] would insert an entry and is not available in a const
  // method.
  double want(const std::string &name) const {
    auto it = week_.expect.find(name);
    EXPECT_NE(it, week_.expect.end()) << name;
    return it == week_.expect.end() ? -12345.0 : it->second;
  }

  // Writes the record to a file and has the script read its headers, so the count comes from a
  // reader independent of the C++ code. Each call overwrites the same dump.
  std::string headersOf(const en50160_datastruct *record) {
    std::string dump = BuiltCasesDir() + "/weekly_dump.rec";
    EXPECT_TRUE(DumpRecordFile(record, dump));
    return RunRecordScript("headers " + shell_quote(dump));
  }

  // The chart's rows against the script's green and red series and text rows.
  void expectChart(const std::string &name) {
    // Judges the chart against week_, so it is valid only for the case prepared last. The two size
    // assertions leave this method before a row is indexed, but the calling test carries on.
    Chart chart = chartOf(panel());
    ASSERT_EQ(chart.green.size(), 33u) << name;
    ASSERT_EQ(chart.red.size(), 33u) << name;
    for (int row = 0; row < 33; ++row) {
      EXPECT_NEAR(chart.green[row], want("green." + std::to_string(row)), 0.005) << name << " row " << row;
      EXPECT_NEAR(chart.red[row], want("red." + std::to_string(row)), 0.005) << name << " row " << row;
    }
    // One mark per criterion with rows below the chart, at the highest of
    // them, naming the criterion and (three-phase) its phases, L1 first.
    struct Criterion {
      // first is the lowest row of the criterion. With three phases that row is L3 and the two
      // above it are L2 and L1.
      int first, phases;
      const char *name;
    };
    const Criterion criteria[] = {{29, 3, "Harmonics"}, {25, 3, "Flicker"}, {21, 3, "Slow voltage (95 %)"},
                                  {17, 3, "Slow voltage (100 %)"}, {13, 3, "Rapid voltage changes"},
                                  {10, 1, "Unbalance"}, {2, 1, "Frequency (100 %)"}};
    std::map<int, std::string> marks;
    for (const Criterion &k : criteria) {
      std::string phases;
      int highest = -1;
      // Flicker with text rows 25 and 26: row 25 puts " L3" in front, row 26 then " L2", which
      // gives " L2 L3" with 26 as the highest row. The mark is " Flicker L2 L3 < 80%" at row 26.
      for (int i = 0; i < k.phases; ++i)
        if (week_.textRows.count(k.first + i)) {
          if (k.phases == 3) phases = " L" + std::to_string(3 - i) + phases;
          highest = k.first + i;
        }
      if (highest >= 0) marks[highest] = std::string(" ") + k.name + phases + " < 80%";
    }
    // Comparing the whole maps also catches a label that should not be there, not just a missing
    // or wrong one.
    EXPECT_EQ(chart.texts, marks) << name;
    // Every row with a bar or a mark is named, each by a name of its own
    // (criterion and phase): 5 three-phase and 3 single rows.
    int items = 0;
    GetNumAxisItems(panel(), kProtokollChart, VAL_LEFT_YAXIS, &items);
    EXPECT_EQ(items, 18) << name;
    std::set<std::string> names;
    std::set<int> named;
    for (int k = 0; k < items; ++k) {
      char text[64] = "";
      double value = 0;
      GetAxisItem(panel(), kProtokollChart, VAL_LEFT_YAXIS, k, text, &value);
      EXPECT_NE(text[0], '\0') << name << " item " << k;
      names.insert(text);
      named.insert(static_cast<int>(value));
    }
    // Two items with the same name would collapse into one in the set and leave fewer than 18.
    EXPECT_EQ(names.size(), 18u) << name;
    for (int row = 0; row < 33; ++row)
      if (chart.green[row] != 0 || chart.red[row] != 0 || week_.textRows.count(row)) { EXPECT_TRUE(named.count(row)) << name << " row " << row; }
  }

  WeekCase week_;
  int panel_ = 0;
  int savedOffset_ = 0, savedSystem_ = 0;
};

// These page buttons share one condition: they are enabled when ten-minute data was loaded and
// dimmed otherwise. Button 15 follows the event data, and 16 is enabled if either part is present.
const int kTenMinutePages[] = {6, 7, 8, 9, 10, 11, 12, 13};

TEST_F(WeeklyPrepTest, VoltageWeekFillsTheRecordWithAndWithoutEvents) {
  for (const char *name : {"week", "week_no_events"}) {
    SCOPED_TRACE(name);
    en50160_datastruct *r = prepare(name);
    const bool events = std::string(name) == "week";
    EXPECT_EQ(r->slotCount, want("slots"));
    EXPECT_EQ(headersOf(r), events ? "ok 34 headers\n" : "ok 32 headers\n");
    // The lists and channel numbers the script wrote, in its order.
    Load tenMinute;
    ASSERT_TRUE(readLoad(g_case + ".k0", &tenMinute));
    EXPECT_EQ(g_asked[0].names, tenMinute.names);
    EXPECT_EQ(g_asked[0].channels, week_.channels[0]);
    Load eventLoad;
    // The event list is requested even when the case has no events, so the names from the full
    // week serve as the reference in both passes.
    buildWeekCase("week");
    ASSERT_TRUE(readLoad(weekCasesDir() + "/week.k4", &eventLoad));
    EXPECT_EQ(g_asked[4].names, eventLoad.names);
    if (events) {
      EXPECT_EQ(g_asked[4].channels, week_.channels[4]);
    }
    EXPECT_TRUE(g_checked.empty());
    EXPECT_STREQ(r->fileId, "EN2K");
    // The time array first, the sensor block after it, in 128-byte texts.
    EXPECT_EQ(r->slots[0].count, 1008);
    EXPECT_EQ(static_cast<const std::uint32_t *>(r->slots[0].data)[0], want("stamp0"));
    EXPECT_EQ(r->slots[1].elementSize, 128);
    EXPECT_EQ(r->slots[7].elementSize, 2);
    // Two bytes more than one 128-byte text, so the start of the following text is compared too.
    EXPECT_EQ(std::memcmp(r->slots[1].data, tenMinute.data[0].data(), 130), 0);
    // Load entry 0 went to slot 1, yet entry 82 keeps its number: only entries that stood ahead of
    // the time array move up by one when it is put first.
    EXPECT_EQ(std::memcmp(r->slots[82].data, tenMinute.data[82].data(), 4 * 1008), 0);
    if (events) {
      // The event part begins at slot 115, behind the ten-minute part's slots 0 to 114.
      EXPECT_EQ(r->slots[115 + 16].elementSize, 1);  // eventid
      EXPECT_EQ(static_cast<const char *>(r->slots[115 + 16].data)[0], 'U');
    }
    for (int b : kTenMinutePages) EXPECT_FALSE(dimmed(b)) << b;
    EXPECT_EQ(dimmed(15), !events);
    EXPECT_FALSE(dimmed(16));
    char title[256] = "";
    GetPanelAttribute(panel(), ATTR_TITLE, title);
    EXPECT_STREQ(title, LRST(static_cast<float>(want("title"))));
    expectChart(name);
  }
}

TEST_F(WeeklyPrepTest, ListsAndTitlesByMeasuringSystemAndKind) {
  struct Row {
    const char *name;
    bool checks;  // the current report asks whether ISVRmsNoOfUpdates has data
  } rows[] = {{"current_kind2", true}, {"current_kind2_updates", true}, {"current_kind3", false},
              {"voltage_kind2", false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    en50160_datastruct *r = prepare(row.name);
    Load tenMinute;
    ASSERT_TRUE(readLoad(g_case + ".k0", &tenMinute));
    EXPECT_EQ(g_asked[0].names, tenMinute.names);
    EXPECT_EQ(g_checked, row.checks ? std::vector<std::string>{"ISVRmsNoOfUpdates"} : std::vector<std::string>{});
    // 115 ten-minute slots and 22 event slots, whichever variable list was asked for.
    EXPECT_EQ(r->slotCount, 137);
    char title[256] = "";
    GetPanelAttribute(panel(), ATTR_TITLE, title);
    EXPECT_STREQ(title, LRST(static_cast<float>(want("title"))));
  }
  // A code of neither kind loads nothing and titles nothing.
  SetPanelAttribute(panel(), ATTR_TITLE, "untouched");
  en50160_datastruct *r = prepare("system5");
  EXPECT_EQ(r->slotCount, 0);
  // This holds only while nothing has indexed g_asked since prepare cleared it.
  EXPECT_TRUE(g_asked.empty());
  char title[256] = "";
  GetPanelAttribute(panel(), ATTR_TITLE, title);
  EXPECT_STREQ(title, "untouched");
  EXPECT_EQ(chartOf(panel()).plots, 0);
}

TEST_F(WeeklyPrepTest, ChartRowsAgainstTheirLimits) {
  // rapid 97/96/94 -> rows 15, 14, 13 green, green, red; 95.00 green, 94.99
  // red, 80.0 red drawn as 80.1; 79.99 the text and green; the harmonics row
  // the worst of THD and orders 2-25 (order 26 ignored); FreqOption95 1 makes
  // 99.4 red, 0 and 2 leave it green; an unreadable Vsymlim an empty row 10.
  for (const char *name : {"rapid_97_96_94", "thresholds", "below_80", "harmonics_min", "freq_option0",
                           "freq_option1", "freq_option2", "no_vsymlim"}) {
    SCOPED_TRACE(name);
    prepare(name);
    expectChart(name);
  }
  prepare("thresholds");
  Chart chart = chartOf(panel());
  // These figures are written out here, independent of the script, and compared more tightly than
  // expectChart's 0.005 allows, as the limit separates 95.00 from 94.99.
  EXPECT_FLOAT_EQ(static_cast<float>(chart.green[15]), 95.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(chart.red[14]), 94.99f);
  EXPECT_FLOAT_EQ(static_cast<float>(chart.red[13]), 80.1f);
  prepare("freq_option1");
  EXPECT_NEAR(chartOf(panel()).red[6], 99.4, 0.005);
  prepare("no_vsymlim");
  chart = chartOf(panel());
  EXPECT_EQ(chart.green[10], 0.0);
  EXPECT_EQ(chart.red[10], 0.0);
  EXPECT_EQ(chart.texts.count(10), 0u);
}

// A phase without any long-term flicker value: the kernel's message once, the
// phase's row marked below the chart, the other phases judged.
TEST_F(WeeklyPrepTest, PhaseWithoutPltShowsTheFlickerMessageOnce) {
  // Messages left from earlier runs would otherwise count towards the single one expected below.
  cvi_test_clear_popups();
  prepare("flicker_phase3_flagged");
  expectChart("flicker_phase3_flagged");
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  EXPECT_EQ(cvi_test_popups()[0].title, LRST(54.018f));
  Chart chart = chartOf(panel());
  // Row 25 is flicker L3. Without a value it carries this number in the green series, far left of
  // the 80 at which the bars begin.
  EXPECT_FLOAT_EQ(static_cast<float>(chart.green[25]), -999.99f);
  // One mark for both (phase 2: Plt 1.5 everywhere, share 0), at phase 2's row.
  ASSERT_EQ(chart.texts.count(26), 1u);
  EXPECT_EQ(chart.texts[26], " Flicker L2 L3 < 80%");
  EXPECT_FALSE(dimmed(10));
}

TEST_F(WeeklyPrepTest, PeriodDisplayByTimeFormatAndDeviceType) {
  for (const char *name : {"week_no_events", "ticks", "device1"}) {
    SCOPED_TRACE(name);
    en50160_datastruct *r = prepare(name);
    EXPECT_EQ(r->periodBegin, want("begin"));
    EXPECT_EQ(r->periodEnd, want("end"));
    for (int control : {kProtokollBegin, kProtokollEnd}) {
      char text[256] = "";
      GetCtrlVal(panel(), control, text);
      EXPECT_EQ(text, week_.shown[control]) << control;
    }
    EXPECT_EQ(static_cast<const std::uint32_t *>(r->slots[0].data)[0], want("stamp0"));
  }
  // Ticks 0 and 10920 span 599.79 s, shown as one interval more.
  prepare("ticks");
  // prepare stores each record in records_, so back() is the one just filled.
  EXPECT_EQ(records_.back()->periodEnd - records_.back()->periodBegin, 600.0);
  EXPECT_EQ(records_.back()->fileId[0], '\0');
}

TEST_F(WeeklyPrepTest, ReusedPanelWithoutTenMinuteDataRunsNoKernel) {
  prepare("week");
  // Makes sure the second run really starts from enabled buttons; otherwise finding them dimmed
  // afterwards would prove nothing.
  ASSERT_FALSE(dimmed(kProtokollStatisticsButton));
  cvi_test_clear_popups();
  en50160_datastruct *r = prepare("events_only");
  EXPECT_EQ(r->slotCount, 22);
  EXPECT_EQ(EN50160_FindGroup(r, "HeaderCUT ", 10), 20);
  EXPECT_EQ(EN50160_FindGroup(r, "Ereignisse    ", 14), 21);
  // The event arrays start at slot 12, behind the twelve header values, which leaves slots 12 to
  // 21 of the 22 for them.
  EXPECT_EQ(EN50160_Header(r, 21)->firstSlot, 12);
  for (int b : kTenMinutePages) EXPECT_TRUE(dimmed(b)) << b;
  EXPECT_FALSE(dimmed(15));
  EXPECT_FALSE(dimmed(16));
  Chart chart = chartOf(panel());
  ASSERT_EQ(chart.green.size(), 33u);
  for (int row = 0; row < 33; ++row) {
    EXPECT_EQ(chart.green[row], 0.0) << row;
    EXPECT_EQ(chart.red[row], 0.0) << row;
  }
  EXPECT_TRUE(chart.texts.empty());
  EXPECT_TRUE(cvi_test_popups().empty());
  char begin[256] = "untouched";
  GetCtrlVal(panel(), kProtokollBegin, begin);
  EXPECT_STRNE(begin, "");

  // Neither part: nothing drawn, every page dimmed.
  r = prepare("nothing");
  EXPECT_EQ(r->slotCount, 0);
  EXPECT_EQ(chartOf(panel()).plots, 0);
  EXPECT_TRUE(dimmed(15));
  EXPECT_TRUE(dimmed(16));
}

// The chart as the run-time draws it: green and red bars at their rows,
// nothing of either colour at the rows no criterion uses.
TEST_F(WeeklyPrepTest, DrawnChartShowsTheBarsAtTheirRows) {
  prepare("week");
  std::string png = BuiltCasesDir() + "/weekly_chart.png";
  ASSERT_EQ(cvi_render_ctrl_png(panel(), kProtokollChart, png.c_str()), 0);
  cairo_surface_t *s = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  // Reads one pixel, stepping rows by the surface's stride, which may exceed four bytes times the
  // width. The mask drops the top byte, so the result compares directly with colours such as
  // 0x00FF00. Coordinates must lie inside the image.
  auto at = [&](int x, int y) {
    const unsigned char *d = cairo_image_surface_get_data(s);
    return static_cast<int>(*reinterpret_cast<const unsigned *>(d + y * cairo_image_surface_get_stride(s) + x * 4) &
                            0xFFFFFF);
  };
  int left = 0, top = 0, width = 0, height = 0, mode = 0;
  double xMin, xMax, yMin, yMax;
  GetCtrlAttribute(panel(), kProtokollChart, ATTR_PLOT_AREA_LEFT, &left);
  GetCtrlAttribute(panel(), kProtokollChart, ATTR_PLOT_AREA_TOP, &top);
  GetCtrlAttribute(panel(), kProtokollChart, ATTR_PLOT_AREA_WIDTH, &width);
  GetCtrlAttribute(panel(), kProtokollChart, ATTR_PLOT_AREA_HEIGHT, &height);
  GetAxisScalingMode(panel(), kProtokollChart, VAL_XAXIS, &mode, &xMin, &xMax);
  GetAxisScalingMode(panel(), kProtokollChart, VAL_LEFT_YAXIS, &mode, &yMin, &yMax);
  // Maps an axis value linearly to a pixel, the minimum to the first column and the maximum to the
  // last. On an axis from 80 to 100 drawn 201 pixels wide, 90 lands 100 pixels right of the left
  // edge.
  auto px = [&](double x) { return left + static_cast<int>(std::lround((x - xMin) / (xMax - xMin) * (width - 1))); };
  // Image rows count downwards while the axis grows upwards, so the distance is taken from yMax.
  auto py = [&](double y) { return top + static_cast<int>(std::lround((yMax - y) / (yMax - yMin) * (height - 1))); };
  int greenRows = 0, redRows = 0;
  for (int row = 1; row < 33; ++row) {
    double g = want("green." + std::to_string(row)), r = want("red." + std::to_string(row));
    if (g >= 80.0) {
      // Probes the middle of the bar, away from its edges: a bar from 80 to 99.4 is sampled at
      // 89.7.
      EXPECT_EQ(at(px((80.0 + g) / 2), py(row)), 0x00FF00) << "row " << row;
      ++greenRows;
    } else if (r >= 80.0) {
      EXPECT_EQ(at(px((80.0 + r) / 2), py(row)), 0xFF0000) << "row " << row;
      // Rows with a text mark are left out of the next branch, since the labels are red themselves
      // and could cover the probed pixel.
      ++redRows;
    } else if (!week_.textRows.count(row)) {
      int c = at(px(90.0), py(row));
      EXPECT_NE(c, 0x00FF00) << "row " << row;
      EXPECT_NE(c, 0xFF0000) << "row " << row;
    }
  }
  // Without these minimums the loop would also pass if the case expected hardly any bars.
  EXPECT_GE(greenRows, 10);
  EXPECT_GE(redRows, 3);
  cairo_surface_destroy(s);
}

}  // namespace
