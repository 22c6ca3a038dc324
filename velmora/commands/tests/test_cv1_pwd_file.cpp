// The legacy password file and MOVE against the scripted fake recorder: the
// requests sent for a temporary file, and the file read from the recorder.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/cv1_bindings.h"
#include "commands/cv1_frame.h"
#include "commands/cv1_pwd_file.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_emulation.h"
#include "link/tests/cv2_fixture.h"

namespace {

class PwdTest : public Cv2Test {
 protected:
  void SetUp() override {
    Cv2Test::SetUp();
    ASSERT_EQ(Cv1Commands_Bind(), 0);
    std::strcpy(emul_tab[1].host, "127.0.0.1");
    std::strcpy(_auth_user, "admin");
  }
  void TearDown() override {
    std::strcpy(_auth_user, _def_user);
    emul_tab[1].host[0] = '\0';
    Cv2Test::TearDown();
  }
  // Queues one answer for one request. The order of these calls has to match the order of the
  // requests; the type is not what pairs them, as tests answer add_right with a reply of type "x".
  void expectReply(const std::string &type, const std::string &inner) {
    recorder_->script(answer({"<?xml version=\"1.0\"?><command_set_result><command type=\"" + type + "\"><result>" +
                              inner + "</result></command></command_set_result>"}));
  }
  void expectOk(const std::string &type) { expectReply(type, "<success/>"); }
  void expectUsers(const std::vector<std::string> &names) {
    std::string inner = "<success/>";
    for (size_t i = 0; i < names.size(); i++)
      inner += "<user id='" + std::to_string(i) + "'><name>" + names[i] + "</name></user>";
    expectReply("get_user_list", inner);
  }
  void expectRights(const std::vector<std::string> &names) {
    // A user without rights is reported by the recorder as failure 6 with no text, not as an empty
    // success list.
    if (names.empty()) return expectReply("get_rights", "<failure id='6'></failure>");
    std::string inner = "<success/>";
    for (size_t i = 0; i < names.size(); i++)
      inner += "<right id='" + std::to_string(i) + "'><name>" + names[i] + "</name></right>";
    expectReply("get_rights", inner);
  }
  static void writeTmp(const std::string &content) { std::ofstream("cvp2pwd.tmp", std::ios::binary) << content; }
  // The flags are passed as change, init, cal, sys but written as Kalibration, Init, Change,
  // Sysadmin, so section("bob", "pw1", 1, 0, 0, 0) sets Change and nothing else. The password
  // "******" stands for one that is not to be changed.
  static std::string section(const std::string &user, const char *pwd, int change, int init, int cal, int sys) {
    std::ostringstream s;
    s << "[" << user << "]\nPWD = \"" << pwd << "\"\nKalibration = \"" << cal << "\"\nInit = \"" << init
      << "\"\nChange = \"" << change << "\"\nSysadmin = \"" << sys << "\"\n";
    return s.str();
  }
  // Runs MOVE on the temporary file and gives back its answer. The call returns 0 for "NOK" as
  // well as for "OK", so callers must compare the text. The temporary file has to be gone after
  // either outcome, since it may hold new passwords.
  std::string move() {
    std::string line = "MOVE cvp2pwd.tmp cvp2pwd.ini";
    int count = static_cast<int>(line.size());
    EXPECT_EQ(process_second_level_protocol(&line[0], &count), 0);
    EXPECT_FALSE(std::filesystem::exists("cvp2pwd.tmp"));
    return reply;
  }
  // The requests after the first n as "type:user:command:capability" lines
  // (the fields a security command set carries), in order.
  std::vector<std::string> requests(size_t from = 0) {
    std::vector<std::string> out;
    auto connections = recorder_->connections();
    for (size_t i = from; i < connections.size(); i++) {
      const std::string &doc = connections[i].request;
      // The login at the head of a request has a secret of its own. Fields are therefore searched
      // from the command on, or add_user would show the login's secret instead of the new user's.
      const size_t own = doc.find("<command type");
      auto field = [&](const std::string &name) {
        size_t a = doc.find("<" + name + ">", own);
        if (a == std::string::npos) return std::string();
        // Skips the name and its two angle brackets, 4 + 2 = 6 characters for "<user>". A missing
        // field gives an empty string, so get_user_list comes out as "get_user_list:".
        a += name.size() + 2;
        return doc.substr(a, doc.find('<', a) - a);
      };
      // 15 is the length of the searched text up to and including the opening quote.
      size_t t = doc.find("<command type=\"") + 15;
      std::string type = doc.substr(t, doc.find('"', t) - t);
      std::string line = type + ":" + field("user");
      if (type == "add_right" || type == "remove_right") {
        // The id of the right is in an inner command element behind the description, apart from
        // the outer one that carries the type. A document without a description would make substr
        // throw here.
        size_t c = doc.find("</description>", doc.find("<command type"));
        std::string rest = doc.substr(c);
        size_t a = rest.find("<command>") + 9;
        line += ":" + rest.substr(a, rest.find('<', a) - a) + ":" + field("capability");
      }
      if (type == "add_user") line += ":" + field("secret");
      out.push_back(line);
    }
    return out;
  }
};

// Only bob is new. The admin section causes no request because it is the own user, and anonymous
// stays although the file does not name it.
TEST_F(PwdTest, ANewChangeUserGetsItsSecretTheReadSetAndChangeNothingMore) {
  writeTmp(section("admin", "******", 0, 0, 0, 1) + section("bob", "pw1", 1, 0, 0, 0));
  expectUsers({"admin", "anonymous"});
  // More replies than the 23 requests needed (one add_user, 22 rights), so that surplus requests
  // would be answered too and show up in the count instead of ending MOVE early.
  for (int i = 0; i < 40; i++) expectOk("x");
  EXPECT_EQ(move(), "OK");
  auto sent = requests(1);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], "add_user:bob:pw1");
  std::vector<std::string> rights(sent.begin() + 1, sent.end());
  EXPECT_EQ(rights.size(), 15u + 1u + 6u);
  for (const auto &r : rights) EXPECT_EQ(r.rfind("add_right:bob:", 0), 0u) << r;
}

// MOVE sends just the difference between the rights present and those the flags ask for. The 15
// read rights are there already and are not sent again, and my_own_right, which belongs to no
// flag, is not removed.
TEST_F(PwdTest, FlagsMoveOnlyTheRightsTheyStandFor) {
  // Change 1 -> 0 with Init 1: change_measurement goes, start stays.
  writeTmp(section("carol", "******", 0, 1, 0, 0));
  expectUsers({"admin", "anonymous", "carol"});
  std::vector<std::string> present = {"get_time", "get_device_info", "get_user_list", "get_rights", "get_status",
                                      "get_measurement_list", "get_measurement", "get_instrument_probe_data",
                                      "read_sensor_id", "get_gps", "manual_trigger", "get_event_list",
                                      "get_capability_record_list", "get_capability_record_data",
                                      "get_trigger_record_data", "start_measurement", "write_daemon_configuration",
                                      "set_hardware_configuration", "request_configure", "request_capability",
                                      "request_trigger", "change_measurement", "my_own_right"};
  expectRights(present);
  for (int i = 0; i < 10; i++) expectOk("x");
  EXPECT_EQ(move(), "OK");
  // Skips get_user_list and get_rights, leaving the changes. The comparison also fixes their
  // order, the additions before the removal.
  auto sent = requests(2);
  const std::vector<std::string> expected = {"add_right:carol:36:*", "add_right:carol:44:*",
                                             "remove_right:carol:37:*"};
  EXPECT_EQ(sent, expected);
}

// Covers three starts: dave loses the wildcard, erin gains it, and fred has it already. The
// Kalibration flag of erin adds nothing beside Sysadmin, as the wildcard is the one right she is
// given.
TEST_F(PwdTest, SysadminSwitchesBetweenTheWildcardAndSpecificRights) {
  writeTmp(section("dave", "******", 0, 0, 0, 0) + section("erin", "******", 0, 0, 1, 1) +
           section("fred", "******", 0, 0, 0, 1));
  expectUsers({"admin", "dave", "erin", "fred"});
  expectRights({"wildcard"});  // dave
  // One removal of the wildcard and 15 read rights. The number must be exact, because the next
  // reply in the queue is the rights list for erin.
  for (int i = 0; i < 16; i++) expectOk("x");
  expectRights({"get_time", "set_measurement"});  // erin
  for (int i = 0; i < 3; i++) expectOk("x");
  expectRights({"wildcard"});  // fred: nothing
  EXPECT_EQ(move(), "OK");
  auto sent = requests(1);
  // 17 requests for dave (get_rights, one removal, 15 additions), 4 for erin and 1 for fred make
  // 22.
  ASSERT_GE(sent.size(), 22u);
  EXPECT_EQ(sent[1], "remove_right:dave:*:*");  // before anything is added
  EXPECT_EQ(sent[2], "add_right:dave:15:*");
  const std::vector<std::string> erin = {"get_rights:erin", "remove_right:erin:15:*", "remove_right:erin:36:*",
                                         "add_right:erin:*:*", "get_rights:fred"};
  EXPECT_EQ(std::vector<std::string>(sent.end() - 5, sent.end()), erin);
}

// The sections for anonymous and admin carry flags that differ from a plain reader's or from a
// sysadmin's, yet neither user is even asked for rights. bob already has the 15 read rights, so
// get_rights is his one request.
TEST_F(PwdTest, UsersNamedStayAndOthersGoButNeverTheDefaultOrTheOwnUser) {
  writeTmp(section("anonymous", "******", 1, 1, 1, 1) + section("admin", "******", 0, 0, 0, 0) +
           section("bob", "******", 0, 0, 0, 0));
  expectUsers({"admin", "anonymous", "bob", "old1", "old2"});
  expectRights({"get_time", "get_device_info", "get_user_list", "get_rights", "get_status", "get_measurement_list",
                "get_measurement", "get_instrument_probe_data", "read_sensor_id", "get_gps", "manual_trigger",
                "get_event_list", "get_capability_record_list", "get_capability_record_data",
                "get_trigger_record_data"});
  expectOk("remove_user");
  expectOk("remove_user");
  EXPECT_EQ(move(), "OK");
  // Users missing from the file are removed after those in it have been dealt with.
  const std::vector<std::string> expected = {"get_rights:bob", "remove_user:old1", "remove_user:old2"};
  EXPECT_EQ(requests(1), expected);
}

// The file is checked as a whole before the first connection, so a fault in a later section cannot
// leave the recorder half changed.
TEST_F(PwdTest, ABadTemporaryFileSendsNothing) {
  const std::string cases[] = {
      "",                                                                        // no sections
      "[bob]\nPWD = \"x\"\nKalibration = \"0\"\nChange = \"0\"\nSysadmin = \"0\"\n",  // no Init
      section("bob", "x", 0, 0, 0, 0) + section("bob", "y", 1, 0, 0, 0),        // a name twice
  };
  for (const auto &c : cases) {
    writeTmp(c);
    EXPECT_EQ(move(), "NOK");
    EXPECT_EQ(recorder_->connectionCount(), 0) << c;
  }
  // The last move() in the loop has already deleted the temporary file, so this call finds none.
  EXPECT_EQ(move(), "NOK");  // no file at all
  EXPECT_EQ(recorder_->connectionCount(), 0);
}

// The refused right for bob ends the run: the user list, add_user and the first add_right make
// three connections. Nothing is sent for zed, and nothing is sent to take bob back.
TEST_F(PwdTest, TheFirstRefusalEndsMove) {
  writeTmp(section("bob", "pw", 1, 0, 0, 0) + section("zed", "pw", 1, 0, 0, 0));
  expectUsers({"admin"});
  expectOk("add_user");
  expectReply("add_right", "<failure>refused</failure>");
  EXPECT_EQ(move(), "NOK");
  ASSERT_TRUE(recorder_->waitForConnections(3));
  EXPECT_EQ(recorder_->connectionCount(), 3);
}

TEST_F(PwdTest, ReadingThePasswordFileGivesOneSectionPerUserOrNothing) {
  // Opening for reading asks for the user list and then for the rights of each user in list order,
  // which is also the order of the sections.
  expectUsers({"admin", "bob"});
  expectRights({"wildcard"});
  expectRights({"set_measurement", "start_measurement"});
  FILE *file = nullptr;
  ASSERT_EQ(cv1_open_pwd_file(&file, "rb"), 1);
  std::fclose(file);
  std::ifstream in("cvp2pwd.vlm");
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  size_t admin = text.find("[admin]"), bob = text.find("[bob]");
  ASSERT_NE(admin, std::string::npos);
  ASSERT_NE(bob, std::string::npos);
  EXPECT_LT(admin, bob);
  std::string bobPart = text.substr(bob);
  // The file shows a mask in place of the password. bob's two rights together give Init but not
  // Change.
  EXPECT_NE(bobPart.find("******"), std::string::npos);
  EXPECT_NE(bobPart.find("Init = \"1\""), std::string::npos);
  EXPECT_NE(bobPart.find("Change = \"0\""), std::string::npos);
  EXPECT_NE(bobPart.find("Sysadmin = \"0\""), std::string::npos);
  // The stream was closed above, so the pointer is cleared to keep it from being closed twice. The
  // close call still deletes cvp2pwd.vlm when it is given a null stream.
  file = nullptr;
  cv1_close_pwd_file(&file);
  EXPECT_FALSE(std::filesystem::exists("cvp2pwd.vlm"));

  expectUsers({"admin", "bob"});
  expectRights({"wildcard"});
  // The second user's rights fail after the first user's were read. The open then fails
  // altogether, because a partial file written back would remove the users it lacks.
  expectReply("get_rights", "<failure>database locked</failure>");
  EXPECT_EQ(cv1_open_pwd_file(&file, "rb"), 0);
  EXPECT_EQ(file, nullptr);
}

TEST_F(PwdTest, TheTemporaryFileIsTheOwnersOnly) {
  FILE *file = nullptr;
  ASSERT_EQ(cv1_open_pwd_tmp_file(&file, "wb"), 1);
  struct stat info {};
  // Looked at while the file is open and still empty: the restricted mode has to hold before the
  // first password is written.
  ASSERT_EQ(stat("cvp2pwd.tmp", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(cv1_close_pwd_tmp_file(&file), 1);
  cv1_remove_pwd_tmp_file();
  EXPECT_FALSE(std::filesystem::exists("cvp2pwd.tmp"));
}

// The program ending while the temporary file is still there (a MOVE never
// sent) takes the new secrets in it along.
TEST_F(PwdTest, TheTemporaryFileGoesWhenTheProgramEnds) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child keeps this folder
  // The child leaves with std::_Exit on a failed step, which skips exit handlers and gives codes 2
  // or 3. Only std::exit(0) runs the handlers, so code 0 followed by a missing file shows that the
  // normal end of the program deletes it.
  EXPECT_EXIT(
      {
        FILE *file = nullptr;
        if (cv1_open_pwd_tmp_file(&file, "wb") != 1) std::_Exit(2);
        std::fputs(section("bob", "new-secret", 0, 1, 0, 0).c_str(), file);
        cv1_close_pwd_tmp_file(&file);
        if (!std::filesystem::exists("cvp2pwd.tmp")) std::_Exit(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists("cvp2pwd.tmp"));
}

// A first-level request as the mailbox emulation answers it; the whole
// answer (data included) in *data.
std::string request(const std::string &text, std::string *data = nullptr) {
  // Request and answer share one buffer, and count goes in as the request's length and comes back
  // as the answer's. The returned string stops at the first zero byte, so binary answers have to
  // be taken from data.
  std::vector<char> buffer(kLegacyExchangeSize, '\0');
  std::memcpy(buffer.data(), text.data(), text.size());
  int count = static_cast<int>(text.size());
  process_first_level_protocol(buffer.data(), &count);
  if (data) *data = std::string(buffer.data(), static_cast<size_t>(count));
  return std::string(buffer.data(), std::strlen(buffer.data()));
}

// FWRITE's text: the parameters, the bytes at offset 50.
std::string fwrite_request(int handle, const std::string &bytes) {
  // For 4 bytes to handle 8 the text "FWRITE 4 8 50" with its line end takes 15 bytes, and 35 zero
  // bytes fill it up to offset 50. The parameters must fit in those 50 bytes, or resize would cut
  // them.
  std::string text = "FWRITE " + std::to_string(bytes.size()) + " " + std::to_string(handle) + " 50\r\n";
  text.resize(50, '\0');
  return text + bytes;
}

// The password file kinds as the PC program uses them through the file
// commands: the file read (7) built from the recorder and gone at the
// close, the file written back (8), and the temporary file (9) written,
// closed and applied by MOVE.
TEST_F(PwdTest, PasswordFileKindsThroughTheFileCommands) {
  expectUsers({"admin", "bob"});
  expectRights({"wildcard"});
  expectRights({"set_measurement", "start_measurement"});
  EXPECT_EQ(request("fopen \\\\h\\komm\\CVP2PWD.INI rb\r\n"), "O7");
  // Seeking to the end answers with the position, which is the file's size. The seek back to 0 is
  // needed before FREAD can deliver the content.
  const std::string end = request("FSEEK 7 0 SEEK_END\r\n");
  ASSERT_EQ(end.rfind("O", 0), 0u) << end;
  const int size = std::stoi(end.substr(1));
  ASSERT_GT(size, 0);
  EXPECT_EQ(request("FSEEK 7 0 SEEK_SET\r\n"), "O0");
  std::string data;
  request("FREAD " + std::to_string(size) + " 7\r\n", &data);
  ASSERT_EQ(data.substr(0, 1), "O");
  EXPECT_NE(data.find("[admin]"), std::string::npos) << data;
  EXPECT_NE(data.find("[bob]"), std::string::npos) << data;
  EXPECT_EQ(data.find("[anonymous]"), std::string::npos) << data;
  EXPECT_EQ(request("FTELL 7\r\n"), "O" + std::to_string(size));
  EXPECT_EQ(request("FCLOSE 7\r\n"), "O0");
  EXPECT_FALSE(std::filesystem::exists("cvp2pwd.vlm"));

  // Rights that cannot be read: no file at all.
  expectUsers({"admin", "bob"});
  expectRights({"wildcard"});
  expectReply("get_rights", "<failure>database locked</failure>");
  EXPECT_EQ(request("fopen \\\\h\\komm\\cvp2pwd.ini rb\r\n"), "N");
  EXPECT_FALSE(std::filesystem::exists("cvp2pwd.vlm"));

  // Written back under its own name (8): a local file only, gone at the close.
  const int before = recorder_->connectionCount();
  EXPECT_EQ(request("fopen \\\\h\\komm\\cvp2pwd.ini wb\r\n"), "O8");
  request(fwrite_request(8, "[x]\n"), &data);
  // FWRITE answers "O" and the number of bytes written as four bytes, lowest first. The length 5
  // is given explicitly because the string would otherwise end at the first zero.
  EXPECT_EQ(data, std::string("O\x04\0\0\0", 5));
  EXPECT_EQ(request("FCLOSE 8\r\n"), "O0");
  EXPECT_FALSE(std::filesystem::exists("cvp2pwd.vlm"));
  EXPECT_EQ(recorder_->connectionCount(), before);

  // The temporary file: written through kind 9, owner-only, applied by MOVE.
  EXPECT_EQ(request("fopen \\\\h\\komm\\cvp2pwd.tmp wb\r\n"), "O9");
  const std::string sections = section("admin", "******", 0, 0, 0, 1) + section("bob", "pw1", 1, 0, 0, 0);
  request(fwrite_request(9, sections), &data);
  // The two sections are 80 and 75 bytes long, 155 together. That fits in the lowest byte, so the
  // other three are zero; this comparison would fail from 256 bytes on.
  EXPECT_EQ(data, std::string("O") + static_cast<char>(sections.size()) + std::string(3, '\0'));
  EXPECT_EQ(request("FCLOSE 9\r\n"), "O0");
  struct stat info {};
  // Unlike kinds 7 and 8, this file has to outlive its FCLOSE, as MOVE reads it afterwards.
  ASSERT_EQ(stat("cvp2pwd.tmp", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::ifstream written("cvp2pwd.tmp", std::ios::binary);
  std::stringstream bytes;
  bytes << written.rdbuf();
  EXPECT_EQ(bytes.str(), sections);
  expectUsers({"admin", "anonymous"});
  for (int i = 0; i < 40; i++) expectOk("x");
  EXPECT_EQ(move(), "OK");
  // The extra 1 skips the get_user_list that MOVE sends first.
  auto sent = requests(static_cast<size_t>(before) + 1);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], "add_user:bob:pw1");
}

}  // namespace
