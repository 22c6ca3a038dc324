// Event lists on the program's "ereignis.uir" and "EvalSet_.uir" with the
// built message texts: an info buffer, the CUT file type's button panel
// (panel 4) and an event panel, and recorded event records handed to the
// preparation through the loader stand-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "evaluation/info_buffer.h"
#include "graph/tests/table_fixture.h"

// One recorded event record as the CUT variables hold it.
struct CutRecord {
  uint32_t time = 0, timelo = 0, begintime = 0, begintimelw = 0;
  uint8_t eventid = 'U';
  int8_t channelnr = 1;
  float eventvalue = 0.0f;
  uint32_t status = 0;
};

class EventListTest : public TableTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The records as the CUT variables (status only when withStatus).
  void useRecords(const std::vector<CutRecord> &records, bool withStatus = true, const char *version = "20100101");
  // The three filter items (values 1, 0, 2) in ring 7 of the event panel.
  void fillFilterRing();
  int prep(int probe = 0);

  // The entry whose name begins with the text, -1 when none.
  int entry(const std::string &name) const;
  int count(const std::string &name) const;  // its slot-0 count
  std::vector<std::string> rows() const;      // labels of list 2
  std::vector<std::string> rowValues() const;
  std::string text(int control) const;

  InfoBuffer *buffer_ = nullptr;
  int buttons_ = 0, events_ = 0;
};
