// Shared fixture of the shell tests: a private program folder (program.ini,
// start.ini, "message"), the shell's panel files, a fresh run-time model in
// virtual time and the shell's per-run state forgotten. Independent answers
// come from Python scripts beside the tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string file(const std::string &name) const { return dir_ + "/" + name; }
  std::string messageFile(const std::string &name) const { return dir_ + "/message/" + name; }
  void writeFile(const std::string &path, const std::string &content) const;
  std::string readFile(const std::string &path) const;
  // The message texts the program installs (built from the repository's source).
  void installBuiltMessages() const;
  // A message file written by the independent Python writer from "S.EEE<tab>text" lines.
  void writeMessages(const std::string &fileName, const std::string &key, const std::vector<std::string> &lines) const;
  // Installs the given texts as message.dat and marks the installation as run before.
  void useMessages(const std::vector<std::string> &lines);
  // Loads the main menu bar and a main panel into g_MenuHandle / g_MainPanelHandle.
  void loadMainWindow();
  // Popups shown so far, and only their titles.
  std::vector<std::string> popupTitles() const;
  // Makes the station list's direct-connection record the active station,
  // connected as a recorder of kind (0: none) at address.
  void connectAs(int kind, const char *address = "DEV");
  // Writes "station.ini" with these stations (name, TCP/IP address, modem
  // number) and loads it.
  void useStations(const std::vector<std::array<std::string, 3>> &stations);

  std::string dir_;
};

// Runs "python3 <script in the test folder> args", returns its output;
// the test fails when the script fails.
std::string run_python(const std::string &script, const std::string &args);
// Single-quoted for the shell.
std::string shell_quote(const std::string &text);
