// Fixture of the link tests: the shell's program folder with the installed
// messages and the main window (tool bar, status line), and a fresh station
// list state afterwards.
#pragma once

#include <string>
#include <vector>

#include "shell/tests/shell_fixture.h"

// What the shell's stand-ins for later modules were asked, one line per call
// (their header also declares the station list's stand-ins).
std::vector<std::string> Standins_LinkCalls(void);
std::vector<std::string> Standins_PanelCalls(void);
void Standins_Reset(void);

class LinkTest : public ShellTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes "station.ini" into the program folder.
  void writeStations(const std::string &text) { writeFile(file("station.ini"), text); }
  // "[S]\nStationName=..." sections for stations named prefix0, prefix1 ...
  static std::string stationSections(int count, const std::string &prefix = "Station");
};
