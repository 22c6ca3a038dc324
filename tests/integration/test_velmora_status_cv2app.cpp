// The PC program's status report against the real cv2app on the daemon's
// simulated recorder: the report window shows the recorder's time, its
// status values and the lines the sample actions file answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/cv1_bindings.h"
#include "commands/cv1_frame.h"
#include "cv2app_fixture.h"
#include "cvi_settings.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "daemon_fixture.h"
#include "link/cv2_exchange.h"
#include "link/mailbox_channel.h"
#include "link/mailbox_emulation.h"
#include "link/netbios_client.h"
#include "link/tests/link_fixture.h"
#include "service/service_callbacks.h"
#include "service/status_report.h"
#include "shell/program_type.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"
#include "velmora_cv2app_fixture.h"

namespace {

using velmora_cv2app::VelmoraCv2app;

std::string whole_file_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The first word of a system file, as the recorder's actions read it.
std::string first_word(const std::string &path) {
  std::string text = whole_file_text(path);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    char word[100] = "";
    if (std::sscanf(line.c_str(), "%99s", word) == 1) return word;
  }
  return "";
}

class VelmoraStatusReport : public VelmoraCv2app {
 protected:
  // The shared connected second-generation station, and the service
  // dialogs of a second-generation program.
  void SetUp() override {
    VelmoraCv2app::SetUp();
    Set_ProgrammType(4);
    ServiceDialogs_RegisterCallbacks();
  }
  void TearDown() override {
    Set_ProgrammType(0);
    VelmoraCv2app::TearDown();
  }
  void start(Cv2appProcess &app) {
    std::ofstream(app.path("administer.xml")) << whole_file_text(CV2_ADMINISTER_SAMPLE);
    ASSERT_TRUE(app.start_and_wait_ready());
    WriteAppIniFile_Integer("PROGRAM", "RecorderPort", app.port());
    ASSERT_EQ(Cv1Commands_Bind(), 0);
    std::filesystem::current_path(dir_);
  }
  static std::string report(int panel) {
    int length = 0;
    GetCtrlAttribute(panel, kStatusText, ATTR_STRING_TEXT_LENGTH, &length);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetCtrlVal(panel, kStatusText, &text[0]);
    text.resize(static_cast<size_t>(length));
    return text;
  }
};

TEST_F(VelmoraStatusReport, TheReportShowsTheRecordersTimeStatusAndAdministration) {
  DaemonProcess daemon;
  Cv2appProcess app(&daemon);
  start(app);
  std::string login =
      std::string("SETPWD 1 ") + Cv2appProcess::Administrator + " " + Cv2appProcess::AdministratorSecret;
  ASSERT_STREQ(vlmtalk("127.0.0.1", login.c_str()), "OK");
  // The recorder's local date as its clock gives it (the report's time is
  // read a moment later; both within the same minute is not assumed).
  std::string time = vlmtalk("127.0.0.1", "GETTIME");
  ASSERT_EQ(time.rfind("OK ", 0), 0u) << time;
  const std::string date = time.substr(3, 10);

  int kind = 4;
  getvlmstatus(0, 584, &kind, 0);
  int panel = cvi_test_find_panel("STATUSTEST");
  ASSERT_GT(panel, 0) << ::testing::PrintToString(cvi_test_popups().size());
  const std::string text = report(panel);
  EXPECT_NE(text.find("Date and time: " + date + " "), std::string::npos) << text;
  // The disk and the boards of the status values.
  EXPECT_NE(text.find(" MB"), std::string::npos) << text;
  EXPECT_NE(text.find("Transient board 10 MHz\n"), std::string::npos) << text;
  // The administration's answers: the host's name, and its zone where it has one.
  std::string host = first_word("/etc/hostname");
  EXPECT_NE(text.find("Recorder type:  " + (host.empty() ? std::string("n.a.") : host) + " \n"), std::string::npos)
      << text;
  std::string zone = first_word("/etc/timezone");
  if (!zone.empty()) {
    EXPECT_NE(text.find("Network name " + zone + "\n"), std::string::npos) << text;
  }
  EXPECT_TRUE(cvi_test_popups().empty());
}

TEST_F(VelmoraStatusReport, WithoutTheLoginTheAdministrationLinesStayUnknown) {
  DaemonProcess daemon;
  Cv2appProcess app(&daemon);
  start(app);
  int kind = 4;
  getvlmstatus(0, 584, &kind, 0);
  int panel = cvi_test_find_panel("STATUSTEST");
  ASSERT_GT(panel, 0);
  const std::string text = report(panel);
  EXPECT_EQ(text.rfind("Date and time: ", 0), 0u) << text;
  EXPECT_NE(text.find("Recorder type:  n.a. \n"), std::string::npos) << text;
}

}  // namespace
