// Fixture of the export settings and item list tests: the program folder of
// the shell tests with the program's services, the built messages, the main
// window (the item tree lives on it) and the export callbacks; ini files are
// read back by an independent Python reader.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "definition/tests/definition_fixture.h"

struct IniRead {
  std::vector<std::string> sections;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> items;
  // The value of a key, or "<absent>".
  std::string value(const std::string &section, const std::string &key) const;
  std::vector<std::string> keys(const std::string &section) const;
};

class ExportTest : public DefinitionTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Python's configparser over the file; unescape as program.ini is written.
  IniRead readIni(const std::string &path, bool unescape = false) const;
  IniRead programIni() const { return readIni(file("program.ini"), true); }
  // The settings panel opened as from the menu, and the item list editor
  // opened from it on the given list file (0 when it opened).
  int openSettings();
  int openEditor(const std::string &listPath);
  // Saves the list under the path as the user picks it in the save dialog.
  int saveEditor(const std::string &path);
  // Everything the program wrote to standard error while running act.
  template <class F>
  std::string stderrOf(F act);
};

#include <gtest/gtest.h>

template <class F>
std::string ExportTest::stderrOf(F act) {
  ::testing::internal::CaptureStderr();
  act();
  return ::testing::internal::GetCapturedStderr();
}
