/*
 * Extends the shell fixture for trigger-record tests: SetUp calls setkomm(0) after the shell's own
 * set-up, and writeFixture runs a Python script that must exit with 0.
 */
#include "trigger_test.h"

#include "stations/link_mode.h"

void TriggerTest::SetUp() {
  ShellTest::SetUp();
  setkomm(0);
}

void TriggerTest::useTableCaptions() {
  useMessages({"68.014\tL1", "68.015\tL2", "68.016\tL3", "68.017\tL4", "68.018\tTotal", "68.019\tL12", "68.020\tL23",
               "68.021\tL31"});
}

void TriggerTest::writeFixture(const std::string &args) {
  std::string command = "python3 " + shell_quote(std::string(EVALUATION_TEST_DIR) + "/trigger_fixtures.py") + " " + args;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}
