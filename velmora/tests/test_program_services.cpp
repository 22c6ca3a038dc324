// The services the program hands to the shell are the real modules: what the
// shell asks through them changes and reads the real registry, sends through
// the real mailbox channel and polls the real remote-control mailbox.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/cv1_active_measurement.h"
#include "connect/connection_dialogs.h"
#include "cvi_graph.h"
#include "cvi_inifile.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/file_type_chooser.h"
#include "link/mailbox_channel.h"
#include "link/remote_control.h"
#include "online/online_acquisition.h"
#include "online/online_feeders.h"
#include "online/online_panel.h"
#include "program_services.h"
#include "service/service_callbacks.h"
#include "shell/cfg.h"
#include "shell/connection_services.h"
#include "shell/file_menu.h"
#include "shell/main_window.h"
#include "shell/menu_state.h"
#include "shell/panel_collection.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"
#include "shell/startup_screen.h"
#include "shell/tests/shell_fixture.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "trigger/trigaus.h"

namespace {

class ProgramServicesTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    installBuiltMessages();
    writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
    DefData_ResetForTests();
    RemoteControl_ResetForTests();
    setkomm(0);
    Velmora_RegisterServices();
  }
  void TearDown() override {
    Mailbox_SetPollHook(nullptr);
    RemoteControl_ResetForTests();
    DefData_ResetForTests();
    messystemflag = 0;
    ShellTest::TearDown();
  }
  static bool exists(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
  }
};

TEST_F(ProgramServicesTest, TheShellReadsAndEditsTheRealRegistry) {
  const char text[] = "DeviceType\n4\nautomatic\n1\ndescription\nFeeder 7\n";
  const int keys[] = {0, 13, 25};
  ASSERT_TRUE(DefData_Install(0, text, keys, 3));
  int value = 0;
  EXPECT_EQ(services::get_int("DeviceType", 1, &value), 0);
  EXPECT_EQ(value, 4);
  EXPECT_EQ(services::get_int("NoSuchKey", 1, &value), 2);
  char description[32] = "";
  EXPECT_EQ(services::get_string("description", 1, description, sizeof description), 0);
  EXPECT_STREQ(description, "Feeder 7");
  // A put through the shell's service is seen by the registry itself.
  const int one = 1;
  EXPECT_EQ(services::put_int("DeviceType", 1, &one), 0);
  EXPECT_EQ(get_int("DeviceType", 1, &value), 0);
  EXPECT_EQ(value, 1);
  messystemflag = 3;
  EXPECT_EQ(services::messystemflag(), 3);
  // The doubles saw nothing.
  for (const std::string &call : Standins_PanelCalls()) EXPECT_NE(call, "ConnectDevice 565");
}

TEST_F(ProgramServicesTest, DefinitionFilesGoThroughTheRealReader) {
  EXPECT_LT(services::read_def(file("missing.def").c_str(), 0, 0, 0), 0);
  EXPECT_EQ(services::Create_new_Registr_def_object(), 0);
  services::Delete_Registr_def_object();
  for (const std::string &call : Standins_PanelCalls()) EXPECT_NE(call, "ConnectDevice 565");
}

TEST_F(ProgramServicesTest, MailboxCommandsTakeTheRealChannel) {
  std::string share = file("rec");
  mkdir(share.c_str(), 0755);
  mkdir((share + "/komm").c_str(), 0755);
  WriteAppIniFile("Shares", "rec", share.c_str(), 0);
  static std::string komm, seen;
  komm = share + "/komm";
  seen.clear();
  Mailbox_SetPollHook([] {
    FILE *command = std::fopen((komm + "/do.txt").c_str(), "rb");
    if (!command) return;
    char text[256] = {};
    seen.assign(text, std::fread(text, 1, sizeof text - 1, command));
    std::fclose(command);
    std::remove((komm + "/do.txt").c_str());
    FILE *reply = std::fopen((komm + "/done.txt").c_str(), "wb");
    std::fputs("OK 08:15:00", reply);
    std::fclose(reply);
  });
  EXPECT_STREQ(services::vlmtalk("\\\\rec\\komm", "GETTIME"), "OK 08:15:00");
  EXPECT_EQ(seen, "GETTIME");
  Mailbox_SetPollHook(nullptr);
  // Nobody answers at an unknown station.
  EXPECT_EQ(services::vlmtalk("unknown", "GETTIME")[0], 'N');
}

TEST_F(ProgramServicesTest, TheShellsTimerPollsTheRemoteControlMailbox) {
  WriteAppIniFile_Integer("PROGRAM", "RemoteControl", 1);
  ASSERT_EQ(services::setrootpath(), 0);
  ASSERT_TRUE(exists(file("remote")));
  int panel = NewPanel(0, "main", 0, 0, 100, 100);
  int timer = ShellServices_StartRemoteTimer(panel);
  ASSERT_GT(timer, 0);
  writeFile(file("remote/do.txt"), "FROBNICATE\r\n");
  cvi_test_advance(1.5);
  EXPECT_FALSE(exists(file("remote/do.txt")));
  EXPECT_EQ(readFile(file("remote/done.txt")).rfind("NOK", 0), 0u);
  // After the first command the mailbox polls faster.
  double interval = 0;
  GetCtrlAttribute(panel, timer, ATTR_INTERVAL, &interval);
  EXPECT_DOUBLE_EQ(interval, 0.3);
  DiscardPanel(panel);
}

// The connection items of the shell's menus open the real dialogs once the
// program registered them.
TEST_F(ProgramServicesTest, ConnectionItemsOpenTheRealDialogs) {
  loadMainWindow();
  ConnectionDialogs_RegisterCallbacks();
  int panel = connection::ConnectDevice(565);
  ASSERT_GT(panel, 0);
  EXPECT_EQ(panel, cvi_test_find_panel("CONNECT_NET"));
  for (const std::string &call : Standins_PanelCalls()) EXPECT_NE(call, "ConnectDevice 565");
  ConnectionServices_Register(ConnectionServices{});
}

// The GPS and alarm items of the main menu open the real dialogs.
TEST_F(ProgramServicesTest, GpsAndAlarmItemsOpenTheRealDialogs) {
  loadMainWindow();
  ServiceDialogs_RegisterCallbacks();
  int gps = services::GpsOptionConfiguration();
  ASSERT_GT(gps, 0);
  EXPECT_EQ(gps, cvi_test_find_panel("GPSOPTION"));
  RemovePopup(0);
  DiscardPanel(gps);
  int alarm = services::AlarmOptionConfiguration();
  ASSERT_GT(alarm, 0);
  EXPECT_EQ(alarm, cvi_test_find_panel("ALARMOPTION"));
  RemovePopup(0);
  DiscardPanel(alarm);
}

// The shell's evaluation entries follow the chooser of the measurement the
// real evaluation panel opened; the Plt option moves that panel's span.
TEST_F(ProgramServicesTest, TheEvaluationPanelIsTheShellsEvaluationService) {
  ASSERT_EQ(DiplayMainPanel(), 0);
  EvaluationPanel_RegisterCallbacks();
  writeFile(file("Test.cfg"), "NrOfFiletypes\n2\nFiletype1\nTSH ITS K31CX2\nFiletype2\nMW IMW K31CX2\n");
  ASSERT_EQ(FileTypenInitialisieren("Test.cfg"), 0);
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", file("m/measure.def").c_str());
  auto dimmed = [](int item) {
    int d = -1;
    GetMenuBarAttribute(g_MenuHandle, item, ATTR_DIMMED, &d);
    return d;
  };
  EXPECT_EQ(services::get_ChooseEvalSetHandle(), -1);
  ASSERT_EQ(services::Auswert_Panel_Start_Proc(), 0);
  int panel = PanelCollection_ExistPanel("AUSWERT");
  ASSERT_GT(panel, 0);
  EXPECT_EQ(services::getActualFileTypeHandle(), panel);
  ASSERT_EQ(SetFileType(3), 0);
  EXPECT_GT(services::get_ChooseEvalSetHandle(), 0);
  ASSERT_NE(services::ChooseEvalSet_actual_button_visible(), nullptr);
  EXPECT_EQ(services::ChooseEvalSet_actual_button_visible()[4], 1);
  DimmerFunction(g_MenuHandle, 0);
  EXPECT_EQ(dimmed(130), 0);  // RMS values: offered, its set built
  EXPECT_EQ(dimmed(323), 1);  // trigger records: not offered by TSH

  SetAxisScalingMode(panel, 17, VAL_XAXIS, VAL_MANUAL, 3000000000.0, 3000010000.0);
  SetGraphCursor(panel, 17, 1, 3000001000.0, 50.0);
  SetGraphCursor(panel, 17, 2, 3000002000.0, 50.0);
  WriteAppIniFile_Integer("Option", "PltAveraging", 2);
  cvi_input_menu_pick(g_MenuHandle, 626);  // sliding averaging
  cvi_test_run_until_idle();
  double b = 0, e = 0;
  Get_FileTypePanel_Cursor_Pos(&b, &e);
  EXPECT_NEAR(b, 3000001000.001, 1e-6);
  EXPECT_NEAR(e, 3000002000.001, 1e-6);

  services::Auswert_Pan_Close(panel, 16, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(PanelCollection_ExistPanel("AUSWERT"), 0);
  EXPECT_EQ(services::ChooseEvalSet_actual_button_visible(), nullptr);
  DimmerFunction(g_MenuHandle, 0);
  EXPECT_EQ(dimmed(130), 1);
  FileTypenDeInitialisieren();
  g_DefFileName[0] = '\0';
}

// The start-up screen's live entry reaches the real online display, which
// reads the recorder's definition and builds its panel; a change of the
// definition closes it through the shell's service.
TEST_F(ProgramServicesTest, TheLiveEntryOpensTheOnlineDisplayAndADefinitionChangeClosesIt) {
  ASSERT_EQ(DiplayMainPanel(), 0);
  EvaluationPanel_RegisterCallbacks();
  OnlinePanel_Register();
  connectAs(4, "DEV");
  ActiveDefName.active = 1;
  static std::vector<std::string> asked;
  asked.clear();
  ShellServices services = ShellServices_Get();
  services.vlmtalk = [](const char *, const char *command) -> char * {
    static char reply[] = "OK meas.def\r\n4711";
    asked.push_back(command);
    return reply;
  };
  services.read_def = [](const char *path, int remote, long expected, int) {
    asked.push_back(std::string(path) + " " + std::to_string(remote) + " " + std::to_string(expected));
    return 0;
  };
  ShellServices_Register(services);
  StarUpScreen_StartPanel(0);
  const int screen = cvi_test_find_panel("STARTUP");
  ASSERT_GT(screen, 0);
  cvi_input_commit(screen, 5);  // live
  cvi_test_run_until_idle();
  EXPECT_EQ(asked, (std::vector<std::string>{"GETDEFNAME", "DEV\\meas.def 1 4711"}));
  const int online = PanelCollection_ExistPanel("ONLINE_ALL");
  ASSERT_GT(online, 0);
  EXPECT_EQ(get_RtFileTypePanelHandle(), online);
  deffile_change();
  EXPECT_EQ(PanelCollection_ExistPanel("ONLINE_ALL"), 0);
  EXPECT_EQ(get_RtFileTypePanelHandle(), 0) << "the online display forgot its panel";
  ActiveDefName.active = 0;
  OnlinePanel_ResetForTests();
}

// A graph panel shown after another one is cascaded by the graph display.
TEST_F(ProgramServicesTest, TheGraphDisplayCascadesNewGraphPanels) {
  ASSERT_EQ(DiplayMainPanel(), 0);
  const int previous = NewPanel(0, "previous", 60, 70, 200, 300);
  const int panel = NewPanel(0, "new", 5, 5, 200, 300);
  ASSERT_EQ(MyDisplayPanel(panel, 0, kKindFirstRowFree, previous), 0);
  int top = 0, left = 0;
  GetPanelAttribute(panel, ATTR_TOP, &top);
  GetPanelAttribute(panel, ATTR_LEFT, &left);
  EXPECT_EQ(top, 80);
  EXPECT_EQ(left, 90);
  DiscardPanel(panel);
  DiscardPanel(previous);
}

}  // namespace

// The graph display labels online digital inputs with the names the
// oscilloscope evaluation's input choice read, not the stand-in's.
TEST_F(ProgramServicesTest, OnlineInputNamesComeFromTheDigitalInputChoice) {
  for (int input : {0, 12, 35}) EXPECT_EQ(get_digital_online_kanal_name(input), TrigAus_OnlineInputName(input));
  EXPECT_STREQ(get_digital_online_kanal_name(36), "");
}

// The feeder read-outs and the editors' sample counts reach the online
// display, not the stand-ins.
TEST_F(ProgramServicesTest, TheOnlineDisplayAnswersForItsFeedersAndSampleCounts) {
  OnlineFeeders_Reset();
  std::strcpy(m4_abgang_name[4], "Busbar    ");
  m4_aktiv[4] = 1;
  EXPECT_EQ(get_m4_aktiv(4), &m4_aktiv[4]);
  char name[64] = "";
  EXPECT_EQ(m4_get_abgang_name(4, name), 0);
  EXPECT_STREQ(name, "Busbar    ");
  OnlineFeeders_Reset();
  g_RtOscConfig = g_RtTnConfig = 1;
  services::OnlineSampleCountChanged(1);
  EXPECT_EQ(g_RtTnConfig, 0);
  EXPECT_EQ(g_RtOscConfig, 1);
  services::OnlineSampleCountChanged(0);
  EXPECT_EQ(g_RtOscConfig, 0);
}
