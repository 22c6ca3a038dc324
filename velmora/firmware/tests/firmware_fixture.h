// Fixture of the installation tests: a second-generation recorder connected
// through the in-process link (the scripted fake recorder answers its XML,
// a second fake takes uploads), "FirmWareUpDate.ini" and signed packages in
// the program folder, made with the openssl tool.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "connect/tests/connect_fixture.h"

class FirmwareTest : public ConnectTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  void connectSecondGeneration();
  void logIn(const char *user = "admin", const char *secret = "s3cret");
  // Runs a shell command in the program folder; its exit code.
  int sh(const std::string &command);
  // A signed package (payload, Ed25519 signature of the payload, marker) made
  // by openssl with the key "key.pem"; the public key is "pub.pem".
  std::string signedPackage(const std::string &name, const std::string &payload, const std::string &key = "key");
  void expectRights(const std::vector<std::string> &names);
  void expectDeviceInfo() { expectReply("get_device_info", "<success/><name>rec01</name><type>CORVAN2</type>"); }
  std::string readFile(const std::string &path);
  // The log lines of the installation dialog.
  std::vector<std::string> logLines();
  std::unique_ptr<FakeRecorder> upload_;
};
