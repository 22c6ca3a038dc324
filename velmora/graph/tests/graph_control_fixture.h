// The graph display on the program's "graph_d.uir": the TSH series of the
// Python fixture read once per test binary, diagrams built from them with
// the constructors, and readers of what the graph control holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cvi_graph_model.h"
#include "graph/graph_records.h"
#include "shell/tests/shell_fixture.h"

struct TshSeries {
  std::vector<double> times;
  std::vector<float> values;
  std::vector<uint32_t> status;
};

class GraphControlTest : public ShellTest {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A series file written by the Python fixture.
  static TshSeries series(const std::string &name);
  // A TSH level-time diagram (x double times in buffer 0, one float curve
  // with its own times and status words) built through a gr_prep_data.
  static graph_datastruct *tsh_diagram(const TshSeries &s, int prepKind = 0, bool withStatus = true);
  // A diagram of one double curve against double x values.
  static graph_datastruct *curve_diagram(const std::vector<double> &x, const std::vector<double> &y, int fileTypeKind,
                                         int prepKind, int x0id = 0);
  // graph_control with captions and a time span.
  static int show(graph_datastruct *d, int panel = 0, const char *name = "U L1", int graphKind = 1, double start = 0,
                  double end = 3600);
  static graph_panelstruct *record(int panel);
  const cvi::Plot *plot(int panel, int handle) const;
  std::vector<int> front_to_back(int panel) const;

 public:
  // Makes the graph's plot area this many pixels high.
  void plot_area_height(int panel, int pixels);
  std::vector<std::string> popup_titles() const;

 protected:

  static std::string seriesDir_;
};
