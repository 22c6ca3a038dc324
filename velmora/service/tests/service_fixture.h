// Fixture of the service dialogs' tests: the shell's program folder with
// message texts that are their own numbers (so a popup shows which message it
// was), the main window, the real definition registry, the dialogs'
// callbacks, and a first-generation recorder's share mapped in "Shares"
// whose mailbox answers from a script on the plain-file link.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "link/tests/link_fixture.h"

// Watches the mailbox folder while the channel waits: a command renamed into
// do.txt is taken and the next scripted reply is left in done.txt.
class ScriptedMailbox {
 public:
  explicit ScriptedMailbox(std::string folder);
  ~ScriptedMailbox();
  void reply(const std::string &text) { replies_.push_back(text); }
  std::vector<std::string> commands;
  // Runs on each command before its reply (a recorder acting on it).
  std::function<void(const std::string &)> onCommand;

 private:
  static void poll();
  void step();
  static ScriptedMailbox *current_;
  std::string folder_;
  std::deque<std::string> replies_;
};

class ServiceTest : public LinkTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The active station: a recorder of this kind behind the mapped share.
  void connect(int kind);
  // A local drive "E:" whose mailbox folder is E:\k618_02\komm.
  void connectLocalDrive();
  // Message texts of the popups shown, as "title|text".
  std::vector<std::string> shown() const;
  bool exists(const std::string &path) const;
  // Installs the entries as the opened definition, with a template of the same keys.
  // The recorder carries out "MOVE <from> <to>" on its share.
  void recorderMoves();
  void useDefinition(const std::vector<std::pair<std::string, std::vector<std::string>>> &entries);
  std::string share_;  // the recorder's share ("\\REC")
  std::string komm_;   // its mailbox folder
  std::string drive_;  // the local drive "E:"
  ScriptedMailbox *mailbox_ = nullptr;
};
