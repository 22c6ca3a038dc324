// The switches and diagram buttons of the quantity set panels reach their
// evaluation: the availability pass binds them, a click on a switch selects
// it alone in its group and a click on a diagram button prepares the
// display record for its diagram.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/tests/eval_buffer.h"
#include "evaluation/tests/evaluation_panel_fixture.h"
#include "views/flicker_front_end.h"
#include "views/frequency_front_end.h"
#include "views/harmonics_front_end.h"
#include "views/rms_day_popup.h"
#include "views/rms_front_end.h"
#include "views/rnd_front_end.h"
#include "views/unbalance_front_end.h"

namespace {

// The entries a recorder's files would offer each set; the availability
// preparation names them, a display preparation is counted and fails so
// that nothing is drawn from a record without samples.
const char *const kNames[] = {"Urms",     "maxUrms",  "minUrms",  "Irms",      "UUnder",        "UOver",
                              "IUnder",   "fmean",    "minf",     "maxf",      "nullsyst",      "rotsyst1",
                              "rotsyst2", "Pst",      "Plt",      "Null/Mitsyst", "Gegen/Mitsyst"};
std::vector<std::string> g_displayPrepares;
int name_entries(InfoBuffer *record, int kind, double, double, int mode) {
  if (mode == 0) {
    g_displayPrepares.push_back(std::to_string(kind));
    return -1;
  }
  int e = 1;
  for (const char *n : kNames) evalfix::name_entry(record, e++, n).eval_type = 1;  // one value per interval
  record->file_type_kind = static_cast<int16_t>(kind);
  record->buffers_freed = 0;
  return 0;
}
int name_harmonics(InfoBuffer *record, int kind, double begin, double end, int mode, int) {
  return name_entries(record, kind, begin, end, mode);
}

class SetPanelBindings : public EvaluationPanelTest {
 protected:
  void SetUp() override {
    EvaluationPanelTest::SetUp();
    useTags({"TSH", "MW", "RND"});
    useDefinition({{"DeviceType", {"4"}}});
    RmsFrontEnd_Register();
    UnbalanceFrontEnd_Register();
    FrequencyFrontEnd_Register();
    FlickerFrontEnd_Register();
    HarmonicsFrontEnd_Register();
    RndFrontEnd_Register();
    for (int evaluation : {2, 3, 4, 5, 6, 9, 11, 12}) {
      EvalForwardRow row{evaluation, "prepare", nullptr, name_entries, nullptr, nullptr, nullptr, nullptr};
      EvalForward_Register(&row, 1);
    }
    RmsFrontEnd_SetPreparation(name_entries);
    UnbalanceFrontEnd_SetPreparation(name_entries);
    FrequencyFrontEnd_SetPreparation(name_entries);
    FlickerFrontEnd_SetPreparation(name_entries);
    HarmonicsFrontEnd_SetPreparation(name_harmonics);
    RndFrontEnd_SetPreparation(name_entries);
    g_displayPrepares.clear();
  }
  void TearDown() override {
    RmsFrontEnd_SetPreparation(nullptr);
    UnbalanceFrontEnd_SetPreparation(nullptr);
    FrequencyFrontEnd_SetPreparation(nullptr);
    FlickerFrontEnd_SetPreparation(nullptr);
    HarmonicsFrontEnd_SetPreparation(nullptr);
    RndFrontEnd_SetPreparation(nullptr);
    EvaluationPanelTest::TearDown();
  }
  // The set panel of an evaluation after the file type's availability pass.
  int setPanel(int kind, int evaluation) {
    if (panel_ <= 0) openPanel();
    EXPECT_GE(SetFileType(kind), 0);
    icon_dimm_actual(evaluation);
    return get_eval_set_handle(evaluation);
  }
  static void *bound(int panel, int control) {
    void *fn = nullptr;
    GetCtrlAttribute(panel, control, ATTR_CALLBACK_FUNCTION_POINTER, &fn);
    return fn;
  }
  static int value(int panel, int control) {
    int v = 0;
    GetCtrlVal(panel, control, &v);
    return v;
  }
};

using Fn = int (*)(int, int, int, void *, int, int);
void *fn(Fn f) { return reinterpret_cast<void *>(f); }

}  // namespace

// Every switch and diagram button of the seven panels carries a callback
// after the pass; the diagram buttons carry the diagram the panel names.
TEST_F(SetPanelBindings, ThePassBindsEverySwitchAndDiagramButton) {
  struct Case {
    int kind, evaluation;
    std::vector<int> controls;  // each must be bound
    std::vector<std::pair<int, Fn>> named;
  };
  const Case cases[] = {
      {3, 4, {2, 3, 7, 13, 21, 22, 23, 24, 25, 26, 27, 28},
       {{25, RMS_PegelZeitDiagramm}, {26, RMS_Wahrscheinlichkeit}, {27, RMS_TagesExtremWert},
        {28, RMS_BalkenTagesExtremWert}}},
      {6, 12, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
       {{10, RMS_PegelZeitDiagramm}, {11, RMS_Wahrscheinlichkeit}, {12, RMS_TagesExtremWert},
        {13, RMS_BalkenTagesExtremWert}}},
      {3, 5, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
       {{11, Unbalance_Zero}, {9, Unbalance_Pos}, {7, Unbalance_NegPos}, {12, symxt}, {13, symp},
        {14, sym_load_daypanel}}},
      {3, 6, {2, 3, 4, 5, 6, 7},
       {{2, fmin}, {3, fmax}, {4, fmean}, {5, freqxt}, {6, freqp}, {7, freq_load_daypanel}}},
      {3, 3, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       {{2, flickPlt}, {4, flickPlt}, {7, pst}, {5, InstantaneousFlicker}, {8, flip}, {9, flibar_load_daypanel},
        {10, flixt}, {11, fli_load_daypanel}}},
      {3, 2, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24},
       {{18, OBER_Spannung}, {8, find_max}, {6, find_max}, {14, find_ui}, {16, find_abs_rel},
        {21, OBER_PegelZeitDiagramm}, {22, OBER_BalkenSpektrum}, {23, OBER_Wahrscheinlichkeit},
        {24, OBER_TagesExtremWert}, {7, OBER_BalkenTagesExtremWert}}},
      {9, 9, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {{12, rundp}, {13, rundxt}}},
  };
  for (const Case &c : cases) {
    const int set = setPanel(c.kind, c.evaluation);
    ASSERT_GT(set, 0) << "evaluation " << c.evaluation;
    for (int control : c.controls) EXPECT_NE(bound(set, control), nullptr) << c.evaluation << " control " << control;
    for (const auto &n : c.named)
      EXPECT_EQ(bound(set, n.first), fn(n.second)) << c.evaluation << " control " << n.first;
  }
}

// A click on a switch leaves it alone on in its group, as the user sees it.
TEST_F(SetPanelBindings, AClickedSwitchIsTheOnlyOneOnInItsGroup) {
  struct Case {
    int kind, evaluation, click;
    std::vector<int> group;
  };
  const Case cases[] = {
      {3, 4, 24, {22, 23, 24}},                       // RMS: "Max"
      {3, 4, 7, {2, 3, 4, 5, 6, 7, 8, 13, 17, 21}},   // RMS: "I"
      {6, 12, 9, {6, 9}},                             // deviation: "Over"
      {6, 12, 8, {2, 3, 4, 5, 7, 8}},                 // deviation: "I"
      {3, 6, 3, {2, 3, 4}},                           // frequency: "Max"
      {3, 5, 9, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},    // unbalance: "U+"
      {3, 3, 4, {2, 3, 4, 5, 6, 7}},                  // flicker: "Plt"
      {3, 2, 8, {6, 8}},                              // harmonics: "RMS"
      {3, 2, 17, {3, 9, 10, 11, 12, 17, 18}},         // harmonics: "I"
      {9, 9, 8, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},    // ripple: "I"
  };
  for (const Case &c : cases) {
    const int set = setPanel(c.kind, c.evaluation);
    ASSERT_GT(set, 0) << c.evaluation;
    for (int control : c.group) SetCtrlVal(set, control, control == c.group[0] ? 1 : 0);
    SetCtrlAttribute(set, c.click, ATTR_DIMMED, 0);
    ASSERT_EQ(cvi_input_set_and_commit(set, c.click, 1), 0) << c.evaluation << " " << c.click;
    cvi_test_run_until_idle();
    for (int control : c.group)
      EXPECT_EQ(value(set, control), control == c.click ? 1 : 0)
          << "evaluation " << c.evaluation << " click " << c.click << " control " << control;
  }
}

// A diagram button prepares the display record of its set for the file
// type shown: the evaluation starts from the click.
TEST_F(SetPanelBindings, ADiagramButtonStartsTheEvaluation) {
  struct Case {
    int kind, evaluation, quantity, diagram;
  };
  const Case cases[] = {{3, 4, 2, 25}, {3, 4, 2, 26}, {6, 12, 4, 11}, {3, 6, 4, 5},
                        {3, 6, 2, 6},  {3, 5, 11, 12}, {3, 3, 7, 10}, {3, 3, 7, 8}};
  for (const Case &c : cases) {
    const int set = setPanel(c.kind, c.evaluation);
    ASSERT_GT(set, 0) << c.evaluation;
    // The unbalance preparation releases its switches; the stand-in does not.
    SetCtrlAttribute(set, c.quantity, ATTR_DIMMED, 0);
    ASSERT_EQ(cvi_input_set_and_commit(set, c.quantity, 1), 0);
    cvi_test_run_until_idle();
    int dimmed = 1;
    GetCtrlAttribute(set, c.diagram, ATTR_DIMMED, &dimmed);
    ASSERT_EQ(dimmed, 0) << "evaluation " << c.evaluation << ": the chosen entry exists, diagram " << c.diagram;
    g_displayPrepares.clear();
    ASSERT_EQ(cvi_input_commit(set, c.diagram), 0);
    cvi_test_run_until_idle();
    EXPECT_EQ(g_displayPrepares, std::vector<std::string>{std::to_string(c.kind)})
        << "evaluation " << c.evaluation << " diagram " << c.diagram;
  }
}

// The main window shows a set panel as a bar one button high that scrolls
// sideways: every control of the quantity panels stands in that row, none
// over another, so a person reaches each by scrolling.
TEST_F(SetPanelBindings, EveryControlStandsInTheBarsOneRow) {
  const int kBarHeight = 30;
  struct Case {
    const char *file;
    int panel;
  };
  const Case cases[] = {{"EvalSet_.uir", 2},  {"EvalSet_.uir", 5},  {"EvalSet_.uir", 6},  {"EvalSet_.uir", 8},
                        {"EvalSet_.uir", 10}, {"EvalSet_.uir", 14}, {"EvalSet_.uir", 15}, {"EvalSet_.uir", 16},
                        {"EvalSet_.uir", 19}, {"EvalSe2_.uir", 2},  {"EvalSe2_.uir", 5},  {"EvalSe2_.uir", 10},
                        {"EvalSe2_.uir", 14}, {"EvalSe2_.uir", 15}, {"EvalSe2_.uir", 16}, {"EvalSe2_.uir", 19}};
  for (const Case &c : cases) {
    const int panel = LoadPanel(0, c.file, c.panel);
    ASSERT_GT(panel, 0) << c.file << " " << c.panel;
    std::vector<std::pair<int, int>> spans;  // left, right
    int control = 0;
    for (GetPanelAttribute(panel, ATTR_PANEL_FIRST_CTRL, &control); control > 0;
         GetCtrlAttribute(panel, control, ATTR_NEXT_CTRL, &control)) {
      int top = 0, height = 0, left = 0, width = 0;
      GetCtrlAttribute(panel, control, ATTR_TOP, &top);
      GetCtrlAttribute(panel, control, ATTR_HEIGHT, &height);
      GetCtrlAttribute(panel, control, ATTR_LEFT, &left);
      GetCtrlAttribute(panel, control, ATTR_WIDTH, &width);
      EXPECT_TRUE(top >= 0 && top + height <= kBarHeight) << c.file << " panel " << c.panel << " control " << control;
      for (const auto &s : spans)
        EXPECT_TRUE(left >= s.second || left + width <= s.first)
            << c.file << " panel " << c.panel << " control " << control << " overlaps another";
      spans.emplace_back(left, left + width);
    }
    DiscardPanel(panel);
  }
}
