// Shared fixture of the trigger-record tests: the shell's private program
// folder (the probe table and the station directory live in it) and the
// trigger fixture writer.
#pragma once

#include <string>

#include "shell/tests/shell_fixture.h"

class TriggerTest : public ShellTest {
 protected:
  void SetUp() override;
  // Runs trigger_fixtures.py with the arguments; the test fails when it fails.
  void writeFixture(const std::string &args);
  std::string station() const { return dir_; }
  // Short captions of the table rows ("L1" .. "L4", "Total", "L12" ..).
  void useTableCaptions();
};
