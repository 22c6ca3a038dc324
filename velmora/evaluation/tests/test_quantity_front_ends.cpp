// The unbalance, harmonics, frequency and flicker panels on the program's
// own set panels: what a choice selects and dims, the names the harmonics
// panel builds, and when the keep-current steps prepare again (counted by
// stand-in preparations).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "eval_buffer.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/harmonic_list.h"
#include "evaluation/harmonics_panel.h"
#include "evaluation/var_list.h"
#include "evaluation_panel_fixture.h"
#include "graph/graph_control.h"
#include "shell/vlm695.h"
#include "views/flicker_front_end.h"
#include "views/frequency_front_end.h"
#include "views/harmonic_selection.h"
#include "views/harmonics_front_end.h"
#include "views/unbalance_front_end.h"

namespace {

// One recorded call of a preparation. Only the harmonics preparation passes an interharmonics
// flag; the other one records 0 there.
struct PrepareCall {
  int kind;
  double begin, end;
  int mode, interharmonics;
};
// The preparations are plain function pointers without a context argument, so their calls are
// collected in a global that SetUp empties.
std::vector<PrepareCall> g_prepared;

// Reports success but leaves the buffer untouched: span and buffers_freed keep what the test gave
// them. A test that wants the next call to find a current buffer has to set these fields itself.
int count_prepare(InfoBuffer *, int kind, double begin, double end, int mode) {
  g_prepared.push_back({kind, begin, end, mode, 0});
  return 0;
}
// A separate function because the harmonics preparation takes one argument more than the other
// three.
int count_harmonics(InfoBuffer *, int kind, double begin, double end, int mode, int interharmonics) {
  g_prepared.push_back({kind, begin, end, mode, interharmonics});
  return 0;
}

const double kDay = 7200.0 * 100000.0;  // on the two-hour grid

// Shares one buffer and the loaded panels between the helpers. Preparations are replaced by
// counting functions, so a test sees whether and with what span data would have been prepared,
// without a recording on disk.
class QuantityFrontEndTest : public EvaluationPanelTest {
 protected:
  // The base fixture comes first. The selected harmonic and g_CosPhiSkalierung are globals that
  // callbacks change, so each test starts them from the same values.
  void SetUp() override {
    EvaluationPanelTest::SetUp();
    installBuiltMessages();
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
    buffer_ = evalfix::new_buffer();
    g_prepared.clear();
    cvi_test_clear_popups();
    UnbalanceFrontEnd_SetPreparation(count_prepare);
    FrequencyFrontEnd_SetPreparation(count_prepare);
    FlickerFrontEnd_SetPreparation(count_prepare);
    HarmonicsFrontEnd_SetPreparation(count_harmonics);
    HarmonicList_SetSelectedValue(1);
    g_CosPhiSkalierung = 0;
  }
  void TearDown() override {
    for (int p : panels_) DiscardPanel(p);
    UnbalanceFrontEnd_SetPreparation(nullptr);
    FrequencyFrontEnd_SetPreparation(nullptr);
    FlickerFrontEnd_SetPreparation(nullptr);
    HarmonicsFrontEnd_SetPreparation(nullptr);
    HarmonicList_SetSelectedValue(1);
    // FlickerOnTheTwoHourGridPreparesWholeIntervals leaves this option at 0; it is put back to 2
    // for the tests that follow.
    WriteAppIniFile_Integer("Option", "PltAveraging", 2);
    g_CosPhiSkalierung = 0;
    buffer_.reset();
    EvaluationPanelTest::TearDown();
  }
  // Also makes the panel the buffer's evaluation panel, so the panel loaded last is the one the
  // buffer refers to. TearDown discards what is collected here.
  int load(int id) {
    const int p = LoadPanel(0, "EvalSet_.uir", id);
    EXPECT_GT(p, 0) << id;
    panels_.push_back(p);
    buffer_->eval_panel = p;
    return p;
  }
  // Entries of the given names from index 0 on, evaluation type 1.
  void entries(std::initializer_list<const char *> names, int kind = 3) {
    // A new buffer replaces the old one and only the panel is carried over. Span, buffers_freed
    // and entries start afresh, and a pointer taken from buffer_ before the call must not be used
    // after it.
    const int panel = buffer_ ? buffer_->eval_panel : 0;
    buffer_ = evalfix::new_buffer();
    buffer_->eval_panel = panel;
    buffer_->file_type_kind = static_cast<int16_t>(kind);
    int e = 0;
    for (const char *n : names) evalfix::name_entry(buffer_.get(), e++, n).eval_type = 1;
  }
  int dimmed(int panel, int control) { return attr(panel, control, ATTR_DIMMED); }
  int value(int panel, int control) {
    int v = 0;
    GetCtrlVal(panel, control, &v);
    return v;
  }
  // The evaluation panel over a TSH file with its cursors at the span.
  void span(double begin, double end) {
    useTags({"TSH"});
    const int panel = openPanel();
    // The axis is scaled to a day either side of kDay before the cursors are set, so that both
    // positions lie within its range.
    SetAxisScalingMode(panel, kAuswertGraph, VAL_XAXIS, VAL_MANUAL, kDay - 86400.0, kDay + 86400.0);
    // Cursor 1 stands at the end and cursor 2 at the beginning: the span must not depend on which
    // cursor is the left one.
    SetGraphCursor(panel, kAuswertGraph, 1, end, 50.0);
    SetGraphCursor(panel, kAuswertGraph, 2, begin, 50.0);
    SetFileType(3);
  }
  evalfix::BufferPtr buffer_;
  std::vector<int> panels_;
};

// ---- Unbalance

TEST_F(QuantityFrontEndTest, UnbalanceSwitchesFindTheirEntriesFromIndexOne) {
  const int panel = load(16);
  // The voltage ratio stands at index 0 and again at index 2, so the result tells where the search
  // starts.
  entries({"Gegen/Mitsyst", "rotsyst1", "Gegen/Mitsyst", "IGegen/Mitsyst"});
  Unbalance_NegPos(panel, 7, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(2, sym_selected_entry[0]) << "the entry at index 0 is never taken";
  for (int c : {12, 13, 14}) EXPECT_EQ(0, dimmed(panel, c)) << c;
  // Returns the control number of the switch that is on. After the click on 2 it gives 2 and no
  // longer 7, so a click also turns the previous switch off.
  EXPECT_EQ(7, get_controls_sym_on(panel));
  Unbalance_NegPos(panel, 2, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(3, sym_selected_entry[0]);
  EXPECT_EQ(2, get_controls_sym_on(panel));

  // Only the voltage ratio at index 0: not found, the diagrams stay dimmed.
  entries({"Gegen/Mitsyst", "rotsyst1"});
  Unbalance_NegPos(panel, 7, EVENT_COMMIT, buffer_.get(), 0, 0);
  for (int c : {12, 13, 14}) EXPECT_EQ(1, dimmed(panel, c)) << c;
  // Index 3 lies outside the two entries now in the buffer. After a failed search the selection is
  // therefore stale, and only the dimmed diagrams keep it from being used.
  EXPECT_EQ(3, sym_selected_entry[0]) << "the selection keeps its index";

  // An evaluation type other than 1 and 3 leaves the diagrams dimmed.
  buffer_->entries[1].eval_type = 2;
  Unbalance_Pos(panel, 9, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(1, sym_selected_entry[0]);
  for (int c : {12, 13, 14}) EXPECT_EQ(1, dimmed(panel, c)) << c;

  // With all ten switches off there is no control to name, and the result is -1.
  for (int c : {11, 9, 8, 10, 7, 6, 4, 3, 5, 2}) SetCtrlVal(panel, c, 0);
  EXPECT_EQ(-1, get_controls_sym_on(panel));
}

// Each quantity of the shipped unbalance lists, with the evaluation type its
// list gives it, opens the diagrams once its switch is clicked: the ratios
// (the unbalance itself, which the availability pass restores first) among
// them. Their plain and day-vector types once left "Time" dimmed.
TEST_F(QuantityFrontEndTest, UnbalanceDiagramsOpenForEveryQuantityOfTheShippedLists) {
  const int panel = load(16);
  // Pairs each switch with the entry name it must find: the voltage quantities first, then the
  // current ones, whose names begin with I.
  const struct {
    int control;
    const char *entry;
  } switches[] = {{11, "nullsyst"},  {9, "rotsyst1"},  {8, "rotsyst2"},  {10, "Null/Mitsyst"},  {7, "Gegen/Mitsyst"},
                  {6, "Inullsyst"}, {4, "Irotsyst1"}, {3, "Irotsyst2"}, {5, "INull/Mitsyst"}, {2, "IGegen/Mitsyst"}};
  for (const char *list : {"VarList_SymTD.csv", "VarList_SymTL.csv", "VarList_SymTSH.csv", "VarList_SymTVS.csv"}) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/config/VarListDef/" + list);
    ASSERT_TRUE(in) << list;
    std::vector<std::pair<std::string, int>> types;  // key, evaluation type
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
      std::vector<std::string> columns;
      std::stringstream fields(line);
      // An empty field between two semicolons still yields a column, so the fixed positions hold:
      // column 4 is the key and column 14 the name of the evaluation type. Rows with fewer than 15
      // columns are skipped.
      for (std::string f; std::getline(fields, f, ';');) columns.push_back(f);
      if (columns.size() > 14) types.emplace_back(columns[4], GetEvalTypFromEvalTypName(columns[14].c_str()));
    }
    for (const auto &sw : switches) {
      int type = -1;
      // The loop has no break, so a key listed more than once takes the type of its last row.
      // Without a match the type stays -1 and the assertion below stops the test with the list's
      // name.
      for (const auto &t : types)
        if (t.first == sw.entry) type = t.second;
      ASSERT_GT(type, 0) << list << " has no " << sw.entry;
      // "Time" fills index 0, which the search never takes, so the quantity has to be found at
      // index 1.
      entries({"Time", sw.entry});
      buffer_->entries[1].eval_type = static_cast<int16_t>(type);
      // All forty pairs of list and switch use one panel, so the availability step runs before
      // each click instead of letting the click meet only the state of the previous pair.
      symmetr_dimm(panel);
      // The five callbacks differ by name only: the control decides.
      Unbalance_Zero(panel, sw.control, EVENT_COMMIT, buffer_.get(), 0, 0);
      EXPECT_EQ(sym_selected_entry[0], 1) << list << " " << sw.entry;
      for (int c : {12, 13, 14})
        EXPECT_EQ(0, dimmed(panel, c)) << list << " " << sw.entry << " type " << type << " control " << c;
    }
  }
}

// ---- Frequency

TEST_F(QuantityFrontEndTest, FrequencyTdKeepsTheDailyPopupDimmed) {
  // The same entries are tried under two file kinds. Kind 1 opens controls 5 and 6 and keeps 7
  // dimmed; kind 3 opens 7 as well. The kind is changed in the buffer alone, so the next click has
  // to read it from there.
  const int panel = load(6);
  entries({"Time", "minf", "maxf", "fmean"}, 1);
  fmean(panel, 4, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(3, freq_selected_entry[0]);
  EXPECT_EQ(0, dimmed(panel, 5));
  EXPECT_EQ(0, dimmed(panel, 6));
  EXPECT_EQ(1, dimmed(panel, 7));
  buffer_->file_type_kind = 3;
  fmin(panel, 2, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(1, freq_selected_entry[0]);
  EXPECT_EQ(0, dimmed(panel, 7));
  EXPECT_EQ(2, get_controls_freq_on(panel));
}

TEST_F(QuantityFrontEndTest, FrequencyNameMatchesOnItsFirst25Characters) {
  const int panel = load(6);
  entries({"Time"});
  evalfix::name_entry(buffer_.get(), 1, "minf", "1234 more text#[Hz]#1#").eval_type = 1;
  // Overwrites the text with "minf" padded to 25 columns and "XYZ" directly behind it. A
  // comparison that ran past column 25 would meet the X and miss the entry.
  std::snprintf(buffer_->entries[1].text, sizeof buffer_->entries[1].text, "%-25s%s", "minf", "XYZ");
  fmin(panel, 2, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(1, freq_selected_entry[0]);
  EXPECT_EQ(0, dimmed(panel, 5));
}

// The two diagrams ask for a preparation only if the buffer is invalid or its span differs from
// the cursors. Both reasons are tried separately after three callbacks that must not prepare.
TEST_F(QuantityFrontEndTest, FrequencyGraphsPrepareOnlyForAnotherSpan) {
  span(kDay + 600.0, kDay + 6000.0);
  const int panel = load(6);
  entries({"Time", "minf", "maxf", "fmean"}, 3);
  double b = 0, e = 0;
  // Reads the span as the front end itself sees it from the cursors. Copying exactly these values
  // into the buffer makes it count as current; the raw cursor positions might differ from them.
  compare_timepan(nullptr, &b, &e);
  buffer_->span_start = b;
  buffer_->span_end = e;
  buffer_->buffers_freed = 0;
  fmean(panel, 4, EVENT_COMMIT, buffer_.get(), 0, 0);
  freqxt(panel, 5, EVENT_COMMIT, buffer_.get(), 0, 0);
  freqp(panel, 6, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(0u, g_prepared.size()) << "an unchanged span reads no file";
  // Moves the end by 600 s, one interval of file kind 3, while the buffer stays valid: the span
  // alone must cause the preparation.
  buffer_->span_end = e + 600.0;
  EXPECT_EQ(0, Freq_actual(buffer_.get()));
  ASSERT_EQ(1u, g_prepared.size());
  EXPECT_EQ(3, g_prepared[0].kind);
  EXPECT_EQ(0, g_prepared[0].mode);
  // The span is put back first, so that buffers_freed is the only reason left for the second call.
  buffer_->span_end = e;
  buffer_->buffers_freed = 1;
  Freq_actual(buffer_.get());
  EXPECT_EQ(2u, g_prepared.size()) << "an invalid buffer is prepared again";
}

// ---- Flicker

TEST_F(QuantityFrontEndTest, FlickerTdUndimsTwoEvaluations) {
  // Kind 1 opens controls 8 and 10 only, whereas kind 3 opens all four from 8 to 11. Switch 7
  // finds "Pst" and switch 4 finds "Plt".
  const int panel = load(5);
  entries({"Time", "Pst", "Plt"}, 1);
  pst(panel, 7, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(1, fli_selected_entry[0]);
  EXPECT_EQ(0, dimmed(panel, 8));
  EXPECT_EQ(0, dimmed(panel, 10));
  EXPECT_EQ(1, dimmed(panel, 9));
  EXPECT_EQ(1, dimmed(panel, 11));
  buffer_->file_type_kind = 3;
  flickPlt(panel, 4, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(2, fli_selected_entry[0]);
  for (int c = 8; c <= 11; c++) EXPECT_EQ(0, dimmed(panel, c)) << c;
  EXPECT_EQ(4, get_controls_fli_on(panel));
  EXPECT_TRUE(cvi_test_popups().empty());
}

TEST_F(QuantityFrontEndTest, FlickerMissingPltIsReported) {
  const int panel = load(5);
  entries({"Time", "Pst", "Plt"}, 3);
  // The popup is counted against the number shown so far, so messages from loading the panel do
  // not matter.
  const size_t before = cvi_test_popups().size();
  flickPlt(panel, 2, EVENT_COMMIT, buffer_.get(), 0, 0);  // "IPlt" is not recorded
  ASSERT_EQ(before + 1, cvi_test_popups().size());
  EXPECT_EQ("Long-term flicker", cvi_test_popups().back().title);
  for (int c = 8; c <= 11; c++) EXPECT_EQ(1, dimmed(panel, c)) << c;
  // A missing Pst only leaves the evaluations dimmed.
  pst(panel, 3, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(before + 1, cvi_test_popups().size());
}

// With averaging 2 both ends move up to the next multiple of 7200 s: 4200 becomes 7200 and 10200
// becomes 14400. With averaging 0 the cursor span is prepared as it stands.
TEST_F(QuantityFrontEndTest, FlickerOnTheTwoHourGridPreparesWholeIntervals) {
  span(kDay + 4200.0, kDay + 10200.0);  // 01:10 - 02:50
  entries({"Time", "Plt"}, 3);
  WriteAppIniFile_Integer("Option", "PltAveraging", 2);
  ASSERT_EQ(0, Flicker_actual(buffer_.get()));
  ASSERT_EQ(1u, g_prepared.size());
  double b = kDay + 7200.0, e = kDay + 14400.0;  // 02:00 - 04:00
  // The expected ends pass through the same adjustment as the front end's, so the comparison does
  // not repeat its amount here.
  AdjustTimeToVoidAdditinalIntervals(&b, &e);
  EXPECT_DOUBLE_EQ(b, g_prepared[0].begin);
  EXPECT_DOUBLE_EQ(e, g_prepared[0].end);

  WriteAppIniFile_Integer("Option", "PltAveraging", 0);
  // Marks the buffer invalid so that the second call certainly prepares and g_prepared[1] exists.
  buffer_->buffers_freed = 1;
  ASSERT_EQ(0, Flicker_actual(buffer_.get()));
  double cb = 0, ce = 0;
  compare_timepan(nullptr, &cb, &ce);
  EXPECT_DOUBLE_EQ(cb, g_prepared[1].begin);
  EXPECT_DOUBLE_EQ(ce, g_prepared[1].end);
}

// ---- Harmonics

class HarmonicsFrontEndTest : public QuantityFrontEndTest {
 protected:
  // Fills the relative/absolute list before a test picks an item from it, and leaves RMS as the
  // chosen value type.
  int harmonics_panel() {
    const int panel = load(10);
    FillRelAbsListWithDate(panel, kHarmRelAbs, 0);
    set_ober_max_off(panel, kHarmRms);
    return panel;
  }
  // Runs the two steps behind a quantity button: turn the other buttons off, then build the entry
  // name and dim what the buffer cannot serve. Returns the name; values, if wanted, receives the
  // name of the entry that holds all orders. Both texts start empty.
  std::string names(int panel, int button, std::string *values) {
    set_controls_ober_off(panel, button);
    char name[64] = "", v[64] = "";
    find_and_dimm_ober(panel, button, name, v, buffer_.get());
    if (values) *values = v;
    return name;
  }
  int items(int panel) {
    int n = 0;
    GetNumListItems(panel, kHarmRelAbs, &n);
    return n;
  }
};

// The name is put together from quantity, value type, content and scaling: U, Rms, Values and
// _REL. A single order is taken from the entry of all orders, so the name and the values name
// agree, and the selected entry and the spectrum entry are both 1.
TEST_F(HarmonicsFrontEndTest, VoltageOrderFiveRelative) {
  const int panel = harmonics_panel();
  entries({"Time", "URmsValues_REL"});
  HarmonicList_SetSelectedValue(5);
  SetCtrlIndex(panel, kHarmRelAbs, 1);
  std::string values;
  EXPECT_EQ("URmsValues_REL", names(panel, kHarmVoltage, &values));
  EXPECT_EQ("URmsValues_REL", values);
  EXPECT_EQ(3, items(panel));
  OBER_Spannung(panel, kHarmVoltage, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(1, ober_selected_entry[0]);
  EXPECT_EQ(1, ober_spectrum_entry[0]);
  EXPECT_EQ(6, ober_selected_entry[3]);
  for (int c : {kHarmLevelTime, kHarmSpectrum, kHarmProbability}) EXPECT_EQ(0, dimmed(panel, c)) << c;
}

TEST_F(HarmonicsFrontEndTest, CurrentMaximumInductiveDistortion) {
  const int panel = harmonics_panel();
  entries({"Time", "IMaxDind"});
  set_ober_max_off(panel, kHarmMax);
  // The value -3 selects the inductive distortion, which has an entry of its own. The spectrum
  // needs "IMaxValues" instead, which this buffer lacks, so the level-time diagram opens while the
  // spectrum stays dimmed.
  HarmonicList_SetSelectedValue(-3);
  std::string values;
  EXPECT_EQ("IMaxDind", names(panel, kHarmCurrent, &values));
  EXPECT_EQ("IMaxValues", values);
  ASSERT_EQ(2, items(panel));
  int v = -1;
  GetValueFromIndex(panel, kHarmRelAbs, 1, &v);
  EXPECT_EQ(1, v);
  EXPECT_EQ(0, dimmed(panel, kHarmLevelTime));
  EXPECT_EQ(1, dimmed(panel, kHarmSpectrum)) << "no values entry to draw as bars";
}

TEST_F(HarmonicsFrontEndTest, NeutralCurrentTakesTheFundamentalForADistortionItem) {
  const int panel = harmonics_panel();
  entries({"Time", "INRmsFUND"});
  // The neutral current has no entry for the distortion item -4, so the fundamental replaces it.
  // The replacement must also reach the orders list, which then reports harmonic 1, and the
  // relative/absolute list, which shrinks to one item.
  HarmonicList_SetSelectedValue(-4);
  EXPECT_EQ("INRmsFUND", names(panel, kHarmNeutralCurrent, nullptr));
  int harmonic = 0, flag = 0;
  EXPECT_EQ(1, GetNoOfHarmonicFromListBox(&harmonic, &flag));
  EXPECT_EQ(1, items(panel));
  char text[512] = "";
  GetSelectedHarmonicText(panel, text);
  EXPECT_NE(std::string::npos, std::string(text).find("                                       1"));
}

TEST_F(HarmonicsFrontEndTest, PowersForceRmsAndPowerFactorHidesTheList) {
  const int panel = harmonics_panel();
  entries({"Time", "PRmsFUND", "CosPhiFUND"});
  // The maximum is chosen on purpose: the active power button has to switch back to RMS, dim the
  // maximum and build "PRmsFUND" rather than a name with Max.
  set_ober_max_off(panel, kHarmMax);
  HarmonicList_SetSelectedValue(1);
  EXPECT_EQ("PRmsFUND", names(panel, kHarmActive, nullptr));
  EXPECT_EQ(1, value(panel, kHarmRms));
  EXPECT_EQ(0, value(panel, kHarmMax));
  EXPECT_EQ(1, dimmed(panel, kHarmMax));

  EXPECT_EQ("CosPhiFUND", names(panel, kHarmCosPhi, nullptr));
  EXPECT_EQ(0, attr(panel, kHarmRelAbs, ATTR_VISIBLE));
  // The power factor sets this global to -1. The voltage button further down must bring it back to
  // 0, or the scaling would stay with a quantity it does not belong to.
  EXPECT_EQ(-1, g_CosPhiSkalierung);

  // Back to the voltage: the maximum is offered again.
  entries({"Time", "UMaxFUND"});
  // The power button switched the value type to RMS, so the maximum has to be chosen again before
  // the voltage name can contain it.
  set_ober_max_off(panel, kHarmMax);
  EXPECT_EQ("UMaxFUND", names(panel, kHarmVoltage, nullptr));
  EXPECT_EQ(0, dimmed(panel, kHarmMax));
  EXPECT_EQ(0, g_CosPhiSkalierung);
}

TEST_F(HarmonicsFrontEndTest, MissingNameDimsEveryEvaluation) {
  const int panel = harmonics_panel();
  entries({"Time", "URmsValues"});
  // Order 0 asks for the DC component. Its name is returned although no entry carries it, so a
  // caller learns of the failed search from the dimmed controls and not from an empty name.
  HarmonicList_SetSelectedValue(0);
  EXPECT_EQ("URmsDCCOMP", names(panel, kHarmVoltage, nullptr));
  for (int c : {kHarmLevelTime, kHarmSpectrum, kHarmProbability, kHarmDayPopup, kHarmDayBars})
    EXPECT_EQ(1, dimmed(panel, c)) << c;
  EXPECT_EQ(0, attr(panel, kHarmRelAbs, ATTR_VISIBLE)) << "DC and fundamental are absolute";
}

// Unlike the frequency diagrams, the level-time diagram prepares at each press, even with nothing
// changed. The quantity button before it prepares nothing: one click and two presses give two
// calls.
TEST_F(HarmonicsFrontEndTest, EveryEvaluationPreparesAgain) {
  const int panel = harmonics_panel();
  entries({"Time", "URmsFUND", "URmsValues", "IRmsFUND"});
  SetCtrlVal(panel, kHarmInterharmonics, 1);
  OBER_Spannung(panel, kHarmVoltage, EVENT_COMMIT, buffer_.get(), 0, 0);
  OBER_PegelZeitDiagramm(panel, kHarmLevelTime, EVENT_COMMIT, buffer_.get(), 0, 0);
  OBER_PegelZeitDiagramm(panel, kHarmLevelTime, EVENT_COMMIT, buffer_.get(), 0, 0);
  ASSERT_EQ(2u, g_prepared.size());
  EXPECT_EQ(0, g_prepared[1].mode);
  EXPECT_EQ(1, g_prepared[1].interharmonics);

  // The voltage-current buttons pair the voltage with the current entry.
  find_ui(panel, kHarmUiL2, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(1, ober_selected_entry[0]);
  EXPECT_EQ(3, ober_selected_entry[1]);
  EXPECT_EQ(2, ober_selected_entry[2]);
}

TEST_F(HarmonicsFrontEndTest, SelectionTableDrawsThroughTheFrontEnd) {
  // Kept so that the working directory can be put back at the end; it belongs to the whole process
  // and not to this test.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_);  // the table's panel state is written here
  useTags({"TSH", "MW"});
  openPanel();
  Graph_RegisterCallbacks();
  GraphControl_ResetForTests();
  HarmonicSelection_Register();
  HarmonicSelection_ResetForTests();
  HarmonicList_Register();  // the set's activation fills the orders list
  // The set is built first and then activated by the choice callback. The orders list has to be
  // registered by then, because the activation fills it.
  construct_eval_set(2, choice(), 13, nullptr);
  ChooseEvaluationSet(choice(), 13, EVENT_COMMIT, record(13), 0, 0);
  HarmonicsFrontEnd_Register();
  // From here on the test works on the buffer that belongs to set 13, not on the fixture's
  // buffer_.
  InfoBuffer *evaluation = static_cast<InfoBuffer *>(record(13));
  ASSERT_NE(nullptr, evaluation);
  const int panel = evaluation->eval_panel;
  set_ober_max_off(panel, kHarmRms);
  // Setting the count to 0 discards the entries the set came with, so the three names below take
  // the indices 0 to 2.
  evaluation->entry_count = 0;
  evalfix::name_entry(evaluation, 0, "Time");
  evalfix::name_entry(evaluation, 1, "URmsFUND");
  evalfix::name_entry(evaluation, 2, "URmsValues_REL");  // the set opens with relative values
  // Building and activating the set may have prepared data already; only calls made from the table
  // are to be counted.
  g_prepared.clear();

  insertharm_without_var(0, 0, evaluation, 22, 0, 0, 0, 0, 0, 0, 1);
  ASSERT_GT(harm_select_panel, 0);
  // The point is column 3, row 4 of the table. Ticking this cell has to end in harmonic 5 being
  // selected in the orders list.
  SetTableCellVal(harm_select_panel, 2, MakePoint(3, 4), 1);  // h05
  // One click runs the whole chain: the ticked cell sets the order, the voltage button picks the
  // entries, and the level-time diagram prepares and draws.
  HarmSelect_Add(harm_select_panel, 4, EVENT_COMMIT, evaluation, 0, 0);
  EXPECT_EQ(2, ober_selected_entry[0]) << "URmsValues_REL";
  EXPECT_EQ(2, ober_spectrum_entry[0]);
  int harmonic = 0, flag = 0;
  GetNoOfHarmonicFromListBox(&harmonic, &flag);
  EXPECT_EQ(5, harmonic);
  ASSERT_EQ(1u, g_prepared.size()) << "the level-time diagram prepared the data";
  EXPECT_EQ(0, g_prepared[0].mode);

  // The popup is taken down before its panel is discarded. The graph panels follow, and only then
  // is the module state reset.
  RemovePopup(1);
  DiscardPanel(harm_select_panel);
  // The drawn graph goes with its panel.
  while (int graph = cvi_test_find_panel("GRPANEL")) DiscardPanel(graph);
  HarmonicSelection_ResetForTests();
  GraphControl_ResetForTests();
  evaluation->entry_count = 0;
  std::filesystem::current_path(previous);
}

// ---- Registration

TEST_F(QuantityFrontEndTest, AvailabilityPassesReachTheFrontEnds) {
  UnbalanceFrontEnd_Register();
  FrequencyFrontEnd_Register();
  FlickerFrontEnd_Register();
  HarmonicsFrontEnd_Register();
  // The number of misses so far is the baseline: a forwarded call that finds no registered
  // function would raise it.
  const int misses = EvalForward_Misses();
  const int panel = load(16);
  entries({"Time", "Gegen/Mitsyst"});
  EvalForward_Press(5, "Unbalance_NegPos", panel, 7);
  // No switch is on in the freshly loaded flicker panel, so the call returns -1; that is the
  // function's own answer and not a miss.
  EXPECT_EQ(-1, EvalForward_Panel(3, "get_controls_fli_on", load(5)));
  EXPECT_EQ(0, EvalForward_Panel(5, "symmetr_dimm", panel));
  EXPECT_EQ(misses, EvalForward_Misses());
  // Each evaluation gets a buffer of its own, so no result depends on what the one before left
  // behind.
  for (int evaluation : {2, 3, 5, 11}) {  // a CUT file holds none of them
    auto prepared = evalfix::new_buffer();
    EXPECT_EQ(0, EvalForward_Prepare(evaluation, prepared.get(), 4, 0.0, 0.0, 1)) << evaluation;
  }
  EXPECT_EQ(misses, EvalForward_Misses());
}

}  // namespace
