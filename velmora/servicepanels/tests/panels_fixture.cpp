/*
 * Prepares the message texts, callbacks and program type the panel tests rely on, and puts the
 * shared user and program type back afterwards.
 */
#include "panels_fixture.h"

#include <cstdio>
#include <vector>

#include "commands/cv1_frame.h"
#include "connect/recorder_login.h"
#include "cvi_userint.h"
#include "servicepanels/servicepanels_callbacks.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/vlm695.h"

void PanelsTest::SetUp() {
  ServiceTest::SetUp();
  std::vector<std::string> lines;
  for (int section : {3, 7, 12, 35, 47, 49})
    for (int entry = 1; entry <= 180; entry++) {
      char number[16];
      std::snprintf(number, sizeof number, "%d.%03d", section, entry);
      // Each message's text is its own number, such as "35.001", so a test can tell which message
      // was shown without knowing its wording.
      lines.push_back(std::string(number) + "\t" + number);
    }
  useMessages(lines);
  Messages_ResetForTests();
  ServicePanels_RegisterCallbacks();
  RecorderLogin_RegisterCallbacks();
  Set_ProgrammType(1);
}

void PanelsTest::TearDown() {
  // The user name and program type are globals and would otherwise carry over into the next test.
  std::snprintf(_auth_user, sizeof _auth_user, "%s", _def_user);
  Set_ProgrammType(0);
  ServiceTest::TearDown();
}

void PanelsTest::debugMode() { WriteAppIniFile("CommandLineParameter", "Parameter0", "/debugcx2", 0); }

std::string PanelsTest::listLabel(int panel, int control, int index) {
  char label[512] = "";
  GetLabelFromIndex(panel, control, index, label);
  return label;
}
