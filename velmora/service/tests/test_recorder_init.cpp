// Initialising a recorder with the current definition: the version stamp, the
// generation checks, the processor-load guard, the questions before data is
// lost, the file sent and "initnew", and the local drive.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "editors/settings_editor_entry.h"
#include "service/recorder_init.h"
#include "service_fixture.h"
#include "shell/vlm695.h"

namespace {

// A threshold with this text adds nothing to the estimated load, whereas one of 100.0 counts as
// set.
const char *kOff = "1000000000.000000";

using Entries = std::vector<std::pair<std::string, std::vector<std::string>>>;

// A definition whose estimated load is 40 (base) + 24 (eight thresholds of
// XtTrigvectA at 3.0) + 1.25 per XtTrigvect threshold + 6 (the eight waveform
// channels at 0.75, started by XtTrigXtOrNot) + 15 (its waveform recording,
// alone under the root): 4 thresholds give exactly 90, 5 give 91.25.
Entries definition(int deviceType, int xtThresholds) {
  // The first xtThresholds of eight slots are switched on and the rest stay off. The count must
  // lie within 0 to 8, because the loop writes by index without a bounds check. The fixed part of
  // the load is 40 + 24 + 6 + 15 = 85, so four thresholds add 5 and reach 90.
  std::vector<std::string> xt(8, kOff), xtA(8, "100.0");
  for (int i = 0; i < xtThresholds; i++) xt[static_cast<size_t>(i)] = "100.0";
  // The version starts as "old" so that a test can tell the stamp from the value it replaces.
  // Values are stored as text, and string values carry their own quotes.
  Entries entries = {{"DeviceType", {std::to_string(deviceType)}},
                     {"version", {"\"old\""}},
                     {"MeasureVersion", {"0"}},
                     {"MeanInterval", {"1"}},
                     {"XtTrigvect", xt},
                     {"XtTrigvectA", xtA},
                     {"TimeTrgPeriod", {kOff}},
                     {"RundInterval2k", {"0"}},
                     {"HarmInterval2k", {"0"}},
                     {"XtTrigXtOrNot", {"1"}}};
  for (const char *key : {"RmsTrigvect", "RmsTrigvectMax", "RmsTrigvectdU"})
    entries.push_back({key, std::vector<std::string>(12, kOff)});
  for (const char *key :
       {"deltaRmsTrigvectMin", "deltaRmsTrigvectMax", "deltaRmsTrigvectDelta", "deltaXtdelta", "deltaXtpeak"})
    entries.push_back({key, std::vector<std::string>(6, kOff)});
  for (const char *key : {"XtTrigvectB", "XtTrigvectC", "XtTrigvectD"})
    entries.push_back({key, std::vector<std::string>(8, kOff)});
  // These switches stay at 0 so that XtTrigXtOrNot is the only trigger link set; turning on
  // another could shift the load sum on which the 90 and 91 cases rest.
  for (const char *s : {"HarmTrigXtOrNot", "RmsTrigXtOrNot", "RndTrigXtOrNot", "TransTrigXtOrNot", "TimeTrigXtOrNot",
                        "RmsTrigRmsOrNot", "XtTrigRmsOrNot", "TransTrigMwOrNot", "TimeTrigMwOrNot", "RecRmsCont",
                        "RndTrigRndOrNot", "TimeTrigRndOrNot", "HarmTrigTvsOrNot", "TimeTrigTvsOrNot", "RecHarmCont"})
    entries.push_back({s, {"0"}});
  return entries;
}

class StationInit : public ServiceTest {
 protected:
  // The initialisation dialog as the settings editor leaves it, with a name.
  int openDialog(const char *name) {
    // The panel is installed as a popup so that GetActivePopup can tell afterwards whether
    // confirming closed the dialog or left it open.
    int panel = LoadPanel(0, "vlm695.uir", kInitDialogPanel);
    EXPECT_GT(panel, 0);
    SetCtrlVal(panel, kInitDialogName, name);
    InstallPopup(panel);
    return panel;
  }
  // The commit is handled while the event loop runs, so mailbox replies and popup answers have to
  // be queued before this call.
  void confirm(int panel) {
    cvi_input_commit(panel, kInitDialogConfirm);
    cvi_test_run_until_idle();
  }
  std::string version() {
    char value[256] = "";
    get_string("version", 1, value, sizeof value);
    return value;
  }
  std::string file_in(const std::string &folder, const std::string &name) { return readFile(folder + "/" + name); }
};

TEST_F(StationInit, TheVersionTextFromThePcsVersionFile) {
  struct Case {
    // The text after the date moves in front of it, and the date follows again as day, month and
    // year padded with blanks to two places: 20051107 becomes " 7;11;2005". An empty line falls
    // back to 20000110 with no version text.
    const char *line, *expected;
  } cases[] = {
      {"20051107 V3.2", "Firmware Version;V3.2 20051107; 7;11;2005;"},
      {"20121231 V10.01 beta", "Firmware Version;V10.01 beta 20121231;31;12;2012;"},
      {"", "Firmware Version; 20000110;10; 1;2000;"},
  };
  // A search limited to position 0 is a prefix test, so whatever follows the year in the stamp is
  // left unchecked.
  for (const Case &c : cases) EXPECT_EQ(RecorderInit_VersionText(c.line).rfind(c.expected, 0), 0u) << c.line;
}

TEST_F(StationInit, TheDefinitionGoesToAFirstGenerationRecorderAsNdfAndInitnew) {
  useDefinition(definition(1, 0));
  writeFile(file("Version.inf"), "20051107 V3.2\r\n");
  connect(1);
  // The reply decides only the message: success, refusal and missing rights each have their own,
  // and an unknown word such as "busy" shows none. The file, the command and the closing of the
  // dialog are the same for the four replies.
  const struct {
    const char *reply;
    std::vector<std::string> popups;
  } answers[] = {
      {"OK", {"47.099|47.100 rec_1"}},
      {"NOK", {"47.095|47.096"}},
      {"P no right", {"47.097|47.098"}},
      {"busy", {}},
  };
  for (const auto &a : answers) {
    cvi_test_clear_popups();
    // Emptied each round so that the count of exactly one command below holds for every reply.
    mailbox_->commands.clear();
    mailbox_->reply(a.reply);
    int panel = openDialog("rec_1");
    confirm(panel);
    EXPECT_EQ(version().rfind("Firmware Version;V3.2 20051107; 7;11;2005;", 0), 0u) << version();
    std::string sent = file_in(komm_, "rec_1.ndf");
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(sent.find("Firmware Version;V3.2 20051107"), std::string::npos);
    ASSERT_EQ(mailbox_->commands.size(), 1u) << a.reply;
    // The command carries the file's name and its size in bytes, so the size is taken from the
    // file found in the mailbox folder, not from a fixed number.
    EXPECT_EQ(mailbox_->commands[0], "initnew rec_1.ndf " + std::to_string(sent.size()) + "\r\n");
    EXPECT_EQ(shown(), a.popups) << a.reply;
    EXPECT_EQ(GetActivePopup(), 0);
  }
}

TEST_F(StationInit, AnEmptyNameKeepsTheDialogButStampsTheVersion) {
  useDefinition(definition(1, 0));
  writeFile(file("Version.inf"), "20051107 V3.2\r\n");
  connect(1);
  int panel = openDialog("");
  confirm(panel);
  // The stamp is written although the name is refused, so it does not depend on the name. The
  // dialog stays open for another try, and nothing reaches the recorder.
  EXPECT_EQ(GetActivePopup(), panel);
  EXPECT_TRUE(mailbox_->commands.empty());
  EXPECT_EQ(version().rfind("Firmware Version;V3.2", 0), 0u);
}

TEST_F(StationInit, TheWrongGenerationIsRefused) {
  for (int kind : {1, 4}) {
    // The definition's device type is the opposite of the connected kind: type 4 for a recorder of
    // kind 1, and type 1 for kind 4.
    useDefinition(definition(kind == 1 ? 4 : 1, 0));
    connect(kind);
    cvi_test_clear_popups();
    cvi_test_queue_popup_answer(1, nullptr);  // the second generation's data-loss question
    confirm(openDialog("x"));
    std::vector<std::string> popups = shown();
    ASSERT_FALSE(popups.empty());
    // Only the last popup is compared, since the second generation may show its data-loss question
    // before the refusal.
    EXPECT_EQ(popups.back(), "47.005|47.004") << kind;
    EXPECT_TRUE(mailbox_->commands.empty()) << kind;
    EXPECT_FALSE(exists(komm_ + "/x.ndf"));
  }
}

TEST_F(StationInit, TheSecondGenerationAsksFirstAndGuardsTheLoad) {
  connect(4);
  // Cancel of the data-loss question: nothing written, nothing sent.
  useDefinition(definition(4, 4));
  // Answer 0 cancels the question and 1 goes on.
  cvi_test_queue_popup_answer(0, nullptr);
  int panel = openDialog("cv2");
  confirm(panel);
  EXPECT_EQ(shown(), std::vector<std::string>{"47.175|47.174"});
  EXPECT_FALSE(exists(komm_ + "/cv2.ndf"));
  EXPECT_TRUE(mailbox_->commands.empty());
  EXPECT_EQ(GetActivePopup(), panel);
  // The cancelled dialog is still installed, so it is closed by its own Cancel before the next one
  // opens.
  quitinitvlm(panel, kInitDialogCancel, EVENT_COMMIT, nullptr, 0, 0);

  // 91 is refused with the load in the text.
  cvi_test_clear_popups();
  // Five thresholds give 85 + 6.25 = 91.25, which is over the limit and shown as 91%. The question
  // comes first, so the refusal is the second popup.
  useDefinition(definition(4, 5));
  cvi_test_queue_popup_answer(1, nullptr);
  confirm(openDialog("cv2"));
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_EQ(shown()[1], "47.036|47.033 91%\n\n47.034\n47.035");
  EXPECT_FALSE(exists(komm_ + "/cv2.ndf"));
  EXPECT_TRUE(mailbox_->commands.empty());

  // 90 passes; the debug mode tells the estimate.
  cvi_test_clear_popups();
  // The switch is read from the application's ini file; it adds the estimate as a popup between
  // the question and the success message, which makes three in all.
  WriteAppIniFile("CommandLineParameter", "Parameter0", "/debugcx2", 0);
  useDefinition(definition(4, 4));
  cvi_test_queue_popup_answer(1, nullptr);
  mailbox_->reply("OK");
  confirm(openDialog("cv2"));
  ASSERT_EQ(shown().size(), 3u);
  EXPECT_EQ(shown()[1], "Info|Estimated device CPU load: 90%");
  EXPECT_EQ(shown()[2], "47.099|47.100 cv2");
  ASSERT_TRUE(exists(komm_ + "/cv2.ndf"));
  ASSERT_EQ(mailbox_->commands.size(), 1u);
  EXPECT_EQ(mailbox_->commands[0], "initnew cv2.ndf " + std::to_string(file_in(komm_, "cv2.ndf").size()) + "\r\n");
}

TEST_F(StationInit, ALocalDriveNamesTheFilesItDeletes) {
  useDefinition(definition(1, 0));
  connectLocalDrive();
  std::string folder = drive_ + "/k618_02/komm";
  // The first three match the patterns named in the question; keep.txt matches none and shows that
  // the rest of the folder is left alone.
  const std::vector<std::string> files = {"a.def", "b.M4", "c.M4I", "keep.txt"};
  for (const auto &f : files) writeFile(folder + "/" + f, "data");
  cvi_test_queue_popup_answer(0, nullptr);
  int panel = openDialog("local");
  confirm(panel);
  EXPECT_EQ(shown(), std::vector<std::string>{"47.177|47.176 *.def, *.M4, *.M4I"});
  for (const auto &f : files) EXPECT_TRUE(exists(folder + "/" + f)) << f;
  EXPECT_FALSE(exists(folder + "/local.def"));
  // Cancelling leaves the dialog installed, so the same panel can be confirmed again below.
  EXPECT_EQ(GetActivePopup(), panel);

  cvi_test_clear_popups();
  cvi_test_queue_popup_answer(1, nullptr);
  confirm(panel);
  for (const auto &f : {"a.def", "b.M4", "c.M4I"}) EXPECT_FALSE(exists(folder + "/" + f)) << f;
  EXPECT_TRUE(exists(folder + "/keep.txt"));
  // A local drive gets a .def file, not .ndf. Its name matches *.def itself, so it has to be
  // written after the old files are deleted, or it would go with them.
  EXPECT_NE(file_in(folder, "local.def").find("DeviceType"), std::string::npos);
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_EQ(shown()[1], "47.093|47.094 local");
  // The files are handled directly on the drive, so no command goes through the mailbox.
  EXPECT_TRUE(mailbox_->commands.empty());
}

TEST_F(StationInit, TheNameFieldKeepsOnlyNameCharacters) {
  // The panel is only loaded, not shown, as the callback is called directly with the field's text
  // already set.
  int panel = LoadPanel(0, "vlm695.uir", kInitDialogPanel);
  // Letters, digits and the underscore stay; a trailing "-" or "." is dropped, as happens while
  // typing, when the newest character is the last. An empty field stays empty.
  struct Case {
    const char *typed, *kept;
  } cases[] = {{"abc_1", "abc_1"}, {"abc-", "abc"}, {"x.", "x"}, {"", ""}};
  for (const Case &c : cases) {
    SetCtrlVal(panel, kInitDialogName, c.typed);
    view_char(panel, kInitDialogName, EVENT_VAL_CHANGED, nullptr, 0, 0);
    char value[64] = "";
    GetCtrlVal(panel, kInitDialogName, value);
    EXPECT_STREQ(value, c.kept) << c.typed;
  }
}

}  // namespace
