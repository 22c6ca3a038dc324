// The calibration panel against cv2app on the daemon's simulated recorder:
// the rights check, the probe texts and gains read through the panel, a
// confirmed gain write read back, a cancelled entry that no later write
// carries, a probe text written and read back, and the refusal for a user
// without the probe-data right.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "daemon_fixture.h"
#include "servicepanels/calibration.h"
#include "servicepanels/servicepanels_callbacks.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "velmora_cv2app_fixture.h"

namespace {

using velmora_cv2app::VelmoraCv2app;

// Each test owns its daemon and its cv2app, opens the panel through the program's own entry point
// and drives it by simulated input. After each input cvi_test_run_until_idle lets the pending work
// finish before a label, popup or panel is looked at. What the panel shows is then compared with
// what cv2app reports over a separate XML request.
class VelmoraCalibration : public VelmoraCv2app {
protected:
  void SetUp() override {
    VelmoraCv2app::SetUp();
    Set_ProgrammType(4);
    Set_ConnectedDevice(4);
    ServicePanels_RegisterCallbacks();
    WriteAppIniFile("CommandLineParameter", "Parameter0", "/debugcx2", 0); // kind 4 writes only in debug mode
  }
  void TearDown() override {
    // TearDown runs after the test body's locals, the cv2app and daemon objects, have been
    // destroyed. A panel still open, also after a failed assertion, is closed by calling its
    // callback directly, while the program type and device are still set.
    if (int panel = Calibration_Panel()) closecal(panel, kCalClose, EVENT_COMMIT, nullptr, 0, 0);
    Set_ProgrammType(0);
    Set_ConnectedDevice(0);
    VelmoraCv2app::TearDown();
  }
  void start(Cv2appProcess &app) {
    // A failed ASSERT here returns from this helper alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(app.start_and_wait_ready()) << app.log();
    ASSERT_NO_FATAL_FAILURE(use(app));
  }
  static int open() {
    // Passed by address; being static, it stays valid after open() has returned. The result is the
    // panel's handle, or 0 when the panel was refused.
    static int kind = 4;
    kalibriere_all(0, 0, &kind, 0);
    cvi_test_run_until_idle();
    return Calibration_Panel();
  }
  static std::string label(int panel, int index) {
    // Starts empty, so that a failed read compares as an empty label rather than as stray bytes.
    char text[512] = "";
    GetLabelFromIndex(panel, kCalTable, index, text);
    return text;
  }
  // The scales and probe texts as cv2app itself reports them, asked in XML.
  static std::vector<std::string> recorder(Cv2appProcess &app, const char *type, const char *element,
                                           const char *field) {
    std::string probes;
    for (int channel = 0; channel < 8; channel++)
      probes += std::string("<") + element + " channel='" + std::to_string(channel) + "'/>";
    std::string request = std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
                          Cv2appProcess::AdministratorSecret + "</secret></user><command type='" + type +
                          "'><module handle='0'>" + probes + "</module></command></command_set>";
    Cv2appReply reply = app.send(request);
    std::vector<std::string> found;
    // A value counts only where its field reports success, so a refused channel drops out and
    // shortens the list instead of leaving a gap.
    std::regex pattern(std::string("<") + field + ">\\s*<success/>\\s*<value>([^<]*)</value>");
    for (std::sregex_iterator i(reply.text.begin(), reply.text.end(), pattern), end; i != end; ++i)
      found.push_back((*i)[1]);
    // ASSERT cannot be used in a function that returns a value. The test goes on after a failure
    // here, so callers check the size again before they index.
    EXPECT_EQ(found.size(), 8u) << reply.text;
    return found;
  }
  // Line as the panel shows it after loading: the number right-aligned in a width of two, then two
  // blanks. Channel 3 with 1.5 gives "  3  1.500000e+00".
  static std::string gainLine(int channel, double gain) {
    char text[64];
    std::snprintf(text, sizeof text, " %2d  %e", channel, gain);
    return text;
  }
  // Enters a value or text for the table line and answers the confirmation.
  static void apply(int panel, int index, double value, const char *text, bool confirm) {
    // Table index is the channel number plus one: channels 1 to 8 stand at indices 2 to 9, so
    // index 3 is channel 2.
    ASSERT_EQ(cvi_input_select_index(panel, kCalTable, index), 0);
    cvi_test_run_until_idle();
    // A null text means a gain is entered; with a text, the value argument is ignored.
    if (text) SetCtrlVal(panel, kCalText, text);
    else SetCtrlVal(panel, kCalValue, value);
    ASSERT_EQ(cvi_input_commit(panel, kCalApply), 0);
    cvi_test_run_until_idle();
    int confirmation = cvi_test_find_panel("KALCONF");
    ASSERT_GT(confirmation, 0);
    ASSERT_EQ(cvi_input_commit(confirmation, confirm ? kCalConfirmYes : kCalConfirmNo), 0);
    cvi_test_run_until_idle();
    EXPECT_TRUE(cvi_test_popups().empty()) << cvi_test_popups().front().message;
  }
  static void choose(int panel, int control) {
    // Setting a control from code raises no event in CVI, so the commit that follows is what runs
    // the panel's callback.
    SetCtrlVal(panel, control, 1);
    ASSERT_EQ(cvi_input_commit(panel, control), 0);
    cvi_test_run_until_idle();
  }
};

TEST_F(VelmoraCalibration, TheAdministratorWritesTheThirdGainAndReadsItBack) {
  DaemonProcess daemon;
  // The app holds a pointer to the daemon, so the daemon is declared first and destroyed last.
  Cv2appProcess app(&daemon);
  ASSERT_NO_FATAL_FAILURE(start(app));
  ASSERT_EQ(login_administrator(), "OK");
  EXPECT_EQ(line("GETPWDRIGHTS"), "OK 1 1 1 1");

  std::vector<std::string> scales = recorder(app, "get_instrument_probe_data", "instrument_probe", "scale");
  ASSERT_EQ(scales.size(), 8u);
  int panel = open();
  ASSERT_GT(panel, 0) << (cvi_test_popups().empty() ? "" : cvi_test_popups().front().message);
  EXPECT_TRUE(cvi_test_popups().empty()) << cvi_test_popups().front().message;
  for (int channel = 0; channel < 8; channel++)
    EXPECT_EQ(label(panel, channel + 2), gainLine(channel + 1, std::stod(scales[static_cast<size_t>(channel)])));

  // The probe texts: eight lines, each the recorder's text.
  SetCtrlVal(panel, kCalChoiceProbe, 1);
  ASSERT_EQ(cvi_input_commit(panel, kCalChoiceProbe), 0);
  cvi_test_run_until_idle();
  for (int channel = 0; channel < 8; channel++) {
    std::string shown = label(panel, channel + 2);
    // The first five characters are the number and its blanks, "  1  " for channel 1; rfind from
    // position 0 tests for a prefix. Anything beyond them is the probe text.
    EXPECT_EQ(shown.rfind(gainLine(channel + 1, 0).substr(0, 5), 0), 0u) << shown;
    EXPECT_GT(shown.size(), 5u) << "channel " << channel + 1 << " has no probe text";
  }
  SetCtrlVal(panel, kCalChoiceGain, 1);
  ASSERT_EQ(cvi_input_commit(panel, kCalChoiceGain), 0);
  cvi_test_run_until_idle();

  // The third channel's gain to 1.5, confirmed.
  ASSERT_EQ(cvi_input_select_index(panel, kCalTable, 4), 0);
  cvi_test_run_until_idle();
  SetCtrlVal(panel, kCalValue, 1.5);
  ASSERT_EQ(cvi_input_commit(panel, kCalApply), 0);
  cvi_test_run_until_idle();
  int confirmation = cvi_test_find_panel("KALCONF");
  ASSERT_GT(confirmation, 0);
  ASSERT_EQ(cvi_input_commit(confirmation, kCalConfirmYes), 0);
  cvi_test_run_until_idle();
  EXPECT_TRUE(cvi_test_popups().empty()) << cvi_test_popups().front().message;
  // Written out because a line updated after a write has three blanks after the number, where
  // gainLine, matching a freshly loaded panel, has two.
  EXPECT_EQ(label(panel, 4), "  3   1.500000e+00");

  // The recorder holds 1.5 third and the other gains unchanged.
  std::vector<std::string> after = recorder(app, "get_instrument_probe_data", "instrument_probe", "scale");
  ASSERT_EQ(after.size(), 8u);
  // Index 2 is the third channel. The comparison is exact, so a write that rounded a neighbour's
  // gain on the way would fail too.
  for (size_t channel = 0; channel < 8; channel++)
    EXPECT_DOUBLE_EQ(std::stod(after[channel]), channel == 2 ? 1.5 : std::stod(scales[channel])) << channel;

  // A reopened panel shows it.
  closecal(panel, kCalClose, EVENT_COMMIT, nullptr, 0, 0);
  cvi_test_run_until_idle();
  panel = open();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(label(panel, 4), gainLine(3, 1.5));
}

TEST_F(VelmoraCalibration, ACancelledGainIsNotCarriedByTheNextWrite) {
  DaemonProcess daemon;
  Cv2appProcess app(&daemon);
  ASSERT_NO_FATAL_FAILURE(start(app));
  ASSERT_EQ(login_administrator(), "OK");
  std::vector<std::string> before = recorder(app, "get_instrument_probe_data", "instrument_probe", "scale");
  ASSERT_EQ(before.size(), 8u);
  int panel = open();
  ASSERT_GT(panel, 0);
  std::string firstLine = label(panel, 2);

  // Index 2 is channel 1, cancelled; the confirmed write below goes to channel 2, so a leftover
  // 2.0 would show up in channel 1.
  ASSERT_NO_FATAL_FAILURE(apply(panel, 2, 2.0, nullptr, false));
  EXPECT_EQ(label(panel, 2), firstLine);
  ASSERT_NO_FATAL_FAILURE(apply(panel, 3, 3.25, nullptr, true));
  EXPECT_EQ(label(panel, 3), "  2   3.250000e+00");
  EXPECT_EQ(label(panel, 2), firstLine);

  // The write carried the first channel's old gain, not the cancelled 2.0.
  std::vector<std::string> after = recorder(app, "get_instrument_probe_data", "instrument_probe", "scale");
  ASSERT_EQ(after.size(), 8u);
  EXPECT_DOUBLE_EQ(std::stod(after[0]), std::stod(before[0]));
  // Had the first gain been 2.0 from the start, the comparison above could not tell a carried
  // entry from the old value; this rules that out.
  EXPECT_NE(std::stod(after[0]), 2.0);
  EXPECT_DOUBLE_EQ(std::stod(after[1]), 3.25);
}

TEST_F(VelmoraCalibration, AWrittenProbeTextIsReadBack) {
  DaemonProcess daemon;
  Cv2appProcess app(&daemon);
  ASSERT_NO_FATAL_FAILURE(start(app));
  ASSERT_EQ(login_administrator(), "OK");
  // Maker, version, probe kind, factor and unit: the form the recorder
  // parses its probe texts in.
  const std::string probe = "VP1 2.1 U-1000 100V/V";
  int panel = open();
  ASSERT_GT(panel, 0);
  // The probe view is chosen before the entry, since the text goes to a different control than a
  // gain does.
  ASSERT_NO_FATAL_FAILURE(choose(panel, kCalChoiceProbe));
  ASSERT_NO_FATAL_FAILURE(apply(panel, 3, 0, probe.c_str(), true));
  // One blank follows the number after a write; the reopened panel below shows two.
  EXPECT_EQ(label(panel, 3), "  2 " + probe);

  // The legacy read: "OK", CR LF, then a 130-character block per channel.
  std::string answer = line("GETEEGAIN");
  // Room for the first two blocks, 264 characters, so that the substr calls below stay in range.
  ASSERT_GE(answer.size(), 4u + 2 * 130u) << answer;
  ASSERT_EQ(answer.substr(0, 4), "OK\r\n");
  std::string second = answer.substr(4 + 130, 130);
  EXPECT_EQ(second.substr(128), "\r\n");
  EXPECT_EQ(second.substr(0, probe.size()), probe);
  // The text is 21 characters long and padded with blanks up to position 127; the first other
  // character is the CR at 128.
  EXPECT_EQ(second.find_first_not_of(' ', probe.size()), 128u) << second;
  // The first channel's block must not hold the text, which catches a write that lands one channel
  // off.
  EXPECT_EQ(answer.substr(4, 130).find(probe), std::string::npos);

  // A reopened panel shows it at the second channel.
  closecal(panel, kCalClose, EVENT_COMMIT, nullptr, 0, 0);
  cvi_test_run_until_idle();
  panel = open();
  ASSERT_GT(panel, 0);
  ASSERT_NO_FATAL_FAILURE(choose(panel, kCalChoiceProbe));
  std::string shown = label(panel, 3);
  EXPECT_EQ(shown.substr(0, 5 + probe.size()), "  2  " + probe);
  // Trailing blanks from the padding are accepted, anything else is not.
  EXPECT_EQ(shown.find_first_not_of(' ', 5 + probe.size()), std::string::npos) << shown;
}

TEST_F(VelmoraCalibration, AUserWithoutTheProbeDataRightIsRefused) {
  DaemonProcess daemon;
  Cv2appProcess app(&daemon);
  ASSERT_NO_FATAL_FAILURE(start(app));
  ASSERT_EQ(login_administrator(), "OK");
  // Both users are sent together: the viewer's section has zeros where the administrator's has
  // ones.
  ASSERT_EQ(
      move(section("viewer", "viewer-secret", 0, 0, 0) + section(Cv2appProcess::Administrator, "******", 1, 1, 1)),
      "OK");
  ASSERT_EQ(login("viewer", "viewer-secret"), "OK");

  EXPECT_EQ(open(), 0);
  // Exactly one popup, asserted before it is indexed; a second message for the same refusal would
  // fail here.
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  EXPECT_EQ(cvi_test_popups()[0].title, LRST(35.001f));
  EXPECT_EQ(cvi_test_popups()[0].message, LRST(35.002f));
}

} // namespace
