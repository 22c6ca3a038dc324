// The translator frame against the scripted fake recorder: what goes over
// the wire, the standard answers, the credentials, the parameter widths.
#include <cstring>
#include <string>

#include "commands/cv1_frame.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_emulation.h"
#include "link/tests/cv2_fixture.h"
#include "xml/xml_utils.h"

namespace {

// Fixture that hands trees from cv1_command_set to cv1_exchange and checks the request the fake
// recorded and the answer left in the globals reply and reply_size.
class FrameTest : public Cv2Test {
 protected:
  void SetUp() override {
    Cv2Test::SetUp();
    std::strcpy(emul_tab[1].host, "127.0.0.1");
  }
  void TearDown() override {
    // The credentials are globals that outlast a test. Without this reset a later test would send
    // the name and secret set by CredentialsTravelInTheNextSet.
    std::strcpy(_auth_user, _def_user);
    _auth_secret[0] = '\0';
    emul_tab[1].host[0] = '\0';
    Cv2Test::TearDown();
  }
  // A get_user_list set exchanged with the fake answering the reply; the
  // answer, and the document sent in *sent.
  std::string exchange(const std::string &replyText, std::string *sent = nullptr) {
    recorder_->script(answer({replyText}));
    kxp_form_node *root = cv1_command_set("GETUSER", "get_user_list", "Security command that reads list of users", 1,
                                          nullptr);
    EXPECT_NE(root, nullptr);
    if (sent) {
      // The set is written out before the exchange gets the tree, so that it can be compared with
      // what arrived. The count n includes the terminating zero, hence n - 1 characters.
      std::vector<char> text(1 << 16);
      int n = kxp_form_output_all(root, text.data(), static_cast<int>(text.size()), 1);
      *sent = std::string(text.data(), static_cast<size_t>(n - 1));
    }
    // An impossible size, so that the check below fails if the exchange leaves reply_size unset.
    // The size counts the terminator: "OK" gives 3.
    reply_size = -1;
    EXPECT_EQ(cv1_exchange(root, "get_user_list", nullptr, nullptr), 0);
    EXPECT_EQ(reply_size, static_cast<int>(std::strlen(reply)) + 1);
    return reply;
  }
  static std::string result(const std::string &inner) {
    return "<?xml version=\"1.0\"?><command_set_result><command type=\"get_user_list\"><result>" + inner +
           "</result></command></command_set_result>";
  }
};

TEST_F(FrameTest, TheRecorderGetsTheDocumentAndSuccessAnswersOk) {
  std::string sent;
  EXPECT_EQ(exchange(result("<success/>"), &sent), "OK");
  EXPECT_EQ(reply_size, 3);
  ASSERT_TRUE(recorder_->waitForConnections(1));
  EXPECT_EQ(recorder_->connections()[0].request, sent);
  EXPECT_EQ(sent.find('\0'), std::string::npos);
  EXPECT_EQ(sent.rfind("<?xml version=\"1.0\"?>\n<command_set>\n  <description>CorvanP1: GETUSER</description>", 0), 0u);
}

TEST_F(FrameTest, StandardAnswers) {
  const std::string longFailure(200, 'f');
  struct Case {
    const char *what;
    std::string reply, answer;
  };
  // A failure wins even when a success stands before it, and its id does not show in the answer.
  // The UTF-8 pair C3 BC comes out as the single Windows-1252 byte FC.
  const Case cases[] = {
      {"failure text cut to 128", result("<failure>" + longFailure + "</failure>"),
       "NOK '" + longFailure.substr(0, 128) + "' Unknown error"},
      {"failure before success", result("<success/><failure id=\"3\">J\xC3\xBCrgen</failure>"),
       "NOK 'J\xFCrgen' Unknown error"},
      {"neither element", result("<other/>"), "NOK SYNTAX"},
      {"not XML", "<command_set_result><command", "NOK SYNTAX"},
  };
  for (const auto &c : cases) EXPECT_EQ(exchange(c.reply), c.answer) << c.what;
}

TEST_F(FrameTest, UnreachableRecorderIsACommunicationError) {
  // Nothing listens on this port, so connecting fails. cv1_exchange still returns 0, because the
  // error is an answer too: 23 characters and the terminator make 24.
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", closed_loopback_port());
  kxp_form_node *root = cv1_command_set("GETUSER", "get_user_list", "d", 1, nullptr);
  EXPECT_EQ(cv1_exchange(root, "get_user_list", nullptr, nullptr), 0);
  EXPECT_STREQ(reply, "NOK Communication error");
  EXPECT_EQ(reply_size, 24);
}

TEST_F(FrameTest, ADocumentThatDoesNotFitIsNokSyntax) {
  kxp_form_node *root = cv1_command_set("X", "x", "d", 1, nullptr);
  // The text alone is as long as the document limit, so the tags around it push the set past it.
  // The set is refused before a connection is opened.
  std::string huge(kCv1DocumentSize, 'a');
  kxp_form_add_child(root, "big", huge.c_str());
  EXPECT_EQ(cv1_exchange(root, "x", nullptr, nullptr), 0);
  EXPECT_STREQ(reply, "NOK SYNTAX");
  EXPECT_EQ(recorder_->connectionCount(), 0);
}

TEST_F(FrameTest, CredentialsTravelInTheNextSet) {
  std::string sent;
  exchange(result("<success/>"), &sent);
  EXPECT_NE(sent.find("<name>anonymous</name>\n    <secret></secret>"), std::string::npos);
  std::strcpy(_auth_user, "J\xFCrgen");
  std::strcpy(_auth_secret, "s&cret");
  exchange(result("<success/>"), &sent);
  EXPECT_NE(sent.find("<name>J\xC3\xBCrgen</name>\n    <secret>s&amp;cret</secret>"), std::string::npos);
  ASSERT_TRUE(recorder_->waitForConnections(2));
  EXPECT_EQ(recorder_->connections()[1].request, sent);
}

TEST_F(FrameTest, SkeletonWithoutUserAndWithACommandsOwnReader) {
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set("GETVLMTYPE", "get_device_info", "d", 0, &command);
  ASSERT_NE(command, nullptr);
  // Description and command; with a fourth argument of 1 a user element would be there as well.
  EXPECT_EQ(root->child_count, 2);
  EXPECT_STREQ(command->name, "command");
  recorder_->script(answer({result("<success/><type>7</type>")}));
  // A command's own reader makes the answer through cv1_answer; context carries the address of
  // found.
  auto reader = [](kxp_handle parser, void *context) {
    char type[8];
    *static_cast<int *>(context) = kxp_util_xpath_text(parser, res_p, "/type", type, sizeof type);
    cv1_answer("OK %s", type);
  };
  int found = 0;
  EXPECT_EQ(cv1_exchange(root, "get_device_info", reader, &found), 0);
  EXPECT_EQ(found, 1);
  EXPECT_STREQ(reply, "OK 7");
}

TEST(Cv1Scan, ParametersAreReadWithTheWidthOfTheirFieldsAndTheCount) {
  std::string line = "STOPMEASUREMENT " + std::string(300, 'n') + " 3";
  struct {
    char name[128];
    char guard[8];
  } fields;
  // The guard behind name shows a write past the field. Of the 300 letters 127 are stored with a
  // terminator, %*s swallows the other 173 and %d reads 3. Skipped words do not count, so the
  // result is 2.
  std::memset(&fields, '#', sizeof fields);
  int version = 0;
  EXPECT_EQ(cv1_scan(line.data(), static_cast<int>(line.size()), "%*s " CV1_NAME_FIELD "%*s %d", fields.name, &version), 2);
  EXPECT_EQ(std::strlen(fields.name), 127u);
  EXPECT_EQ(std::string(fields.guard, 8), "########");
  EXPECT_EQ(version, 3);
  char word[30];
  const char text[] = "SETPWD user 12345";  // the count ends the line before the digits
  EXPECT_EQ(cv1_scan(text, 11, "%*s " CV1_PWD_WORD_FIELD " %d", word, &version), 1);
  EXPECT_STREQ(word, "user");
}

}  // namespace
