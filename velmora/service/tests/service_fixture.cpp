/*
 * Plays the recorder on plain folders, so the dialogs can be driven without a device. SetUp builds
 * the share and drive folders, names them in the "Shares" section and installs a mailbox that the
 * channel's poll hook steps: a command file is taken, recorded, acted on by onCommand and answered
 * with the next queued reply. Tests therefore queue a reply before the call that sends the
 * command. TearDown takes the hook away before the base class finishes, and clears the definition
 * and link mode, which are global and would reach the next test.
 */
#include "service_fixture.h"

#include <sys/stat.h>

#include <cstdio>

#include "cvi_testdriver.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "link/mailbox_channel.h"
#include "link/share_paths.h"
#include "program_services.h"
#include "service/service_callbacks.h"
#include "shell/messages.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

ScriptedMailbox *ScriptedMailbox::current_ = nullptr;

// The hook is a plain function without an object, so current_ tells poll() which mailbox to step;
// a second instance would take over from the first.
ScriptedMailbox::ScriptedMailbox(std::string folder) : folder_(std::move(folder)) {
  current_ = this;
  Mailbox_SetPollHook(&ScriptedMailbox::poll);
}

ScriptedMailbox::~ScriptedMailbox() {
  Mailbox_SetPollHook(nullptr);
  current_ = nullptr;
}

void ScriptedMailbox::poll() {
  if (current_) current_->step();
}

// No do.txt just means nothing was sent yet. The command file is removed before the reply is
// written, so the next poll cannot take the same command twice.
void ScriptedMailbox::step() {
  std::string doPath = folder_ + "/do.txt";
  FILE *command = std::fopen(doPath.c_str(), "rb");
  if (!command) return;
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, command)) > 0) text.append(chunk, n);
  std::fclose(command);
  commands.push_back(text);
  std::remove(doPath.c_str());
  // Runs before done.txt appears, so a moved file is already in its new place when the answer is
  // read.
  if (onCommand) onCommand(text);
  if (replies_.empty()) return;  // a recorder that never answers
  FILE *reply = std::fopen((folder_ + "/done.txt").c_str(), "wb");
  std::fwrite(replies_.front().data(), 1, replies_.front().size(), reply);
  std::fclose(reply);
  replies_.pop_front();
}

namespace {

// Every message the dialogs show, as its own number; the formats keep
// their placeholder after the number.
std::vector<std::string> numbered_messages() {
  std::vector<std::string> lines;
  auto add = [&](int section, int first, int last) {
    for (int entry = first; entry <= last; entry++) {
      char number[16];
      std::snprintf(number, sizeof number, "%d.%03d", section, entry);
      std::string text = number;
      if ((section == 47 && (entry == 94 || entry == 100 || entry == 176))) text += " %s";
      lines.push_back(std::string(number) + "\t" + text);
    }
  };
  add(3, 1, 200);
  add(7, 1, 200);
  add(12, 47, 60);
  add(40, 1, 5);
  add(47, 1, 180);
  add(49, 1, 140);
  return lines;
}

}  // namespace

void ServiceTest::SetUp() {
  LinkTest::SetUp();
  Velmora_RegisterServices();
  useMessages(numbered_messages());
  Messages_ResetForTests();
  ServiceDialogs_RegisterCallbacks();
  setkomm(0);
  share_ = file("rec");
  komm_ = share_ + "/komm";
  drive_ = file("drive_e");
  // mkdir makes one level only, so each parent stands before its children in this list.
  for (const std::string &d :
       {share_, komm_, share_ + "/c:", share_ + "/c:/net", drive_, drive_ + "/k618_02", drive_ + "/k618_02/komm"})
    mkdir(d.c_str(), 0755);
  WriteAppIniFile("Shares", "REC", share_.c_str(), 0);
  WriteAppIniFile("Shares", "E:", drive_.c_str(), 0);
  mkdir(file("message").c_str(), 0755);
  DefData_ResetForTests();
  DefFile_ResetForTests();
  Create_new_Registr_def_object();
  mailbox_ = new ScriptedMailbox(komm_);
}

void ServiceTest::TearDown() {
  delete mailbox_;
  mailbox_ = nullptr;
  DefData_ResetForTests();
  DefFile_ResetForTests();
  referencename[0] = '\0';
  setkomm(0);
  LinkTest::TearDown();
}

void ServiceTest::connect(int kind) { connectAs(kind, "\\\\REC\\komm"); }

void ServiceTest::connectLocalDrive() { connectAs(6, "E:\\k618_02\\komm"); }

std::vector<std::string> ServiceTest::shown() const {
  std::vector<std::string> texts;
  for (const auto &p : cvi_test_popups()) texts.push_back(p.title + "|" + p.message);
  return texts;
}

bool ServiceTest::exists(const std::string &path) const {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

void ServiceTest::useDefinition(const std::vector<std::pair<std::string, std::vector<std::string>>> &entries) {
  std::string text, templateText = "[General]\r\n";
  std::vector<int> keys;
  for (const auto &e : entries) {
    // A key is noted as its offset in the text: key A with the quoted value "x" adds A, newline,
    // x, newline, so the next key starts at 4. The template keeps the quotes.
    keys.push_back(static_cast<int>(text.size()));
    text += e.first + "\n";
    templateText += e.first + "\r\n";
    for (const auto &v : e.second) {
      // The registry holds a quoted text without its quotes.
      bool quoted = v.size() >= 2 && v.front() == '"' && v.back() == '"';
      text += (quoted ? v.substr(1, v.size() - 2) : v) + "\n";
      templateText += v + "\r\n";
    }
  }
  ASSERT_TRUE(DefData_Install(0, text.c_str(), keys.data(), static_cast<int>(keys.size())));
  writeFile(file("ini.def"), templateText);
  std::snprintf(referencename, sizeof referencename, "%s", file("ini.def").c_str());
}

void ServiceTest::recorderMoves() {
  // Commands other than a MOVE with two names are left alone. Both names are turned into local
  // paths first, since rename works on the real folders.
  mailbox_->onCommand = [](const std::string &command) {
    char from[512], to[512], a[1024], b[1024];
    if (std::sscanf(command.c_str(), "MOVE %511s %511s", from, to) != 2) return;
    if (SharePath_Resolve(from, a, sizeof a) == 0 && SharePath_Resolve(to, b, sizeof b) == 0) std::rename(a, b);
  };
}
