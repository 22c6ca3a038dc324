// Fixture of the event graph and CBEMA tests: the graph front end fixture
// with message texts of these tests, info buffers holding event entries in
// the event list's record layout, and the graph panels closed between cases.
#pragma once

#include <cstdint>
#include <vector>

#include "graph_prep_fixture.h"

// One event of an event entry.
struct Event {
  float value;  // as stored (mean squares for evaluation types 17 and 20)
  double duration;
  double begin;
  unsigned char channel;  // the raw channel byte
};

class EventGraphTest : public GraphPrepTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh buffer of the file-type kind whose first four entries are
  // unnamed (no header entry), of 2026-01-01 to 2026-01-02.
  void new_buffer(int kind);
  // Names entries 0 and 3 "Header" and "Header_gain" with one header line
  // per channel whose factor is the given one (gain 1).
  void header_entries(const std::vector<float> &factors);
  // A new event entry: the name padded to 25 characters, the info text, the
  // evaluation type, the y-unit membership and five slots (values,
  // durations, begin times, channel bytes, status words 0). Its index.
  int event_entry(const char *name, const char *info, int evalType, int membership, const std::vector<Event> &events);
  // gr_prep_ereign of entry e.
  int draw(int e, int *addPlots = nullptr);
  void close_graph_panels();
};
