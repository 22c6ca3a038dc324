// Fixture of the service-command translators: the bound dispatcher, the
// fake recorder as the mailbox's recorder, replies in the recorder's form,
// and the documents it received read back by xmllint.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "commands/cv1_bindings.h"
#include "commands/cv1_frame.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_emulation.h"
#include "link/tests/cv2_fixture.h"
#include "xml/tests/xml_check.h"

class DeviceTest : public Cv2Test {
 protected:
  void SetUp() override {
    Cv2Test::SetUp();
    ASSERT_EQ(Cv1Commands_Bind(), 0);
    std::strcpy(emul_tab[1].host, "127.0.0.1");
  }
  void TearDown() override {
    Cv1Frame_FailDocumentBufferForTests(0);
    std::strcpy(_auth_user, _def_user);
    _auth_secret[0] = '\0';
    emul_tab[1].host[0] = '\0';
    Cv2Test::TearDown();
  }
  void logIn() {
    std::strcpy(_auth_user, "admin");
    std::strcpy(_auth_secret, "s3cret");
  }
  // A line through the dispatcher as the mailbox write hands it over.
  int run(const std::string &line) {
    std::string text = line;
    int count = static_cast<int>(text.size());
    reply[0] = '\0';
    reply_size = 0;
    return process_second_level_protocol(&text[0], &count);
  }
  std::string answer() const { return std::string(reply); }
  static std::string replyOf(const std::string &type, const std::string &inner) {
    return "<?xml version=\"1.0\"?>\n<command_set_result><command type=\"" + type + "\"><result>" + inner +
           "</result></command></command_set_result>";
  }
  void expectReply(const std::string &type, const std::string &inner) {
    recorder_->script(answer_({replyOf(type, inner)}));
  }
  void expectRaw(const std::string &text) { recorder_->script(answer_({text})); }
  // An administration action's reply: success, the code (none when empty)
  // and the response.
  void expectAction(const std::string &code, const std::string &response) {
    expectReply("administer", "<success/><action><success/>" +
                                  (code.empty() ? std::string() : "<code>" + code + "</code>") + "<response>" +
                                  response + "</response></action>");
  }
  // The document of the ith connection, its terminating zero removed.
  std::string sent(int i) {
    EXPECT_TRUE(recorder_->waitForConnections(i + 1));
    auto c = recorder_->connections();
    std::string doc = i < static_cast<int>(c.size()) ? c[static_cast<size_t>(i)].request : std::string();
    while (!doc.empty() && doc.back() == '\0') doc.pop_back();
    return doc;
  }
  std::string value(int i, const std::string &path) { return xmllint_xpath(sent(i), "string(" + path + ")"); }
  std::string commandType(int i) { return value(i, "/command_set/command/@type"); }
  static std::string padded(const std::string &text) {
    std::string line = text.substr(0, 128);
    line.resize(128, ' ');
    return line;
  }

 private:
  static FakeAnswer answer_(std::vector<std::string> pieces) {
    FakeAnswer a;
    a.pieces = std::move(pieces);
    return a;
  }
};
