// The TCP/IP settings of a first-generation recorder: its two ini files on
// the recorder's share, fetched and returned through the plain-file link,
// and the commands that make the recorder take them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "service/tcp_settings.h"
#include "service_fixture.h"

namespace {

// The [TCPIP] section holds only the three address lines. NetFiles, DriverName, NBSessions,
// LANABASE and a BINDINGS line are left out on purpose, because the first test expects the saving
// to add them.
const char kProtocol[] =
    "[MS$NETBEUI]\r\nDRIVERNAME=netbeui$\r\nBINDINGS=MS$NE2CLONE\r\n\r\n"
    "[TCPIP]\r\nIPAddress0=192 168 1 10\r\nsubnetmask0=255 255 255 0\r\ndefaultgateway0=192 168 1 1\r\n";
const char kSystem[] = "[network]\r\nfilesharing=no\r\n\r\n[network drivers]\r\ntransport=ndishlp.sys,*netbeui\r\n";

// GetCtrlVal is given no buffer size, so a control read through here must hold at most 255
// characters.
std::string text(int panel, int control) {
  char value[256] = "";
  GetCtrlVal(panel, control, value);
  return value;
}

// Each test starts with both ini files in their initial state on the share and with the recorder
// connected, so a test may change or delete them without touching the next one.
class StationTcpSettings : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    net_ = share_ + "/c:/net";
    writeFile(net_ + "/protocol.ini", kProtocol);
    writeFile(net_ + "/system.ini", kSystem);
    connect(1);
    recorderMoves();
  }
  // A failed EXPECT does not end the test, so each caller still asserts that the returned panel is
  // above 0 before it uses it.
  int open() {
    EXPECT_EQ(start_TCP_panel(), 0);
    return GetActivePopup();
  }
  // The saving runs inside this call, so the recorder's replies have to be queued beforehand.
  void ok(int panel) {
    cvi_input_commit(panel, kTcpOk);
    cvi_test_run_until_idle();
  }
  // The value line of a key, as the file holds it.
  std::string line(const std::string &path, const std::string &key) {
    // The search needs a line break before the key, so a key on the very first line is not found.
    // It respects case: "DriverName" passes over the DRIVERNAME of the first section. Without a
    // closing CR LF, substr simply runs to the end of the file.
    std::string content = readFile(path);
    size_t at = content.find("\n" + key);
    if (at == std::string::npos) return "<missing>";
    size_t end = content.find("\r\n", at + 1);
    return content.substr(at + 1, end - at - 1);
  }
  std::string net_;
};

TEST_F(StationTcpSettings, TheAddressesShowWithDotsAndGoBackWithBlanks) {
  int panel = open();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(text(panel, kTcpAddress), "192.168.1.10");
  EXPECT_EQ(text(panel, kTcpSubnetMask), "255.255.255.0");
  EXPECT_EQ(text(panel, kTcpGateway), "192.168.1.1");
  // Both start with the opposite of the expected value, so a read that stores nothing fails the
  // test.
  int ticked = 0, dimmed = 1;
  GetCtrlVal(panel, kTcpGatewayBox, &ticked);
  GetCtrlAttribute(panel, kTcpGateway, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(ticked, 1);
  EXPECT_EQ(dimmed, 0);
  EXPECT_FALSE(exists(file("message/protocol.ini")));  // the local copy is gone

  // Only the address changes. The mask and the gateway must survive the way from blanks to dots
  // and back.
  SetCtrlVal(panel, kTcpAddress, "10.0.0.7");
  mailbox_->reply("OK");  // MOVE system.ini
  mailbox_->reply("OK");  // MOVE protocol.ini
  mailbox_->reply("OK");  // RENAME_TCP
  mailbox_->reply("OK");  // BOOT
  ok(panel);
  ASSERT_EQ(mailbox_->commands.size(), 4u);
  // The new content is put beside the old file as .tmp, and the MOVE gives it the ini name. Until
  // the recorder carries that out, the old file stays in force.
  EXPECT_EQ(mailbox_->commands[0], "MOVE \\\\REC\\c:\\net\\system.tmp \\\\REC\\c:\\net\\system.ini");
  EXPECT_EQ(mailbox_->commands[1], "MOVE \\\\REC\\c:\\net\\protocol.tmp \\\\REC\\c:\\net\\protocol.ini");
  EXPECT_EQ(mailbox_->commands[2], "RENAME_TCP");
  EXPECT_EQ(mailbox_->commands[3], "BOOT");
  std::string protocol = net_ + "/protocol.ini";
  EXPECT_EQ(line(protocol, "IPAddress0"), "IPAddress0 = 10 0 0 7");
  EXPECT_EQ(line(protocol, "subnetmask0"), "subnetmask0 = 255 255 255 0");
  EXPECT_EQ(line(protocol, "defaultgateway0"), "defaultgateway0 = 192 168 1 1");
  EXPECT_EQ(line(protocol, "NetFiles"), "NetFiles = c:\\net");
  EXPECT_EQ(line(protocol, "DriverName"), "DriverName = TCPIP$");
  EXPECT_EQ(line(protocol, "NBSessions"), "NBSessions = 6");
  EXPECT_EQ(line(protocol, "LANABASE"), "LANABASE = 1");
  // The search for BINDINGS starts at [TCPIP], since the section before it has a line of the same
  // name. If [TCPIP] were missing, the search would start past the end and fail the test.
  size_t tcp = readFile(protocol).find("[TCPIP]");
  EXPECT_NE(readFile(protocol).find("BINDINGS = MS$NE2CLONE", tcp), std::string::npos);
  EXPECT_EQ(line(net_ + "/system.ini", "transport"), "transport = ndishlp.sys,*netbeui,tcpdrv.dos,nemm.dos");
  EXPECT_EQ(shown(), std::vector<std::string>{"47.142|47.141"});
  EXPECT_EQ(GetActivePopup(), 0);
  EXPECT_FALSE(exists(net_ + "/protocol.tmp"));
  EXPECT_FALSE(exists(file("message/protocol.ini")));
  EXPECT_FALSE(exists(file("message/system.ini")));
}

TEST_F(StationTcpSettings, AnUntickedGatewayIsWrittenAsOneBlank) {
  int panel = open();
  ASSERT_GT(panel, 0);
  // The box is set and committed as a user would do it, because SetCtrlVal alone raises no event
  // and the gateway field would not react.
  cvi_input_set_and_commit(panel, kTcpGatewayBox, 0);
  cvi_test_run_until_idle();
  int dimmed = 0;
  GetCtrlAttribute(panel, kTcpGateway, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);
  EXPECT_EQ(text(panel, kTcpGateway), "");
  for (int i = 0; i < 4; i++) mailbox_->reply("OK");
  ok(panel);
  std::string content = readFile(net_ + "/protocol.ini");
  size_t at = content.find("defaultgateway0");
  ASSERT_NE(at, std::string::npos);
  // The line is cut just before its CR LF, so that blanks at its end stay in the compared text.
  size_t end = content.find("\r\n", at);
  std::string raw = content.substr(at, end - at);
  // The key, its delimiter and exactly one blank as the value.
  EXPECT_TRUE(raw == "defaultgateway0= " || raw == "defaultgateway0 =  ") << "[" << raw << "]";
}

TEST_F(StationTcpSettings, ARefusedFieldLeavesBothFilesAsTheyWere) {
  // One case per field: a mask of three numbers, an address with a letter behind it, and a gateway
  // of zeros. The message repeats the refused text after the field's name.
  struct Case {
    int control;
    const char *value;
    const char *popup;
  } cases[] = {
      {kTcpSubnetMask, "255.255.0", "47.136|SUBNETMASK: 255.255.0 47.135"},
      {kTcpAddress, "1.2.3.4x", "47.134|TCP/IP: 1.2.3.4x 47.133"},
      {kTcpGateway, "0.0.0.0", "47.138|GATEWAY: 0.0.0.0 47.137"},
  };
  // These copies are what cmp holds the share's files against, byte for byte.
  writeFile(file("protocol.before"), kProtocol);
  writeFile(file("system.before"), kSystem);
  for (const Case &c : cases) {
    int panel = open();
    ASSERT_GT(panel, 0);
    // The list would otherwise still hold the message of the case before.
    cvi_test_clear_popups();
    SetCtrlVal(panel, c.control, c.value);
    ok(panel);
    EXPECT_EQ(shown(), std::vector<std::string>{c.popup});
    EXPECT_EQ(GetActivePopup(), panel);
    EXPECT_TRUE(mailbox_->commands.empty());
    std::string cmp = "cmp -s " + shell_quote(file("protocol.before")) + " " + shell_quote(net_ + "/protocol.ini") +
                      " && cmp -s " + shell_quote(file("system.before")) + " " + shell_quote(net_ + "/system.ini");
    EXPECT_EQ(std::system(cmp.c_str()), 0) << c.value;
    // A refusal leaves the popup open, so each case has to cancel it before the next one opens its
    // own.
    cvi_input_commit(panel, kTcpCancel);
    cvi_test_run_until_idle();
    EXPECT_EQ(GetActivePopup(), 0);
  }
}

TEST_F(StationTcpSettings, ARefusedRenameClosesThePopupWithoutRestart) {
  int panel = open();
  ASSERT_GT(panel, 0);
  // The two OK answer the MOVE commands, the NOK answers RENAME_TCP. A count of three commands
  // then proves that no BOOT followed.
  mailbox_->reply("OK");
  mailbox_->reply("OK");
  mailbox_->reply("NOK");
  ok(panel);
  ASSERT_EQ(mailbox_->commands.size(), 3u);
  EXPECT_EQ(mailbox_->commands[2], "RENAME_TCP");
  EXPECT_EQ(shown(), std::vector<std::string>{"47.140|47.139"});
  EXPECT_EQ(GetActivePopup(), 0);
}

TEST_F(StationTcpSettings, AFileThatCannotBeFetchedOpensNothing) {
  std::remove((net_ + "/protocol.ini").c_str());
  EXPECT_EQ(start_TCP_panel(), -1);
  EXPECT_EQ(GetActivePopup(), 0);
  // An empty file is a failed copy with its message.
  writeFile(net_ + "/protocol.ini", "");
  EXPECT_EQ(start_TCP_panel(), -1);
  // The list covers both attempts: the missing file gave no message, only the empty one did.
  EXPECT_EQ(shown(), std::vector<std::string>{"12.047|12.048"});
}

TEST_F(StationTcpSettings, AFileTheRecorderDoesNotTakeStopsTheSaving) {
  int panel = open();
  ASSERT_GT(panel, 0);
  SetCtrlVal(panel, kTcpAddress, "10.0.0.7");
  mailbox_->onCommand = nullptr;  // the recorder moves nothing and refuses
  mailbox_->reply("NOK");
  ok(panel);
  // The first refused MOVE ends the saving, so protocol.ini is not even tried. Unlike after a
  // refused RENAME_TCP, the popup stays open.
  EXPECT_EQ(mailbox_->commands.size(), 1u);
  EXPECT_EQ(readFile(net_ + "/protocol.ini"), kProtocol);
  EXPECT_EQ(readFile(net_ + "/system.ini"), kSystem);
  EXPECT_EQ(shown(), std::vector<std::string>{"12.060|12.059"});
  EXPECT_EQ(GetActivePopup(), panel);
  EXPECT_FALSE(exists(file("message/system.ini")));
}

}  // namespace
