// The front ends take the evaluation's whole selection record: a diagram of
// an online or feeder kind copies up to kGraphChannels channels of it, so the
// tests' selections have that length.
// Fixture of the graph front end tests: the definition and the program's
// services, message texts of the test's own ("M6.020" for message 6.020,
// a few with real words), an evaluation panel with the interharmonic
// switch, the graph display on "graph_d.uir", info buffers built entry by
// entry, and the export calls the stand-in recorded.
#pragma once

#include <string>
#include <vector>

#include "definition/tests/definition_fixture.h"
#include "evaluation/tests/eval_buffer.h"
#include "graph/graph_records.h"

class GraphPrepTest : public DefinitionTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh buffer of the file-type kind in the current time format with a
  // "Time" entry (seconds since 1900) and its "timelo" fractions.
  void times(int kind, const std::vector<uint32_t> &seconds);
  // A quantity entry: name, info text, slots of float values.
  InfoBufferEntry &quantity(const char *name, const char *info, const std::vector<std::vector<float>> &slots,
                            int valuesPerRecord = 1, int records = -1);
  void interharmonic_switch(int on);
  // The export calls recorded since the test began.
  std::vector<std::string> export_calls() const;
  static graph_panelstruct *record(int panel);
  // The diagram shown last on the panel.
  static graph_datastruct *last_diagram(int panel);

  evalfix::BufferPtr buffer_;
  int evalPanel_ = 0;
};
