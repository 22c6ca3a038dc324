// A harmonics page for the level editor and the page callbacks: a panel of
// tests/data/harmonics_page.uir described to the module as the trigger
// panel describes its own, with recording field operations, and a default
// parameter file in the program folder.
#pragma once

#include <map>
#include <string>

#include "editors/trigger_harmonics.h"
#include "editors_fixture.h"

enum {
  kPageGraphU = 2, kPageGraphI = 3, kPageOrderU = 4, kPageOrderI = 5, kPageLevelU = 6, kPageLevelI = 7,
  kPageAbsU = 8, kPageAbsI = 9, kPageThdU = 10, kPageThdI = 11,
};

class HarmonicsPageTest : public EditorTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The parameter file with these three lists (voltage, current, TOR D2).
  void writeParameters(const std::string &voltage, const std::string &current, const std::string &torD2,
                       const std::string &network = "");
  // 49 comma-separated items, all 0 but the given orders.
  static std::string list(const std::map<int, std::string> &items, int count = 49);
  void plotBoth();
  // Points of a plot on a graph of the page.
  std::vector<double> plotY(int graph, int plot) const;
  int page = 0;

 public:
  static std::map<int, float> records;  // the trigger panel's field records
  static int relAbsCalls[2];            // applications of the abs switches
};
