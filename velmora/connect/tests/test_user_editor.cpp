// The recorder's users on a first-generation recorder whose user file lies
// in its folder (reached through the "Shares" mapping): the first-user
// state, adding, listing and deleting users, and that no copy of the file
// (plain passwords) stays on the PC whatever happens.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "connect/ini_path.h"
#include "connect/password_control.h"
#include "connect/user_editor.h"
#include "connect_fixture.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "link/share_paths.h"
#include "shell/messages.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

namespace fs = std::filesystem;

namespace {

// Maps share REC1 to the folder rec1, so a recorder path such as \\REC1\c:\vlm\cvp2pwd.ini lands
// in rec1/c:/vlm/cvp2pwd.ini, where "c:" is an ordinary folder name. Commands from the code under
// test reach answer(), and the tests then look at the files, the popups and the recorded commands.
class LinkUserEditorTest : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    ASSERT_EQ(InitStations(), 0);
    // mkdir makes one level at a time, so each parent stands before its children in this list.
    for (const std::string &d : {file("rec1"), file("rec1/komm"), file("rec1/c:"), file("rec1/c:/vlm"), file("message")})
      mkdir(d.c_str(), 0755);
    WriteAppIniFile("Shares", "REC1", file("rec1").c_str(), 0);
    connectAs(1, "\\\\REC1\\komm");
    recorder_ = std::make_unique<MailboxRecorder>(file("rec1/komm"));
    recorder_->respond = [this](const std::string &command) { return answer(command); };
  }
  void TearDown() override {
    // The respond handler captures this fixture, so the recorder is destroyed before the base
    // class tears down.
    recorder_.reset();
    ConnectTest::TearDown();
  }
  // Matches commands by their beginning. Whatever is not listed here, such as SETPWD, gets a plain
  // OK.
  std::string answer(const std::string &command) {
    if (command.rfind("GETPWDFILENAME", 0) == 0) return "OK c:\\vlm\\cvp2pwd.ini";
    // Read at each request, so a test can change rights_ between two steps.
    if (command.rfind("GETPWDRIGHTS", 0) == 0) return rights_;
    if (command.rfind("MOVE ", 0) == 0) {
      // The PC's copy exists while the recorder takes the file: owner-only.
      struct stat st{};
      // The mask keeps only the permission bits. Nothing is recorded when the file is missing, so
      // an entry in copyModes_ also proves that the copy existed at that moment.
      if (stat(file("message/cvp2pwd.ini").c_str(), &st) == 0) copyModes_.push_back(st.st_mode & 0777);
      if (refuseMove_) return "NOK";
      char from[300] = "", to[300] = "", a[600] = "", b[600] = "";
      // The width 299 leaves room for the terminator in the 300-byte buffers. Since %s stops at
      // white space, the paths in a MOVE must not contain blanks.
      std::sscanf(command.c_str(), "MOVE %299s %299s", from, to);
      // Both names arrive as share paths and are turned into paths of the test folder, so the
      // rename acts on the real files there.
      if (SharePath_Resolve(from, a, sizeof a) != 0 || SharePath_Resolve(to, b, sizeof b) != 0) return "NOK";
      return std::rename(a, b) == 0 ? "OK" : "NOK";
    }
    return "OK";
  }
  std::string userFile() const { return file("rec1/c:/vlm/cvp2pwd.ini"); }
  // Looks in both places where a second copy can lie: the PC's message folder and the .tmp name
  // next to the recorder's own file.
  bool copiesLeft() const {
    return fs::exists(file("message/cvp2pwd.ini")) || fs::exists(file("rec1/c:/vlm/cvp2pwd.tmp"));
  }
  // Searches inside each command, so a match may stand anywhere in the recorded text.
  bool sent(const std::string &command) const {
    for (const std::string &c : recorder_->commands)
      if (c.find(command) != std::string::npos) return true;
    return false;
  }
  // Returns 0 when the start was refused, because then no PWD_USERS panel exists. The menu item
  // number matters only to the help-cursor branch of pwdinit_start.
  int openEditor() {
    pwdinit_start(g_MenuHandle, 629, nullptr, 0);
    return cvi_test_find_panel("PWD_USERS");
  }
  // Without an attribute it reads the control's value; the default -1 marks that case.
  static int value(int panel, int control, int attribute = -1) {
    int v = 0;
    if (attribute < 0)
      GetCtrlVal(panel, control, &v);
    else
      GetCtrlAttribute(panel, control, attribute, &v);
    return v;
  }
  // Keys go one by one to the active control, so the password control that the editor installed
  // handles each of them. The beep at the ninth character depends on this.
  static void typePassword(int panel, const std::string &text) {
    SetActiveCtrl(panel, kUserPassword);
    for (char c : text) cvi_input_key(panel, c);
    cvi_test_run_until_idle();
  }
  void add(int panel, const char *name, const std::string &password) {
    SetCtrlVal(panel, kUserName, name);
    typePassword(panel, password);
    cvi_input_commit(panel, kUserAdd);
    cvi_test_run_until_idle();
  }
  // Reads the labels, which are what the user sees. The item values are the bare user names and
  // would not show whether a password appears.
  static std::vector<std::string> listLines(int list) {
    std::vector<std::string> lines;
    int n = 0;
    GetNumListItems(list, kUserList, &n);
    for (int i = 0; i < n; i++) {
      char label[300] = "";
      GetLabelFromIndex(list, kUserList, i, label);
      lines.push_back(label);
    }
    return lines;
  }
  std::unique_ptr<MailboxRecorder> recorder_;
  std::string rights_ = "OK 0 0 0 0";
  bool refuseMove_ = false;
  std::vector<unsigned> copyModes_;
};

// Collects standard output only. If popen fails, the loop is skipped and the result is empty,
// which makes the comparison in the test fail.
std::string run_command(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  char buffer[512];
  size_t n;
  while (p && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  if (p) pclose(p);
  return out;
}

TEST_F(LinkUserEditorTest, FirstUserBecomesTheAdministratorAndIsListedWithoutPassword) {
  int editor = openEditor();
  ASSERT_GT(editor, 0);
  EXPECT_EQ(value(editor, kUserSysadmin), 1);
  EXPECT_EQ(value(editor, kUserSysadmin, ATTR_DIMMED), 0);
  for (int box : {kUserCalibration, kUserInit, kUserChange}) EXPECT_EQ(value(editor, box, ATTR_DIMMED), 1) << box;
  EXPECT_EQ(value(editor, kUserShowList, ATTR_DIMMED), 1);
  // Unticking the box is undone by chkPwdSysAdmin, because the three rights boxes are still
  // dimmed.
  cvi_input_set_and_commit(editor, kUserSysadmin, 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(value(editor, kUserSysadmin), 1);  // the first user must be an administrator

  add(editor, "anna", "pw123456x");
  EXPECT_EQ(cvi_test_beeps(), 1);  // the ninth character
  ASSERT_TRUE(fs::exists(userFile()));
  // An independent reader of the file.
  std::string read = run_command(
      "python3 -c \"import configparser,sys; c=configparser.ConfigParser(); c.optionxform=str; c.read(sys.argv[1]); "
      "print(c.sections(), [(k, v.strip('\\\\\\\"')) for k, v in c['anna'].items()])\" " +
      shell_quote(userFile()));
  // Nine characters were typed and eight are stored. Setting optionxform to str keeps the case of
  // the keys, and the strip removes the quotes around the values.
  EXPECT_EQ(read,
            "['anna'] [('PWD', 'pw123456'), ('Kalibration', '0'), ('Init', '0'), ('Change', '0'), ('Sysadmin', "
            "'1')]\n");
  EXPECT_TRUE(sent("SETPWD 0 x x"));
  EXPECT_EQ(cvi_test_popups().back().message, LRST(12.042f));
  EXPECT_FALSE(copiesLeft());
  // One entry means that the copy was seen at exactly one MOVE, readable and writable by its owner
  // alone.
  EXPECT_EQ(copyModes_, (std::vector<unsigned>{0600}));
  EXPECT_EQ(value(editor, kUserShowList, ATTR_DIMMED), 0);

  // The list shows the rights, never the password.
  add(editor, "bert", "b");
  rights_ = "OK 1 1 1 1";
  cvi_input_commit(editor, kUserShowList);
  cvi_test_run_until_idle();
  int list = cvi_test_find_panel("PWD_LIST");
  ASSERT_GT(list, 0);
  std::vector<std::string> lines = listLines(list);
  ASSERT_EQ(lines.size(), 2u);
  // The name is padded to 15 characters (4 + 11), followed by a blank and eight stars. An
  // administrator shows SA, other users three digits for their rights.
  EXPECT_EQ(lines[0], "anna" + std::string(11, ' ') + " ******** SA");
  EXPECT_EQ(lines[1], "bert" + std::string(11, ' ') + " ******** 000");
  EXPECT_FALSE(copiesLeft());
}

TEST_F(LinkUserEditorTest, RefusedReturnLeavesTheRecordersFileAndNoCopy) {
  const std::string original =
      "[boss]\nPWD = \"chef\"\nKalibration = \"1\"\nInit = \"1\"\nChange = \"1\"\nSysadmin = \"1\"\n";
  writeFile(userFile(), original);
  rights_ = "OK 1 1 1 1";
  int editor = openEditor();
  ASSERT_GT(editor, 0);
  EXPECT_EQ(value(editor, kUserCalibration, ATTR_DIMMED), 0);
  // Set after the editor is open, so the refusal meets the return of the changed file: the new
  // list is written on the PC, but its MOVE is answered NOK.
  refuseMove_ = true;
  add(editor, "carl", "c");
  EXPECT_EQ(cvi_test_popups().back().title, LRST(12.060f));
  EXPECT_EQ(readFile(userFile()), original);
  EXPECT_FALSE(fs::exists(file("message/cvp2pwd.ini")));
  // send_pwd leaves as soon as the return fails, before it sends SETPWD.
  EXPECT_FALSE(sent("SETPWD 0 x x"));

  // A user that exists already is refused before anything is written.
  refuseMove_ = false;
  cvi_test_clear_popups();
  add(editor, "boss", "other");
  EXPECT_EQ(cvi_test_popups().back().message, LRST(12.040f));
  EXPECT_EQ(readFile(userFile()), original);
  EXPECT_FALSE(copiesLeft());
}

TEST_F(LinkUserEditorTest, DeletingTheOnlyUserRemovesTheFileAndLogsOut) {
  writeFile(userFile(), "[anna]\nPWD = \"pw\"\nKalibration = \"0\"\nInit = \"0\"\nChange = \"0\"\nSysadmin = \"1\"\n");
  rights_ = "OK 1 1 1 1";
  int editor = openEditor();
  ASSERT_GT(editor, 0);
  cvi_input_commit(editor, kUserShowList);
  cvi_test_run_until_idle();
  int list = cvi_test_find_panel("PWD_LIST");
  ASSERT_GT(list, 0);
  // BenutzerLoeschen acts on the selected row. With one user in the file this takes the path that
  // removes the whole file instead of writing a shorter one.
  SetCtrlIndex(list, kUserList, 0);
  cvi_input_commit(list, kUserDelete);
  cvi_test_run_until_idle();
  EXPECT_FALSE(fs::exists(userFile()));
  EXPECT_TRUE(sent("SETPWD 0 a b"));
  EXPECT_TRUE(listLines(list).empty());
  // The editor stayed open behind the list and must be back in its first-user state.
  EXPECT_EQ(value(editor, kUserSysadmin), 1);
  EXPECT_EQ(value(editor, kUserInit, ATTR_DIMMED), 1);
  EXPECT_FALSE(copiesLeft());
}

TEST_F(LinkUserEditorTest, OnlyAnAdministratorOpensTheEditor) {
  writeFile(userFile(), "[boss]\nPWD = \"chef\"\nKalibration = \"1\"\nInit = \"1\"\nChange = \"1\"\nSysadmin = \"1\"\n");
  // The file has an administrator, so this is no first user, and the default rights "OK 0 0 0 0"
  // lack the fourth one.
  EXPECT_EQ(openEditor(), 0);
  EXPECT_EQ(cvi_test_popups().back().title, LRST(12.035f));
  EXPECT_FALSE(copiesLeft());

  // This connection is turned down by kind, with a message of its own, before the rights count.
  connectAs(4, "\\\\127.0.0.1\\komm");
  cvi_test_clear_popups();
  EXPECT_EQ(openEditor(), 0);
  EXPECT_EQ(cvi_test_popups().back().message, LRST(47.173f));
}

TEST_F(LinkUserEditorTest, IniPathsOnBothSides) {
  char recorder[400] = "";
  // The station's last part, komm, is dropped and the answer's path without its "OK " is appended
  // to \\REC1.
  IniPath_RecorderPath("\\\\REC1\\komm", "OK c:\\net\\system.ini", recorder, sizeof recorder);
  EXPECT_STREQ(recorder, "\\\\REC1\\c:\\net\\system.ini");
  for (const std::string &d : {file("rec1/c:/net")}) mkdir(d.c_str(), 0755);
  writeFile(file("rec1/c:/net/system.ini"), "[network drivers]\ntransport=tcpip\n");
  char local[MAX_PATHNAME_LEN] = "";
  ASSERT_EQ(Get_Ini_Path(0, "\\\\REC1\\komm", "OK c:\\net\\system.ini", local), 0);
  EXPECT_EQ(fs::path(local), fs::path(file("message/system.ini")));
  EXPECT_EQ(readFile(local), "[network drivers]\ntransport=tcpip\n");
  EXPECT_EQ(fs::status(local).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  // A changed text shows that mode 1 really carries the PC's file to the recorder and not the
  // other way.
  writeFile(local, "[network drivers]\ntransport=other\n");
  ASSERT_EQ(Get_Ini_Path(1, "\\\\REC1\\komm", "OK c:\\net\\system.ini", local), 0);
  EXPECT_TRUE(sent("MOVE \\\\REC1\\c:\\net\\system.tmp \\\\REC1\\c:\\net\\system.ini"));
  EXPECT_EQ(readFile(file("rec1/c:/net/system.ini")), "[network drivers]\ntransport=other\n");
  EXPECT_FALSE(fs::exists(local));
  // An empty file is a failed transfer; nothing stays on the PC.
  writeFile(file("rec1/c:/net/empty.ini"), "");
  EXPECT_EQ(Get_Ini_Path(0, "\\\\REC1\\komm", "OK c:\\net\\empty.ini", local), -1);
  EXPECT_EQ(cvi_test_popups().back().message, LRST(12.048f));
  EXPECT_FALSE(fs::exists(local));
}

}  // namespace
