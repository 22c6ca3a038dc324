// The settings editor's entry: the instrument buttons, the trigger mode, the
// close steps, the recorder initialisation dialog with its name proposal and
// the download for evaluation.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "editors/instrument_type.h"
#include "editors/settings_editor_entry.h"
#include "editors/time_window.h"
#include "editors_fixture.h"
#include "settings_print_double.h"
#include "shell/control_layout.h"
#include "shell/file_menu.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/program_type.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"
#include "shell/status_line.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

namespace {

// The initialisation dialog's buttons belong to the service dialogs above the
// editors; these record what the dialog handed them.
std::vector<std::string> g_dialogCalls;
// Plays the confirm button of the initialisation dialog: the entry code under test opens the
// dialog, and this callback notes the name it was given. Events other than a commit are ignored,
// and an empty name returns before anything is recorded or closed, so the dialog stays up. The
// name has to be read before DiscardPanel, since the control goes with its panel.
int InitDialogConfirm(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  char name[64] = "";
  GetCtrlVal(panel, kInitDialogName, name);
  if (name[0] == '\0') return 0;
  g_dialogCalls.push_back(std::string("initvlm ") + name);
  RemovePopup(0);
  DiscardPanel(panel);
  return 0;
}
// Closes the dialog as the confirm button does, but without looking at the name, so cancelling
// works with an empty field too.
int InitDialogCancel(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  g_dialogCalls.push_back("quitinitvlm");
  RemovePopup(0);
  DiscardPanel(panel);
  return 0;
}
int InitDialogName(int, int, int, void *, int, int) { return 0; }
// Binds the three doubles to the callback names they stand for; the count passed along must match
// the table. The call list is a global that outlives a test, so it is emptied here for each one.
void register_dialog_doubles() {
  static const CviCallbackEntry table[] = {{"initvlm", InitDialogConfirm, nullptr, nullptr, nullptr},
                                           {"quitinitvlm", InitDialogCancel, nullptr, nullptr, nullptr},
                                           {"view_char", InitDialogName, nullptr, nullptr, nullptr}};
  cvi_register_callbacks(table, 3);
  g_dialogCalls.clear();
}

// Opens the real settings editor with its outward effects replaced: transfers and cursor moves are
// recorded, printing goes to a double, and the initialisation dialog's buttons are the functions
// above. The editor keeps its state in globals such as newpanel, g_DefFileName and the instrument
// type, so SetUp and TearDown both reset some of them.
class SettingsEntryTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    SettingsEditorEntry_RegisterCallbacks();
    register_dialog_doubles();
    SettingsPrintDouble_Install();
    Property_SetCorvanTypeForSettings(kInstrumentFirstGeneration);
    g_DefFileName[0] = '\0';
    // What the entry hands to the transfer is recorded, not opened.
    ShellServices services = ShellServices_Get();
    // The registered set is copied and only two entries are replaced, so the other services stay
    // as the base setup left them.
    services.Transfer_Proc = Standins_Transfer_Proc;
    // The evaluation panel's span move is counted, not made.
    services.Move_FileTypePanel_CursorPosition = [](double) {
      Standins_NoteCursorMove();
      return 0;
    };
    ShellServices_Register(services);
  }
  void TearDown() override {
    g_DefFileName[0] = '\0';
    g_DefFileLoaded = 0;
    newpanel = 0;
    Property_SetCorvanTypeForSettings(kInstrumentFirstGeneration);
    EditorTest::TearDown();
  }
  // The editor as the shell builds it, for a program that offers both instruments.
  int openEditor(const std::string &definition, const std::vector<std::string> &withoutKeys = {}) {
    load(definition, templateWithout(withoutKeys));
    SetProgrammType(3);
    Edit_Proc(0, 0, 0);
    return newpanel;
  }
  static int visible(int panel, int control) { return attribute(panel, control, ATTR_VISIBLE); }
  static int dimmed(int panel, int control) { return attribute(panel, control, ATTR_DIMMED); }
  // Picks the transfers out of the shared call list by their leading name, in the order they were
  // made, so other recorded panel calls do not upset the counts.
  static std::vector<std::string> transfers() {
    std::vector<std::string> found;
    for (const auto &call : Standins_PanelCalls())
      if (call.rfind("Transfer_Proc", 0) == 0) found.push_back(call);
    return found;
  }
};

TEST_F(SettingsEntryTest, ProposedNamesTheRecorderCanTake) {
  struct Case {
    const char *path, *proposed;
  } cases[] = {
      {"abc_123.def", "abc_123"},       {"/data/defs/Mess_07.def", "Mess_07"}, {"C:\\defs\\abcdefgh.def", "abcdefgh"},
      {"abcdefghi.def", "Default"},     {"a-b.def", "Default"},                {"x.y.def", "Default"},
      {"/data/a.b/name", "name"},       {"grüße.def", "Default"},              {"a b.def", "Default"},
      {"", ""},
  };
  // A name passes with at most eight letters, digits or underscores once folder and last extension
  // are gone: abcdefgh fits, abcdefghi does not. In x.y.def a dot remains and the name is refused,
  // while the dot in the folder a.b does not matter. An empty path gives an empty name, not
  // Default.
  for (const Case &c : cases) {
    // Filled beforehand so that a call that writes nothing is noticed, above all for the empty
    // path, whose expected result is an empty string.
    char name[64] = "unchanged";
    InitDialog_ProposedName(c.path, name, sizeof name);
    EXPECT_STREQ(name, c.proposed) << c.path;
  }
}

TEST_F(SettingsEntryTest, NoConnectedRecorderOpensNoDialog) {
  // Set to show that the button's callback clears the loaded flag even when no dialog can be
  // opened.
  g_DefFileLoaded = 1;
  commit(Setting_Initialize, 0, kEditorInitialize);
  EXPECT_EQ(g_DefFileLoaded, 0);
  EXPECT_EQ(start_initpanel(), -1);
  auto popups = cvi_test_popups();
  // One message comes from the button and one from the direct call, so both paths report the
  // missing recorder.
  ASSERT_EQ(popups.size(), 2u);
  for (const auto &p : popups) {
    EXPECT_EQ(p.title, "7.112");
    EXPECT_EQ(p.message, "7.113");
  }
  EXPECT_EQ(GetActivePopup(), 0);
  connectAs(5);  // a kind that is no recorder
  EXPECT_EQ(start_initpanel(), -1);
}

TEST_F(SettingsEntryTest, InitialisationDialogProposesTheDefinitionName) {
  std::vector<std::string> lines;
  for (int entry = 112; entry <= 121; entry++) lines.push_back("7." + std::to_string(entry) + "\t7." + std::to_string(entry));
  // This second entry for 7.119 takes the place of the one from the loop. It holds a station
  // placeholder, a written-out \n and a lone percent sign, the three things the dialog has to
  // treat differently.
  lines.push_back("7.119\tStation %s \\n is replaced at 100%");
  useMessages(lines);
  // Messages already read are dropped, so that the texts just written are the ones the dialog
  // shows.
  Messages_ResetForTests();
  for (int kind : {1, 2, 3, 4, 6}) {
    connectAs(kind, "REC");
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", file("abc_123.def").c_str());
    ASSERT_EQ(start_initpanel(), 0) << kind;
    int dialog = GetActivePopup();
    ASSERT_GT(dialog, 0);
    EXPECT_EQ(textValue(dialog, kInitDialogName), "abc_123");
    char station[512] = "";
    ActiveStation_GetHostName(station);
    // The placeholder takes the active station's name, the written-out \n becomes a real line
    // break, and the percent sign at the end comes through unchanged.
    EXPECT_EQ(textValue(dialog, kInitDialogStation), "Station " + std::string(station) + "\nis replaced at 100%");
    EXPECT_EQ(attribute(dialog, kInitDialogStation, ATTR_TEXT_COLOR), VAL_RED);
    char title[256] = "";
    GetPanelAttribute(dialog, ATTR_TITLE, title);
    EXPECT_STREQ(title, "7.114");
    // An emptied name field initialises nothing and keeps the dialog.
    SetCtrlVal(dialog, kInitDialogName, "");
    EXPECT_EQ(cvi_input_commit(dialog, kInitDialogConfirm), 0);
    cvi_test_run_until_idle();
    EXPECT_EQ(GetActivePopup(), dialog);
    SetCtrlVal(dialog, kInitDialogName, "abc_123");
    cvi_input_commit(dialog, kInitDialogConfirm);
    cvi_test_run_until_idle();
    EXPECT_EQ(GetActivePopup(), 0);
  }
  // Five kinds with one confirmed name each; the commits with an emptied field added nothing,
  // otherwise there would be ten.
  EXPECT_EQ(g_dialogCalls.size(), 5u);
  EXPECT_EQ(g_dialogCalls.back(), "initvlm abc_123");
  // A name the recorder cannot take is proposed as "Default"; cancel closes.
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", file("x.y.def").c_str());
  ASSERT_EQ(start_initpanel(), 0);
  int dialog = GetActivePopup();
  EXPECT_EQ(textValue(dialog, kInitDialogName), "Default");
  cvi_input_commit(dialog, kInitDialogCancel);
  cvi_test_run_until_idle();
  EXPECT_EQ(GetActivePopup(), 0);
  EXPECT_EQ(g_dialogCalls.back(), "quitinitvlm");
}

// The dialog stands over the middle of the main window, as the program's
// other dialogs do, not where its file puts it.
TEST_F(SettingsEntryTest, TheInitialisationDialogOpensOverTheMainWindow) {
  const int kept = g_MainPanelHandle;
  // Placed well away from the screen corner, at top 300 and left 400, so a dialog left at a
  // position near the corner would not pass for a centred one.
  g_MainPanelHandle = NewPanel(0, "Main", 300, 400, 600, 800);
  connectAs(1, "REC");
  ASSERT_EQ(start_initpanel(), 0);
  int dialog = GetActivePopup();
  ASSERT_GT(dialog, 0);
  int top, left, height, width, mainTop, mainLeft, mainHeight, mainWidth;
  GetPanelSizeAndPositionInclFrame(dialog, 0, &top, &left, &height, &width);
  GetPanelSizeAndPositionInclFrame(g_MainPanelHandle, 0, &mainTop, &mainLeft, &mainHeight, &mainWidth);
  // Centres are compared with frames included on both panels. One pixel of tolerance covers the
  // halves lost when an odd difference is divided in whole pixels.
  EXPECT_NEAR(top + height / 2.0, mainTop + mainHeight / 2.0, 1.0);
  EXPECT_NEAR(left + width / 2.0, mainLeft + mainWidth / 2.0, 1.0);
  cvi_input_commit(dialog, kInitDialogCancel);
  cvi_test_run_until_idle();
  // The handle is a global used beyond this test, so the earlier one is put back.
  g_MainPanelHandle = kept;
}

TEST_F(SettingsEntryTest, SecondGenerationForcesTheManualTrigger) {
  int editor = openEditor("[General]\nDeviceType\n4\nautomatic\n1\nZeit_On_Off\n1\n");
  ASSERT_GT(editor, 0);
  EXPECT_EQ(Property_GetCorvanTypeForSettings(), kInstrumentSecondGeneration);
  // The automatic button is pressed although the instrument is of the second generation: the
  // stored mode still ends at 0, the time switch is cleared, and both mode buttons are hidden
  // because there is no choice left.
  commit(Editor_AutoTriggerON, editor, kEditorAutomatic);
  EXPECT_EQ(stored("automatic"), "0");
  EXPECT_EQ(stored("Zeit_On_Off"), "0");
  EXPECT_EQ(visible(editor, kEditorAutomatic), 0);
  EXPECT_EQ(visible(editor, kEditorManual), 0);
  EXPECT_EQ(intValue(editor, kEditorManual), 1);
  EXPECT_EQ(intValue(editor, kEditorAutomatic), 0);
  EXPECT_EQ(dimmed(editor, kEditorTriggerPanel), 0);
}

TEST_F(SettingsEntryTest, FirstGenerationRestoresTheStoredTriggerMode) {
  int editor = openEditor("[General]\nDeviceType\n4\nautomatic\n0\n");
  const int automatic = 1;
  // Put in after the editor has opened, so that the change to the first generation finds a stored
  // 1 and has to show it on the buttons instead of the manual mode.
  put_int("automatic", 1, &automatic);
  commit(Editor_SelectCorvan1, editor, kEditorFirstGeneration);
  EXPECT_EQ(Property_GetCorvanTypeForSettings(), kInstrumentFirstGeneration);
  EXPECT_EQ(stored("DeviceType"), "1");
  EXPECT_EQ(stored("automatic"), "1");
  EXPECT_EQ(intValue(editor, kEditorFirstGeneration), 1);
  EXPECT_EQ(intValue(editor, kEditorSecondGeneration), 0);
  EXPECT_EQ(intValue(editor, kEditorAutomatic), 1);
  EXPECT_EQ(intValue(editor, kEditorManual), 0);
  EXPECT_EQ(visible(editor, kEditorAutomatic), 1);
  // Automatic mode dims only the trigger and recording mode panels; the time and Cbema buttons
  // stay usable.
  for (int control : {kEditorTriggerPanel, kEditorRecModePanel}) EXPECT_EQ(dimmed(editor, control), 1) << control;
  for (int control : {kEditorTimePanel, kEditorCbemaPanel}) EXPECT_EQ(dimmed(editor, control), 0) << control;
  // The manual button gives the trigger-dependent panels back.
  commit(Editor_ManuelTriggerON, editor, kEditorManual);
  EXPECT_EQ(stored("automatic"), "0");
  for (int control : {kEditorTriggerPanel, kEditorRecModePanel}) EXPECT_EQ(dimmed(editor, control), 0) << control;
}

TEST_F(SettingsEntryTest, ADefinitionWithoutTriggerModeGetsTheManualTrigger) {
  int editor = openEditor("[General]\nDeviceType\n1\n", {"automatic"});
  // With no stored mode to restore, the buttons fall back to manual. The fallback is shown but not
  // stored, since a put only changes keys that are there.
  commit(Editor_SelectCorvan1, editor, kEditorFirstGeneration);
  EXPECT_EQ(intValue(editor, kEditorManual), 1);
  EXPECT_EQ(intValue(editor, kEditorAutomatic), 0);
  EXPECT_FALSE(present("automatic")) << "a put never adds a key";
}

TEST_F(SettingsEntryTest, SecondGenerationDimsItsPanelsUnlessDebugging) {
  for (int debugging : {0, 1}) {
    // The debugging state is read from the first command line parameter kept in the ini file, so
    // both rounds write it, the second to turn debugging on.
    WriteAppIniFile("CommandLineParameter", "Parameter0", debugging ? "/debugcx2" : "x.def", 0);
    int editor = openEditor("[General]\nDeviceType\n1\nautomatic\n1\nZeit_On_Off\n1\n");
    // A sub-panel is opened first, with Zeit_On_Off at 1, to prove that changing the generation
    // closes it and that the stored switch is then set to 0.
    ASSERT_EQ(Time_Panel_Proc(), 0);
    ASSERT_GT(PanelCollection_ExistPanel("TIMEPANEL"), 0);
    commit(Editor_SelectCorvan2, editor, kEditorSecondGeneration);
    EXPECT_EQ(PanelCollection_ExistPanel("TIMEPANEL"), 0) << "sub-panels are discarded unstored";
    EXPECT_EQ(stored("Zeit_On_Off"), "0");
    EXPECT_EQ(stored("DeviceType"), "4");
    EXPECT_EQ(stored("automatic"), "0");
    // The time panel is dimmed in both rounds; the debugging parameter gives back only the Cbema
    // panel.
    EXPECT_EQ(dimmed(editor, kEditorTimePanel), 1);
    EXPECT_EQ(dimmed(editor, kEditorCbemaPanel), debugging ? 0 : 1) << debugging;
    EXPECT_EQ(intValue(editor, kEditorSecondGeneration), 1);
    EXPECT_EQ(intValue(editor, kEditorFirstGeneration), 0);
    commit(Setting_Close, editor, kEditorClose);
  }
}

// The model choice (control 20) stands in the editor only where the active
// program type offers two models, and then offers both; elsewhere no empty
// ring stands beside the generation buttons.
TEST_F(SettingsEntryTest, TheModelChoiceShowsOnlyWhereTwoModelsAreOffered) {
  const int kModelChoice = 20;
  for (int type : {1, 2, 3, 4}) {
    // This is the active type the model choice goes by. openEditor sets a type of its own through
    // SetProgrammType, a different function, and the results below still follow the one set here.
    Set_ProgrammType(type);
    int editor = openEditor("[General]\nDeviceType\n1\n");
    ASSERT_GT(editor, 0) << type;
    EXPECT_EQ(visible(editor, kModelChoice), type == 2 ? 1 : 0) << type;
    int models = 0;
    // The list is counted as well as the visibility, so a hidden ring must also be empty: two
    // entries for type 2, none for the others.
    GetNumListItems(editor, kModelChoice, &models);
    EXPECT_EQ(models, type == 2 ? 2 : 0) << type;
    commit(Setting_Close, editor, kEditorClose);
  }
}

TEST_F(SettingsEntryTest, CloseEndsTheEditing) {
  int editor = openEditor("[General]\nDeviceType\n1\nZeit_On_Off\n1\n");
  StatusZeile_InsertFileName("/data/defs/current.def");
  // Dimmed by hand, as are the other traces of editing set up here, so that closing has something
  // to undo: the file name in the status line, an open time panel and the loaded flag.
  SetCtrlAttribute(GetMainToolbarPanel(), kToolbarEditor, ATTR_DIMMED, 1);
  ASSERT_EQ(Time_Panel_Proc(), 0);
  g_DefFileLoaded = 1;
  // Taken as a starting value, because the counter may already have moved; closing must add
  // exactly one.
  int moves = Standins_CursorMoves();
  // Only a commit closes.
  Setting_Close(editor, kEditorClose, EVENT_LEFT_CLICK, nullptr, 0, 0);
  EXPECT_EQ(PanelCollection_ExistPanel("SETTING"), editor);
  EXPECT_EQ(cvi_input_commit(editor, kEditorClose), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(Standins_CursorMoves(), moves + 1);
  EXPECT_EQ(g_DefFileLoaded, 0);
  EXPECT_EQ(attribute(GetMainToolbarPanel(), kToolbarEditor, ATTR_DIMMED), 0);
  EXPECT_EQ(PanelCollection_ExistPanel("TIMEPANEL"), 0);
  EXPECT_EQ(PanelCollection_ExistPanel("SETTING"), 0);
  EXPECT_EQ(textValue(GetStatusLinePanel(), StatusZeile_FieldControl(2)), "");
  EXPECT_EQ(newpanel, 0);
  EXPECT_EQ(stored("Zeit_On_Off"), "1") << "the time panel was not stored";
}

// A description typed into the editor and not saved is not lost without a
// question: save (the definition's save dialog), discard, or stay.
TEST_F(SettingsEntryTest, ClosingWithAnUnsavedTypedDescriptionAsksFirst) {
  // The answers are the positions of the buttons in the question, counted from 1, so 0 is free to
  // mean that no question is expected.
  enum { kDescriptionTable = 21, kSave = 1, kDiscard = 2, kStay = 3 };
  struct Case {
    const char *typed;     // into the location row's text, "" for nothing
    int answer;            // to the question; 0: no question expected
    const char *savedTo;   // the save dialog's answer ("" cancels)
    bool closed;
  } cases[] = {
      {"", 0, "", true},
      {"Substation North", kStay, "", false},
      {"Substation North", kDiscard, "", true},
      {"Substation North", kSave, "", false},  // the save was cancelled: stay
      {"Substation North", kSave, "saved.def", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " answered " + std::to_string(c.answer));
    cvi_test_clear_popups();
    int editor = openEditor("[General]\nDeviceType\n1\n");
    ASSERT_GT(editor, 0);
    if (c.typed[0]) {
      // The person clicks the location's text cell and types; the Close click takes the edit.
      SetActiveCtrl(editor, kDescriptionTable);
      // The point is column 2, row 1. The cell has to be active before the typing, or the keys
      // would not reach the location text.
      SetActiveTableCell(editor, kDescriptionTable, MakePoint(2, 1));
      cvi_input_type(editor, c.typed);
    }
    std::string savedPath = c.savedTo[0] ? file(c.savedTo) : "";
    // Answers two kinds of popup: the file dialog gets the path and 1, or 0 when the person
    // cancels, and the others get the case's answer. It refers to variables of this loop round, so
    // it is taken away again before they go out of scope.
    cvi_test_set_popup_responder([&](const CviPopupShown &shown, std::string *text) {
      if (shown.kind == "file") {
        *text = savedPath;
        return savedPath.empty() ? 0 : 1;
      }
      return c.answer;
    });
    // The click comes first because it ends the cell edit; the commit that follows then finds the
    // typed text in the table.
    cvi_input_click(editor, kEditorClose, 1, 1);
    cvi_input_commit(editor, kEditorClose);
    cvi_test_run_until_idle();
    cvi_test_set_popup_responder(nullptr);
    // Only the question itself is counted. The file dialog that follows a save is a popup too, but
    // of another kind.
    int questions = 0;
    for (const auto &shown : cvi_test_popups())
      if (shown.kind == "generic") {
        questions++;
        EXPECT_EQ(shown.buttons, (std::vector<std::string>{"7.197", "7.198", "7.199"}));
      }
    EXPECT_EQ(questions, c.answer ? 1 : 0);
    EXPECT_EQ(PanelCollection_ExistPanel("SETTING") == 0, c.closed);
    if (!c.closed) {
      char cell[256] = "";
      GetTableCellVal(editor, kDescriptionTable, MakePoint(2, 1), cell);
      EXPECT_EQ(std::string(cell), c.typed) << "the typed text stays";
      // Closes without naming the close button, control 0, which skips the question although the
      // text is still unsaved. It also clears the editor away for the next case.
      commit(Setting_Close, editor, 0);  // the program's own closing asks nothing
      ASSERT_EQ(PanelCollection_ExistPanel("SETTING"), 0);
    }
    if (c.savedTo[0]) {
      EXPECT_FALSE(readFile(savedPath).empty()) << "the definition was written where the person chose";
    }
  }
}

TEST_F(SettingsEntryTest, PrintButtonPrintsTheSettings) {
  int editor = openEditor("[General]\nDeviceType\n1\n");
  // The button is committed through the input queue, so this also shows that the control is bound
  // to its callback. One recorded call means the print ran once.
  cvi_input_commit(editor, kEditorPrint);
  cvi_test_run_until_idle();
  ASSERT_EQ(SettingsPrintDouble_Calls().size(), 1u);
  EXPECT_EQ(SettingsPrintDouble_Calls()[0], "Excel_Protokoll_Kopf");
}

TEST_F(SettingsEntryTest, DownloadGoesBesideAnOpenEvaluation) {
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", (dir_ + "/defs/x.def").c_str());
  // Without a connection the download stops at a message and hands nothing to the transfer, even
  // though a definition file name is set.
  start_eval(0, 0, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_TRUE(transfers().empty());
  auto popups = cvi_test_popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].title, "7.121");
  EXPECT_EQ(popups[0].message, "7.120");

  connectAs(4);
  // No evaluation is open yet, so the transfer gets 0 with an empty folder and file name, although
  // g_DefFileName is filled.
  start_eval(0, 0, EVENT_COMMIT, nullptr, 0, 0);
  int evaluation = LoadPanel(0, (std::string(EDITORS_TEST_DIR) + "/data/evaluation.uir").c_str(), 1);
  // Displaying it this way enters the panel in the collection, where the download looks for an
  // open evaluation.
  MyDisplayPanel(evaluation, 0, 0, 0);
  ASSERT_EQ(PanelCollection_ExistPanel("AUSWERT"), evaluation);
  // This event must be ignored: the two commits alone account for the two transfers counted below.
  start_eval(0, 0, EVENT_VAL_CHANGED, nullptr, 0, 0);
  start_eval(0, 0, EVENT_COMMIT, nullptr, 0, 0);
  auto calls = transfers();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "Transfer_Proc 0 [] []");
  // With an evaluation open the first value is 1, and the definition's path is split into folder
  // and file name, without the separator between them.
  EXPECT_EQ(calls[1], "Transfer_Proc 1 [" + dir_ + "/defs] [x.def]");
  // Both are checked after the last download: the toolbar button can be used again and the wait
  // cursor is off.
  EXPECT_EQ(attribute(GetMainToolbarPanel(), kToolbarDownload, ATTR_DIMMED), 0);
  EXPECT_EQ(GetWaitCursor(), 0);
}

}  // namespace
