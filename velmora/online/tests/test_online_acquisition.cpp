// The oscilloscope and transient acquisitions against the scripted mailbox:
// the configuration commands byte for byte, the checks that send nothing,
// the replies' channel types and input names, the refusals and their
// messages, the data requests and the end of the stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/trigger_captions.h"
#include "online/online_acquisition.h"
#include "online/online_panel.h"
#include "online/online_replies.h"
#include "online/online_settings.h"
#include "online_fixture.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/shell_standins.h"

namespace {

// Stands before the channel types in the replies that accept a configuration.
const char *const kHead = "OK 1000 2008 5 17 138 12 0 0\r\n";
// The set panel's switch for each oscilloscope channel, in channel order and not in control order:
// channel 1 is control 11, channel 5 is control 3.
const int kOscChecks[8] = {11, 10, 9, 8, 3, 4, 6, 7};

// The expected bytes come from a Python script, so the command is compared with a second
// implementation and not with the code under test.
std::string expected_command(const std::string &args) { return run_python("../../online/tests/online_commands.py", args); }

// A type without a caption of its own shows itself.
std::string online_caption(const char *word, int system) {
  const int id = beschriftungen_online(word, system);
  return id == kUnknownCaptionId ? word : LRST(static_cast<float>(id));
}

// Builds the panels that a configuration touches: the settings page it reads its values from and
// the evaluation set whose switches it captions.
class AcquisitionTest : public OnlineTest {
 protected:
  // The online chooser of these tags with its dialog and the set panels.
  void build(const std::vector<std::string> &tags) {
    // The chooser comes first because evalSet and CreateSettings work on the current one. Popups
    // from building are cleared at the end, so that a test counts only its own.
    onlineChooser(tags);
    for (const std::string &tag : tags) {
      if (tag == "RTO") oscSet_ = evalSet(14);
      if (tag == "RTT") tnSet_ = evalSet(15);
    }
    ASSERT_EQ(CreateSettings(), 0);
    cvi_test_clear_popups();
  }
  void channels(int page, const std::vector<const char *> &words) {
    // The ring of the first channel is control 2, so the word at index k goes to control 2 + k.
    for (size_t k = 0; k < words.size(); k++) choose(page, 2 + static_cast<int>(k), words[k]);
  }
  std::vector<std::string> titles() const { return popupTitles(); }
  int oscSet_ = 0, tnSet_ = 0;
};

}  // namespace

// Channels 1 and 5 and the first input group are switched on. The test follows them through the
// command, the configuration words, the input names and the switches of the set panel.
TEST_F(AcquisitionTest, TheOscilloscopeCommandCarriesEveryChannelThePointsAndTheInputGroups) {
  connectAs(3, "DEV");  // a recorder with digital inputs
  build({"RTO"});
  const int page = m_Panel_RT_TRG, digital = m_Panel_DIG_ONLINE;
  ASSERT_GT(page, 0);
  ASSERT_GT(digital, 0);
  channels(page, {"UL1", "off", "off", "off", "IL1", "off", "off", "off"});
  SetCtrlVal(page, kOnlineOscPointsCtrl, 0);
  // Column 3 of row 1 switches on the first input group. It is sent as 4095, twelve set bits,
  // which fits 36 name rows in three groups; the other two groups are sent as 0.
  SetTableCellVal(digital, kOnlineDigitalTable, MakePoint(3, 1), 1);
  reply(std::string(kHead) + "analogchanneltype UL1 off off off IL1 off off off\r\nDINames\r\nDoor\r\nGate\r\n");
  EXPECT_EQ(OnlineOscSettings(page, 1), 0);
  ASSERT_EQ(commands().size(), 1u) << "configure only: no data request";
  const std::string sent = commands()[0];
  EXPECT_EQ(sent.size(), 208u);
  // The arguments are the points value, the three group words and the eight channels, where ''
  // takes the place of a channel that is off.
  EXPECT_EQ(sent, expected_command("rtdataon 0 4095 0 0 UL1 '' '' '' IL1 '' '' ''"));
  EXPECT_EQ(stations_[0], "DEV");
  EXPECT_EQ(g_RtOscConfig, 1);
  EXPECT_EQ(m_DIConfig[0], 4095u);
  EXPECT_EQ(m_DIConfig[1], 0u);
  // The names of the inputs fill the rows below the three groups.
  char name[128] = "";
  GetTableCellVal(digital, kOnlineDigitalTable, MakePoint(2, 4), name);
  EXPECT_STREQ(name, "Door");
  GetTableCellVal(digital, kOnlineDigitalTable, MakePoint(2, 5), name);
  EXPECT_STREQ(name, "Gate");
  // The channel switches of the set panel: captions for the two channels
  // sent, dimmed and blank for the others.
  for (int k = 0; k < 8; k++) {
    // Indexes 0 and 4 are the rings set to "UL1" and "IL1" above.
    const bool on = k == 0 || k == 4;
    EXPECT_EQ(attr(oscSet_, kOscChecks[k], ATTR_DIMMED), on ? 0 : 1) << k;
    EXPECT_EQ(text(oscSet_, kOscChecks[k], ATTR_ON_TEXT), on ? online_caption(k == 0 ? "UL1" : "IL1", 0) : "") << k;
    EXPECT_EQ(text(oscSet_, kOscChecks[k], ATTR_OFF_TEXT), on ? online_caption(k == 0 ? "UL1" : "IL1", 0) : "") << k;
  }
}

// The command carries the points, then the decimation, then the channels, with an empty word for a
// channel that is off.
TEST_F(AcquisitionTest, TheTransientCommandCarriesItsFourChannelsPointsAndDecimation) {
  build({"RTT"});
  const int page = m_Panel_RT_TN;
  ASSERT_GT(page, 0);
  channels(page, {"UL2", "off", "IL3", "off"});
  SetCtrlVal(page, kOnlineTnPointsCtrl, 2048);
  SetCtrlVal(page, kOnlineTnDecimationCtrl, 4);
  reply(std::string(kHead) + "analogchanneltype UL2 off IL3 off\r\n");
  EXPECT_EQ(OnlineTnSettings(page, 1), 0);
  ASSERT_EQ(commands().size(), 1u);
  EXPECT_EQ(commands()[0], expected_command("tndataon 2048 4 UL2 '' IL3 ''"));
  EXPECT_EQ(g_RtTnConfig, 1);
  const int switches[4] = {10, 9, 8, 7};
  // Channels 2 and 4 are off, so the odd indexes are dimmed: k % 2 gives 0, 1, 0, 1.
  for (int k = 0; k < 4; k++) EXPECT_EQ(attr(tnSet_, switches[k], ATTR_DIMMED), k % 2) << k;
  // Item 1 of each ring becomes the recorder's type.
  EXPECT_EQ(ringLabel(page, 2, 0), online_caption("UL2", 0));
  EXPECT_EQ(ringLabel(page, 4, 0), online_caption("IL3", 0));
}

// Each refusal has to come before the mailbox is reached: result -1, one message, no command, and
// the configuration flag still 0. The transient page refuses one input on channels 1 and 3 or on
// channels 2 and 4.
TEST_F(AcquisitionTest, ChecksThatSendNothing) {
  build({"RTO", "RTT"});
  struct Case {
    const char *what;
    bool oscilloscope;
    std::vector<const char *> words;
    float title;
  } cases[] = {
      {"every oscilloscope channel off", true, {"off", "off", "off", "off", "off", "off", "off", "off"}, 60.048f},
      {"transient channels 1 and 3 on one input", false, {"UL1", "off", "UL1", "off"}, 60.041f},
      {"transient channels 2 and 4 on one input", false, {"off", "IL2", "UL1", "IL2"}, 60.041f},
      {"every transient channel off", false, {"off", "off", "off", "off"}, 60.043f},
  };
  for (const Case &c : cases) {
    cvi_test_clear_popups();
    const int page = c.oscilloscope ? m_Panel_RT_TRG : m_Panel_RT_TN;
    channels(page, c.words);
    // Called with configureOnly 0, so a data request sent in spite of the refusal would show up in
    // the commands as well.
    const int result = c.oscilloscope ? OnlineOscSettings(page, 0) : OnlineTnSettings(page, 0);
    EXPECT_EQ(result, -1) << c.what;
    EXPECT_TRUE(commands().empty()) << c.what;
    ASSERT_EQ(titles().size(), 1u) << c.what;
    EXPECT_EQ(titles()[0], LRST(c.title)) << c.what;
    EXPECT_EQ(c.oscilloscope ? g_RtOscConfig : g_RtTnConfig, 0) << c.what;
  }
  // "off" on two channels is no duplicate.
  channels(m_Panel_RT_TN, {"off", "UL1", "off", "IL1"});
  reply(std::string(kHead) + "analogchanneltype off UL1 off IL1\r\n");
  EXPECT_EQ(OnlineTnSettings(m_Panel_RT_TN, 1), 0);
}

// The channel types in the reply, not the words chosen on the page, decide the ring items and the
// switch captions. The definition's "Messystem" 3 is taken over during the configuration and
// selects the captions.
TEST_F(AcquisitionTest, TheRepliesChannelTypesBecomeCaptionsAndFirstRingItems) {
  build({"RTO"});
  const int page = m_Panel_RT_TRG;
  std::vector<std::pair<std::string, std::vector<std::string>>> keys = {{"Messystem", {"3"}}};
  useDefinition(keys);
  // A type word of 40 characters is cut to 7; the next word stays the next channel's.
  const std::string longWord(40, 'X');
  reply(std::string(kHead) + "analogchanneltype UL1 " + longWord + " UL3 UMP IL1 IL2 IL3 IMP\r\n");
  ASSERT_EQ(OnlineOscSettings(page, 1), 0);
  EXPECT_EQ(messystemflag, 3);
  EXPECT_FLOAT_EQ(m_OnlineNominalFrequency, 50.0f) << "no nominal frequency in the definition";
  const char *words[8] = {"UL1", "XXXXXXX", "UL3", "UMP", "IL1", "IL2", "IL3", "IMP"};
  for (int k = 0; k < 8; k++) {
    int index = -1;
    char value[64] = "";
    GetValueFromIndex(page, 2 + k, 0, value);
    EXPECT_STREQ(value, words[k]) << k;
    GetCtrlIndex(page, 2 + k, &index);
    // The expected caption uses system 3, the value that messystemflag took from the definition.
    EXPECT_EQ(text(oscSet_, kOscChecks[k], ATTR_ON_TEXT), online_caption(words[k], 3)) << k;
  }
  // The ring item carries the online display's name of the channel (system 3: message 60.014).
  EXPECT_EQ(ringLabel(page, 5, 0), std::string(LRST(60.014f)));
  EXPECT_EQ(ringLabel(page, 3, 0), "XXXXXXX");
  EXPECT_TRUE(cvi_test_popups().empty()) << "no message looked up for an unknown type";
  // The flag is global, so it is set back for the tests that follow.
  messystemflag = 0;
}

// The second group is switched on and goes out as 4095. The reply has no "DINames" part, so the
// configuration words are 0 afterwards although the command carried the group.
TEST_F(AcquisitionTest, AReplyWithoutInputNamesClearsTheGroupsAfterTheyWereSent) {
  connectAs(3, "DEV");
  build({"RTO"});
  SetTableCellVal(m_Panel_DIG_ONLINE, kOnlineDigitalTable, MakePoint(3, 2), 1);
  reply(std::string(kHead) + "analogchanneltype UL1 UL2 UL3 UMP IL1 IL2 IL3 IMP\r\n");
  ASSERT_EQ(OnlineOscSettings(m_Panel_RT_TRG, 1), 0);
  ASSERT_EQ(commands().size(), 1u);
  // One line for each group follows "DIconfig": 0, 4095 and 0 for the second group alone.
  EXPECT_NE(commands()[0].find("DIconfig\r\n0\r\n4095\r\n0\r\n"), std::string::npos);
  for (uint32_t word : m_DIConfig) EXPECT_EQ(word, 0u);
}

// Three calls give four commands. The refused configuration sends one and leaves the flag at 0,
// the second call configures and then asks for data, and the third finds the flag set and only
// asks for data.
TEST_F(AcquisitionTest, AFailedConfigurationIsTriedAgainByTheNextRequest) {
  build({"RTO"});
  const int page = m_Panel_RT_TRG;
  reply("NOK refused");
  EXPECT_EQ(OnlineOscSettings(page, 0), -1);
  EXPECT_EQ(g_RtOscConfig, 0);
  ASSERT_EQ(titles().size(), 1u);
  EXPECT_EQ(titles()[0], LRST(60.050f));
  // The next refresh configures again before it asks for data.
  reply(std::string(kHead) + "analogchanneltype UL1 UL2 UL3 UMP IL1 IL2 IL3 IMP\r\n");
  // This second scripted reply answers the data request that follows the accepted configuration
  // within the same call.
  reply("NOK no data");
  EXPECT_EQ(OnlineOscSettings(page, 0), 0) << "a refused data request only shows its message";
  EXPECT_EQ(g_RtOscConfig, 1);
  reply("NOK no data");
  EXPECT_EQ(OnlineOscSettings(page, 0), 0);
  std::vector<std::string> sent = commands();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].rfind("rtdataon\r\n", 0), 0u);
  EXPECT_EQ(sent[1].rfind("rtdataon\r\n", 0), 0u);
  EXPECT_EQ(sent[2], "TRIGNOW 0");
  EXPECT_EQ(sent[3], "TRIGNOW 0") << "configured: only the data request";
}

// With recorder kind 4 the message is the reply itself, under a different title from the one that
// kind 1 shows for a refusal.
TEST_F(AcquisitionTest, ASecondGenerationRefusalShowsTheTranslatorsText) {
  connectAs(4, "DEV");
  build({"RTO"});
  reply("NOK definition not active");
  EXPECT_EQ(OnlineOscSettings(m_Panel_RT_TRG, 1), -1);
  auto shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, LRST(60.064f));
  EXPECT_EQ(shown[0].message, "NOK definition not active");
}

// After a refusal the transient configuration sends "@GETSTATUS" and looks at the third digit of
// status line B. "B 0 0 1 0" means busy: result -1 with a message. "B 0 1 0 1" has 0 in that
// place: result -2 without a message, as for a missing line or a failed status request.
TEST_F(AcquisitionTest, ARefusedTransientConfigurationAsksTheStatusOfAFirstGenerationRecorder) {
  build({"RTT"});
  const int page = m_Panel_RT_TN;
  struct Case {
    const char *status;
    int result;
    bool message;
  } cases[] = {
      {"OK\r\nA 1 1 1 1\r\nB 0 0 1 0\r\n", -1, true},
      {"OK\r\nB 0 0 0 0\r\n", -2, false},
      {"OK\r\nB 0 1 0 1", -2, false},
      {"OK\r\nA 0 0 1 0\r\n", -2, false},  // no status line B: the board is not busy
      {"NOK RECEIVER TIMEOUT", -2, false},
  };
  for (const Case &c : cases) {
    commands_.clear();
    cvi_test_clear_popups();
    // Two replies for each case: the first refuses the configuration, the second answers the
    // status request.
    reply("NOK");
    reply(c.status);
    EXPECT_EQ(OnlineTnSettings(page, 0), c.result) << c.status;
    EXPECT_EQ(g_RtTnConfig, 0) << c.status;
    ASSERT_EQ(commands().size(), 2u) << c.status;
    EXPECT_EQ(commands()[1], "@GETSTATUS");
    const auto shown = cvi_test_popups();
    ASSERT_EQ(shown.size(), c.message ? 1u : 0u) << c.status;
    if (c.message) {
      EXPECT_EQ(shown[0].title, LRST(60.047f));
      EXPECT_EQ(shown[0].message, LRST(60.045f));
    }
  }
}

// Recorder kind 4 is judged by the refusal text alone: a missing board gives -2 and no message,
// another refusal gives -1 and shows the text. Two calls therefore send exactly two commands.
TEST_F(AcquisitionTest, ASecondGenerationTransientRefusalIsShownUnlessTheBoardIsMissing) {
  connectAs(4, "DEV");
  build({"RTT"});
  reply("NOK no transient board");
  EXPECT_EQ(OnlineTnSettings(m_Panel_RT_TN, 1), -2);
  EXPECT_TRUE(cvi_test_popups().empty());
  reply("NOK busy");
  EXPECT_EQ(OnlineTnSettings(m_Panel_RT_TN, 1), -1);
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  EXPECT_EQ(cvi_test_popups()[0].title, LRST(60.032f));
  EXPECT_EQ(cvi_test_popups()[0].message, "NOK busy");
  EXPECT_EQ(commands().size(), 2u) << "no status asked";
}

// A data request gives 1 even for an empty reply, while a "NOK" reply gives -1 and a message. The
// busy refusal is the one whose text is replaced by the program's own message.
TEST_F(AcquisitionTest, DataRequests) {
  struct Case {
    const char *reply;
    int result;
    const char *message;  // null: none; "" the converted busy text
  } cases[] = {
      {"OK", 1, nullptr},
      {"", 1, nullptr},
      {"NOK no data", -1, "NOK no data"},
      {"NOK Transient card busy", -1, ""},
  };
  std::string busy = LRST(60.094f);
  Convert_String(busy.data(), 0);
  // Convert_String works within the buffer, so the string object keeps its old length. Assigning
  // from c_str() ends it at the terminator, and the comparison then sees the text alone.
  busy = busy.c_str();
  for (const Case &c : cases) {
    cvi_test_clear_popups();
    reply(c.reply);
    EXPECT_EQ(trignow("tntrignow"), c.result) << c.reply;
    const auto shown = cvi_test_popups();
    ASSERT_EQ(shown.size(), c.message ? 1u : 0u) << c.reply;
    if (!c.message) continue;
    EXPECT_EQ(shown[0].title, LRST(60.095f));
    EXPECT_EQ(shown[0].message, c.message[0] ? std::string(c.message) : busy);
  }
  EXPECT_NE(busy.find('\n'), std::string::npos) << "the busy text's line breaks are turned back";
  // One command for each of the four cases: a refused request is not repeated.
  EXPECT_EQ(commands(), std::vector<std::string>(4, "tntrignow"));
}

TEST_F(AcquisitionTest, TheStreamEndsThroughTheMailbox) {
  reply("OK");
  rtdataoff();
  EXPECT_EQ(commands(), std::vector<std::string>{"rtdataoff\r\n"});
  EXPECT_EQ(stations_[0], "DEV");
  EXPECT_TRUE(cvi_test_popups().empty());
  // No mailbox to reach: a message, nothing else.
  rtdataoff();
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  EXPECT_EQ(cvi_test_popups()[0].title, LRST(60.076f));
}

// The stream is ended only for kind 1 with the oscilloscope configured. The transient flag is 1 in
// all three cases and causes no command by itself, yet both flags are 0 afterwards.
TEST_F(AcquisitionTest, ClosingEndsTheStreamOfAConfiguredFirstGenerationRecorderOnly) {
  struct Case {
    int kind, configured;
    size_t sent;
  } cases[] = {{1, 1, 1}, {1, 0, 0}, {4, 1, 0}};
  for (const Case &c : cases) {
    commands_.clear();
    connectAs(c.kind, "DEV");
    g_RtOscConfig = c.configured;
    g_RtTnConfig = 1;
    reply("OK");
    OnlineAcquisition_Close();
    EXPECT_EQ(commands().size(), c.sent) << c.kind << " " << c.configured;
    EXPECT_EQ(g_RtOscConfig, 0);
    EXPECT_EQ(g_RtTnConfig, 0);
    // The reply stays unused in the cases that send nothing; left in the script, it would answer a
    // command of a later case.
    replies_.clear();
  }
}

// The oscilloscope points go to a power of two: 769 becomes 1024, while 768, halfway between 512
// and 1024, goes down to 512. The 100000 on the transient page is nearer to 131072 than to 65536,
// yet 65536 is shown, the first-generation value. Only the flag of the changed page is cleared.
TEST_F(AcquisitionTest, APointsChangeOnAPageAsksForANewConfiguration) {
  build({"RTO", "RTT"});
  struct Case {
    int page, control, typed, shown;
    int *flag, *other;
  } cases[] = {
      {m_Panel_RT_TRG, kOnlineOscPointsCtrl, 769, 1024, &g_RtOscConfig, &g_RtTnConfig},
      {m_Panel_RT_TRG, kOnlineOscPointsCtrl, 768, 512, &g_RtOscConfig, &g_RtTnConfig},
      {m_Panel_RT_TN, kOnlineTnPointsCtrl, 100000, 65536, &g_RtTnConfig, &g_RtOscConfig},
  };
  for (const Case &c : cases) {
    g_RtOscConfig = g_RtTnConfig = 1;
    // Entered as user input so that the page's callback runs; a plain SetCtrlVal does not raise a
    // commit event. The event loop is then run until idle before the checks.
    ASSERT_GE(cvi_input_set_and_commit(c.page, c.control, c.typed), 0);
    cvi_test_run_until_idle();
    EXPECT_EQ(intValue(c.page, c.control), c.shown) << c.typed;
    EXPECT_EQ(*c.flag, 0) << c.typed;
    EXPECT_EQ(*c.other, 1) << c.typed;
  }
}

// The readers of the reply parts on their own, at their limits.
TEST(OnlineReplies, ChannelTypesAreBoundedWords) {
  struct Case {
    const char *reply;
    int wanted;
    std::vector<std::string> words;
  } cases[] = {
      {"OK x\r\nanalogchanneltype UL1 off\r\nIL1 IL2", 4, {"UL1", "off", "IL1", "IL2"}},
      {"analogchanneltype UL1 UL2 UL3 UMP IL1 IL2 IL3 IMP IXX", 8, {"UL1", "UL2", "UL3", "UMP", "IL1", "IL2", "IL3", "IMP"}},
      {"analogchanneltype ABCDEFGHIJ K", 2, {"ABCDEFG", "K"}},
      {"analogchanneltype UL1", 8, {"UL1"}},
      {"analogchanneltypes UL1", 8, {}},
      {"no types here", 8, {}},
      {"analogchanneltype", 8, {}},
      {"analogchanneltype a b c d e f g h i j", 12, {"a", "b", "c", "d", "e", "f", "g", "h"}},
  };
  for (const Case &c : cases) {
    OnlineChannelTypes types = OnlineReply_ChannelTypes(c.reply, c.wanted);
    std::vector<std::string> words;
    for (int k = 0; k < types.count; k++) words.push_back(types.words[k]);
    EXPECT_EQ(words, c.words) << c.reply;
  }
}

// An empty line counts as a name, so that later names keep their rows. A reply without "DINames"
// gives false, but the bare keyword gives true and an empty list.
TEST(OnlineReplies, InputNamesAreBoundedLines) {
  std::vector<std::string> names;
  EXPECT_FALSE(OnlineReply_DigitalNames("OK\r\nanalogchanneltype UL1", &names));
  EXPECT_TRUE(OnlineReply_DigitalNames("DINames\r\nA\r\n\r\nB", &names));
  EXPECT_EQ(names, (std::vector<std::string>{"A", "", "B"}));
  // The list still holds three names from the check before, so this also shows that the reader
  // empties it.
  EXPECT_TRUE(OnlineReply_DigitalNames("DINames", &names));
  EXPECT_TRUE(names.empty());
  std::string many = "DINames\r\n";
  for (int n = 0; n < 40; n++) many += "In" + std::to_string(n) + "\r\n";
  many += std::string(150, 'L');
  EXPECT_TRUE(OnlineReply_DigitalNames(many.c_str(), &names));
  ASSERT_EQ(names.size(), 36u);
  EXPECT_EQ(names[35], "In35");
  // The 150 characters are cut to 99 and the other 51 are dropped; they do not become a name of
  // their own, so "Next" stays the second.
  EXPECT_TRUE(OnlineReply_DigitalNames(("DINames\r\n" + std::string(150, 'L') + "\r\nNext").c_str(), &names));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], std::string(99, 'L'));
  EXPECT_EQ(names[1], "Next");
}

// Digits are counted from 1 after the "B" that starts a line. A missing digit gives 0, the same as
// a digit 0, and so does a "B" after a bare line feed, since the line must follow "\r\n". In "B 12
// 3" the second digit is 2, not 3.
TEST(OnlineReplies, StatusDigits) {
  EXPECT_EQ(OnlineReply_StatusDigit("OK\r\nB 1 2 3 4", 3), 3);
  EXPECT_EQ(OnlineReply_StatusDigit("OK\r\nB 1 2 3 4", 4), 4);
  EXPECT_EQ(OnlineReply_StatusDigit("OK\r\nB 1 2", 3), 0);
  EXPECT_EQ(OnlineReply_StatusDigit("OK\nB 1 2 3 4", 3), 0);
  EXPECT_EQ(OnlineReply_StatusDigit("OK\r\nB 12 3", 2), 2) << "one digit each";
  EXPECT_EQ(OnlineReply_StatusDigit("", 3), 0);
}
