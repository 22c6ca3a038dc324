// Fixtures of the connection dialogs' tests. ConnectTest: the shell's main
// window, the program type, the dialogs' callbacks and the legacy commands
// bound to the scripted fake recorder (second generation, ping disabled as
// the probe would try the standard port), the PC clock pinned.
// MailboxRecorder: a first-generation recorder's "komm" folder (reached
// through the "Shares" mapping) that answers each command from a script on
// the virtual clock.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "link/tests/cv2_fixture.h"

// The PC clock of the tests (UTC) and its time as the recorder's
// get_time answer gives it.
extern const char kPinnedTime[];
std::string recorder_time_reply(long long unixSeconds);
long long pinned_unix_seconds(void);

class ConnectTest : public Cv2Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void expectReply(const std::string &type, const std::string &inner);
  // Popups shown as "title: text".
  std::vector<std::string> shown() const { return popupTexts(); }
  bool shownText(const std::string &part) const;
  bool checked(int item) const;
  // Types of the command sets the fake received, in order.
  std::vector<std::string> commandTypes();
};

class MailboxRecorder {
 public:
  explicit MailboxRecorder(std::string folder);
  ~MailboxRecorder();
  void reply(const std::string &text) { replies_.push_back(text); }
  // Answers every command instead of the scripted replies.
  std::function<std::string(const std::string &command)> respond;
  std::vector<std::string> commands;

 private:
  static void poll();
  void step();
  std::string folder_;
  std::vector<std::string> replies_;
  size_t next_ = 0;
};
