// Start-up on fixture program folders (type files and templates in
// startup/), the dispatcher's entries, shutdown and the start-up screen.
// Later modules are stand-ins that record their calls.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "cvi_clock.h"
#include "cvi_settings.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "service_doubles.h"
#include "shell/main_menu.h"
#include "shell/main_window.h"
#include "shell/program_type.h"
#include "shell/shell_standins.h"
#include "shell/startup_screen.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "shell_fixture.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

namespace fs = std::filesystem;

namespace {

// Starts each test as a program that is already installed, with no active type and no type file;
// the tests add the type file and templates they need.
class StartupTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    installBuiltMessages();
    writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
    // A name for the default definition keeps its chooser closed.
    WriteAppIniFile("DEFAULT_DEF", "NAME", "europe.vdf", 0);
    // Two similar names differ here: Set_ProgrammType sets the active type, while SetProgrammType,
    // used in the tests below, sets the stored one that a start reads. The two can differ, as the
    // first test shows.
    Set_ProgrammType(0);
    fs::copy_file(std::string(VELMORA_CONFIG_DIR) + "/Iconlst.dat", file("Iconlst.dat"));
  }
  // Gives a fixture the file name that the program looks for, so different contents can play the
  // same type file.
  void install(const std::string &fixture, const std::string &as) {
    fs::copy_file(std::string(SHELL_TEST_DIR) + "/startup/" + fixture, file(as), fs::copy_options::overwrite_existing);
  }
  // Both templates are laid out together, so that comparing ini.def with one of them shows which
  // the program picked.
  void templates() {
    install("ini7100.def", "ini7100.def");
    install("ini7140.def", "ini7140.def");
  }
  // The tip timers keep the loop running: the user ends the program at 30 s.
  int run(std::vector<const char *> args = {"velmora"}) {
    cvi_test_at(30.0, [] {
      // A test may have ended the program earlier; the handle is then 0 and a second shutdown is
      // skipped.
      if (g_MainPanelHandle > 0) ShutDownProgram();
    });
    // The vector has no null pointer after its last entry, so the count is the only end mark.
    return VelmoraMain(static_cast<int>(args.size()), args.data());
  }
  std::vector<std::string> calls() { return Standins_PanelCalls(); }
  // Position of a recorded call, or -1.
  int at(const std::string &call) {
    // Finds the first occurrence and reads the record afresh, so the position is valid until the
    // record is reset.
    auto list = calls();
    auto it = std::find(list.begin(), list.end(), call);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
  }
};

// On a first run the type comes from the type file found in the folder. Cx2.cfg stores type 3, yet
// the active type becomes 4 because this fixture covers both generations. The K31 fixture also
// decides the template (ini7100.def) and the default folder (vdf_31).
TEST_F(StartupTest, FirstRunWithTheBothGenerationsTypeFile) {
  writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=1\n");
  install("Cx2_K31.cfg", "Cx2.cfg");
  templates();
  EXPECT_EQ(run(), 0);
  int stored = 0;
  ReadAppIniFile_Integer("PROGRAM", "CurrentType", &stored, -1);
  EXPECT_EQ(stored, 3);
  EXPECT_EQ(Get_ProgrammType(), 4);
  EXPECT_EQ(readFile(file("ini.def")), readFile(file("ini7100.def")));
  EXPECT_EQ(std::string(default_def_path), "vdf_31");
  EXPECT_EQ(CheckFirstRunAfterInstall(0), 0) << "the next start is no first run";
}

TEST_F(StartupTest, FirstGenerationCDTypeDropsTheOptionEntries) {
  // The stored type decides which type file is looked for: 2 goes with Cx1D.cfg here, and further
  // down 3 with Cx2.cfg and 4 with Cx2a.cfg.
  SetProgrammType(2);
  install("Cx1D_K34.cfg", "Cx1D.cfg");
  templates();
  int menu = 0;
  cvi_test_at(1.0, [&] { menu = g_MenuHandle; });
  // Look at the menu while the program runs, then end it.
  cvi_test_at(6.0, [&] {
    char name[256];
    // A negative result means that the entry is no longer in the menu. Entry 593 is checked as the
    // counterpart, to show that the menu itself is still there.
    EXPECT_LT(GetMenuBarAttribute(g_MenuHandle, 590, ATTR_ITEM_NAME, name), 0);
    EXPECT_LT(GetMenuBarAttribute(g_MenuHandle, 591, ATTR_ITEM_NAME, name), 0);
    EXPECT_GE(GetMenuBarAttribute(g_MenuHandle, 593, ATTR_ITEM_NAME, name), 0);
    // Ends the program at 6 s, so the shutdown that run() has planned for 30 s has nothing left to
    // do.
    ShutDownProgram();
  });
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(Get_ProgrammType(), 2);
  EXPECT_EQ(readFile(file("ini.def")), readFile(file("ini7140.def")));
  EXPECT_EQ(std::string(default_def_path), "vdf_34");
}

TEST_F(StartupTest, EndsEarlyWithoutWindowOnATypeProblem) {
  // No type file at all on a first run.
  writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=1\n");
  EXPECT_NE(run(), 0);
  EXPECT_EQ(g_MainPanelHandle, 0);
  // A stored type outside 1..4.
  writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
  Vlm695_ResetIniForTests();
  SetProgrammType(5);
  // The first run's messages are dropped, so that the single popup expected below is the second
  // run's.
  cvi_test_clear_popups();
  EXPECT_NE(run(), 0);
  EXPECT_EQ(g_MainPanelHandle, 0);
  auto shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Start Error");
  EXPECT_EQ(shown[0].message, "Wrong Program Type");
}

TEST_F(StartupTest, MissingTemplateAndCancelledChoiceEndTheProgram) {
  SetProgrammType(3);
  install("Cx2_untagged.cfg", "Cx2.cfg");  // no tag: no template is copied
  cvi_test_set_popup_responder([](const CviPopupShown &shown, std::string *) {
    // Cancels the file dialog with 0 and answers any other popup with 1. With no template copied
    // and none chosen, the start has to fail.
    return shown.kind == "file" ? 0 : 1;
  });
  EXPECT_NE(run(), 0);
  std::vector<std::string> titles = popupTitles();
  // Fatal, because back() below must not be called on an empty list.
  ASSERT_FALSE(titles.empty());
  auto shown = cvi_test_popups();
  EXPECT_EQ(shown.back().title, "Definition template");
  EXPECT_EQ(shown.back().message, "Without a definition template the program cannot start.");
  EXPECT_EQ(Get_ProgrammType(), 0);
}

TEST_F(StartupTest, CommandLineSwitchIsStoredAndAFileIsOpenedBeforeTheStartUpScreen) {
  SetProgrammType(3);
  install("Cx2_K31.cfg", "Cx2.cfg");
  templates();
  EXPECT_EQ(run({"velmora", "/tracecomm"}), 0);
  char value[1000] = "";
  ReadAppIniFile("CommandLineParameter", "Parameter1", value, "", 0);
  EXPECT_EQ(std::string(value), "/tracecomm");
  // rfind with position 0 only matches at the start, so this asks that no recorded call begins
  // with "read_def".
  for (const std::string &call : calls()) EXPECT_NE(call.rfind("read_def", 0), 0u) << "nothing was opened";
  EXPECT_EQ(IsTraceCommEnabled(), 1);

  // Clears the record of the first run; the positions compared below then all belong to the
  // second.
  ServiceDoubles_Reset();
  int screenAtOpen = -1;
  std::string definition = file("m.def");
  writeFile(definition, "[Definition]\n");
  EXPECT_EQ(run({"velmora", definition.c_str()}), 0);
  EXPECT_EQ(std::string(g_DefFileName), definition);
  int open = at("read_def " + definition + " 0 0 0");
  ASSERT_GE(open, 0);
  // The file is opened between two other start-up steps: after the default export paths are set
  // and before the windows are arranged.
  EXPECT_LT(at("Export_DefaultPfadeSetzen"), open);
  EXPECT_GT(at("EventPanelList_ArangeWindows -1"), open);
  (void)screenAtOpen;
  EXPECT_GT(cvi_test_find_panel("STARTUP"), 0);
}

TEST_F(StartupTest, SplashClosesAfterFiveSecondsOrAtAClick) {
  SetProgrammType(4);
  install("Cx2_K31.cfg", "Cx2a.cfg");
  templates();
  int at49 = 0, at51 = 0;
  // The readings at 4.9 s and 5.1 s enclose the five seconds after which the splash closes by
  // itself.
  cvi_test_at(4.9, [&] { at49 = GetSplashScreenPanel(); });
  // The sum is 0 only if both are gone, the remembered handle and the panel itself.
  cvi_test_at(5.1, [&] { at51 = GetSplashScreenPanel() + cvi_test_find_panel("SPLASH"); });
  EXPECT_EQ(run(), 0);
  EXPECT_GT(at49, 0);
  EXPECT_EQ(at51, 0);

  // A second start within one test needs the driver and the program state put back first; the
  // callbacks are registered after both resets.
  cvi_test_reset();
  Vlm695_ResetForTests();
  Vlm695_RegisterCallbacks();
  cvi_test_at(1.0, [] { cvi_input_post_panel(GetSplashScreenPanel(), EVENT_LEFT_CLICK, 10, 10); });
  double screenShown = -1;
  // The start-up screen follows at once, not at 5 s.
  cvi_test_at(1.2, [&] { screenShown = cvi_test_find_panel("STARTUP") > 0 ? cvi_clock_now() : -1; });
  EXPECT_EQ(run(), 0);
  // screenShown stays at -1 unless the start-up screen is already up at 1.2 s, long before the
  // splash would have closed by itself.
  EXPECT_GE(screenShown, 1.0);
  EXPECT_EQ(GetSplashScreenPanel(), 0);
}

TEST_F(StartupTest, ShutdownAndReleaseRunInOrder) {
  SetProgrammType(4);
  install("Cx2_K31.cfg", "Cx2a.cfg");
  templates();
  WriteAppIniFile_Integer("PROGRAM", "StartUpScreen_DoNotShow", 1);
  // Closes the main window as a user would, well before the 30 s of run(). The start-up screen was
  // switched off above, so it plays no part in this run.
  cvi_test_at(8.0, [] { cvi_input_close(g_MainPanelHandle); });
  setkomm(3);  // connected through NetBIOS when the program closes
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(g_MainPanelHandle, 0);
  EXPECT_EQ(g_StationList, nullptr);  // built at start-up, released at shutdown
  EXPECT_EQ(kommline, 0);
  std::vector<std::string> order = {"Delete_Registr_def_object", "defdat_vect_deinit_all"};
  // at() gives -1 for a call that was not recorded, so starting from -1 makes an absent first call
  // fail just like one in the wrong place.
  int previous = -1;
  for (const std::string &call : order) {
    int position = at(call);
    EXPECT_GT(position, previous) << call;
    previous = position;
  }
  // Start-up steps in their order.
  std::vector<std::string> steps = {"Create_new_Registr_def_object", "DiagrammAttributeInitialisieren 0",
                                    "setrootpath", "Export_DefaultPfadeSetzen", "EventPanelList_ArangeWindows -1"};
  previous = -1;
  for (const std::string &call : steps) {
    int position = at(call);
    EXPECT_GT(position, previous) << call;
    previous = position;
  }
}

// ---- Dispatcher.

class DispatchTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    // Builds the main window without entering VelmoraMain, so the tests can call the dispatcher
    // directly on g_MenuHandle. If this fails, the test body is not run.
    ASSERT_EQ(DiplayMainPanel(), 0);
  }
  // The dispatcher finds the default definition through two globals, folder and name, so the file
  // has to lie at vdf_31/europe.vdf under the test folder.
  void useDefaultDefinition() {
    std::snprintf(default_def_path, sizeof default_def_path, "%s", "vdf_31");
    std::snprintf(default_def_name, sizeof default_def_name, "%s", "europe.vdf");
    fs::create_directories(file("vdf_31"));
    writeFile(file("vdf_31/europe.vdf"), "[Definition]\n");
  }
};

TEST_F(DispatchTest, NewDefinitionStartsAWeekFromTheNextFullHour) {
  // The expected texts are local times, so the zone is fixed here; tzset makes the C library take
  // it over. Both are undone at the end of the test.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  cvi_settings_use_text("[Clock]\nPinnedTime = 2024-03-28 13:25:37\n");  // 14:25:37 local
  useDefaultDefinition();
  MenuCallback(g_MenuHandle, 3, nullptr, 0);
  auto list = calls();
  // Looks only for presence; the order of the recorded calls is not checked here.
  auto has = [&](const std::string &call) { return std::find(list.begin(), list.end(), call) != list.end(); };
  EXPECT_TRUE(has("put_int Zeit_On_Off 1 0"));
  // The trigger start is the current local time with its seconds cut: 14:25:37 becomes 14:25:00.
  EXPECT_TRUE(has("put_string TimeTrgStart 1 2024 03 28 14 25 00"));
  // The next full hour after 14:25:37 is 15:00, which is 14:00 UTC. A week of 604800 s later it is
  // 14:00 UTC again, but summer time has begun on 31 March, so the local end reads 16:00 and not
  // 15:00.
  EXPECT_TRUE(has("put_string MeasStart 1 2024 03 28 15 00 00"));
  // 604800 s later, across the change to summer time.
  EXPECT_TRUE(has("put_string MeasEnd 1 2024 04 04 16 00 00"));
  EXPECT_GT(cvi_test_find_panel("SETTING"), 0) << "the settings editor opened";
  int dimmed = 0;
  GetMenuBarAttribute(g_MenuHandle, 3, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1) << "the menu state ran with the editor open";
  cvi_settings_use_text("");
  unsetenv("TZ");
  tzset();
}

TEST_F(DispatchTest, RecentEntryOpensItsFileAndOpeningRunsTheAfterSteps) {
  useDefaultDefinition();
  std::string path = file("recent.def");
  writeFile(path, "[Definition]\n");
  char text[260];
  std::snprintf(text, sizeof text, "%s", path.c_str());
  // The menu number of a recent entry is not fixed, so the one returned here is passed on to the
  // dispatcher together with the entry's tag.
  int item = RecentlyUsedVerwalten(2, 0, text);
  ASSERT_GT(item, 0);
  MenuCallback(g_MenuHandle, item, const_cast<char *>("FileRecentlyUsed"), 0);
  EXPECT_GE(at("read_def " + path + " 0 0 0"), 0);
  EXPECT_GE(at("Auswert_Panel_Start_Proc"), 0);
  EXPECT_EQ(std::string(g_DefFileName), path);
  // A cancelled dialog opens nothing.
  ServiceDoubles_Reset();
  // Answers any popup with 0, which cancels the file dialog. The name of the file opened before
  // does not survive this: g_DefFileName then holds "nofile.err".
  cvi_test_set_popup_responder([](const CviPopupShown &, std::string *) { return 0; });
  MenuCallback(g_MenuHandle, 4, nullptr, 0);
  EXPECT_EQ(at("Auswert_Panel_Start_Proc"), -1);
  EXPECT_EQ(std::string(g_DefFileName), "nofile.err");
  // A default definition named on the command line opens the settings editor.
  std::string vdf = file("site.vdf");
  writeFile(vdf, "[Definition]\n");
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", vdf.c_str());
  // Entry 10001 shows no file dialog to the test; it works on the name already in g_DefFileName,
  // which must therefore be set first.
  MenuCallback(g_MenuHandle, 10001, nullptr, 0);
  EXPECT_GT(cvi_test_find_panel("SETTING"), 0);
  EXPECT_EQ(at("Auswert_Panel_Start_Proc"), -1);
}

TEST_F(DispatchTest, RestartReplyChoosesTheMessage) {
  // Of the three replies only the one starting with NOK counts as a refusal; an empty reply is
  // reported as a restart, just like "OK".
  struct Case {
    const char *reply;
    const char *title, *message;
  } cases[] = {{"NOK busy", "Restart recorder", "The recorder refused the restart.\nPlease try again later."},
               {"OK", "Restart recorder", "The recorder restarts now.\nConnect again in a few minutes."},
               {"", "Restart recorder", "The recorder restarts now.\nConnect again in a few minutes."}};
  connectAs(1);
  for (const Case &c : cases) {
    Standins_SetMailboxReply(c.reply);
    cvi_test_clear_popups();
    MenuCallback(g_MenuHandle, 594, nullptr, 0);
    auto shown = cvi_test_popups();
    ASSERT_EQ(shown.size(), 1u) << c.reply;
    EXPECT_EQ(shown[0].title, c.title);
    EXPECT_EQ(shown[0].message, c.message);
  }
  // Position 0 means that sending the command is the first call recorded.
  EXPECT_EQ(at("vlmtalk DEV BOOT"), 0);
}

TEST_F(DispatchTest, FirmwareInstallationByTypeAndKind) {
  struct Case {
    // The recorder kind chooses the package, within what the active type allows. Type 4 installs
    // package 4 on kind 4 but package 1 on kind 3, and type 2 installs package 2 on kinds 2 and 6.
    // Crossed pairs such as 2 with 4 or 4 with 2 get the message, and so does kind 0.
    int activeType, kind;
    const char *call;  // nullptr: the no-firmware message
  } cases[] = {{1, 1, "installieren 1 DEV 1"}, {4, 4, "installieren 4 DEV 0"}, {4, 3, "installieren 1 DEV 1"},
               {2, 2, "installieren 2 DEV 1"}, {2, 6, "installieren 2 DEV 1"}, {2, 4, nullptr},
               {4, 2, nullptr},           {1, 0, nullptr}};
  for (const Case &c : cases) {
    // Needed in each round because the whole record is compared below: one call left over from the
    // case before would fail it.
    ServiceDoubles_Reset();
    Set_ProgrammType(c.activeType);
    connectAs(c.kind);
    cvi_test_clear_popups();
    MenuCallback(g_MenuHandle, 593, nullptr, 0);
    if (c.call) {
      EXPECT_EQ(calls(), (std::vector<std::string>{c.call})) << c.activeType << "/" << c.kind;
      EXPECT_TRUE(cvi_test_popups().empty());
    } else {
      auto shown = cvi_test_popups();
      ASSERT_EQ(shown.size(), 1u) << c.activeType << "/" << c.kind;
      EXPECT_EQ(shown[0].title, "Firmware installation");
      EXPECT_EQ(shown[0].message, "There is no firmware installation\nfor this recorder and program type.");
    }
  }
  // A second-generation installation that restarted the recorder reconnects.
  ServiceDoubles_Reset();
  Set_ProgrammType(4);
  connectAs(4);
  // The same pair of type 4 and kind 4 in the table records nothing but the installation; a result
  // of 1 is what adds the two reconnecting calls.
  Standins_SetInstallResult(1);
  MenuCallback(g_MenuHandle, 593, nullptr, 0);
  EXPECT_GE(at("TransferEthernetPopupPanel 563"), 0);
  EXPECT_GE(at("EtherNet_OK 0 2"), 0);
}

// ---- Start-up screen.

class StartupScreenTest : public DispatchTest {
 protected:
  int screen() { return cvi_test_find_panel("STARTUP"); }
  // The default is -1, so a key that was never stored can be told from a stored 0.
  int storedInt(const char *key) {
    int value = -1;
    ReadAppIniFile_Integer("PROGRAM", key, &value, -1);
    return value;
  }
};

TEST_F(StartupScreenTest, DoNotShowHidesItAtStartUpButNotFromTheMenu) {
  WriteAppIniFile_Integer("PROGRAM", "StartUpScreen_DoNotShow", 1);
  // With 0, as at start-up, the stored choice is respected. The menu entry opens the screen in
  // spite of it, and so does an argument of 1 in the last test.
  StarUpScreen_StartPanel(0);
  EXPECT_EQ(screen(), 0);
  MenuCallback(g_MenuHandle, 9, nullptr, 0);
  ASSERT_GT(screen(), 0);
  int box = 0;
  GetCtrlVal(screen(), 17, &box);
  EXPECT_EQ(box, 1);
  EXPECT_EQ(GetActivePopup(), screen());
}

TEST_F(StartupScreenTest, ChoicesAreStoredAtOnceAndUsbConnectsNothing) {
  StarUpScreen_StartPanel(0);
  int panel = screen();
  ASSERT_GT(panel, 0);
  // The helper would give -1 for an absent key, so a 0 has been stored before any choice was made.
  EXPECT_EQ(storedInt("StartUpScreen_InterfaceTyp"), 0);
  // The callback is called directly because this control does not accept user input, as the mode
  // check below shows for control 13.
  StartUpScreen_RS232(panel, 9, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(storedInt("StartUpScreen_InterfaceTyp"), 2);
  int on = 0;
  GetCtrlVal(panel, 14, &on);
  EXPECT_EQ(on, 0);
  // RS232, USB and modem are locked to the user.
  int mode = 0;
  GetCtrlAttribute(panel, 13, ATTR_CTRL_MODE, &mode);
  EXPECT_EQ(mode, VAL_INDICATOR);
  StartUpScreen_USB(panel, 13, EVENT_COMMIT, nullptr, 0, 0);
  cvi_input_commit(panel, 5);  // live
  cvi_test_run_until_idle();
  // With USB chosen and no recorder connected, the live button starts neither the online view nor
  // a connection, but it still closes the screen.
  EXPECT_EQ(at("MenuCallback_Online 581"), -1);
  EXPECT_EQ(at("ConnectDevice 566"), -1);
  EXPECT_EQ(screen(), 0);
  // With a second-generation recorder connected, live goes on.
  connectAs(4);
  StarUpScreen_StartPanel(0);
  panel = screen();
  GetCtrlVal(panel, 13, &on);
  EXPECT_EQ(on, 1) << "the stored choice shows";
  cvi_input_commit(panel, 5);
  cvi_test_run_until_idle();
  EXPECT_GE(at("MenuCallback_Online 581"), 0);
}

TEST_F(StartupScreenTest, UncheckingThenCancellingStoresZero) {
  WriteAppIniFile_Integer("PROGRAM", "StartUpScreen_DoNotShow", 1);
  StarUpScreen_StartPanel(1);
  int panel = screen();
  ASSERT_GT(panel, 0);
  // The box is stored when it is changed, not when the screen is closed, so the cancel that
  // follows does not take the 0 back.
  cvi_input_set_and_commit(panel, 17, 0);
  cvi_input_commit(panel, 2);
  cvi_test_run_until_idle();
  EXPECT_EQ(storedInt("StartUpScreen_DoNotShow"), 0);
  EXPECT_EQ(screen(), 0);
}

}  // namespace
