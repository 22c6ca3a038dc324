// The user and rights translators against the scripted fake recorder.
#include <cstring>
#include <string>
#include <vector>

#include "commands/cv1_bindings.h"
#include "commands/cv1_frame.h"
#include "commands/cv1_security_commands.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_emulation.h"
#include "link/tests/cv2_fixture.h"

namespace {

// Sends legacy user and rights commands as text lines and checks both sides of the translation:
// the XML request that reaches a scripted recorder and the legacy answer left in the global reply
// buffer. A test queues the recorder's replies first, runs a line and then looks up requests by
// their index since the start of the test. The login name and secret are globals that SETPWD and
// CHANGESECRET alter, so they are reset after each test along with the host.
class SecurityTest : public Cv2Test {
 protected:
  void SetUp() override {
    Cv2Test::SetUp();
    ASSERT_EQ(Cv1Commands_Bind(), 0);
    std::strcpy(emul_tab[1].host, "127.0.0.1");
  }
  void TearDown() override {
    std::strcpy(_auth_user, _def_user);
    _auth_secret[0] = '\0';
    emul_tab[1].host[0] = '\0';
    Cv2Test::TearDown();
  }
  // Empties reply first, so an answer left by an earlier command cannot satisfy a check. The
  // result is 0 when the command was answered, even with NOK, and 1 when its form was not
  // accepted, as for ADDUSER with a name but no secret.
  int run(const std::string &line) {
    std::string text = line;
    int count = static_cast<int>(text.size());
    reply[0] = '\0';
    return process_second_level_protocol(&text[0], &count);
  }
  void expectReply(const std::string &type, const std::string &inner) {
    recorder_->script(answer({"<?xml version=\"1.0\"?><command_set_result><command type=\"" + type + "\"><result>" +
                              inner + "</result></command></command_set_result>"}));
  }
  void expectUsers(const std::vector<std::string> &names) {
    std::string inner = "<success/>";
    for (size_t i = 0; i < names.size(); i++)
      inner += "<user id='" + std::to_string(i) + "'><name>" + names[i] + "</name></user>";
    expectReply("get_user_list", inner);
  }
  void expectRights(const std::vector<std::string> &names) {
    std::string inner = "<success/>";
    for (size_t i = 0; i < names.size(); i++)
      inner += "<right id='" + std::to_string(i) + "'><name>" + names[i] + "</name><command>0</command></right>";
    expectReply("get_rights", inner);
  }
  // Waits for request i, counted from 0. If it does not come, the empty string makes the following
  // checks fail without reading past the end of the list.
  std::string sent(int i) {
    EXPECT_TRUE(recorder_->waitForConnections(i + 1));
    auto c = recorder_->connections();
    return i < static_cast<int>(c.size()) ? c[static_cast<size_t>(i)].request : std::string();
  }
  static bool has(const std::string &text, const std::string &piece) { return text.find(piece) != std::string::npos; }
};

TEST_F(SecurityTest, ListsJoinNamesByTheirSeparators) {
  // The recorder's names are UTF-8 and the legacy answer is Latin-1: the bytes C3 BC become the
  // single byte FC. User names are joined by a line feed, rights by carriage return and line feed.
  expectUsers({"admin", "J\xC3\xBCrgen"});
  EXPECT_EQ(run("GETUSER"), 0);
  EXPECT_STREQ(reply, "OK\nadmin\nJ\xFCrgen");
  EXPECT_TRUE(has(sent(0), "<command type=\"get_user_list\">"));
  expectRights({"get_time", "set_measurement"});
  EXPECT_EQ(run("GETRIGHT bob"), 0);
  EXPECT_STREQ(reply, "OK\r\nget_time\r\nset_measurement");
  EXPECT_TRUE(has(sent(1), "<user>bob</user>"));
}

TEST_F(SecurityTest, RightsTravelAsTheRecordersCommandIds) {
  struct Case {
    const char *line, *command;
  };
  // Names are replaced by their numbers, set_measurement by 36 and wildcard by 1, while "*" and a
  // number pass unchanged.
  const Case cases[] = {
      {"ADDRIGHT bob set_measurement *", "<command>36</command>"},
      {"REMOVERIGHT bob wildcard *", "<command>1</command>"},
      {"ADDRIGHT bob * *", "<command>*</command>"},
      {"ADDRIGHT bob 17 *", "<command>17</command>"},
  };
  int i = 0;
  for (const auto &c : cases) {
    expectReply("add_right", "<success/>");
    EXPECT_EQ(run(c.line), 0) << c.line;
    EXPECT_STREQ(reply, "OK");
    std::string doc = sent(i++);
    EXPECT_TRUE(has(doc, c.command)) << c.line;
    EXPECT_TRUE(has(doc, "<capability>*</capability>")) << c.line;
    EXPECT_TRUE(has(doc, "<user>bob</user>")) << c.line;
  }
  // An unknown name is refused before a connection is made, so the count below stays at the four
  // accepted lines.
  for (const char *line : {"ADDRIGHT bob foo *", "REMOVERIGHT bob invalid *"}) {
    EXPECT_EQ(run(line), 0) << line;
    EXPECT_STREQ(reply, "NOK SYNTAX") << line;
  }
  EXPECT_EQ(recorder_->connectionCount(), 4);
}

TEST_F(SecurityTest, PwdRightsAreReadOnlyFromWhatEachFlagGrants) {
  struct Case {
    std::vector<std::string> rights;
    const char *answer;
  };
  // The first digit follows change_measurement: adding it turns 0 1 1 0 into 1 1 1 0. The wildcard
  // sets all four, and it alone sets the last one here. start_measurement or
  // set_instrument_probe_data on its own sets none.
  const Case cases[] = {
      {{"set_measurement", "start_measurement", "set_instrument_probe_data", "write_sensor_id"}, "OK 0 1 1 0"},
      {{"change_measurement", "set_measurement", "start_measurement", "set_instrument_probe_data", "write_sensor_id"},
       "OK 1 1 1 0"},
      {{"wildcard"}, "OK 1 1 1 1"},
      {{"start_measurement"}, "OK 0 0 0 0"},
      {{"set_instrument_probe_data"}, "OK 0 0 0 0"},
      {{"set_measurement_x"}, "OK 0 0 0 0"},  // names compared whole
  };
  for (const auto &c : cases) {
    expectRights(c.rights);
    EXPECT_EQ(run("GETPWDRIGHTS bob"), 0);
    EXPECT_STREQ(reply, c.answer);
  }
  // Failure 6 without text means a user with no rights and gives four zeros. The same id with a
  // text is passed on as an error.
  expectReply("get_rights", "<failure id='6'></failure>");  // a user without rights
  EXPECT_EQ(run("GETPWDRIGHTS bob"), 0);
  EXPECT_STREQ(reply, "OK 0 0 0 0");
  expectReply("get_rights", "<failure id='6'>Unable to retrieve user rights</failure>");
  EXPECT_EQ(run("GETPWDRIGHTS bob"), 0);
  EXPECT_STREQ(reply, "NOK 'Unable to retrieve user rights' Unknown error");
  // Comes last because the port setting stays changed for the rest of the test. Nothing listens on
  // that port, so the connection itself fails.
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", closed_loopback_port());
  EXPECT_EQ(run("GETPWDRIGHTS bob"), 0);
  EXPECT_STREQ(reply, "NOK Communication error");
}

// Without a name the command falls back to the global login name, which the request must then
// carry as its user.
TEST_F(SecurityTest, PwdRightsWithoutANameAskTheLoggedInUser) {
  std::strcpy(_auth_user, "carol");
  expectRights({"change_measurement"});
  EXPECT_EQ(run("GETPWDRIGHTS"), 0);
  EXPECT_STREQ(reply, "OK 1 0 0 0");
  EXPECT_TRUE(has(sent(0), "<user>carol</user>"));
}

TEST_F(SecurityTest, LoginNeedsTheWholeNameListedAndTheNewCredentialsAccepted) {
  // SETPWD 0 logs out and needs no request to the recorder.
  EXPECT_EQ(run("SETPWD 0"), 0);
  EXPECT_STREQ(reply, "OK");
  EXPECT_EQ(recorder_->connectionCount(), 0);

  // A login takes two user lists. The first shows whether the name exists; the second is requested
  // with the new name and secret, which shows that the recorder accepts them.
  expectUsers({"admin"});
  expectUsers({"admin"});
  EXPECT_EQ(run("SETPWD 1 admin s3cret"), 0);
  EXPECT_STREQ(reply, "OK");
  EXPECT_STREQ(_auth_user, "admin");
  EXPECT_STREQ(_auth_secret, "s3cret");
  EXPECT_TRUE(has(sent(1), "<name>admin</name>\n    <secret>s3cret</secret>"));

  struct Case {
    const char *what;
    std::vector<std::string> first;
    bool firstRefused, secondRefused;
  };
  // "adm" is not found in a list holding just "admin", as names are compared whole. In the third
  // case the name is listed, but the request with the new secret is refused.
  const Case cases[] = {
      {"first refused", {}, true, false},
      {"part of a name", {"admin"}, false, false},
      {"second refused", {"adm", "admin"}, false, true},
  };
  for (const auto &c : cases) {
    if (c.firstRefused)
      expectReply("get_user_list", "<failure>denied</failure>");
    else
      expectUsers(c.first);
    if (c.secondRefused) expectReply("get_user_list", "<failure>bad secret</failure>");
    // Each failure answers PNOK and must leave the earlier login in place, so the user does not
    // lose a working session through a mistyped password.
    EXPECT_EQ(run("SETPWD 1 adm x"), 0) << c.what;
    EXPECT_STREQ(reply, "PNOK") << c.what;
    EXPECT_STREQ(_auth_user, "admin") << c.what;
    EXPECT_STREQ(_auth_secret, "s3cret") << c.what;
  }
  // Words after the 0 are ignored, and the login returns to the default user.
  EXPECT_EQ(run("SETPWD 0 x y"), 0);
  EXPECT_STREQ(_auth_user, "anonymous");
  EXPECT_STREQ(_auth_secret, "");
}

TEST_F(SecurityTest, ChangingTheOwnSecretCarriesItIntoTheNextSet) {
  std::strcpy(_auth_user, "admin");
  std::strcpy(_auth_secret, "old");
  // The stored secret changes on one condition out of three tried: the recorder accepts the change
  // and the name is the logged-in user's. A refusal, or a change for bob, keeps the old one.
  expectReply("change_secret", "<failure>refused</failure>");
  EXPECT_EQ(run("CHANGESECRET admin new"), 0);
  EXPECT_STREQ(_auth_secret, "old");
  expectReply("change_secret", "<success/>");
  EXPECT_EQ(run("CHANGESECRET bob other"), 0);
  EXPECT_STREQ(_auth_secret, "old");
  expectReply("change_secret", "<success/>");
  EXPECT_EQ(run("CHANGESECRET admin new"), 0);
  EXPECT_STREQ(reply, "OK");
  EXPECT_TRUE(has(sent(2), "<new_secret>new</new_secret>"));
  // Without the update in memory, the next request would still log in with the old secret.
  expectUsers({"admin"});
  run("GETUSER");
  EXPECT_TRUE(has(sent(3), "<secret>new</secret>"));
}

TEST_F(SecurityTest, AddAndRemoveUserSendTheirWords) {
  expectReply("add_user", "<success/>");
  // The name arrives in Latin-1 and has to be UTF-8 in the request, the reverse of the conversion
  // for GETUSER.
  EXPECT_EQ(run("ADDUSER J\xFCrgen pw"), 0);
  EXPECT_STREQ(reply, "OK");
  std::string doc = sent(0);
  EXPECT_TRUE(has(doc, "<user>J\xC3\xBCrgen</user>"));
  EXPECT_TRUE(has(doc, "<secret>pw</secret>"));
  expectReply("remove_user", "<failure>last administrator</failure>");
  EXPECT_EQ(run("REMOVEUSER bob"), 0);
  EXPECT_STREQ(reply, "NOK 'last administrator' Unknown error");
  EXPECT_EQ(run("ADDUSER onlyname"), 1);
}

TEST_F(SecurityTest, PasswordFileNameAndRemoveOfTheOnlineFile) {
  EXPECT_EQ(run("GETPWDFILENAME"), 0);
  EXPECT_STREQ(reply, "OK cvp2pwd.ini");
  struct Case {
    const char *line;
    int result;
  };
  // The file name is compared without regard to case and without its folder. Another file, or no
  // name at all, gives 1 and is not handled here.
  const Case cases[] = {{"REMOVE \\\\h\\komm\\00000000.RT", 0}, {"remove c:\\x\\00000000.rt", 0},
                        {"REMOVE \\\\h\\komm\\meas.def", 1}, {"REMOVE", 1}};
  for (const auto &c : cases) {
    std::string text = c.line;
    int count = static_cast<int>(text.size());
    EXPECT_EQ(process_first_level_protocol(&text[0], &count), c.result) << c.line;
    if (c.result == 0) {
      // The answer replaces the request in the same buffer, so count drops to 1 and the bytes
      // behind the "O" no longer count.
      EXPECT_EQ(count, 1);
      EXPECT_EQ(text[0], 'O');
    }
  }
}

}  // namespace
