/*
 * Puts the evaluation panel into a known state around each test and replaces routines it forwards
 * to with functions that record their call and return 0. registerDoubles appends a role to g_roles
 * and registers the function compiled for that slot. When called, that function reads its role
 * back from the slot and adds a line to g_calls, which calls() hands to the test. Both lists
 * outlive a single test, so SetUp empties them along with the forward table.
 */
#include "evaluation_panel_fixture.h"

#include <cstdio>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_chooser.h"
#include "shell/cfg.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"
#include "shell/velmora_main.h"
#include "views/cbema_view.h"
#include "views/ereign.h"

namespace {
std::vector<std::string> g_calls;
// The role of each registered double, by its slot.
std::vector<std::pair<int, std::string>> g_roles;

// A plain function pointer carries no data, so the slot is a template argument: each slot gets a
// function of its own that can find its role.
template <int Slot>
int ctrl_double(int, int control, int, void *, int, int) {
  g_calls.push_back(g_roles[Slot].second + " " + std::to_string(g_roles[Slot].first) + " " + std::to_string(control));
  return 0;
}
template <int Slot>
int prepare_double(InfoBuffer *, int kind, double, double, int mode) {
  g_calls.push_back("prepare " + std::to_string(g_roles[Slot].first) + " kind " + std::to_string(kind) + " mode " +
                    std::to_string(mode));
  return 0;
}
template <int Slot>
int list_double(int, int control, int value) {
  g_calls.push_back(g_roles[Slot].second + " " + std::to_string(g_roles[Slot].first) + " " + std::to_string(control) +
                    " " + std::to_string(value));
  return 0;
}
typedef int (*List)(int, int, int);
typedef int (*Ctrl)(int, int, int, void *, int, int);
typedef int (*Prep)(InfoBuffer *, int, double, double, int);
// Element i of each table is the double for slot i because the sequence counts up from 0.
// Lengthening it also means raising the limit of 16 in registerDoubles.
template <int... S>
struct Slots {
  static constexpr Ctrl ctrls[] = {ctrl_double<S>...};
  static constexpr Prep preps[] = {prepare_double<S>...};
  static constexpr List lists[] = {list_double<S>...};
};
using Doubles = Slots<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15>;
}  // namespace

void EvaluationPanelTest::SetUp() {
  DefinitionTest::SetUp();
  ASSERT_EQ(DiplayMainPanel(), 0);
  EvaluationPanel_RegisterCallbacks();
  // The event set panel's buttons name these callbacks (its rows in the
  // registration table are cleared next: tests register their doubles).
  EventPanel_RegisterCallbacks();
  CbemaView_Register();
  EvalForward_Clear();
  EvalSets_ResetForTests();
  EvaluationPanel_ResetForTests();
  g_calls.clear();
  // A double indexes g_roles without a check, so the roles are emptied only after the forward
  // table has been cleared. Slots then count from 0 again.
  g_roles.clear();
  messystemflag = 0;
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", file("m/measure.def").c_str());
}

void EvaluationPanelTest::TearDown() {
  // A test may already have closed the panel, so the callback runs only while the name still has a
  // handle.
  if (int open = PanelCollection_ExistPanel("AUSWERT")) Auswert_Pan_Close(open, kAuswertClose, EVENT_COMMIT, nullptr, 0, 0);
  FileTypenDeInitialisieren();
  EvalForward_Clear();
  EvalSets_ResetForTests();
  // The evaluation set a test chose is not the next test's.
  EvaluationPanel_ResetForTests();
  messystemflag = 0;
  g_DefFileName[0] = '\0';
  DefinitionTest::TearDown();
}

void EvaluationPanelTest::useTags(const std::vector<std::string> &tags) {
  // The single tag "TSH" gives the lines NrOfFiletypes, 1, Filetype1 and "TSH ITS K31CX2"; the
  // second word takes only the tag's first two letters.
  std::string text = "NrOfFiletypes\n" + std::to_string(tags.size()) + "\n";
  for (size_t i = 0; i < tags.size(); i++)
    text += "Filetype" + std::to_string(i + 1) + "\n" + tags[i] + " I" + tags[i].substr(0, 2) + " K31CX2\n";
  writeFile(file("Test.cfg"), text);
  ASSERT_EQ(FileTypenInitialisieren("Test.cfg"), 0);
}

void EvaluationPanelTest::useDefinition(const std::vector<std::pair<std::string, std::vector<std::string>>> &keys) {
  install(0, keys);
}

int EvaluationPanelTest::openPanel() {
  EXPECT_EQ(Auswert_Panel_Start_Proc(), 0);
  panel_ = PanelCollection_ExistPanel("AUSWERT");
  EXPECT_GT(panel_, 0);
  return panel_;
}

int EvaluationPanelTest::choice() { return get_ChooseEvalSetHandle(); }

void *EvaluationPanelTest::record(int button) {
  void *data = nullptr;
  GetCtrlAttribute(choice(), button, ATTR_CALLBACK_DATA, &data);
  return data;
}

int EvaluationPanelTest::attr(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}

std::vector<std::string> &EvaluationPanelTest::calls() { return g_calls; }

void EvaluationPanelTest::registerDoubles(const std::vector<std::pair<int, const char *>> &roles) {
  for (const auto &r : roles) {
    int slot = static_cast<int>(g_roles.size());
    // A seventeenth role would index past the tables. The assertion leaves only this function, so
    // the test body goes on.
    ASSERT_LT(slot, 16);
    g_roles.emplace_back(r.first, r.second);
    EvalForwardRow row{r.first, r.second, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    std::string role = r.second;
    // The three signatures differ, so the name picks the table: exactly "prepare", then names
    // beginning with "Fill", then everything else as a control routine.
    if (role == "prepare")
      row.prepare = Doubles::preps[slot];
    else if (role.rfind("Fill", 0) == 0)
      row.list = Doubles::lists[slot];
    else
      row.ctrl = Doubles::ctrls[slot];
    EvalForward_Register(&row, 1);
  }
}
