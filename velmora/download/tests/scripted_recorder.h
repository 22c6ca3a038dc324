// A first-generation recorder's mailbox answered by a script, for the tests
// that reach a recorder through its share folder.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "link/mailbox_channel.h"

// Answers the mailbox of the share's "komm" folder: every command gets the
// next reply of the script (the last one repeats) and is recorded.
class ScriptedRecorder {
 public:
  ScriptedRecorder(std::string folder, std::vector<std::string> replies)
      : folder_(std::move(folder)), replies_(std::move(replies)) {
    current_ = this;
    Mailbox_SetPollHook(&ScriptedRecorder::poll);
  }
  ~ScriptedRecorder() {
    Mailbox_SetPollHook(nullptr);
    current_ = nullptr;
  }
  std::vector<std::string> commands;

 private:
  static void poll() {
    if (current_) current_->step();
  }
  void step() {
    std::string doPath = folder_ + "/do.txt";
    std::FILE *command = std::fopen(doPath.c_str(), "rb");
    if (!command) return;
    char text[4096] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, command);
    std::fclose(command);
    commands.push_back(std::string(text, n));
    std::remove(doPath.c_str());
    const std::string &reply = replies_[next_ < replies_.size() ? next_ : replies_.size() - 1];
    next_++;
    std::FILE *out = std::fopen((folder_ + "/done.txt").c_str(), "wb");
    std::fwrite(reply.data(), 1, reply.size(), out);
    std::fclose(out);
  }
  static inline ScriptedRecorder *current_ = nullptr;
  std::string folder_;
  std::vector<std::string> replies_;
  size_t next_ = 0;
};
