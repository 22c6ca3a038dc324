// Protocol objects the export runs' tests build with export_items.py, and
// the data file's cells as Python's csv module reads them.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "export_fixture.h"

struct ProtocolObject;

class ExportItemsTest : public ExportTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A new protocol object holding the scenario's items (the caller or the run deletes it).
  ProtocolObject *build(const std::string &scenario);
  // (row, column) -> text of every non-empty cell.
  std::map<std::pair<int, int>, std::string> csvCells(const std::string &path) const;
};
