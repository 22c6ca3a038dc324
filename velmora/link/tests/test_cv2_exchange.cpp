// talk_to_cv2 against the fake recorder: the request's end, the NUL rule,
// growth of the reply block, failures and the start-up progress.
#include <malloc.h>

#include "cv2_fixture.h"
#include "cvi_clock.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "link/online_frequency.h"
#include "nlk.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"
#include "shell/tests/service_doubles.h"
#include "stations/station_list.h"

TEST_F(Cv2Test, RequestArrivesWholeThenItsEnd) {
  const std::string request = "<command_set><command type=\"get_status\"/></command_set>";
  struct Case {
    std::string reply;
    int result;
    std::string returned;
  };
  // Both replies come out as 5 bytes, four characters and one NUL: a NUL the recorder sent itself
  // must not be doubled.
  const Case cases[] = {
      {"<r/>", 5, std::string("<r/>\0", 5)},          // a NUL appended and counted
      {std::string("<r/>\0", 5), 5, std::string("<r/>\0", 5)},  // one already there
  };
  for (const auto &c : cases) {
    std::string reply;
    EXPECT_EQ(talk(request, answer({c.reply}), &reply), c.result);
    EXPECT_EQ(reply, c.returned);
  }
  auto seen = recorder_->connections();
  ASSERT_EQ(seen.size(), 2u);
  // The recorder must see the request unchanged and then its end, whichever form its reply had.
  for (const auto &s : seen) {
    EXPECT_EQ(s.request, request);
    EXPECT_TRUE(s.endOfRequest);
  }
  EXPECT_TRUE(cvi_test_popups().empty());
}

TEST_F(Cv2Test, DataPortGivesRawCountAndEmptyRequestOnlyReads) {
  FakeRecorder data;
  FakeAnswer a = answer({"\x01\x02\x03"});
  // The fake answers without waiting for a request, since none is sent here.
  a.readRequest = false;
  data.script(a);
  char *b = block("", 100);
  // This fake listens on a port of its own, not the command port, so the reply stays as sent: 3
  // bytes, with no NUL added to the count.
  EXPECT_EQ(talk_to_cv2("127.0.0.1", data.port(), &b, 0, 100), 3);
  EXPECT_EQ(std::string(b, 3), "\x01\x02\x03");
  std::free(b);
  ASSERT_TRUE(data.waitForConnections(1));
  EXPECT_EQ(data.connections()[0].request, "");
}

TEST_F(Cv2Test, BlockGrowsFromOneByteBeyondItsLastStep) {
  struct Case {
    size_t reply;
    bool grown;
  };
  // 34464 + 65536 is exactly the 100000 bytes the block starts with, so that reply still fits. One
  // byte more makes it grow by a further 65536, to 165536.
  const Case cases[] = {{34464, false}, {34465, true}};
  for (const auto &c : cases) {
    std::string reply(c.reply, '\0');
    // A running alphabet instead of one letter shows bytes lost or moved when the block is
    // reallocated.
    for (size_t i = 0; i < reply.size(); i++) reply[i] = static_cast<char>('A' + i % 26);
    recorder_->script(answer({reply}));
    char *b = block("<q/>", 100000);
    int n = talk_to_cv2("127.0.0.1", recorder_->port(), &b, 4, 100000);
    EXPECT_EQ(n, static_cast<int>(c.reply) + 1);
    EXPECT_EQ(std::string(b, c.reply), reply);
    EXPECT_EQ(b[c.reply], '\0');
    // The allocator may round a block up, so the test asks only whether the grown size is reached
    // and not for an exact value.
    EXPECT_EQ(malloc_usable_size(b) >= 165536, c.grown) << c.reply;
    std::free(b);
  }
}

TEST_F(Cv2Test, ReplyAboveTheBoundFails) {
  // The bound lies below the 200000 bytes sent, so the exchange gives up in the middle of the
  // reply.
  WriteAppIniFile_Integer("PROGRAM", "MaxReplySize", 150000);
  std::string reply;
  EXPECT_EQ(talk("<q/>", answer({std::string(200000, 'x')}), &reply), -1);
  EXPECT_EQ(popupTexts(), std::vector<std::string>{"TCP/IP communication: Socket / communication failure."});
}

// Held, the settings are those the file held at the first hold, whatever
// is written meanwhile; released, each read takes the file as it stands.
TEST_F(Cv2Test, HeldSettingsStayAsTheyWereUntilTheLastRelease) {
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", 31000);
  WriteAppIniFile_Integer("PROGRAM", "MaxReplySize", 70000);
  Cv2_HoldSettings();
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", 32000);
  WriteAppIniFile_Integer("PROGRAM", "RecorderUploadPort", 32001);
  Cv2_HoldSettings();
  Cv2_ReleaseSettings();
  EXPECT_EQ(Cv2_RecorderPort(), 31000) << "an inner release keeps the outer hold";
  // Still the value from before the hold: the 32001 was written after it, and the second hold must
  // not read the file again.
  EXPECT_EQ(Cv2_RecorderUploadPort(), 30001);
  EXPECT_EQ(Cv2_MaxReplySize(), 70000);
  Cv2_ReleaseSettings();
  EXPECT_EQ(Cv2_RecorderPort(), 32000);
  EXPECT_EQ(Cv2_RecorderUploadPort(), 32001);
  // The read that follows must see 33000, which shows that the surplus release left no hold
  // behind.
  Cv2_ReleaseSettings();  // one too many: nothing held, nothing broken
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", 33000);
  EXPECT_EQ(Cv2_RecorderPort(), 33000);
  // The exchange itself follows the held port: the fake recorder's.
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", recorder_->port());
  Cv2_HoldSettings();
  // Were the file read during the exchange, the call would go to port 1 and miss the fake
  // recorder.
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", 1);
  std::string reply;
  const int received = talk("<a/>", answer({"<command_set_result/>"}), &reply);
  // The reply has 21 characters, and the NUL makes 22.
  EXPECT_EQ(received, 22);
  EXPECT_EQ(reply.substr(0, 20), "<command_set_result/") << "a command-port reply gets its NUL";
  EXPECT_EQ(reply.back(), '\0');
  Cv2_ReleaseSettings();
}

TEST_F(Cv2Test, FailuresGiveTheirResultAndPopup) {
  // Refused connect: 0, not a negative code.
  char *b = block("<q/>", 1000);
  EXPECT_EQ(talk_to_cv2("127.0.0.1", closed_loopback_port(), &b, 4, 1000), 0);
  std::free(b);
  EXPECT_EQ(popupTexts(), std::vector<std::string>{"TCP/IP communication: Unable to connect"});
  // Cleared after each failure, so that the next check sees only its own popup.
  cvi_test_clear_popups();

  // Reset in the middle of the reply.
  FakeAnswer reset = answer({std::string(1000, 'r')}, FakeAnswer::kReset);
  // Only the sign and the popup's title are checked for a reset; the exact code and text are left
  // open.
  EXPECT_LT(talk("<q/>", reset), 0);
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  EXPECT_EQ(cvi_test_popups()[0].title, "TCP/IP communication");
  cvi_test_clear_popups();

  // A peer that never answers: the read time-out ends the exchange.
  cvi_settings_use_text("[Timeouts]\nConnect = 5\nRead = 0.3\n");
  // The connection itself succeeds here, so it is the 0.3 second read limit that ends the call.
  EXPECT_EQ(talk("<q/>", answer({}, FakeAnswer::kSilence)), NLK_COMMUNICATION_FAILURE);
  EXPECT_EQ(popupTexts(), std::vector<std::string>{"TCP/IP communication: Socket / communication failure."});
}

TEST_F(Cv2Test, StartupProgressFollowsTheAnnouncedIds) {
  const std::string set =
      "<command_set><command type=\"set_measurement\"><total_ids>10</total_ids><total_ids>x</total_ids>"
      "<total_ids>30</total_ids></command></command_set>";
  EXPECT_GT(talk(set, answer({"<reply/>"})), 0);
  // The announced counts are added up and the one that is no number adds nothing: 10 + 30 = 40.
  // Announcing alone shows no progress yet.
  EXPECT_EQ(Cv2_ExpectedIds(), 40);
  EXPECT_TRUE(Cv2_ProgressSteps().empty());

  std::string ids;
  // Twenty ids of the forty announced make the 50 percent expected below.
  for (int i = 0; i < 20; i++) ids += "<c id=\"" + std::to_string(i) + "\"/>";
  // The dialog's indicator as the user sees it while the reply comes in.
  double shown = -1;
  // Starts at -1, so the check fails if the callback never finds the dialog.
  cvi_test_at(0, [&shown] {
    int popup = GetActivePopup();
    void *data = nullptr;
    if (popup > 0 && GetPanelAttribute(popup, ATTR_CALLBACK_DATA, &data) >= 0 && data)
      GetCtrlVal(popup, static_cast<ProgressDialogData *>(data)->indicator, &shown);
  });
  EXPECT_GT(talk("<command_set><command type=\"start_measurement\"/></command_set>",
                 answer({"<start_measurement>" + ids + "</start_measurement>"})),
            0);
  ASSERT_EQ(Cv2_ProgressSteps().size(), 1u);
  EXPECT_EQ(Cv2_ProgressSteps()[0].title, "Initialise recorder ...");
  EXPECT_EQ(Cv2_ProgressSteps()[0].percent, 50);
  EXPECT_EQ(shown, 50);
  // The announced count is used up by the start, and the dialog is gone with it.
  EXPECT_EQ(Cv2_ExpectedIds(), 0);
  EXPECT_EQ(GetActivePopup(), 0);
}

// The bytes are pi as a big-endian double; reversed, they read as the host's little-endian value.
// The result of swap_end is the number of elements, not of bytes.
TEST_F(Cv2Test, SwapEndAgainstPythonStruct) {
  unsigned char pi[] = {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18};
  EXPECT_EQ(swap_end(pi, 8, 1), 1);
  double value;
  std::memcpy(&value, pi, 8);
  EXPECT_EQ(value, 3.141592653589793);
  // After the swap these read as 0x1234 = 4660, 0xABCD = 43981 and 0x3FC00000 = 1.5, so the script
  // has to print "4660 43981 1.5".
  unsigned char two[] = {0x12, 0x34, 0xAB, 0xCD}, four[] = {0x3F, 0xC0, 0x00, 0x00};
  swap_end(two, 2, 2);
  swap_end(four, 4, 1);
  std::uint16_t s[2];
  float f;
  std::memcpy(s, two, 4);
  std::memcpy(&f, four, 4);
  EXPECT_EQ(run_python("../../link/tests/swap_check.py", ""),
            std::to_string(s[0]) + " " + std::to_string(s[1]) + " " + std::to_string(static_cast<double>(f)).substr(0, 3) +
                "\n");
  // Elements of one byte have nothing to swap; the weighted sum 1 + 20 + 300 = 321 would change if
  // any two changed places.
  unsigned char same[] = {1, 2, 3};
  EXPECT_EQ(swap_end(same, 1, 3), 3);
  EXPECT_EQ(same[0] + 10 * same[1] + 100 * same[2], 321);
}

namespace {

int g_deviceType = 0;
// Stands in for the definition lookup: 0 with the values filled in, or 2 for another key or while
// no device type is set.
int device_type_lookup(const char *key, int count, int *values) {
  if (std::strcmp(key, "DeviceType") != 0 || g_deviceType == 0) return 2;
  for (int i = 0; i < count; i++) values[i] = g_deviceType;
  return 0;
}
const char *g_nominalFreq = nullptr;
// A null result means that the definition has no such value.
const char *float_lookup(const char *key) { return std::strcmp(key, "nominalFreq") == 0 ? g_nominalFreq : nullptr; }

// Panel 2 of the link tests' panel file is "ONLINE_ALL", panel 3 "AUSWERT".
int collected_panel(int number) {
  const std::string panels = std::string(LINK_TEST_DIR) + "/link_panels.uir";
  int panel = MyLoadPanel(0, panels.c_str(), number, 0);
  MyDisplayPanel(panel, 0, 0, -1);  // shown panels are in the collection
  return panel;
}

}  // namespace

TEST_F(Cv2Test, NominalFrequencyOverTheRegistryDouble) {
  Standins_SetDefinitionLookup(device_type_lookup);
  LinkStandins_SetDefinitionValues(float_lookup);
  float hz = 0;
  // With no device type known, the call fails and sets the output to -1 instead of leaving the
  // earlier 0.
  EXPECT_EQ(Get_Corvan2_NominalFrequency(&hz), -1);
  EXPECT_EQ(hz, -1.0f);

  int evaluation = collected_panel(3);
  ASSERT_EQ(PanelCollection_ExistPanel("AUSWERT"), evaluation);
  g_deviceType = 4;
  EXPECT_EQ(Get_Corvan2_NominalFrequency(&hz), 0);
  EXPECT_EQ(hz, 50.0f);  // no "nominalFreq" in the definition
  g_nominalFreq = "60.000000";
  EXPECT_EQ(Get_Corvan2_NominalFrequency(&hz), 0);
  EXPECT_EQ(hz, 60.0f);
  // Another device type fails even though the definition still holds 60.
  g_deviceType = 1;
  EXPECT_EQ(Get_Corvan2_NominalFrequency(&hz), -1);
  EXPECT_EQ(hz, -1.0f);

  // The online display of a connected second-generation recorder.
  collected_panel(2);
  writeStations(stationSections(1));
  ASSERT_EQ(InitStations(), 0);
  ASSERT_EQ(SetStationAttr(0, 0, 6, 0), 0);  // the direct connection becomes the active station
  SetDirectDevice(4, "127.0.0.1", "SN1", "127.0.0.1", 1, "1.0");
  ASSERT_EQ(get_verbindflag(4), 1);
  // The device type is still 1, which alone gave -1 above, so it is the connected recorder with
  // its online panel that makes this succeed. The online value also wins over the 60 of the
  // definition.
  Link_SetOnlineNominalFrequencyGetter([] { return 16.7f; });
  EXPECT_EQ(Get_Corvan2_NominalFrequency(&hz), 0);
  EXPECT_EQ(hz, 16.7f);
  Link_SetOnlineNominalFrequencyGetter([] { return 0.0f; });
  EXPECT_EQ(Get_Corvan2_NominalFrequency(&hz), 0);
  EXPECT_EQ(hz, 60.0f);  // not known online: the definition's value
  // These values and the getter outlive the test, so they are set back for whatever runs next in
  // the same process.
  g_deviceType = 0;
  g_nominalFreq = nullptr;
  Link_SetOnlineNominalFrequencyGetter(nullptr);
}
