/*
 * Brings up the shell's main window with cleared service doubles for each link test and takes that
 * state down again, the base fixture's part last. It also generates station file text of a chosen
 * size.
 */
#include "link_fixture.h"

#include "cvi_testdriver.h"
#include "link/search_dialog.h"
#include "link/station_editor.h"
#include "shell/main_window.h"
#include "shell/tests/service_doubles.h"
#include "stations/station_list.h"

void LinkTest::SetUp() {
  ShellTest::SetUp();
  ServiceDoubles_Reset();
  StationEditor_RegisterCallbacks();
  SearchDialog_RegisterCallbacks();
  installBuiltMessages();
  writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
  // Shown only after the callbacks are registered and the messages and start.ini are in place.
  ASSERT_EQ(DiplayMainPanel(), 0);
}

void LinkTest::TearDown() {
  FreeMemoryConnectionList();
  g_InitChangeDef = 0;
  ServiceDoubles_Reset();
  MainWindow_ResetForTests();
  ShellTest::TearDown();
}

std::string LinkTest::stationSections(int count, const std::string &prefix) {
  std::string text;
  // The last address part stays within 1 to 250: station 249 gets 250, station 250 gets 1 again.
  for (int i = 0; i < count; i++)
    text += "[Section " + std::to_string(i) + "]\nStationName = \"" + prefix + std::to_string(i) +
            "\"\nTyp = \"Corvan\"\nSerialNumber = \"SN" + std::to_string(i) + "\"\nTcpIpAddress = \"10.0.0." +
            std::to_string(i % 250 + 1) + "\"\nModem = \"\"\n\n";
  return text;
}
