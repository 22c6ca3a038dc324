// Graph panels for the text exports: diagrams of float curves against
// double x values shown through graph_control with the program's message
// file, the panel made the active graph, and the text split into lines.
#pragma once

#include <string>
#include <vector>

#include "graph_panel_fixture.h"

class TextExportTest : public GraphPanelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // 2024-01-01 00:10:00 UTC in the run-time's seconds since 1900.
  static constexpr double kStart = 3913056000.0 + 600;

  // A diagram of float curves (one per vector) against double x values.
  static graph_datastruct *float_diagram(const std::vector<double> &x, const std::vector<std::vector<float>> &curves,
                                         int fileTypeKind = 3);
  // Status words of curve k (all zero but the given index, flagged).
  static void flag(graph_datastruct *d, int k, int index);
  // Shows the diagram (on panel, 0: a new one) and makes the panel the active
  // graph with the zoom range [xMin, xMax] at level 0.
  int show_active(graph_datastruct *d, int panel, const char *name, double xMin, double xMax);
  static void hide(int panel, const graph_datastruct *d, int k);
  static std::vector<std::string> lines(const std::string &text);
  // The section or column table of the active graph.
  static std::string section(int mode, int *result = nullptr);
  static std::string column(int *result = nullptr);
  // The texts of the popups shown so far.
  static std::vector<std::string> popup_messages();
};
