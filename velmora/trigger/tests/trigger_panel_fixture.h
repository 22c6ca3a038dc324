// Fixture of the oscilloscope and digital-input panel tests: a trigger
// record prepared through the installed variable list and the stand-in
// loader, the trigger set panel of the program's panel file with its
// controls bound, the graph display, and the panel states in the test's
// own working folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cvi_table.h"
#include "cvi_userint.h"
#include "evaluation/tests/trigger_record_fixture.h"
#include "graph/graph_records.h"

class TriggerPanelTest : public TriggerRecordTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The set panel of the measuring system (panel 19), its controls given
  // the buffer as callback data and bound as the availability pass does.
  int setPanel();
  // The channel buttons' captions: label k - 1 for channel k ("" none).
  void captions(const std::vector<std::string> &labels);
  // A record of 1024 rows at 6400 per second: voltages of 230 V on the
  // channels given, 120 degrees apart, and 10 A on channel 5 lagging
  // phase 1 by `lag` degrees; `words` digital words a row for the banks
  // that `config` marks in use.
  void balancedRecord(const std::vector<int> &voltages, bool current, double lag = 30.0, int words = 0,
                      std::vector<int16_t> config = {0, 0, 0});
  // A buffer of named entries (entry 0 "Time") on the set panel.
  void namedEntries(const std::vector<std::string> &names, int kind = 7);
  // The point inside a table cell, for the test driver's clicks.
  static Point pointOn(int panel, int column, int row);
  static double cell(int panel, int row, int column = 3);
  static int cellDimmed(int panel, int row, int column = 1);
  static graph_panelstruct *graphRecord(int panel);
  static int dimmed(int panel, int control);

  int set_ = 0;
  std::filesystem::path previous_;
};
