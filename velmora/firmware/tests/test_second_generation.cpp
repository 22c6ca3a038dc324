// The second-generation installation: a signed package reaches the recorder
// only after the signature, the administrator login and the data-loss
// question passed; the restart is followed by UDP probes.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "cvi_clock.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "firmware/firmware.h"
#include "firmware_fixture.h"
#include "link/netbios_client.h"
#include "link/tests/fake_responder.h"
#include "shell/messages.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

namespace {

const char kAdministrator[] = "wildcard";

class VelmoraFirmwareSecondGeneration : public FirmwareTest {
 protected:
  void SetUp() override {
    FirmwareTest::SetUp();
    connectSecondGeneration();
    payload_ = "firmware payload ";
    for (int i = 0; i < 4000; i++) payload_.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
  }
  void writeIni(const std::vector<std::string> &files) {
    std::string text = "[FirmWareUpDate_Cx2]\nPath01 = \"fw\\\\\"\n";
    for (size_t i = 0; i < files.size(); i++)
      text += "File0" + std::to_string(i + 1) + " = \"" + files[i] + "\"\n";
    writeFile(file("FirmWareUpDate.ini"), text);
    sh("mkdir -p fw");
  }
  std::string package(const std::string &name, const std::string &key = "key") {
    return signedPackage("fw/" + name, payload_, key);
  }
  // Both confirmations answered with the first button.
  static void agreeTwice() {
    cvi_test_queue_popup_answer(1, "");
    cvi_test_queue_popup_answer(1, "");
  }
  void expectUpdateAccepted() {
    expectReply("reset_database", "<success/>");
    FakeAnswer a;
    FakeRecorder *upload = upload_.get();
    a.before = [upload] { upload->waitForConnections(1); };
    a.pieces = {"<?xml version=\"1.0\"?>\n<command_set_result><command type=\"administer\"><result><success/>"
                "<action><success/><code>0</code><response>installed</response></action></result></command>"
                "</command_set_result>"};
    upload_->script(FakeAnswer{});
    recorder_->script(a);
  }
  bool logged(float id) {
    std::string text = LRST(id);
    for (const std::string &line : logLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // A good package, the administrator logged in, the recorder accepting the
  // reset and the update, both confirmations given.
  void prepareAcceptedUpdate() {
    writeIni({"cx2.pkg"});
    package("cx2.pkg");
    logIn();
    expectDeviceInfo();
    expectRights({kAdministrator});
    expectUpdateAccepted();
    agreeTwice();
  }
  // The recorder answers the first probe and one more, is away for the
  // next three queries, then answers again.
  static std::vector<FakeReply> restarts(int query) {
    bool down = query >= 2 && query <= 4;
    return down ? std::vector<FakeReply>{} : std::vector<FakeReply>{{"127.0.0.1", device_reply("rec01")}};
  }
  std::string payload_;
};

TEST_F(VelmoraFirmwareSecondGeneration, SignedPackageIsUploadedUnchangedAfterTheReset) {
  writeIni({"cx2.pkg"});
  std::string bytes = package("cx2.pkg");
  logIn();
  expectDeviceInfo();
  expectRights({kAdministrator});
  expectUpdateAccepted();
  agreeTwice();
  // The recorder answers, goes down for two probes, answers again.
  FakeResponder responder(restarts);
  ASSERT_TRUE(responder.ready());
  EXPECT_EQ(installieren(4, "\\\\127.0.0.1\\komm", 0), 1);

  std::vector<std::string> types = commandTypes();
  ASSERT_GE(types.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + 4),
            (std::vector<std::string>{"get_device_info", "get_rights", "reset_database", "administer"}));
  auto connections = recorder_->connections();
  const std::string &reset = connections[2].request;
  EXPECT_NE(reset.find("<measurement"), std::string::npos);
  EXPECT_NE(reset.find("<data"), std::string::npos);
  EXPECT_EQ(reset.find("<security"), std::string::npos);
  const std::string &update = connections[3].request;
  EXPECT_NE(update.find("cv2firmwareupdate"), std::string::npos);
  EXPECT_NE(update.find("<name>admin</name>"), std::string::npos);
  EXPECT_NE(update.find("cx2.pkg"), std::string::npos);
  ASSERT_TRUE(upload_->waitForConnections(1));
  EXPECT_TRUE(upload_->connections()[0].request == bytes) << "the upload differs from the package";
  EXPECT_EQ(sh("printf '%s' \"$(cat fw/cx2.pkg | wc -c)\" | grep -qx " + std::to_string(bytes.size())), 0);
  EXPECT_TRUE(logged(48.038f));
  EXPECT_TRUE(logged(48.043f));
  // Came back in time with flag 0: still connected.
  EXPECT_EQ(get_verbindflag(4), 1);
  EXPECT_EQ(g_Interface_tcp, 1);
  bool successMark = false;
  for (const std::string &line : logLines())
    if (line.find(std::string("> \033fg00A000") + LRST(48.032f)) != std::string::npos) successMark = true;
  EXPECT_TRUE(successMark);
}

TEST_F(VelmoraFirmwareSecondGeneration, ReconnectFlagDisconnectsAfterTheRestart) {
  prepareAcceptedUpdate();
  FakeResponder responder(restarts);
  EXPECT_EQ(installieren(4, "\\\\127.0.0.1\\komm", 1), 1);
  EXPECT_EQ(get_verbindflag(4), 0);
  EXPECT_EQ(g_Interface_tcp, 0);
}

// Whatever the recorder would refuse is refused before anything changes
// there: no reset, no update command, no upload.
TEST_F(VelmoraFirmwareSecondGeneration, RefusalsLeaveTheRecorderUntouched) {
  struct Case {
    const char *what;
    std::function<void()> prepare;
    bool asksRights;
    float line;
  };
  auto tamper = [this](long offsetFromEnd) {
    std::string bytes = readFile(file("fw/cx2.pkg"));
    size_t at = offsetFromEnd < 0 ? bytes.size() + static_cast<size_t>(offsetFromEnd) : static_cast<size_t>(offsetFromEnd);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    writeFile(file("fw/cx2.pkg"), bytes);
  };
  const Case cases[] = {
      {"flipped payload byte", [&] { tamper(100); }, false, 48.046f},
      {"flipped signature byte", [&] { tamper(-8 - 10); }, false, 48.046f},
      {"no marker",
       [this] {
         std::string b = readFile(file("fw/cx2.pkg"));
         writeFile(file("fw/cx2.pkg"), b.substr(0, b.size() - 8));
       },
       false, 48.046f},
      {"shorter than the trailer", [this] { writeFile(file("fw/cx2.pkg"), "CV2FWSG1"); },
       false, 48.046f},
      {"another key's signature", [this] { package("cx2.pkg", "other"); }, false,
       48.046f},
      {"no login", [] {}, true, 48.047f},
      {"login without the administrator right",
       [this] { logIn("bob", "pw"); }, true, 48.047f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    writeIni({"cx2.pkg"});
    package("cx2.pkg");
    logIn("anonymous", "");
    c.prepare();
    int before = recorder_->connectionCount();
    expectDeviceInfo();
    if (c.asksRights) {
      // Rights before and after the login popup, which the user cancels.
      expectRights({"start_measurement"});
      expectRights({"start_measurement"});
      cvi_test_at(0.5, [] {
        int login = cvi_test_find_panel("PWD_LOGIN");
        if (login > 0) cvi_input_commit(login, 5);
      });
    }
    agreeTwice();
    EXPECT_EQ(installieren(4, "\\\\127.0.0.1\\komm", 0), 0);
    EXPECT_TRUE(logged(c.line));
    auto types = commandTypes();
    std::vector<std::string> seen(types.begin() + before, types.end());
    std::vector<std::string> expected = {"get_device_info"};
    if (c.asksRights) expected = {"get_device_info", "get_rights", "get_rights"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(upload_->connectionCount(), 0);
    cvi_test_clear_popups();
    RemovePopup(1);
  }
}

TEST_F(VelmoraFirmwareSecondGeneration, DeclinedDataLossQuestionEndsBeforeTheReset) {
  writeIni({"cx2.pkg"});
  package("cx2.pkg");
  logIn();
  expectDeviceInfo();
  expectRights({kAdministrator});
  cvi_test_queue_popup_answer(1, "");
  cvi_test_queue_popup_answer(2, "");
  EXPECT_EQ(installieren(4, "\\\\127.0.0.1\\komm", 0), 0);
  EXPECT_EQ(commandTypes(), (std::vector<std::string>{"get_device_info", "get_rights"}));
  EXPECT_EQ(upload_->connectionCount(), 0);
  auto popups = cvi_test_popups();
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_NE(popups[1].message.find("deleted"), std::string::npos);
}

TEST_F(VelmoraFirmwareSecondGeneration, SilentRecorderAtTheFirstProbeIsNotWaitedFor) {
  prepareAcceptedUpdate();
  FakeResponder responder([](int) { return std::vector<FakeReply>{}; });
  EXPECT_EQ(installieren(4, "\\\\127.0.0.1\\komm", 0), 0);
  EXPECT_EQ(responder.queries().size(), 2u);  // the first probe's two tries only
  EXPECT_TRUE(logged(48.043f));
  EXPECT_TRUE(logged(48.044f));
  EXPECT_EQ(get_verbindflag(4), 0);
}

TEST_F(VelmoraFirmwareSecondGeneration, RecorderThatNeverRestartsWithinTheLimitFails) {
  prepareAcceptedUpdate();
  FakeResponder responder([](int) { return std::vector<FakeReply>{{"127.0.0.1", device_reply("rec01")}}; });
  double start = Timer();
  EXPECT_EQ(installieren(4, "\\\\127.0.0.1\\komm", 0), 0);
  EXPECT_GE(Timer() - start, 95.0);
  EXPECT_TRUE(logged(48.026f));
  EXPECT_TRUE(logged(48.027f));
  EXPECT_FALSE(logged(48.043f));
  EXPECT_EQ(get_verbindflag(4), 0);
}

// The limit counts from the first probe on the layer's clock, whatever the
// recorder does later: one back just inside it succeeds, one back only after
// it has failed although it answers again. While "away", the probes get only
// a stranger's answer (127.0.0.2), which the PC does not take for the
// recorder's, so no real time-outs are waited for.
TEST_F(VelmoraFirmwareSecondGeneration, RecorderBackOnlyAfterTheLimitCountsAsFailed) {
  struct Case {
    double backAfter;  // seconds after the first probe
    int result;
  };
  for (const Case &c : {Case{93.0, 1}, Case{97.0, 0}}) {
    SCOPED_TRACE(c.backAfter);
    connectSecondGeneration();  // a fresh station and dialog for each case
    RemovePopup(1);
    prepareAcceptedUpdate();
    // The probes arrive while the PC waits for their answer, so the clock
    // read here is the one the installation reads.
    double firstProbe = -1;
    FakeResponder responder([&firstProbe, &c](int query) {
      double now = cvi_clock_now();
      if (query == 0) firstProbe = now;
      bool away = query > 0 && now - firstProbe < c.backAfter;
      return std::vector<FakeReply>{{away ? "127.0.0.2" : "127.0.0.1", device_reply("rec01")}};
    });
    ASSERT_TRUE(responder.ready());
    Set_init_change_def(-7);
    EXPECT_EQ(installieren(4, "\\\\127.0.0.1\\komm", 0), c.result);
    bool failed = c.result == 0;
    if (failed) {
      EXPECT_EQ(Get_init_change_def(), 0);
    }
    EXPECT_EQ(logged(48.026f), failed);
    EXPECT_EQ(logged(48.027f), failed);
    EXPECT_EQ(logged(48.031f), failed);
    EXPECT_EQ(logged(48.032f), !failed);
    EXPECT_EQ(logged(48.043f), !failed);
    EXPECT_EQ(get_verbindflag(4), failed ? 0 : 1);
    // Back inside the limit means it was away for about 93 one-second probes.
    if (!failed) {
      EXPECT_GE(responder.queries().size(), 90u);
    }
    cvi_test_clear_popups();
  }
}

TEST_F(VelmoraFirmwareSecondGeneration, PackageChoiceAndQuestionMarkPath) {
  writeIni({"a.pkg", "b.pkg"});
  package("a.pkg");
  std::string b = package("b.pkg");
  logIn();
  expectDeviceInfo();
  expectRights({kAdministrator});
  expectUpdateAccepted();
  agreeTwice();
  cvi_test_at(1.0, [] {
    int panel = cvi_test_find_panel("VLMINS");
    SetCtrlIndex(panel, 4, 1);
    cvi_input_commit(panel, 2);
  });
  {
    FakeResponder responder(restarts);
    EXPECT_EQ(installieren(4, "\\\\127.0.0.1\\komm", 0), 1);
    ASSERT_TRUE(upload_->waitForConnections(1));
    EXPECT_TRUE(upload_->connections()[0].request == b);
  }

  // "?" : the file comes from the file-selection popup, and is checked too.
  writeIni({"?"});
  std::string chosen = package("chosen.pkg");
  logIn();
  expectDeviceInfo();
  expectRights({kAdministrator});
  expectUpdateAccepted();
  cvi_test_queue_popup_answer(1, "");
  cvi_test_queue_popup_answer(1, file("fw/chosen.pkg").c_str());
  cvi_test_queue_popup_answer(1, "");
  FakeResponder again(restarts);
  connectSecondGeneration();
  RemovePopup(1);
  EXPECT_EQ(installieren(4, "\\\\127.0.0.1\\komm", 0), 1);
  ASSERT_TRUE(upload_->waitForConnections(2));
  EXPECT_TRUE(upload_->connections()[1].request == chosen);
}

TEST_F(VelmoraFirmwareSecondGeneration, MissingIniAndNoPackages) {
  EXPECT_EQ(installieren(4, "\\\\127.0.0.1\\komm", 0), -1);
  writeIni({});
  expectDeviceInfo();
  cvi_test_queue_popup_answer(1, "");
  EXPECT_EQ(installieren(4, "\\\\127.0.0.1\\komm", 0), 0);
  EXPECT_EQ(commandTypes(), std::vector<std::string>{"get_device_info"});
}

}  // namespace
