// Graph panels with the program's message file, definitions that keep GMT,
// and the answers of the independent time writer.
#pragma once

#include <string>
#include <vector>

#include "graph_control_fixture.h"

class GraphPanelTest : public GraphControlTest {
 public:
  struct GmtTime {
    std::string date, time, fraction;
  };

 protected:
  void SetUp() override;
  void TearDown() override;

  // "DD.MM.YYYY", "HH:MM:SS" and the six fraction digits of a time in GMT,
  // by the Python writer.
  // Times the tests use are written in one run per test binary; others
  // start the writer again.
  static std::vector<GmtTime> gmt(const std::vector<double> &seconds);
  // Message texts of the test's own, written by the Python writer once per
  // test binary and list.
  void useCachedMessages(const std::vector<std::string> &lines);
  // A level-time curve of double x values (buffer 0, no own times).
  static graph_datastruct *level_diagram(const std::vector<double> &x, const std::vector<double> &y,
                                         int fileTypeKind = 3);
  // Snaps the cursor to point index of the plot.
  static void snap(int panel, int cursor, int plot, int index);
  static std::string field(int panel, int control);
};
