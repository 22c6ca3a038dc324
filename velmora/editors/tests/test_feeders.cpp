// The feeder panel and its phase dialog: the joined name texts, the switches
// and the unit layout, and what OK and Cancel store.
#include <gtest/gtest.h>

#include <string>

#include "cvi_userint.h"
#include "editors/feeders.h"
#include "editors_fixture.h"

namespace {

// Controls are addressed by feeder number and column slot instead of by fixed ids. The open
// panel's handle is the global abgangm4, which returns to 0 once OK or Cancel has closed it.
class FeedersTest : public EditorTest {
 protected:
  int open() {
    EXPECT_EQ(Abgang_Panel_Proc_M4(), 0);
    EXPECT_GT(abgangm4, 0);
    return abgangm4;
  }
  int cell(int feeder, int slot) { return FeederRowControl(feeder, slot); }
  // The dialog's handle is not returned by the callback, so it is taken from the active panel. The
  // feeder it belongs to is held in m_AbgangPhaseNr.
  int openPhases(int panel, int feeder) {
    commit(name_3_phase, panel, cell(feeder, kFeederColPhases));
    EXPECT_EQ(m_AbgangPhaseNr, feeder);
    int dialog = GetActivePanel();
    EXPECT_NE(dialog, panel);
    return dialog;
  }
  // One key is common to all feeders; each feeder adds six more, its name, switch, unit and three
  // phases, such as "Abgang4Phase2".
  std::vector<std::string> allFeederKeys() {
    std::vector<std::string> keys{"Einheit"};
    for (int n = 1; n <= kFeederCount; n++) {
      keys.push_back("Abgang" + std::to_string(n));
      keys.push_back("Aktiv" + std::to_string(n));
      keys.push_back("Unit" + std::to_string(n));
      for (int p = 1; p <= 3; p++) keys.push_back("Abgang" + std::to_string(n) + "Phase" + std::to_string(p));
    }
    return keys;
  }
};

// Columns 1 to 4 are name, description, unit and active switch. A feeder or column outside its
// range gives 0, as the pairs with 0, 13 and 5 check.
TEST_F(FeedersTest, ControlsOfTheRows) {
  EXPECT_EQ(Abgang_KonstantenErmitteln(1, 1), cell(1, kFeederColName));
  EXPECT_EQ(Abgang_KonstantenErmitteln(12, 2), cell(12, kFeederColDescription));
  EXPECT_EQ(Abgang_KonstantenErmitteln(5, 3), cell(5, kFeederColUnit));
  EXPECT_EQ(Abgang_KonstantenErmitteln(5, 4), cell(5, kFeederColActive));
  for (auto bad : {std::make_pair(0, 1), {13, 1}, {1, 0}, {1, 5}}) EXPECT_EQ(Abgang_KonstantenErmitteln(bad.first, bad.second), 0);
}

// With no keys at all, each feeder is active, has unit A and is named "N2-" plus its number, and
// the unit column is hidden.
TEST_F(FeedersTest, DefinitionWithoutFeederKeys) {
  load("", templateWithout(allFeederKeys()));
  int panel = open();
  for (int n = 1; n <= kFeederCount; n++) {
    EXPECT_EQ(intValue(panel, cell(n, kFeederColActive)), 1) << n;
    EXPECT_EQ(textValue(panel, cell(n, kFeederColUnit)), "A") << n;
    EXPECT_EQ(textValue(panel, cell(n, kFeederColName)), "N2-" + std::to_string(n)) << n;
    EXPECT_EQ(textValue(panel, cell(n, kFeederColDescription)), "") << n;
    EXPECT_EQ(attribute(panel, cell(n, kFeederColUnit), ATTR_VISIBLE), 0) << n;
  }
  EXPECT_EQ(intValue(panel, kFeederUnitSwitch), 0);
  // Narrowed to the phase-names buttons.
  int left = attribute(panel, cell(1, kFeederColPhases), ATTR_LEFT);
  int width = attribute(panel, cell(1, kFeederColPhases), ATTR_WIDTH);
  int okWidth = attribute(panel, kFeederOK, ATTR_WIDTH);
  // OK ends at the right edge of the phase buttons, and Cancel stands one button width and a gap
  // of 10 further left. With left 300, width 60 and an OK width of 50, OK starts at 310, Cancel at
  // 250, and the panel is 372 wide.
  EXPECT_EQ(attribute(panel, kFeederOK, ATTR_LEFT), left + width - okWidth);
  EXPECT_EQ(attribute(panel, kFeederCancel, ATTR_LEFT), left + width - 2 * okWidth - 10);
  int panelWidth = 0;
  GetPanelAttribute(panel, ATTR_WIDTH, &panelWidth);
  EXPECT_EQ(panelWidth, left + width + 12);
  commit(AbgangPanClose_M4, panel, kFeederOK);
  EXPECT_FALSE(present("Abgang1"));  // storing adds no key
}

// The separator is written even when one side is empty, so "L1@" and "@Main" can be split again
// without doubt. Double quotes become single ones, since text values are enclosed in double quotes
// in the definition.
TEST_F(FeedersTest, NameAndDescriptionJoinedOnStore) {
  load("");
  int panel = open();
  struct Case {
    int feeder;
    const char *name, *description, *stored;
  } cases[] = {{1, "L1", "Main", "L1@Main"},
               {2, "L1", "", "L1@"},
               {3, "", "Main", "@Main"},
               {4, "Pump \"A\"", "say \"hi\"", "Pump 'A'@say 'hi'"}};
  for (const Case &c : cases) {
    SetCtrlVal(panel, cell(c.feeder, kFeederColName), c.name);
    SetCtrlVal(panel, cell(c.feeder, kFeederColDescription), c.description);
  }
  SetCtrlVal(panel, cell(5, kFeederColActive), 0);
  SetCtrlVal(panel, cell(6, kFeederColUnit), "kA");
  commit(AbgangPanClose_M4, panel, kFeederOK);
  for (const Case &c : cases) EXPECT_EQ(stored(("Abgang" + std::to_string(c.feeder)).c_str()), c.stored);
  EXPECT_EQ(stored("Aktiv5"), "0");
  EXPECT_EQ(stored("Aktiv6"), "1");
  EXPECT_EQ(stored("Unit6"), "kA");  // stored while units are off too
  EXPECT_EQ(stored("Einheit"), "0");
  EXPECT_EQ(abgangm4, 0);
  // Round trip: the panel shows what was stored.
  panel = open();
  EXPECT_EQ(textValue(panel, cell(1, kFeederColName)), "L1");
  EXPECT_EQ(textValue(panel, cell(1, kFeederColDescription)), "Main");
  EXPECT_EQ(textValue(panel, cell(3, kFeederColName)), "");
  EXPECT_EQ(textValue(panel, cell(3, kFeederColDescription)), "Main");
  EXPECT_EQ(intValue(panel, cell(5, kFeederColActive)), 0);
  EXPECT_EQ(textValue(panel, cell(6, kFeederColUnit)), "kA");
}

TEST_F(FeedersTest, InactiveFeederDimming) {
  load("Aktiv3\r\n0\r\n");
  int panel = open();
  // Opening the panel dims just the description of an inactive feeder; the unit and phase cells
  // follow when a switch is operated.
  EXPECT_EQ(attribute(panel, cell(3, kFeederColDescription), ATTR_DIMMED), 1);
  EXPECT_EQ(attribute(panel, cell(3, kFeederColUnit), ATTR_DIMMED), 0);
  EXPECT_EQ(attribute(panel, cell(3, kFeederColPhases), ATTR_DIMMED), 0);
  SetCtrlVal(panel, cell(7, kFeederColActive), 0);
  // The callback goes over the other rows as well: feeder 3 gets its unit and phase cells dimmed
  // although the switch of feeder 7 was operated.
  commit(toggle_abgang_aktiv, panel, cell(7, kFeederColActive));
  for (int n : {3, 7}) {
    for (int slot : {kFeederColDescription, kFeederColUnit, kFeederColPhases})
      EXPECT_EQ(attribute(panel, cell(n, slot), ATTR_DIMMED), 1) << n << " " << slot;
    EXPECT_EQ(attribute(panel, cell(n, kFeederColName), ATTR_DIMMED), 0);
  }
  EXPECT_EQ(attribute(panel, cell(1, kFeederColDescription), ATTR_DIMMED), 0);
}

TEST_F(FeedersTest, UnitSwitchWidensToTheUnitColumn) {
  load("Einheit\r\n1\r\n");
  int panel = open();
  EXPECT_EQ(attribute(panel, cell(1, kFeederColUnit), ATTR_VISIBLE), 1);
  // The unit column is the rightmost one while units are shown, so its right edge decides the
  // panel width and the place of the OK button.
  int edge = attribute(panel, cell(1, kFeederColUnit), ATTR_LEFT) + attribute(panel, cell(1, kFeederColUnit), ATTR_WIDTH);
  int panelWidth = 0;
  GetPanelAttribute(panel, ATTR_WIDTH, &panelWidth);
  EXPECT_EQ(panelWidth, edge + 12);
  EXPECT_EQ(attribute(panel, kFeederOK, ATTR_LEFT) + attribute(panel, kFeederOK, ATTR_WIDTH), edge);
  SetCtrlVal(panel, kFeederUnitSwitch, 0);
  commit(change_unit, panel, kFeederUnitSwitch);
  EXPECT_EQ(attribute(panel, cell(12, kFeederColUnit), ATTR_VISIBLE), 0);
  GetPanelAttribute(panel, ATTR_WIDTH, &panelWidth);
  // Hiding the units must also shrink the panel, not merely hide the column.
  EXPECT_LT(panelWidth, edge + 12);
  SetCtrlVal(panel, kFeederUnitSwitch, 1);
  commit(change_unit, panel, kFeederUnitSwitch);
  commit(AbgangPanClose_M4, panel, kFeederOK);
  EXPECT_EQ(stored("Einheit"), "1");
}

TEST_F(FeedersTest, LongStoredTextsAreCutWhenShown) {
  // The naming module reads 60 characters of the joined text.
  std::string longName(20, 'n'), longDescription(39, 'd'), longUnit(20, 'u');
  // Feeder 2 joins to 20 + 1 + 39 = 60 characters and just fits, so its description arrives whole.
  // Feeder 3 has 82, of which 60 are read; the 58 letters left after "x@" are cut again to the
  // field's own limit.
  load("Abgang2\r\n\"" + longName + "@" + longDescription + "\"\r\nUnit2\r\n\"" + longUnit +
       "\"\r\nAbgang3\r\n\"x@" + std::string(80, 'e') + "\"\r\n");
  int panel = open();
  EXPECT_EQ(textValue(panel, cell(2, kFeederColName)), std::string(kFeederNameMax, 'n'));
  EXPECT_EQ(textValue(panel, cell(2, kFeederColDescription)), longDescription);
  EXPECT_EQ(textValue(panel, cell(3, kFeederColDescription)), std::string(kFeederDescriptionMax, 'e'));
  EXPECT_EQ(textValue(panel, cell(2, kFeederColUnit)), std::string(kFeederUnitMax, 'u'));
}

// The dialog's OK writes the phase names to the definition at once, so cancelling the feeder panel
// afterwards discards the feeder rows but not the phases.
TEST_F(FeedersTest, PhaseDialogStoresOnItsOwnOk) {
  load("Abgang4Phase2\r\n\"PE@Protective earth\"\r\n");
  std::string before = written();
  int panel = open();
  int dialog = openPhases(panel, 4);
  // Each phase has two neighbouring controls, name then description, so phase 2 starts at
  // kPhaseFirst + 2.
  EXPECT_EQ(textValue(dialog, kPhaseFirst + 2), "PE");
  EXPECT_EQ(textValue(dialog, kPhaseFirst + 3), "Protective earth");
  SetCtrlVal(dialog, kPhaseFirst, "R");
  SetCtrlVal(dialog, kPhaseFirst + 1, "red \"hot\"");
  SetCtrlVal(dialog, kPhaseFirst + 4, "");
  SetCtrlVal(dialog, kPhaseFirst + 5, "blue");
  SetCtrlVal(panel, cell(1, kFeederColName), "changed");
  commit(close_panel_name, dialog, kPhaseOK);
  commit(AbgangPanCancel_M4, panel, kFeederCancel);
  EXPECT_EQ(stored("Abgang4Phase1"), "R@red 'hot'");
  EXPECT_EQ(stored("Abgang4Phase2"), "PE@Protective earth");
  EXPECT_EQ(stored("Abgang4Phase3"), "@blue");
  // This is the template's own text; the "changed" typed into the row was dropped by Cancel.
  EXPECT_EQ(stored("Abgang1"), "Feeder 1@");  // the feeder rows were cancelled
  EXPECT_EQ(abgangm4, 0);
  (void)before;
}

TEST_F(FeedersTest, PhaseDialogCancelStoresNothing) {
  load("");
  std::string before = written();
  int panel = open();
  int dialog = openPhases(panel, 12);
  SetCtrlVal(dialog, kPhaseFirst, "X");
  commit(quit_panel_name, dialog, kPhaseCancel);
  commit(AbgangPanCancel_M4, panel, kFeederCancel);
  EXPECT_EQ(written(), before);
  // A control that is not a phase-names button opens nothing.
  panel = open();
  // The number still holds 12 from the dialog opened above. Clearing it first makes a 0 afterwards
  // show that the callback ignored the name cell.
  m_AbgangPhaseNr = 0;
  commit(name_3_phase, panel, cell(1, kFeederColName));
  EXPECT_EQ(m_AbgangPhaseNr, 0);
  EXPECT_EQ(GetActivePanel(), panel);
}

}  // namespace
