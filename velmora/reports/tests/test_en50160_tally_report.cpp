// The older family's report panel and its preparation over a stand-in
// loader that hands out arrays of zeros (time stamps excepted): the record
// it builds, the lists it asks for, the period, the bar chart's series, and
// the panel's reuse, hiding, texts and closing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <cairo.h>

#include "cvi_graph.h"
#include "cvi_graph_model.h"
#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "en50160_fixture.h"
#include "evaluation/time_base_offset.h"
#include "reports/en50160_report_panel.h"
#include "reports/en50160_services.h"
#include "reports/en50160_tally.h"
#include "reports/en50160_weekly.h"
#include "reports/en50160_weekly_lists.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"

namespace {

struct Loader {
  int records = 6;
  // tenMinute governs loads of kind 0, events those of every other kind; currentUpdates is the
  // answer check() gives.
  bool tenMinute = true, events = true, currentUpdates = false;
  bool harmonicAtLimit = false;
  bool swellsOnL1 = false;  // every event a swell ("U") on channel code 1  // phase 1's order 2 at its limit 2 (stored squared)
  std::vector<std::string> asked;  // the 10-minute names of the last load
  // In clock ticks, 18.20648193 to the second; the later stamps of a load are counted from here.
  std::uint32_t firstStamp = 1821;
};
Loader g_loader;

// Splits at any run of blanks, so padding in a name list yields no empty names and a name's index
// here is its index in the results and sizes arrays.
std::vector<std::string> words(const char *text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

IndexDat *noTallyIndex() { return nullptr; }
// Fills one zeroed array per requested name and returns the number of names. A load switched off
// in g_loader returns 0 with no records and leaves results and sizes untouched. The arrays pass to
// the caller; nothing here keeps or frees them.
int zeros(IndexDat *, const char *names, const unsigned short *, void **results, double, double, int kind,
          int *records, int, char *identifier, int *sizes) {
  // Set before the early return, so a refused load also leaves a defined identifier and record
  // count.
  identifier[0] = '\0';
  *records = 0;
  std::vector<std::string> list = words(names);
  bool wanted = kind == 0 ? g_loader.tenMinute : g_loader.events;
  // Noted before the refusal below, so the names are known even when the load fails; event loads
  // leave the list alone.
  if (kind == 0) g_loader.asked = list;
  if (!wanted) return 0;
  int n = g_loader.records;
  for (size_t p = 0; p < list.size(); ++p) {
    // The size goes by position, not by name: the order of the names must match the order the two
    // size functions assume.
    int size = kind == 0 ? EN50160_TenMinuteElementSize(static_cast<int>(p))
                         : EN50160_EventElementSize(static_cast<int>(p));
    // A harmonics record holds its 39 orders: the element size says so.
    results[p] = std::calloc(static_cast<size_t>(n), static_cast<size_t>(size));
    sizes[p] = size;
    // Position 19 is the first harmonics variable of the 10-minute list. Each record has 39
    // floats, so index i * 39 is the first order of record i; 4 is the square of the limit 2 in
    // the test definition.
    if (kind == 0 && p == 19 && g_loader.harmonicAtLimit) {
      auto *orders = static_cast<float *>(results[p]);
      for (int i = 0; i < n; ++i) orders[i * 39] = 4.0f;
    }
    // This kind is the loader's, 4 for the events, and not the report kind given to prepared().
    // Position 16 takes the letter and 17 the channel code, one byte a record.
    if (kind == 4 && g_loader.swellsOnL1 && (p == 16 || p == 17))
      std::memset(results[p], p == 16 ? 'U' : 1, static_cast<size_t>(n));
    if (kind == 0 && list[p] == "time") {
      auto *stamps = static_cast<std::uint32_t *>(results[p]);
      // Each stamp is rounded from the start, so rounding errors do not add up: 600 s are 10923.89
      // ticks, and the sixth stamp lies 54619 ticks after the first, where five rounded steps
      // would give 54620.
      for (int i = 0; i < n; ++i) stamps[i] = g_loader.firstStamp + static_cast<std::uint32_t>(std::lround(i * 600 * 18.20648193));
    }
  }
  *records = n;
  return static_cast<int>(list.size());
}
int check(int, const char *, double, double, int) { return g_loader.currentUpdates ? 1 : 0; }

// Only for slots whose data begins with a variable header. The name comes back with its trailing
// blanks, which the comparisons must therefore spell out.
std::string groupName(const en50160_datastruct *record, int slot) {
  const auto *h = static_cast<const en50160_variable_header *>(record->slots[slot].data);
  return h ? std::string(h->name) : "<none>";
}

class TallyReportTest : public En50160Test {
 protected:
  void SetUp() override {
    En50160Test::SetUp();
    installBuiltMessages();
    loadMainWindow();
    if (!PanelCollection_Exists()) PanelCollection_Create();
    // Undoes what the previous test switched, as the loader's settings outlive the fixture.
    g_loader = Loader();
    En50160Services services{};
    services.sourceIndex = noTallyIndex;
    services.getVariables = zeros;
    services.checkVariables = check;
    EN50160_RegisterServices(services);
    // Saved before it is overwritten; TearDown puts it back. The 1000 s reappear in the expected
    // period begin.
    savedOffset_ = UNC_TIME_OFFS;
    UNC_TIME_OFFS = 1000;
    messystemflag = 0;
    useDefinition({});
  }
  void TearDown() override {
    // A test may leave the report panel open. It is closed through its own callback, and the
    // collection is freed only afterwards because this lookup needs it.
    int panel = PanelCollection_ExistPanel("TALLYPROTOK");
    if (panel > 0) protokoll_shut(panel, 5, EVENT_COMMIT, nullptr, 0, 0);
    for (int p : hidden_) DiscardPanel(p);
    UNC_TIME_OFFS = savedOffset_;
    messystemflag = 0;
    PanelCollection_Free();
    En50160Test::TearDown();
  }
  // Installs a complete set of limits with changes: entries replace a base key or are appended,
  // then the keys in without are removed, so a key named in both ends up missing. It may be called
  // again in mid-test to change the limits under a record already prepared.
  void useDefinition(DefEntries entries, const std::vector<std::string> &without = {}) {
    DefEntries base = {{"nominalVoltage", {"230"}}, {"Overvoltage", {"110"}}, {"VFall", {"90"}},
                       {"THDlimit", {"8"}},         {"Plt", {"1"}},          {"Vsymlim", {"2"}},
                       {"Freqlimplus", {"1"}},      {"Freqlim95plus", {"1"}}, {"nominalFreq", {"50"}},
                       {"Freqlimminus", {"1"}},     {"Freqlim95minus", {"1"}}, {"MeasPeriodStart", {"5000"}},
                       {"harmlim", std::vector<std::string>(39, "2")}};
    for (const auto &e : entries) {
      bool replaced = false;
      for (auto &b : base)
        if (b.first == e.first) b.second = e.second, replaced = true;
      // Appended only after the search has ended, since growing the vector would invalidate the
      // loop over it.
      if (!replaced) base.push_back(e);
    }
    for (const auto &w : without)
      for (auto it = base.begin(); it != base.end(); ++it)
        if (it->first == w) {
          // The erase invalidates the iterator, so the loop must be left at once.
          base.erase(it);
          break;
        }
    install(0, base);
    SetDefDataCurrentBuffer(0);
  }
  // A fresh record on a fresh (hidden) panel of the shipped file.
  en50160_datastruct *prepared(int kind, int *result) {
    int panel = LoadPanel(0, "proto_m.uir", kTallyPanelId);
    // Not an ASSERT: those return without a value, which a function returning a record does not
    // allow.
    EXPECT_GT(panel, 0);
    hidden_.push_back(panel);
    en50160_datastruct *record = EN50160_NewRecord();
    records_.push_back(record);
    // Must be set before the preparation, which dims controls and sets the title on this panel.
    record->panel = panel;
    *result = wochenprotokoll_prepTallybox(record, 100.0, 200.0, kind);
    return record;
  }
  static bool dimmed(int panel, int control) {
    int d = 0;
    GetCtrlAttribute(panel, control, ATTR_DIMMED, &d);
    return d != 0;
  }
  int savedOffset_ = 0;
  std::vector<int> hidden_;
};

TEST_F(TallyReportTest, CompleteLoadFillsSlotsHeadersAndEvents) {
  // A start value that differs from both outcomes the tests expect, 0 and -1.
  int result = -2;
  en50160_datastruct *record = prepared(5, &result);
  EXPECT_EQ(result, 0);
  // 82 ten-minute arrays (0 to 81), their 31 header groups (82 to 112) and 22 slots of the event
  // load (113 to 134).
  ASSERT_EQ(record->slotCount, 135);
  EXPECT_EQ(groupName(record, 82), "TimeEN          ");
  EXPECT_EQ(groupName(record, 83), "Header     ");
  EXPECT_EQ(groupName(record, 112), "Status_rotsyst_32 ");
  EXPECT_EQ(groupName(record, 133), "HeaderCUT ");
  EXPECT_EQ(groupName(record, 134), "Ereignisse    ");
  // Counts the names that carry no trailing blank, unlike the padded ones above; the comparison is
  // exact, so an added blank would lower the count.
  int withoutBlank = 0;
  for (int s = 82; s <= 112; ++s)
    for (const char *n : {"SVRmsNoOfUpdates", "SVRmsValues", "SVRmsMax", "FNoOfUpdates", "Freq100"})
      if (groupName(record, s) == n) ++withoutBlank;
  EXPECT_EQ(withoutBlank, 5);
  for (int s = 0; s < 82; ++s) EXPECT_EQ(record->slots[s].count, 6) << s;
  EXPECT_EQ(g_loader.asked.size(), 82u);
  EXPECT_EQ(g_loader.asked.back(), "Status_rotsyst2_32");
  // 10 (flicker) is dimmed again by the flicker kernel: six intervals make no Plt.
  for (int c : {6, 8, 9, 11, 12, 13}) EXPECT_FALSE(dimmed(record->panel, c)) << c;
  char title[256] = "";
  GetPanelAttribute(record->panel, ATTR_TITLE, title);
  EXPECT_EQ(std::string(title), LRST(52.003f));
}

TEST_F(TallyReportTest, PeriodBeginsAtTheFirstTickStampAfterTheBase) {
  int result = -2;
  en50160_datastruct *record = prepared(5, &result);
  // 1821 ticks are 100.02 s: the period begins 100 s after MeasPeriodStart + offset.
  EXPECT_DOUBLE_EQ(record->periodBegin, 5000.0 + 1000.0 + 100.0);
}

TEST_F(TallyReportTest, CurrentListOnCurrentSystemsOnlyForKindFour) {
  struct Case {
    int system, kind;
    bool updates;
    const char *at19, *at46, *title;
  };
  const Case cases[] = {
      {1, 4, false, "IEnRmsValues", "SVRmsNoOfUpdates", "52.004"},
      {3, 4, true, "IEnRmsValues", "ISVRmsNoOfUpdates", "52.004"},
      {1, 5, false, "EnRmsValues", "SVRmsNoOfUpdates", "52.005"},
      {0, 4, false, "EnRmsValues", "SVRmsNoOfUpdates", "52.003"},
  };
  for (const Case &c : cases) {
    messystemflag = c.system;
    g_loader.currentUpdates = c.updates;
    int result = -2;
    en50160_datastruct *record = prepared(c.kind, &result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(g_loader.asked.size(), 82u);
    EXPECT_EQ(g_loader.asked[19], c.at19) << c.system << "/" << c.kind;
    for (int p = 46; p <= 48; ++p) EXPECT_EQ(g_loader.asked[p], c.at46) << c.system << "/" << c.kind;
    char title[256] = "";
    GetPanelAttribute(record->panel, ATTR_TITLE, title);
    // The message key is a float; strtof gives the same value as a literal such as 52.004f.
    EXPECT_EQ(std::string(title), LRST(std::strtof(c.title, nullptr))) << c.system << "/" << c.kind;
  }
}

TEST_F(TallyReportTest, FailedLoadsLeaveAnEmptyRecordAndNoChart) {
  g_loader.tenMinute = false;
  g_loader.events = false;
  int result = 0;
  en50160_datastruct *record = prepared(5, &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(record->slotCount, 0);
  EXPECT_FALSE(dimmed(record->panel, 13));
  EXPECT_TRUE(dimmed(record->panel, 8));
  EXPECT_TRUE(dimmed(record->panel, 12));

  // Events alone are enough for result 0: the record then holds just the 22 event slots, and
  // control 8 stays dimmed for want of 10-minute values.
  g_loader.events = true;
  record = prepared(5, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(record->slotCount, 22);
  EXPECT_TRUE(dimmed(record->panel, 8));
}

TEST_F(TallyReportTest, BarsOfZeroDataAgainstTheirLimits) {
  struct Case {
    const char *what;
    DefEntries set;
    std::vector<std::string> without;
    float slow100, slow95;
  };
  // Zero volts lie 100 % below the nominal voltage.
  const Case cases[] = {
      {"Overvoltage100 falls back to Overvoltage", {}, {}, 100.0f * 100.0f / 10.0f, 100.0f * 100.0f / 10.0f},
  };
  for (const Case &c : cases) {
    useDefinition(c.set, c.without);
    int result = -2;
    en50160_datastruct *record = prepared(5, &result);
    float scale[3] = {1.0f, 1.0f, 1.0f}, maximum[kTallyBarPositions], value95[kTallyBarPositions];
    EN50160_TallyBars(record, scale, maximum, value95);
    // Each criterion has three neighbouring positions, one per phase: slow voltage from 1, events
    // from 5, harmonics from 9. A value of -1 means no bar, 0 a bar of no height.
    for (int p = 0; p < 3; ++p) {
      EXPECT_NEAR(maximum[1 + p], c.slow100, 0.01f) << c.what;
      EXPECT_NEAR(value95[1 + p], c.slow95, 0.01f) << c.what;
      EXPECT_FLOAT_EQ(maximum[9 + p], 0.0f) << c.what;  // harmonics of zeros: 0, not -1
      EXPECT_FLOAT_EQ(value95[9 + p], 0.0f) << c.what;
      EXPECT_FLOAT_EQ(maximum[5 + p], 0.0f) << c.what;  // no events counted
      EXPECT_FLOAT_EQ(value95[5 + p], -1.0f) << c.what;
    }
    // With its own key the 100 % series takes its own band.
    useDefinition({{"Overvoltage100", {"115"}}});
    float r95[3][3], r100[3][3];
    std::uint32_t t1[3], t2[3];
    int counted[3];
    // The same record under the new definition: the kernel gives the deviation, and the band of
    // 115 - 100 = 15 turns 100 % into about 666.67.
    langsame_kernTallybox(record, counted, scale, r95, r100, t1, t2);
    float own[kTallyBarPositions], own95[kTallyBarPositions];
    EN50160_TallyBars(record, scale, own, own95);
    for (int p = 0; p < 3; ++p) EXPECT_NEAR(own[1 + p], 100.0f * r100[p][2] / 15.0f, 0.01f);
    // Positions without a bar in either series of the first call, such as the gaps 0, 4 and 8
    // between the groups.
    for (int i : {0, 4, 8, 12, 16, 17, 19, 20, 21, 22, 23, 24, 25}) {
      EXPECT_FLOAT_EQ(maximum[i], -1.0f) << i;
      EXPECT_FLOAT_EQ(value95[i], -1.0f) << i;
    }
  }
}

TEST_F(TallyReportTest, HarmonicAtItsLimitDrawsExactlyAHundred) {
  // Every record gets the value, so the 95 % value equals the maximum: the root of 4 is 2, and 100
  // * 2 / 2 = 100. Only position 9, the first phase, is touched.
  g_loader.harmonicAtLimit = true;
  int result = -2;
  en50160_datastruct *record = prepared(5, &result);
  float scale[3] = {1.0f, 1.0f, 1.0f}, maximum[kTallyBarPositions], value95[kTallyBarPositions];
  EN50160_TallyBars(record, scale, maximum, value95);
  EXPECT_FLOAT_EQ(value95[9], 100.0f);
  EXPECT_FLOAT_EQ(maximum[9], 100.0f);
  EXPECT_FLOAT_EQ(value95[10], 0.0f);
  EXPECT_FLOAT_EQ(value95[11], 0.0f);
}

TEST_F(TallyReportTest, EventBarsCountAgainstEventlimOrAHundred) {
  g_loader.swellsOnL1 = true;
  struct Case {
    // The six swells give 6 against the fallback of 100 and 12 against an Eventlim of 50.
    const char *eventlim;  // null: key missing
    float expected;
  };
  // Six swells on L1 of the week.
  const Case cases[] = {{nullptr, 100.0f * 6 / 100}, {"50", 100.0f * 6 / 50}};
  for (const Case &c : cases) {
    if (c.eventlim) {
      useDefinition({{"Eventlim", {c.eventlim}}});
    } else {
      useDefinition({}, {"Eventlim"});
    }
    int result = -2;
    en50160_datastruct *record = prepared(5, &result);
    float scale[3] = {1.0f, 1.0f, 1.0f}, maximum[kTallyBarPositions], value95[kTallyBarPositions];
    EN50160_TallyBars(record, scale, maximum, value95);
    EXPECT_FLOAT_EQ(maximum[5], c.expected) << (c.eventlim ? c.eventlim : "missing");
    EXPECT_FLOAT_EQ(maximum[6], 0.0f);
    // Events are only counted, so they have no 95 % value.
    EXPECT_FLOAT_EQ(value95[5], -1.0f);
  }
}

TEST_F(TallyReportTest, MissingUnbalanceLimitLeavesItsBarOutWithALogLine) {
  useDefinition({}, {"Vsymlim"});
  int result = -2;
  en50160_datastruct *record = prepared(5, &result);
  float scale[3] = {1.0f, 1.0f, 1.0f}, maximum[kTallyBarPositions], value95[kTallyBarPositions];
  ::testing::internal::CaptureStderr();
  // Capturing began after the preparation, so the log line looked for below can only come from
  // this call.
  EN50160_TallyBars(record, scale, maximum, value95);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_FLOAT_EQ(maximum[18], -1.0f);
  EXPECT_FLOAT_EQ(value95[18], -1.0f);
  EXPECT_NE(log.find("unbalance"), std::string::npos);
}

TEST_F(TallyReportTest, ChartShowsBothSeriesAndTheHundredPercentLine) {
  int result = -2;
  en50160_datastruct *record = prepared(5, &result);
  ASSERT_EQ(result, 0);
  cvi::Ctrl *c = nullptr;
  cvi::GraphState *g = nullptr;
  // Fatal on failure, because the plots are read through g next.
  ASSERT_GE(cvi::lookup_graph(record->panel, kTallyChart, &c, &g), 0);
  int blue = 0, red = 0, line = 0;
  // Counting instead of merely finding also catches a series or line plotted twice. The line runs
  // from -1 to 29, beyond the 27 bar positions on both sides.
  for (const cvi::Plot &p : g->plots) {
    if (p.kind == cvi::PlotData && p.color == 0x0000FF && p.y.size() == 27) ++blue;
    if (p.kind == cvi::PlotData && p.color == 0xFF0000 && p.y.size() == 27) ++red;
    if (p.kind == cvi::PlotSegment && p.color == 0x800000 && p.x.size() == 2 && p.x[0] == -1.0 && p.x[1] == 29.0 &&
        p.y[0] == 100.0 && p.y[1] == 100.0)
      ++line;
  }
  EXPECT_EQ(blue, 1);
  EXPECT_EQ(red, 1);
  EXPECT_EQ(line, 1);

  // Drawn: a row of dark-red pixels across the plot area.
  std::string png = std::getenv("TALLY_PNG") ? std::getenv("TALLY_PNG") : file("tally.png");
  ASSERT_GE(cvi_render_ctrl_png(record->panel, kTallyChart, png.c_str()), 0);
  cairo_surface_t *surface = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const unsigned char *data = cairo_image_surface_get_data(surface);
  int longest = 0;
  for (int y = 0; y < h; ++y) {
    int run = 0;
    for (int x = 0; x < w; ++x) {
      // Rows lie a stride apart, which may be more than w * 4 bytes; each pixel is a 32-bit word
      // with red in bits 16 to 23.
      unsigned px = *reinterpret_cast<const unsigned *>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
      unsigned r = (px >> 16) & 0xFF, gr = (px >> 8) & 0xFF, b = px & 0xFF;
      // Accepts red within 0x20 of the line's 0x80, leaving room for blended edges. The count
      // covers the whole row and is not reset at a gap, so bars crossing the line do not spoil it.
      run += r >= 0x60 && r <= 0xA0 && gr < 0x30 && b < 0x30 ? 1 : 0;
    }
    if (run > longest) longest = run;
  }
  // The pixel data belongs to the surface, so this must follow the last read.
  cairo_surface_destroy(surface);
  EXPECT_GT(longest, w / 2);
}

TEST_F(TallyReportTest, PanelReusedHiddenAndLabelled) {
  useMessages({"54.020\tflags used", "54.021\tflags not used"});
  useDefinition({{"DeviceType", {"4"}}, {"ApplyFlagging", {"1"}}, {"FLICKER_HARM_VERKETTET", {"1"}}});
  int panel = EN50160_PanelEvaluationTypTallbox_Laden(2, 1);
  ASSERT_GT(panel, 0);
  void *first = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &first);
  EXPECT_EQ(EN50160_PanelEvaluationTypTallbox_Laden(2, 1), panel);
  void *second = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &second);
  EXPECT_NE(second, nullptr);
  // The buttons find their record through the callback data; after the panel is reused each must
  // carry the same record as the panel itself.
  for (int button : {13, 5, 6, 11, 10, 9, 8, 12}) {
    void *data = nullptr;
    GetCtrlAttribute(panel, button, ATTR_CALLBACK_DATA, &data);
    EXPECT_EQ(data, second) << button;
  }
  char text[256] = "";
  GetCtrlVal(panel, 16, text);
  // The expected text follows use_flagged_data() itself, so the test checks that label and setting
  // agree.
  EXPECT_EQ(std::string(text), use_flagged_data() == 1 ? "flags used" : "flags not used");
  int top18 = 0;
  GetCtrlAttribute(panel, 18, ATTR_TOP, &top18);
  // These controls are placed relative to control 18, each 10 pixels below its top.
  for (int c : {19, 22, 24, 27, 30}) {
    int top = 0;
    GetCtrlAttribute(panel, c, ATTR_TOP, &top);
    EXPECT_EQ(top, top18 + 10) << c;
  }
  int phaseSet = -1;
  GetCtrlVal(panel, kTallyPhaseSet, &phaseSet);
  EXPECT_EQ(phaseSet, 0);  // a voltage system loads no second list
  protokoll_shut(panel, 5, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(PanelCollection_ExistPanel("TALLYPROTOK"), 0);

  // The export's build: hidden, phase set 0.
  messystemflag = 1;
  int built = EN50160_PanelEvaluationTypTallbox_Laden(5, 0);
  ASSERT_GT(built, 0);
  // Noted for TearDown, which discards these panels itself.
  hidden_.push_back(built);
  int visible = 1;
  GetPanelAttribute(built, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);
  GetCtrlVal(built, kTallyPhaseSet, &phaseSet);
  EXPECT_EQ(phaseSet, 0);
  // Kind 4 on a current system loads the second list: phase set 1.
  int current = EN50160_PanelEvaluationTypTallbox_Laden(4, 1);
  // This panel stays open; TearDown closes it if it is still listed in the collection.
  GetCtrlVal(current, kTallyPhaseSet, &phaseSet);
  EXPECT_EQ(phaseSet, 1);
  // The hidden panel's record goes with the panel when TearDown discards it.
}

}  // namespace
