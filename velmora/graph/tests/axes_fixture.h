// A graph panel with its graph control 36, one diagram with an identity y
// map, the section-5 messages as their own numbers, and readers of the axis
// items and plots the labelling left on the control.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cvi_graph_model.h"
#include "graph/graph_records.h"
#include "shell/tests/shell_fixture.h"

class GraphAxesTest : public ShellTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Item texts (without the two leading blanks of NormInsertAxisItem when
  // strip is set) and values of an axis.
  std::vector<std::string> texts(int axis, bool strip = true) const;
  std::vector<double> values(int axis) const;
  std::string caption(int attribute) const;
  // The plot with this handle.
  const cvi::Plot *plot(int handle) const;
  // Line plots of a zero-terminated list, in order.
  std::vector<const cvi::Plot *> lines(const int *list) const;
  int plotAreaWidth() const;

  graph_panelstruct *record = nullptr;
  graph_datastruct *diagram = nullptr;
  int panel = 0;
  int graph = 36;
};

// Output of "python3 <script in the graph test folder> args", lines.
std::vector<std::string> graph_python(const std::string &script, const std::string &args);
