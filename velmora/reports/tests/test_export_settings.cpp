// The "EXPORT" settings: defaults by edition and the folders they name, the
// settings panel as the user works it, and the paths file for the macros.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "export_fixture.h"
#include "reports/export_item_list.h"
#include "reports/export_paths_file.h"
#include "reports/export_settings.h"
#include "shell/main_window.h"
#include "shell/program_type.h"
#include "shell/shell_services.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"

namespace fs = std::filesystem;

namespace {

// Checks each setting by a round trip: a test writes keys to the program's INI file, calls the
// settings code or works its panel, and then reads the file afresh through programIni(). Panel
// tests commit controls and let pending events run before they look at the result. An IniRead is a
// snapshot, so it has to be taken after the call under test. Folders are looked up below the
// fixture's dir_, and the paths file for the macros is read back in the same way as the settings.
class ExportSettingsTest : public ExportTest {};

// Starts from -1, so an attribute that could not be read does not pass for the 0 or 1 that the
// tests compare with. It suits integer attributes only.
int ctrl_int(int panel, int control, int attribute) {
  int value = -1;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}

// For text controls only, with values shorter than the buffer, terminator included. Numeric
// controls are read straight into an int by the tests.
std::string ctrl_text(int panel, int control) {
  char text[1000] = "";
  GetCtrlVal(panel, control, text);
  return text;
}

}  // namespace

TEST_F(ExportSettingsTest, FreshDefaultsOfTheCorvan1DEdition) {
  Set_ProgrammType(2);
  Export_DefaultPfadeSetzen();
  IniRead ini = programIni();
  EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_ConfigFile"), dir_ + "/Export/Config/Protocol.ini");
  EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_MacroFile"), dir_ + "/Export/Export_to_Word.xls");
  EXPECT_EQ(ini.value("EXPORT", "TempPath"), dir_ + "/Temp");
  EXPECT_EQ(ini.value("EXPORT", "ExcelExport_ArchivePath"), dir_ + "/Data");
  for (const char *empty : {"ExportGenerator_WordTemplate", "ExportGenerator_AutoReportMacroFile"}) {
    std::string v = ini.value("EXPORT", empty);
    // The reader returns "<absent>" for a missing key. For this edition an empty entry and no
    // entry at all are equally acceptable.
    EXPECT_TRUE(v == "" || v == "<absent>") << empty << ": " << v;
  }
  // The two switches get no default entry, so the key itself has to be missing; an entry of 0
  // would fail here.
  EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_AutoReport"), "<absent>");
  EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_AddEN50160"), "<absent>");
  // The folders come from settings of two kinds: a path setting such as TempPath names its folder
  // directly, while a file setting such as the item list needs the folder above the file, here
  // Export/Config.
  for (const char *folder : {"Temp", "Export/Config", "Export/Template", "Macros", "Data"})
    EXPECT_TRUE(fs::is_directory(file(folder))) << folder;
}

TEST_F(ExportSettingsTest, FreshDefaultsOfTheOlderEditions) {
  for (int edition : {1, 4}) {
    // Existing values are kept when defaults are set, so without removing the file and resetting
    // the INI state the second edition would merely find the entries of the first.
    fs::remove(file("program.ini"));
    Vlm695_ResetIniForTests();
    Set_ProgrammType(edition);
    Export_DefaultPfadeSetzen();
    IniRead ini = programIni();
    EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_ConfigFile"), dir_ + "/Export/Config/ProtocolCx1.ini") << edition;
    EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_WordTemplate"), dir_ + "/Export/Template/Report.dot") << edition;
    EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_AutoReportMacroFile"), dir_ + "/Export/Export_to_Word.xls")
        << edition;
    // The folders are not removed between the rounds, so the second round shows only that this one
    // is still there.
    EXPECT_TRUE(fs::is_directory(file("Export"))) << "the automatic-report macro's folder";
  }
}

TEST_F(ExportSettingsTest, ASetValueIsKeptAndItsFolderMade) {
  // Three levels, none of which exists yet, so the whole chain has to be created and not just the
  // last folder.
  const std::string other = dir_ + "/elsewhere/deep/tmp";
  WriteAppIniFile("EXPORT", "TempPath", other.c_str(), 0);
  WriteAppIniFile("EXPORT", "ExportGenerator_ConfigFile", (dir_ + "/lists/mine.ini").c_str(), 0);
  Export_DefaultPfadeSetzen();
  IniRead ini = programIni();
  EXPECT_EQ(ini.value("EXPORT", "TempPath"), other);
  EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_ConfigFile"), dir_ + "/lists/mine.ini");
  EXPECT_TRUE(fs::is_directory(other));
  // For a file setting the folder above the file is created, here "lists" for lists/mine.ini.
  EXPECT_TRUE(fs::is_directory(file("lists")));
  // The default folder is not created once the setting points elsewhere.
  EXPECT_FALSE(fs::exists(file("Temp")));
}

TEST_F(ExportSettingsTest, PanelShowsTheSettingsInItsPlaces) {
  // Fills the keys this test does not write itself; the item list path checked below comes from
  // here.
  Export_DefaultPfadeSetzen();
  // The two macro keys get different names, so the text in the panel tells which of them was read.
  WriteAppIniFile("EXPORT", "ExportGenerator_MacroFile", "/m/plain.xls", 0);
  WriteAppIniFile("EXPORT", "ExportGenerator_AutoReportMacroFile", "/m/auto.xls", 0);
  WriteAppIniFile("EXPORT", "ExportGenerator_WordTemplate", "/t/report.dot", 0);
  WriteAppIniFile_Integer("EXPORT", "ExportGenerator_AutoReport", 1);
  WriteAppIniFile_Integer("EXPORT", "ExportGenerator_AddEN50160", 1);
  const int panel = openSettings();
  ASSERT_GT(panel, 0);
  int top = 0, left = 0;
  GetPanelAttribute(panel, ATTR_TOP, &top);
  GetPanelAttribute(panel, ATTR_LEFT, &left);
  EXPECT_EQ(top, 100);
  EXPECT_EQ(left, 100);
  // Macro and template fields share one place and take turns being visible: with the automatic
  // report on, the template shows and the macro is hidden. The two browse buttons are likewise
  // aligned on the left.
  EXPECT_EQ(ctrl_int(panel, kProto2MacroFile, ATTR_TOP), ctrl_int(panel, kProto2WordTemplate, ATTR_TOP));
  EXPECT_EQ(ctrl_int(panel, kProto2BrowseMacro, ATTR_LEFT), ctrl_int(panel, kProto2BrowseTemplate, ATTR_LEFT));
  EXPECT_EQ(ctrl_text(panel, kProto2ConfigFile), dir_ + "/Export/Config/Protocol.ini");
  // Although hidden, the field already holds the automatic report's macro, which is the value that
  // confirming stores.
  EXPECT_EQ(ctrl_text(panel, kProto2MacroFile), "/m/auto.xls");
  EXPECT_EQ(ctrl_int(panel, kProto2MacroFile, ATTR_CTRL_MODE), VAL_INDICATOR);
  EXPECT_EQ(ctrl_int(panel, kProto2MacroFile, ATTR_VISIBLE), 0);
  EXPECT_EQ(ctrl_int(panel, kProto2WordTemplate, ATTR_VISIBLE), 1);
  EXPECT_EQ(ctrl_int(panel, kProto2BrowseMacro, ATTR_DIMMED), 1);
  int addOn = 0;
  GetCtrlVal(panel, kProto2AddEN50160, &addOn);
  EXPECT_EQ(addOn, 1);
  EXPECT_EQ(ctrl_int(panel, kProto2Editor, ATTR_DIMMED), 0);
  // Opening the panel also copies the item list path into this global, so it is set before
  // anything is committed.
  EXPECT_EQ(std::string(global_tree_ini_path), dir_ + "/Export/Config/Protocol.ini");
}

TEST_F(ExportSettingsTest, SwitchingTheAutomaticReportOffClearsAndLocksTheAddOn) {
  Export_DefaultPfadeSetzen();
  WriteAppIniFile("EXPORT", "ExportGenerator_MacroFile", "/m/plain.xls", 0);
  WriteAppIniFile("EXPORT", "ExportGenerator_AutoReportMacroFile", "/m/auto.xls", 0);
  // Both switches start at 1, so the zeros found later must come from turning the report off.
  WriteAppIniFile_Integer("EXPORT", "ExportGenerator_AutoReport", 1);
  WriteAppIniFile_Integer("EXPORT", "ExportGenerator_AddEN50160", 1);
  const int panel = openSettings();
  ASSERT_GT(panel, 0);
  cvi_input_set_and_commit(panel, kProto2AutoReport, 0);
  // The effects of a commit are read only after the pending events have run.
  cvi_test_run_until_idle();
  int addOn = -1;
  GetCtrlVal(panel, kProto2AddEN50160, &addOn);
  EXPECT_EQ(addOn, 0);
  EXPECT_EQ(ctrl_int(panel, kProto2AddEN50160, ATTR_CTRL_MODE), VAL_INDICATOR) << "locked";
  // The field changes back from the automatic macro to the plain one, so the plain path must have
  // survived while the other was shown.
  EXPECT_EQ(ctrl_text(panel, kProto2MacroFile), "/m/plain.xls");
  // The field can be edited again; with the automatic report on it is an indicator.
  EXPECT_EQ(ctrl_int(panel, kProto2MacroFile, ATTR_CTRL_MODE), VAL_HOT);
  EXPECT_EQ(ctrl_int(panel, kProto2MacroFile, ATTR_VISIBLE), 1);
  EXPECT_EQ(ctrl_int(panel, kProto2WordTemplate, ATTR_VISIBLE), 0);
  cvi_input_commit(panel, kProto2Button9);
  cvi_test_run_until_idle();
  EXPECT_EQ(cvi_test_find_panel("PROTO_2"), 0) << "confirming closes the panel";
  // Read only now, because the panel's values reach the file on confirming.
  IniRead ini = programIni();
  EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_AddEN50160"), "0");
  EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_AutoReport"), "0");
  EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_MacroFile"), "/m/plain.xls");
}

TEST_F(ExportSettingsTest, ConfirmingWithTheAutomaticReportStoresItsMacroAsTheMacro) {
  Export_DefaultPfadeSetzen();
  WriteAppIniFile("EXPORT", "ExportGenerator_MacroFile", "/m/plain.xls", 0);
  WriteAppIniFile("EXPORT", "ExportGenerator_AutoReportMacroFile", "/m/auto.xls", 0);
  const int panel = openSettings();
  ASSERT_GT(panel, 0);
  cvi_input_set_and_commit(panel, kProto2AutoReport, 1);
  cvi_input_set_and_commit(panel, kProto2Archive, "/archive/here");
  cvi_input_commit(panel, kProto2Button9);
  cvi_test_run_until_idle();
  IniRead ini = programIni();
  // Confirming overwrites the plain macro with the automatic one, so /m/plain.xls is no longer
  // stored under either key.
  EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_MacroFile"), "/m/auto.xls");
  EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_AutoReportMacroFile"), "/m/auto.xls");
  EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_AutoReport"), "1");
  EXPECT_EQ(ini.value("EXPORT", "ExcelExport_ArchivePath"), "/archive/here");
}

TEST_F(ExportSettingsTest, AnEmptyListPathDimsTheEditorAndCancelWritesNothing) {
  Export_DefaultPfadeSetzen();
  // A copy of the whole section, so the comparison at the end also catches keys that were added or
  // removed.
  const auto before = programIni().items["EXPORT"];
  const int panel = openSettings();
  ASSERT_GT(panel, 0);
  cvi_input_set_and_commit(panel, kProto2ConfigFile, "");
  cvi_test_run_until_idle();
  EXPECT_EQ(ctrl_int(panel, kProto2Editor, ATTR_DIMMED), 1);
  // The list file does not exist. A path that is not empty is enough to enable the editor button.
  cvi_input_set_and_commit(panel, kProto2ConfigFile, "/lists/a.ini");
  cvi_test_run_until_idle();
  EXPECT_EQ(ctrl_int(panel, kProto2Editor, ATTR_DIMMED), 0);
  // Makes a change that cancelling has to discard; otherwise the comparison would pass on an
  // untouched panel.
  cvi_input_set_and_commit(panel, kProto2AutoReport, 1);
  cvi_input_commit(panel, kProto2Button10);
  cvi_test_run_until_idle();
  EXPECT_EQ(cvi_test_find_panel("PROTO_2"), 0);
  EXPECT_EQ(programIni().items["EXPORT"], before) << "the export settings stay as they were";
}

TEST_F(ExportSettingsTest, BrowsingTakesOnlyWhatTheDialogsAllow) {
  Export_DefaultPfadeSetzen();
  const int panel = openSettings();
  ASSERT_GT(panel, 0);
  // A new item list file is taken, in a new folder, and enables the editor.
  const std::string list = dir_ + "/lists/new.ini";
  // Starts with an empty path and so a dimmed editor button, which lets the later check show that
  // browsing enabled it.
  cvi_input_set_and_commit(panel, kProto2ConfigFile, "");
  cvi_test_queue_popup_answer(VAL_NEW_FILE_SELECTED, list.c_str());
  cvi_input_commit(panel, 13);
  cvi_test_run_until_idle();
  EXPECT_EQ(ctrl_text(panel, kProto2ConfigFile), list);
  // The chosen list is taken over at once, before the panel is confirmed.
  EXPECT_EQ(std::string(global_tree_ini_path), list);
  EXPECT_EQ(ctrl_int(panel, kProto2Editor, ATTR_DIMMED), 0);
  // A macro must exist.
  fs::create_directories(dir_ + "/m");
  std::ofstream(dir_ + "/m/there.xls") << "OfficeRoutine: Excel\n";
  // This file is never created. It gives the field a value to keep and the dialog a folder to
  // start in.
  const std::string old = dir_ + "/m/old.xls";
  cvi_input_set_and_commit(panel, kProto2MacroFile, old.c_str());
  // A new name is accepted for the item list above but refused for a macro, so the field keeps its
  // old text. The same browse with an existing file then replaces it.
  cvi_test_queue_popup_answer(VAL_NEW_FILE_SELECTED, (dir_ + "/m/new.xls").c_str());
  cvi_input_commit(panel, kProto2BrowseMacro);
  cvi_test_run_until_idle();
  EXPECT_EQ(ctrl_text(panel, kProto2MacroFile), old);
  cvi_test_queue_popup_answer(VAL_EXISTING_FILE_SELECTED, (dir_ + "/m/there.xls").c_str());
  cvi_input_commit(panel, kProto2BrowseMacro);
  cvi_test_run_until_idle();
  EXPECT_EQ(ctrl_text(panel, kProto2MacroFile), dir_ + "/m/there.xls");
  auto popups = cvi_test_popups();
  ASSERT_FALSE(popups.empty());
  // The recorded message of a file dialog holds its start folder and its pattern, divided by a
  // bar.
  EXPECT_EQ(popups.back().message, dir_ + "/m|*.xls") << "starts in the folder of the shown macro";
}

// "PathInfo.ini" as a macro reads it.
TEST_F(ExportSettingsTest, PathsFileHoldsTheTenKeysRawInOrder) {
  Export_DefaultPfadeSetzen();
  // In the C++ source each backslash is doubled; the value itself has single ones, and the paths
  // file must hold them unescaped.
  WriteAppIniFile("EXPORT", "ExcelExport_ArchivePath", "C:\\Data\\Archive", 0);
  // With 0 the file goes into the common macro folder, with 1 beside the macro file.
  ASSERT_EQ(DateiPfadInfoErstellen(0), 0);
  const std::string path = dir_ + "/Macros/PathInfo.ini";
  ASSERT_TRUE(fs::exists(path));
  IniRead ini = readIni(path);
  EXPECT_EQ(ini.sections, std::vector<std::string>{"EXPORT"});
  const std::vector<std::string> keys = {"MainPath",
                                         "TempPath",
                                         "ExportGenerator_ConfigPath",
                                         "ExportGenerator_TemplatePath",
                                         "Export_CommonMakroPath",
                                         "ExcelExport_ArchivePath",
                                         "WordExport_ArchivePath",
                                         "AsciiExport_ArchivePath",
                                         "ExportGenerator_ConfigFile",
                                         "ExportGenerator_MacroFile"};
  // Compares the whole list, so a changed order fails as well as a missing or an extra key.
  EXPECT_EQ(ini.keys("EXPORT"), keys);
  EXPECT_EQ(ini.value("EXPORT", "MainPath"), dir_);
  EXPECT_EQ(ini.value("EXPORT", "TempPath"), dir_ + "/Temp");
  EXPECT_EQ(ini.value("EXPORT", "ExcelExport_ArchivePath"), "C:\\Data\\Archive") << "a backslash stays single";
  // One stored archive path is written under three keys, for Excel, Word and ASCII.
  EXPECT_EQ(ini.value("EXPORT", "WordExport_ArchivePath"), "C:\\Data\\Archive");
  EXPECT_EQ(ini.value("EXPORT", "AsciiExport_ArchivePath"), "C:\\Data\\Archive");
  EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_ConfigFile"), dir_ + "/Export/Config/Protocol.ini");
}

TEST_F(ExportSettingsTest, PathsFileBesideTheMacroKeepsOtherSectionsOnRewrite) {
  Export_DefaultPfadeSetzen();
  const std::string macro = dir_ + "/Macros/Export.xls";
  WriteAppIniFile("EXPORT", "ExportGenerator_MacroFile", macro.c_str(), 0);
  const std::string path = dir_ + "/Macros/PathInfo.ini";
  // Puts a foreign section first and an outdated TempPath in the second, so the rewrite has
  // something to preserve and something to replace.
  writeFile(path, "[X]\nkeep=me\n[EXPORT]\nTempPath=old\nExtra=mine\n");
  ASSERT_EQ(DateiPfadInfoErstellen(1), 0);
  // Changes the setting between two writes, so the second has to update a section that the first
  // one wrote itself.
  WriteAppIniFile("EXPORT", "TempPath", "/new/temp", 0);
  ASSERT_EQ(DateiPfadInfoErstellen(1), 0);
  IniRead ini = readIni(path);  // a second EXPORT section would fail the reader
  // The foreign section keeps its place in front, and EXPORT is updated where it stands.
  EXPECT_EQ(ini.sections, (std::vector<std::string>{"X", "EXPORT"}));
  EXPECT_EQ(ini.value("X", "keep"), "me");
  EXPECT_EQ(ini.value("EXPORT", "TempPath"), "/new/temp");
  EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_MacroFile"), macro);
}

TEST_F(ExportSettingsTest, AnUnwritablePathsFileIsReported) {
  Export_DefaultPfadeSetzen();
  writeFile(file("plainfile"), "not a folder\n");
  // The folder would lie below a regular file, so it cannot be created and the write has to fail.
  WriteAppIniFile("EXPORT", "Export_CommonMakroPath", file("plainfile/sub").c_str(), 0);
  // Starts at 0, so the -1 checked below can only come from the call. The lambda stores it by
  // reference because stderrOf returns the captured text.
  int result = 0;
  std::string log = stderrOf([&] { result = DateiPfadInfoErstellen(0); });
  EXPECT_EQ(result, -1);
  EXPECT_NE(log.find("PathInfo.ini"), std::string::npos) << log;
}

// The shell reaches the export settings through the services the program registers.
TEST_F(ExportSettingsTest, TheShellReachesTheExportSettings) {
  services::Export_DefaultPfadeSetzen();
  EXPECT_EQ(programIni().value("EXPORT", "ExportGenerator_ConfigFile"), dir_ + "/Export/Config/Protocol.ini");
  // Choosing menu item 632 has to open the settings panel, which is looked up by name once the
  // events have run.
  MenuCallback(g_MenuHandle, 632, nullptr, 0);
  cvi_test_run_until_idle();
  EXPECT_GT(cvi_test_find_panel("PROTO_2"), 0);
  EXPECT_EQ(services::DateiPfadInfoErstellen(0), 0);
  EXPECT_TRUE(fs::exists(file("Macros/PathInfo.ini")));
}
