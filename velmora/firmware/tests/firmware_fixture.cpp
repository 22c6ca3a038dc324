/*
 * Prepares the program folder, signing keys and fake recorders that the installation tests run
 * against. SetUp writes the upload port and public key path into the application's settings, so
 * the installation finds the second fake and checks packages against the test key. Tests then
 * connect, log in, script replies and build packages, and read the outcome back through logLines.
 */
#include "firmware_fixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "commands/cv1_frame.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "firmware/firmware.h"
#include "firmware/firmware_dialog.h"
#include "link/mailbox_emulation.h"
#include "link/netbios_client.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

void FirmwareTest::SetUp() {
  ConnectTest::SetUp();
  ASSERT_EQ(InitStations(), 0);
  Firmware_RegisterCallbacks();
  upload_ = std::make_unique<FakeRecorder>();
  WriteAppIniFile_Integer("PROGRAM", "RecorderUploadPort", upload_->port());
  WriteAppIniFile("PROGRAM", "FirmwareKey", file("pub.pem").c_str(), 0);
  // "key" signs acceptable packages and pub.pem is its public half; "other" makes well-formed
  // signatures that must fail the check.
  ASSERT_EQ(sh("openssl genpkey -algorithm ed25519 -out key.pem && openssl pkey -in key.pem -pubout -out pub.pem && "
               "openssl genpkey -algorithm ed25519 -out other.pem"),
            0);
}

void FirmwareTest::TearDown() {
  upload_.reset();
  cvi_test_set_popup_responder(nullptr);
  ConnectTest::TearDown();
}

void FirmwareTest::connectSecondGeneration() {
  g_Interface_tcp = 1;
  char probe[] = "127.0.0.1";
  init_netbios_communication(probe, 2);
  setkomm(3);
  SetStationAttr(0, 0, 6, 0);  // the connection dialogs' own station
  SetDirectDevice(4, "\\\\127.0.0.1\\komm", "4711", "127.0.0.1", 1, "V1");
}

void FirmwareTest::logIn(const char *user, const char *secret) {
  std::strcpy(_auth_user, user);
  std::strcpy(_auth_secret, secret);
}

// The parentheses put the whole command list under the folder change and the redirection. On POSIX
// std::system returns a wait status, where exit code 1 reads as 256, so compare the result with 0.
int FirmwareTest::sh(const std::string &command) {
  std::string line = "cd '" + dir_ + "' && (" + command + ") >/dev/null 2>&1";
  return std::system(line.c_str());
}

std::string FirmwareTest::readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string FirmwareTest::signedPackage(const std::string &name, const std::string &payload, const std::string &key) {
  writeFile(file(name + ".payload"), payload);
  // The file is payload, 64-byte signature, then 8-byte marker: a payload of 4017 bytes gives
  // 4089. Tests that tamper with bytes counted from the end depend on this order.
  EXPECT_EQ(sh("openssl pkeyutl -sign -rawin -inkey " + key + ".pem -in " + name + ".payload -out " + name +
               ".sig && cat " + name + ".payload " + name + ".sig > " + name + " && printf CV2FWSG1 >> " + name),
            0);
  return readFile(file(name));
}

void FirmwareTest::expectRights(const std::vector<std::string> &names) {
  std::string inner = "<success/>";
  for (size_t i = 0; i < names.size(); i++)
    inner += "<right id='" + std::to_string(i) + "'><name>" + names[i] + "</name></right>";
  expectReply("get_rights", inner);
}

// Lines keep their colour escapes, so look for a text within a line instead of comparing whole
// lines. Without an open dialog the list is empty.
std::vector<std::string> FirmwareTest::logLines() {
  std::vector<std::string> lines;
  int panel = cvi_test_find_panel("VLMINS");
  if (panel <= 0) return lines;
  int count = 0;
  GetNumListItems(panel, kInstallLog, &count);
  for (int i = 0; i < count; i++) {
    char text[1024] = "";
    GetLabelFromIndex(panel, kInstallLog, i, text);
    lines.push_back(text);
  }
  return lines;
}
