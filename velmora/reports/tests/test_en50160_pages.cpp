// The EN 50160 result pages over records the Python script builds: what each
// display shows, its colour and visibility, the extended-display setting in
// "program.ini" (read back with Python's configparser) and the placement of
// a new page. Expected texts are worked out by hand from the records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "en50160_fixture.h"
#include "evaluation/time_base_offset.h"
#include "reports/en50160_pages.h"
#include "reports/en50160_result_panel.h"
#include "shell/custom_textbox.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

namespace {

// 1970-01-01 in the program's time base (seconds since 1900).
constexpr std::uint32_t kUnix1970 = 2208988800u;

// The buffer starts empty, so a call that writes nothing yields an empty text instead of leftover
// bytes.
std::string text(int panel, int control) {
  char value[1024] = "";
  GetCtrlVal(panel, control, value);
  return value;
}
// GetCtrlVal writes through the pointer in the control's own data type, so this reader is for
// double controls only, and integer() below for int controls.
double number(int panel, int control) {
  double value = 0;
  GetCtrlVal(panel, control, &value);
  return value;
}
int integer(int panel, int control) {
  int value = 0;
  GetCtrlVal(panel, control, &value);
  return value;
}
int attr(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}
std::string label(int panel, int control) {
  char value[1024] = "";
  GetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, value);
  return value;
}
int panelAttr(int panel, int attribute) {
  int value = 0;
  GetPanelAttribute(panel, attribute, &value);
  return value;
}
bool red(int panel, int control) { return attr(panel, control, ATTR_TEXT_COLOR) == VAL_RED; }
bool visible(int panel, int control) { return attr(panel, control, ATTR_VISIBLE) != 0; }
int bottom(int panel, int control) { return attr(panel, control, ATTR_TOP) + attr(panel, control, ATTR_HEIGHT); }

// Each test starts with the page callbacks registered, no page remembered from an earlier test,
// system 0 and a fixed time base. Records come from load(), the newest one being records_.back(),
// and pages are then found by their panel name.
class En50160PagesTest : public En50160Test {
 protected:
  void SetUp() override {
    En50160Test::SetUp();
    EN50160Pages_RegisterCallbacks();
    EN50160_ResetPagesForTests();
    savedOffset_ = UNC_TIME_OFFS;
    // With 1970 as the offset, the dates expected below do not depend on what was set before.
    // 2208988800 is beyond the int range and is held as -2085978496; code that needs the seconds
    // has to read the value as unsigned. The variable is global, so TearDown puts the old value
    // back.
    UNC_TIME_OFFS = static_cast<int>(kUnix1970);
    messystemflag = 0;
  }
  void TearDown() override {
    UNC_TIME_OFFS = savedOffset_;
    messystemflag = 0;
    En50160Test::TearDown();
  }
  // The newest page of a panel kind.
  static int page(const char *constantName) { return cvi_test_find_panel(constantName); }
  // The result is 0 when no such page is open, which the tests use to prove that a page is gone.
  static int pageA() { return page("EN50160_A"); }
  // The extended-display key as Python's configparser reads "program.ini"
  // ("<missing>" without it).
  std::string extendedSetting() {
    // Interpolation is switched off because configparser would otherwise treat a percent sign in a
    // value as a reference.
    std::string script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None)\n"
        "c.read(sys.argv[1])\n"
        "print(c.get('EN50160','Panel_EN50160_A_ExtendedDisplay',fallback='<missing>'))\n";
    writeFile(file("read_setting.py"), script);
    std::string out;
    FILE *p = popen(("python3 " + shell_quote(file("read_setting.py")) + " " + shell_quote(file("program.ini"))).c_str(),
                    "r");
    // The empty text returned here equals neither a setting nor "<missing>", so each comparison
    // with it fails.
    if (!p) return out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  void setExtended(const char *value) { WriteAppIniFile("EN50160", "Panel_EN50160_A_ExtendedDisplay", value, 1); }

  int savedOffset_ = 0;
};

// ---- Channel captions.

TEST_F(En50160PagesTest, CaptionsFollowTheSystemAndLoseTheirVoltageLetters) {
  // The messages cover the forms a caption can take: letter and blank ("U L1"), letter alone
  // ("UL1", "V2"), nothing but letters and blanks ("U V ", which ends up empty) and a long text,
  // which is cut to nine characters.
  useMessages({"13.104\tU L1", "13.105\tV L2", "13.106\tU V ", "13.151\tUL1", "13.107\tABCDEFGHIJKLMN", "13.108\tV2",
               "13.109\tV3", "13.152\tVN", "13.110\tU S1", "13.111\tU S2", "13.112\tU S3", "13.153\tU E",
               "13.113\tU L12", "13.114\tU L23", "13.115\tU L31"});
  struct Case {
    int system;
    const char *lineToLine;  // null: key missing
    std::vector<std::string> captions;
  };
  // Systems 0 and 1 share one set of messages, 2 and 3 another, and 4 has its own. A line-to-line
  // key of "1" overrides the system with L12, L23 and L31, while "0" acts like a missing key.
  const Case cases[] = {
      {0, nullptr, {"L1", "L2", "", "L1"}},
      {1, "0", {"L1", "L2", "", "L1"}},
      {2, nullptr, {"ABCDEFGHI", "2", "3", "N"}},
      {3, nullptr, {"ABCDEFGHI", "2", "3", "N"}},
      {4, nullptr, {"S1", "S2", "S3", "E"}},
      {0, "1", {"L12", "L23", "L31", "N"}},
      {2, "1", {"L12", "L23", "L31", "N"}},
      {4, "1", {"L12", "L23", "L31", "N"}},
  };
  for (const Case &c : cases) {
    DefEntries entries = {{"nominalVoltage", {"230"}}};
    if (c.lineToLine) entries.push_back({"FLICKER_HARM_VERKETTET", {c.lineToLine}});
    install(0, entries);
    SetDefDataCurrentBuffer(0);
    messystemflag = c.system;
    char captions[4][kEn50160CaptionSize];
    EXPECT_EQ(KanalBeschriftungErmitteln(captions), 0);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(captions[i], c.captions[i]) << "system " << c.system << " caption " << i;
  }
}

// ---- Layout "A" and the extended display.

TEST_F(En50160PagesTest, LegendKindsNameTheirShareAndHideTheTimes) {
  // The share text holds its placeholder twice, so replacing only the first would show. Kind 1
  // fills in 95 and kind 3 fills in 99.5; the other two kinds have texts of their own without a
  // placeholder.
  useMessages({"13.005\tshare #95#, #95#", "13.006\textremes", "13.004\tplain"});
  struct Case {
    int kind;
    const char *legend;
    bool timesShown;
  };
  const Case cases[] = {{0, "plain", true}, {1, "share 95, 95", false}, {2, "extremes", true},
                        {3, "share 99.5, 99.5", false}};
  for (const Case &c : cases) {
    int panel = Panel_EN50160_A_Laden("t", 3, 0, c.kind, 0);
    ASSERT_GT(panel, 0);
    EXPECT_EQ(text(panel, kPageALegend), c.legend) << c.kind;
    for (int control : {15, 12, 10, 17, 13, 11, static_cast<int>(kPageATimeHeading)})
      EXPECT_EQ(visible(panel, control), c.timesShown) << "kind " << c.kind << " control " << control;
    for (int control : kPageACount) EXPECT_EQ(integer(panel, control), 0);
    // Each case opens its own page and discards it before the next.
    DiscardPanel(panel);
  }
}

TEST_F(En50160PagesTest, SingleColumnLayoutsHideTheOtherColumnsAndShortenTheFrame) {
  struct Case {
    int layout;
    bool lowTime;
  };
  // The two layouts hide the same controls except for 15, the time of the value in control 22,
  // which stays in layout 3.
  for (const Case &c : {Case{2, false}, Case{3, true}}) {
    int panel = Panel_EN50160_A_Laden("t", 1, c.layout, 0, 0);
    ASSERT_GT(panel, 0);
    for (int control : {20, 16, 18, 14, 40, 42, 41, 43, 13, 11, 12, 10, 44, 45, 46, 21, 6, 34, 32, 9, 7})
      EXPECT_FALSE(visible(panel, control)) << "layout " << c.layout << " control " << control;
    EXPECT_EQ(visible(panel, 15), c.lowTime) << c.layout;
    EXPECT_TRUE(visible(panel, 22));
    // The frame is shortened to end 10 pixels below control 22, the last one left in it.
    EXPECT_EQ(bottom(panel, kPageAExtendedFrame), bottom(panel, 22) + 10) << c.layout;
    DiscardPanel(panel);
  }
}

// Follows one setting across pages: the first page opens with it off, the switch is turned on
// there, a page of another kind opens with it on, and the switch is turned off again. The panel's
// height goes with it, 10 pixels below whichever frame is the last one visible.
TEST_F(En50160PagesTest, TheExtendedDisplayFollowsTheSavedSetting) {
  load("page_slow");
  LangsameSpannungsAenderung(1, records_.back());
  int first = pageA();
  ASSERT_GT(first, 0);
  EXPECT_EQ(integer(first, kPageASwitch), 0);
  EXPECT_FALSE(visible(first, kPageAExtendedFrame));
  EXPECT_EQ(panelAttr(first, ATTR_HEIGHT), bottom(first, kPageAFrame) + 10);
  EXPECT_EQ(extendedSetting(), "0");

  cvi_input_set_and_commit(first, kPageASwitch, 1);
  // The commit is only queued as user input; the callback that resizes the page and saves the key
  // runs while the events are worked off, so the checks must come after this.
  cvi_test_run_until_idle();
  EXPECT_TRUE(visible(first, kPageAExtendedFrame));
  EXPECT_EQ(panelAttr(first, ATTR_HEIGHT), bottom(first, kPageAExtendedFrame) + 10);
  EXPECT_EQ(extendedSetting(), "1");

  // The frequency page uses the same layout and the same key, so the choice made on the voltage
  // page carries over to it.
  NetzFrequenz(1, records_.back());
  int second = pageA();
  ASSERT_NE(second, first);
  EXPECT_EQ(integer(second, kPageASwitch), 1);
  EXPECT_EQ(panelAttr(second, ATTR_HEIGHT), bottom(second, kPageAExtendedFrame) + 10);

  cvi_input_set_and_commit(second, kPageASwitch, 0);
  cvi_test_run_until_idle();
  EXPECT_FALSE(visible(second, kPageAExtendedFrame));
  EXPECT_EQ(panelAttr(second, ATTR_HEIGHT), bottom(second, kPageAFrame) + 10);
  EXPECT_EQ(extendedSetting(), "0");

  // A text that is no number counts as switched off.
  setExtended("abc");
  LangsameSpannungsAenderung(0, records_.back());
  EXPECT_EQ(integer(pageA(), kPageASwitch), 0);
}

TEST_F(En50160PagesTest, TheRapidChangePageNeverShowsTheSwitchNorTouchesTheSetting) {
  load("page_rapid");
  // The setting is on before the page opens, so a page that read it would show the larger frame,
  // and one that saved its own state would turn the key to "0".
  setExtended("1");
  SchnelleSpannungsAenderung(0, records_.back());
  int panel = pageA();
  ASSERT_GT(panel, 0);
  EXPECT_FALSE(visible(panel, kPageASwitch));
  EXPECT_EQ(integer(panel, kPageASwitch), 0);
  EXPECT_EQ(panelAttr(panel, ATTR_HEIGHT), bottom(panel, kPageAFrame) + 10);
  EXPECT_EQ(extendedSetting(), "1");
}

TEST_F(En50160PagesTest, TheSecondPageCascadesFromTheOpenFirst) {
  // The main window is put up before the first page opens. As SetUp has forgotten earlier pages,
  // the first one keeps the position from its panel file, and each edge of the second lies 20
  // pixels further.
  ASSERT_EQ(DiplayMainPanel(), 0);
  load("page_rapid");
  SchnelleSpannungsAenderung(0, records_.back());
  int first = pageA();
  // The panel file's position.
  EXPECT_EQ(panelAttr(first, ATTR_TOP), 60);
  EXPECT_EQ(panelAttr(first, ATTR_LEFT), 60);
  SchnelleSpannungsAenderung(0, records_.back());
  int second = pageA();
  ASSERT_NE(second, first);
  EXPECT_EQ(panelAttr(second, ATTR_TOP), panelAttr(first, ATTR_TOP) + 20);
  EXPECT_EQ(panelAttr(second, ATTR_LEFT), panelAttr(first, ATTR_LEFT) + 20);
  EXPECT_EQ(EN50160_LastPagePanel, second);
}

// ---- Voltage pages.

TEST_F(En50160PagesTest, SlowVoltageShowsLimitsSharesAndExtremes) {
  load("page_slow");
  // Both views show the same limits, 90 % and 110 % of 230 V, and the same shares; they differ in
  // the share required. The first two phases lie between 95 and 100 %, so they turn red in view 1
  // only, and the third is never red.
  for (int view : {0, 1}) {
    LangsameSpannungsAenderung(view, records_.back());
    int panel = pageA();
    ASSERT_GT(panel, 0);
    SCOPED_TRACE(view);
    EXPECT_NEAR(number(panel, kPageALower), 207.0, 1e-3);
    EXPECT_NEAR(number(panel, kPageAUpper), 253.0, 1e-3);
    EXPECT_NEAR(number(panel, kPageANominal), 230.0, 1e-3);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(number(panel, kPageAShare[c]), expect("slow.share" + std::to_string(c)), 1e-4);
      EXPECT_EQ(integer(panel, kPageACount[c]), 10000);
    }
    // The fallback band is that of view 0, but view 1 requires 100 %.
    EXPECT_EQ(red(panel, kPageAShare[0]), view == 1);
    EXPECT_EQ(red(panel, kPageAShare[1]), view == 1);
    EXPECT_FALSE(red(panel, kPageAShare[2]));
  }
  int panel = pageA();
  // These figures are from view 1, the last page opened. 200 V is below 207 V and 260 V is above
  // 253 V, so both are red, while 240 V lies inside the band.
  EXPECT_EQ(text(panel, 22), "200.00");
  EXPECT_TRUE(red(panel, 22));
  EXPECT_EQ(text(panel, 23), "240.00");
  EXPECT_FALSE(red(panel, 23));
  EXPECT_EQ(text(panel, 20), "260.00");
  EXPECT_TRUE(red(panel, 20));
  // 364 ticks after the period start are 19.99 s.
  EXPECT_EQ(text(panel, 15), "01.01.2024  00:00:20");
  EXPECT_EQ(attr(panel, 15, ATTR_DIMMED), 0);
  // Phase 3's maximum carries the stamp 0: dimmed, and filled all the same.
  EXPECT_EQ(attr(panel, 11, ATTR_DIMMED), 1);
  EXPECT_FALSE(text(panel, 11).empty());
  EXPECT_EQ(label(panel, 22), LRST(13.023f));
}

// Here the stamp is taken as seconds; the tick conversion of the previous test must not be applied
// to second-generation records.
TEST_F(En50160PagesTest, SecondGenerationStampsAreSecondsAfterTheOffset) {
  load("page_slow_2g");
  LangsameSpannungsAenderung(1, records_.back());
  EXPECT_EQ(text(pageA(), 15), "01.01.2024  01:00:00");
}

TEST_F(En50160PagesTest, SlowVoltageWithoutNominalDimsTheLimitsAndColoursNoShare) {
  load("page_slow");
  // The limits are percentages of the nominal voltage, so without it neither can be worked out
  // although both percentages are there. View 1 is used because it would otherwise colour the
  // first two shares red.
  install(0, {{"VFall", {"90"}}, {"Overvoltage", {"110"}}});
  SetDefDataCurrentBuffer(0);
  LangsameSpannungsAenderung(1, records_.back());
  int panel = pageA();
  for (int control : {kPageANominal, kPageALower, kPageAUpper}) EXPECT_EQ(attr(panel, control, ATTR_DIMMED), 1);
  for (int control : kPageAShare) {
    EXPECT_FALSE(red(panel, control));
    EXPECT_EQ(attr(panel, control, ATTR_DIMMED), 1);
  }
}

TEST_F(En50160PagesTest, RapidChangesLimitAndShares) {
  load("page_rapid");
  SchnelleSpannungsAenderung(0, records_.back());
  int panel = pageA();
  // The limit is 5 % of 230 V = 11.5 V. A change has no lower limit, so that display and its unit
  // are hidden.
  EXPECT_NEAR(number(panel, kPageAUpper), 11.5, 1e-4);
  EXPECT_FALSE(visible(panel, kPageALower));
  EXPECT_FALSE(visible(panel, kPageAUnitLower));
  // 95.00 meets the required share exactly and stays black; 94.99 is the nearest shown value that
  // fails.
  EXPECT_NEAR(number(panel, kPageAShare[0]), 95.00, 1e-4);
  EXPECT_FALSE(red(panel, kPageAShare[0]));
  EXPECT_NEAR(number(panel, kPageAShare[1]), 94.99, 1e-4);
  EXPECT_TRUE(red(panel, kPageAShare[1]));
  std::string first = LRST(13.050f);
  EXPECT_EQ(text(panel, 50), first + "\n" + LRST(13.051f));
}

TEST_F(En50160PagesTest, RapidChangesWithoutTheirLimitJudgeNoShare) {
  load("page_rapid");
  // Only the limit's own key is gone. The nominal voltage is still shown undimmed, and the 94.99 %
  // that the previous test expects in red appears in black, as there is nothing to judge it by.
  install(0, {{"nominalVoltage", {"230"}}});
  SetDefDataCurrentBuffer(0);
  SchnelleSpannungsAenderung(0, records_.back());
  int panel = pageA();
  EXPECT_EQ(attr(panel, kPageAUpper, ATTR_DIMMED), 1);
  EXPECT_EQ(attr(panel, kPageANominal, ATTR_DIMMED), 0);
  EXPECT_NEAR(number(panel, kPageAShare[1]), 94.99, 1e-4);
  EXPECT_FALSE(red(panel, kPageAShare[1]));
}

// ---- Frequency, unbalance, flicker.

TEST_F(En50160PagesTest, FrequencyLimitsTitlesAndRequiredShareByOption) {
  struct Case {
    const char *record;
    int view;
    float title;
    const char *share;
    double lower, upper;
    bool shareRed;
  };
  // The record decides whether view 0 requires 95 or 99.5 %, and with it the title and the texts;
  // the band of 50 Hz plus or minus 1 % is the same. View 1 has the wide band from 47 to 52 Hz,
  // that is -6 % and +4 %.
  const Case cases[] = {
      {"page_frequency", 0, 13.026f, "95", 49.5, 50.5, false},
      {"page_frequency_2", 0, 13.026f, "95", 49.5, 50.5, false},
      {"page_frequency_1", 0, 13.027f, "99.5", 49.5, 50.5, true},
      {"page_frequency", 1, 13.025f, nullptr, 47.0, 52.0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.record) + " view " + std::to_string(c.view));
    load(c.record);
    NetzFrequenz(c.view, records_.back());
    int panel = pageA();
    char title[256] = "";
    GetPanelAttribute(panel, ATTR_TITLE, title);
    EXPECT_EQ(std::string(title), LRST(c.title));
    EXPECT_EQ(attr(panel, kPageALower, ATTR_PRECISION), 3);
    EXPECT_NEAR(number(panel, kPageALower), c.lower, 1e-4);
    EXPECT_NEAR(number(panel, kPageAUpper), c.upper, 1e-4);
    // Frequency is one value for all phases and is shown in the middle column, index 1.
    EXPECT_EQ(red(panel, kPageAShare[1]), c.shareRed);
    if (c.view == 0) {
      EXPECT_NEAR(number(panel, kPageAShare[1]), expect("freq95.share"), 1e-4);
      for (int control : {31, 50}) {
        // The placeholder must be gone from both texts, and the share that replaces it must be the
        // one of the case.
        EXPECT_EQ(text(panel, control).find("#95#"), std::string::npos);
        EXPECT_NE(text(panel, control).find(c.share), std::string::npos) << text(panel, control);
      }
    } else {
      EXPECT_EQ(text(panel, 22), "49.300");
      EXPECT_EQ(text(panel, 23), "50.123");
      EXPECT_FALSE(red(panel, 22));
    }
  }
}

// This page reuses the nominal voltage's display for the limit of 2 %. The maximum of 3.00 lies
// above it and is still shown in black, and the time in control 15 is hidden as well as empty.
TEST_F(En50160PagesTest, UnbalanceShowsItsMaximumInBlackAboveTheLimit) {
  load("page_unbalance");
  SpannungsUnSymmetrie(0, records_.back());
  int panel = pageA();
  EXPECT_NEAR(number(panel, kPageANominal), 2.0, 1e-4);
  EXPECT_EQ(text(panel, 23), "3.00");
  EXPECT_FALSE(red(panel, 23));
  EXPECT_FALSE(visible(panel, 15));
  EXPECT_TRUE(text(panel, 15).empty());
  EXPECT_FALSE(visible(panel, kPageAUpper));
  std::string first = LRST(13.053f);
  EXPECT_EQ(text(panel, kPageAHeading), first + "\n" + LRST(13.054f));
}

TEST_F(En50160PagesTest, FlickerTitleAndCountsFollowTheAveraging) {
  load("flicker_phase_missing");
  struct Case {
    int averaging;
    bool sliding;
    const char *counts;
  };
  // The count in the text follows from the averaging: 1008 ten-minute values for the sliding form
  // and 1008 / 12 = 84 for either block form. Only the sliding form adds a second text to the
  // title.
  for (const Case &c : {Case{0, false, "84"}, Case{1, true, "1008"}, Case{2, false, "84"}}) {
    WriteAppIniFile_Integer("Option", "PltAveraging", c.averaging);
    // Makes sure the written option is the one the page will read; otherwise a wrong title could
    // not be told from a failed write.
    ASSERT_EQ(GetPltAveraging(), c.averaging);
    Flicker(0, records_.back());
    int panel = pageA();
    char title[512] = "";
    GetPanelAttribute(panel, ATTR_TITLE, title);
    std::string expected = LRST(13.065f);
    if (c.sliding) expected += std::string(" ") + LRST(13.066f);
    EXPECT_EQ(std::string(title), expected);
    EXPECT_NE(text(panel, 35).find(c.counts), std::string::npos) << text(panel, 35);
    EXPECT_EQ(text(panel, 35).find("#counts#"), std::string::npos);
    // With averaging 2 the stand-in span of the file-type panel leaves no
    // whole two hours; the other two evaluate every phase but the third.
    if (c.averaging == 2) continue;
    // Phase 3 has no Pst values.
    EXPECT_NEAR(number(panel, kPageAShare[2]), -999.99, 1e-3);
    EXPECT_TRUE(red(panel, kPageAShare[2]));
    // The marker for a phase without Plt is shown as a number, in red, in the extremes as well as
    // in the share.
    EXPECT_EQ(text(panel, 14), "-999.99");
    EXPECT_TRUE(red(panel, 14));
    EXPECT_EQ(text(panel, 16), "-999.99");
    EXPECT_TRUE(red(panel, 16));
    EXPECT_EQ(integer(panel, kPageACount[2]), 0);
    EXPECT_FALSE(red(panel, kPageAShare[0])) << number(panel, kPageAShare[0]) << " averaging " << c.averaging;
  }
}

TEST_F(En50160PagesTest, FlickerWithoutAnyPhaseStillOpensAndDimsTheReportButton) {
  en50160_datastruct *record = load("page_flicker_none");
  // The page dims the report button through the record's panel, so the record has to name one
  // before the page opens.
  record->panel = reportPanel();
  Flicker(0, record);
  int panel = pageA();
  ASSERT_GT(panel, 0);
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(red(panel, kPageAShare[c]));
    EXPECT_EQ(attr(panel, kPageAHighRow.time[c], ATTR_DIMMED), 1);
  }
  EXPECT_EQ(attr(record->panel, 10, ATTR_DIMMED), 1);
}

// ---- Event page.

TEST_F(En50160PagesTest, EventPageShowsCountsExtremesDurationsAndLimits) {
  load("page_events");
  Ereignisse(records_.back());
  int panel = page("EREIGNISSE");
  ASSERT_GT(panel, 0);
  // Kind U, phase index 0: one event of 0.5 s at 250 V.
  EXPECT_EQ(text(panel, 43), "1");
  EXPECT_EQ(text(panel, 45), "250.00");
  // The unit follows the size of the duration: 0.5 s is shown as 500.00 ms, while 12.5 s stays in
  // seconds with three decimals.
  EXPECT_EQ(text(panel, 46), "500.00");
  EXPECT_EQ(text(panel, 78), "ms");
  // Kind E, phase index 1: 12.5 s at 100 V.
  EXPECT_EQ(text(panel, 31), "1");
  EXPECT_EQ(text(panel, 19), "100.00");
  EXPECT_EQ(text(panel, 21), "12.500");
  EXPECT_EQ(text(panel, 70), "s");
  // Kinds K and L hold no event: counts 0, durations untouched, units "us".
  for (int control : {40, 29, 28, 18, 39, 27, 26, 16}) EXPECT_EQ(text(panel, control), "0") << control;
  for (int control : {12, 11, 8, 6, 7, 5, 4, 3}) EXPECT_EQ(text(panel, control), "") << control;
  for (int control : {58, 57, 60, 41, 81, 80, 82, 62}) EXPECT_EQ(text(panel, control), "us") << control;
  // Limits: 110 % and 90 % of 230 V, interruptions 5 % with 180 s.
  const std::string volt = LRST(13.080f);
  EXPECT_NE(text(panel, 90).find("253.00" + volt), std::string::npos) << text(panel, 90);
  EXPECT_NE(text(panel, 87).find("207.00" + volt), std::string::npos) << text(panel, 87);
  // Both interruption texts hold the voltage, 5 % of 230 V = 11.50 V, and the time; a remaining
  // "#" would mean a placeholder was not filled in.
  for (int control : {88, 89}) {
    EXPECT_NE(text(panel, control).find("11.50" + volt), std::string::npos) << text(panel, control);
    EXPECT_NE(text(panel, control).find("180.00s"), std::string::npos) << text(panel, control);
    EXPECT_EQ(text(panel, control).find('#'), std::string::npos);
  }
  for (int caption : {83, 84, 85, 86}) {
    // Each limit text is paired with its caption: 83 with 90, 84 with 87, 85 with 88 and 86 with
    // 89. It starts 20 pixels behind the measured width of the caption, so a longer translation
    // pushes it to the right.
    int limit = caption == 83 ? 90 : caption == 84 ? 87 : caption == 85 ? 88 : 89;
    EXPECT_EQ(attr(panel, limit, ATTR_LEFT), TextWidth(panel, caption, text(panel, caption).c_str()) + 20);
  }
}

// The thresholds take the place of the general limits: 264.50 V is 115 % and 184.00 V is 80 % of
// 230 V, where the other records show 253 V and 207 V.
TEST_F(En50160PagesTest, EventLimitsAreTheDetectionThresholdsWhenTheDefinitionHoldsThem) {
  load("page_events_thresholds");
  Ereignisse(records_.back());
  int panel = page("EREIGNISSE");
  const std::string volt = LRST(13.080f);
  EXPECT_NE(text(panel, 90).find("264.50" + volt), std::string::npos) << text(panel, 90);
  EXPECT_NE(text(panel, 87).find("184.00" + volt), std::string::npos) << text(panel, 87);
}

TEST_F(En50160PagesTest, EventLimitThatCannotBeReadShowsDashes) {
  load("page_events");
  // The keys for the dip and the interruption voltage are left out. The upper limit can still be
  // worked out, and the interruption texts show dashes although the time of 180 s is there.
  install(0, {{"nominalVoltage", {"230"}}, {"Overvoltage", {"110"}}, {"ShortVintrlim", {"180"}}});
  SetDefDataCurrentBuffer(0);
  Ereignisse(records_.back());
  int panel = page("EREIGNISSE");
  EXPECT_NE(text(panel, 90).find("253.00"), std::string::npos);
  for (int control : {87, 88, 89}) EXPECT_NE(text(panel, control).find("---"), std::string::npos) << control;
}

// The fourth column counts the three-phase events (code 33), not a neutral
// conductor's: a swell on three phases shows once per phase and once there,
// under a caption that says so, with the program's own message texts.
TEST_F(En50160PagesTest, TheFourthEventColumnIsNamedForTheThreePhaseEventsItCounts) {
  load("page_events_three_phase");
  Ereignisse(records_.back());
  int panel = page("EREIGNISSE");
  ASSERT_GT(panel, 0);
  // The same index in the three arrays gives the caption, the count and the extreme of one column.
  const int names[4] = {49, 50, 51, 35}, counts[4] = {43, 33, 32, 22}, extremes[4] = {45, 34, 25, 15};
  const char *const captions[4] = {"L1", "L2", "L3", "3ph"};
  // The three-phase event carries the highest of the three phase voltages, 272 V.
  const char *const highest[4] = {"270.00", "271.00", "272.00", "272.00"};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(text(panel, names[c]), captions[c]) << c;
    EXPECT_EQ(text(panel, counts[c]), "1") << c;
    EXPECT_EQ(text(panel, extremes[c]), highest[c]) << c;
  }
  // Whatever the system, the fourth caption stays the three-phase one.
  for (int system = 0; system <= 4; ++system)
    for (const char *lineToLine : {"0", "1"}) {
      install(0, {{"nominalVoltage", {"230"}}, {"FLICKER_HARM_VERKETTET", {lineToLine}}});
      SetDefDataCurrentBuffer(0);
      messystemflag = system;
      char fourCaptions[4][kEn50160CaptionSize];
      KanalBeschriftungErmitteln(fourCaptions);
      EXPECT_STREQ(fourCaptions[3], "3ph") << "system " << system << " line-to-line " << lineToLine;
    }
}

TEST_F(En50160PagesTest, ManyEventsAreCountedInEngineeringForm) {
  load("page_events_many");
  Ereignisse(records_.back());
  // Phase index 2 of kind K.
  EXPECT_EQ(text(page("EREIGNISSE"), 28), "100.00e+3");
}

// ---- Harmonics page.

TEST_F(En50160PagesTest, HarmonicsRowsViewsAndLayout) {
  load("page_harmonics");
  // The list starts with the THD, followed by the orders 2 to 25, so order n stands in row n - 1
  // and the list has 25 rows.
  OberSchwingungen(0, records_.back(), 1, 0);
  int panel = page("OBERSCHWINGUNG");
  ASSERT_GT(panel, 0);
  int rows = 0;
  GetNumListItems(panel, 3, &rows);
  ASSERT_EQ(rows, 25);
  char row[1024] = "";
  GetLabelFromIndex(panel, 3, 4, row);
  // The record's shares of order 5 are 100, 94.99 and 95.
  EXPECT_NEAR(expect("h05.share1"), 94.99, 1e-9);
  // In the list's escape codes "p" with a number and "r" sets a right-aligned column position in
  // pixels, and "fg" with six hex digits sets the text colour. Only the 94.99 % is red; 95.00 %
  // meets the required share.
  EXPECT_EQ(std::string(row),
            "h05\033p100r0.00 - 6.00%\033p200r\033fg000000100.00%\033p300r\033fgFF000094.99%\033p400r\033fg00000095.00%");
  std::vector<std::string> names;
  for (int i = 0; i < 25; ++i) {
    GetLabelFromIndex(panel, 3, i, row);
    names.push_back(std::string(row).substr(0, 3));
  }
  EXPECT_EQ(names[0], "THD");
  EXPECT_EQ(names[1], "h02");
  EXPECT_EQ(names[8], "h09");
  EXPECT_EQ(names[9], "h10");
  EXPECT_EQ(names[24], "h25");

  const int width1 = panelAttr(panel, ATTR_WIDTH);
  EXPECT_EQ(attr(panel, 3, ATTR_WIDTH), 430);
  EXPECT_EQ(attr(panel, 13, ATTR_LEFT), 1000);
  // The page's results hang on the option buttons as callback data. The same pointer must still be
  // there after a change of view, since the views are redrawn from one set of results that the
  // page owns until it goes.
  void *results = nullptr;
  GetCtrlAttribute(panel, 9, ATTR_CALLBACK_DATA, &results);
  ASSERT_NE(results, nullptr);

  // Control 7 chooses the view with values and times. Choosing it turns control 9 off, widens the
  // list from 430 to 730 and the window by the same 300 pixels, and brings control 13 in from its
  // parking place at 1000.
  cvi_input_commit(panel, 7);
  cvi_test_run_until_idle();
  EXPECT_EQ(integer(panel, 7), 1);
  EXPECT_EQ(integer(panel, 9), 0);
  EXPECT_EQ(attr(panel, 3, ATTR_WIDTH), 730);
  EXPECT_EQ(panelAttr(panel, ATTR_WIDTH), width1 + 300);
  const int listLeft = attr(panel, 3, ATTR_LEFT);
  // The button in control 2 moves along with the right edge, keeping the margin that the list has
  // on the left.
  EXPECT_EQ(attr(panel, 2, ATTR_LEFT) + attr(panel, 2, ATTR_WIDTH) + listLeft, panelAttr(panel, ATTR_WIDTH));
  EXPECT_NE(attr(panel, 13, ATTR_LEFT), 1000);
  EXPECT_EQ(text(panel, 13), LRST(13.102f));
  void *after = nullptr;
  GetCtrlAttribute(panel, 7, ATTR_CALLBACK_DATA, &after);
  EXPECT_EQ(after, results);
  // Phase 1's order 5 peaks first in record 0, stamped 364 ticks after the period start.
  GetLabelFromIndex(panel, 3, 4, row);
  EXPECT_NE(std::string(row).find("\033p170r\033fg0000003.00%\033p300r\033fg00000001.01.2024  00:00:20"),
            std::string::npos)
      << row;
  // This view lists the maxima and judges nothing, so no entry may be red.
  EXPECT_EQ(std::string(row).find("FF0000"), std::string::npos);

  // Going back to a narrow view has to undo both changes, the list's width and the place of
  // control 13.
  cvi_input_commit(panel, 8);
  cvi_test_run_until_idle();
  EXPECT_EQ(attr(panel, 3, ATTR_WIDTH), 430);
  EXPECT_EQ(attr(panel, 13, ATTR_LEFT), 1000);
  GetLabelFromIndex(panel, 3, 4, row);
  // The 95 % values are coloured by the shares of view 1.
  EXPECT_NE(std::string(row).find("\033p300r\033fgFF0000"), std::string::npos) << row;

  // Control 2 closes the page; afterwards no page of this name is found.
  cvi_input_commit(panel, 2);
  cvi_test_run_until_idle();
  EXPECT_EQ(page("OBERSCHWINGUNG"), 0);
}

TEST_F(En50160PagesTest, HarmonicsRowsWithoutALimitShowDashesAndNoRed) {
  load("harm_short");  // "harmlim" holds the orders 2 to 21 only
  OberSchwingungen(0, records_.back(), 1, 0);
  int panel = page("OBERSCHWINGUNG");
  ASSERT_GT(panel, 0);
  char row[1024] = "";
  for (int order = 2; order <= 25; ++order) {
    GetLabelFromIndex(panel, 3, order - 1, row);
    const std::string r = row;
    if (order <= 21) {
      EXPECT_NE(r.find("\033p100r0.00 - "), std::string::npos) << order;
    } else {
      // Without a limit the first column holds dashes, and the shares of that row stay uncoloured
      // whatever they are.
      EXPECT_NE(r.find("\033p100r---\033p200r"), std::string::npos) << r;
      EXPECT_EQ(r.find("FF0000"), std::string::npos) << r;
    }
  }
  // The options stand in one line, each after the label of the one before.
  char label9[256] = "";
  GetCtrlAttribute(panel, 9, ATTR_LABEL_TEXT, label9);
  // Each button is placed from the measured label before it plus 20 pixels, so the places hold for
  // label texts of any length.
  EXPECT_EQ(attr(panel, 8, ATTR_LEFT), attr(panel, 9, ATTR_LEFT) + attr(panel, 9, ATTR_WIDTH) + TextWidth(panel, 9, label9) + 20);
  // The close callback is called directly, with control 2 and a commit as the button would send
  // them.
  OberSchwingung_Close(panel, 2, EVENT_COMMIT, nullptr, 0, 0);
}

TEST_F(En50160PagesTest, AHarmonicsPageDiscardedOtherwiseStillFreesItsResults) {
  load("page_harmonics");
  OberSchwingungen(0, records_.back(), 1, 0);
  int panel = page("OBERSCHWINGUNG");
  ASSERT_GT(panel, 0);
  // No close callback runs here, so the results must be freed by the discarding of the panel
  // itself.
  DiscardPanel(panel);  // AddressSanitizer reports the record if it stays
  EXPECT_EQ(page("OBERSCHWINGUNG"), 0);
}

// ---- Every page renders.

TEST_F(En50160PagesTest, EveryPageRendersToAPicture) {
  // Each record is loaded just before its page, and all three pages stay open. They are drawn only
  // afterwards, so the first two must render without their record being the newest.
  load("page_slow");
  LangsameSpannungsAenderung(1, records_.back());
  int slow = pageA();
  load("page_events");
  Ereignisse(records_.back());
  int events = page("EREIGNISSE");
  load("page_harmonics");
  OberSchwingungen(0, records_.back(), 1, 0);
  int harmonics = page("OBERSCHWINGUNG");
  for (int panel : {slow, events, harmonics}) {
    std::string png = file("page_" + std::to_string(panel) + ".png");
    ASSERT_EQ(cvi_render_panel_png(panel, png.c_str()), 0);
    // More than 100 bytes rules out an empty or broken-off file; the picture's content is not
    // compared.
    EXPECT_GT(readFile(png).size(), 100u);
  }
  OberSchwingung_Close(harmonics, 2, EVENT_COMMIT, nullptr, 0, 0);
}

}  // namespace
