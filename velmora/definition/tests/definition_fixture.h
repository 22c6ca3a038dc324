// Fixture of the definition tests: the shell's program folder with the built
// messages, a template of the test's choosing as referencename, empty
// definition buffers and a fresh registry of definition files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "shell/tests/shell_fixture.h"

class DefinitionTest : public ShellTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Uses a template from tests/data (or a written one) as the definition template.
  void useTemplate(const std::string &dataFile);
  void useTemplateText(const std::string &text);
  std::string data(const std::string &name) const;  // content of tests/data/<name>
  // Installs entries (key, values) as buffer 0 or 1 directly.
  static void install(int buffer, const std::vector<std::pair<std::string, std::vector<std::string>>> &entries);
  // Everything read_def may change, to compare before and after.
  static std::string snapshot();
  // cmp of two files: true when equal.
  static bool same_files(const std::string &a, const std::string &b);
};
