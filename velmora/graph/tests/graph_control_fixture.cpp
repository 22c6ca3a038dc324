/*
 * Builds diagrams from generated series or plain vectors, shows them through graph_control and
 * reads back what the graph holds. The series files are written once per test suite into a
 * temporary folder that seriesDir_ names and the suite's teardown removes. Each test starts with
 * fresh messages and graph state. The usual path is series, then tsh_diagram or curve_diagram,
 * then show, whose panel handle the readers take. Discarding the panels in TearDown also releases
 * the shown diagrams.
 */
#include "graph_control_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "cvi_graph.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_tools.h"
#include "shell/custom_memory.h"
#include "shell/messages.h"

std::string GraphControlTest::seriesDir_;

void GraphControlTest::SetUpTestSuite() {
  char pattern[] = "/tmp/graph_series_XXXXXX";
  // mkdtemp fills in the six X in place and creates the folder, so pattern has to be a writable
  // array and not a string literal.
  seriesDir_ = mkdtemp(pattern);
  const std::string command =
      "python3 " + shell_quote(std::string(GRAPH_TEST_DIR) + "/tsh_series.py") + " " + shell_quote(seriesDir_);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void GraphControlTest::TearDownTestSuite() { std::system(("rm -rf " + shell_quote(seriesDir_)).c_str()); }

void GraphControlTest::SetUp() {
  ShellTest::SetUp();
  // The message file is written by the Python writer once per test binary.
  static std::string messages;
  // The static text is empty only for the first test. Later tests put the kept bytes back and
  // write start.ini themselves, which saves a run of the Python writer for each test.
  if (messages.empty()) {
    std::vector<std::string> lines;
    for (const char *n : {"5.001", "5.002", "5.003", "5.004", "5.103", "5.110", "5.111", "5.219"})
      lines.push_back(std::string(n) + "\tM" + n);
    for (int entry = 191; entry <= 209; entry++) lines.push_back("5." + std::to_string(entry) + "\tM5." + std::to_string(entry));
    useMessages(lines);
    messages = readFile(messageFile("msg_usa.dat"));
  } else {
    writeFile(messageFile("msg_usa.dat"), messages);
    writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
  }
  // The resets follow the writing of the message file, so that no texts loaded by an earlier test
  // stay in use.
  Messages_ResetForTests();
  GraphState_Reset();
  GraphTools_Reset();
  GraphControl_ResetForTests();
  Graph_RegisterCallbacks();
  Property_SetActiveGraphReferenzTime(1000);
}

void GraphControlTest::TearDown() {
  for (int role = 1; role <= 3; role++) graph_state.icon_graphpanel[role] = 0;
  // Discarding a graph panel frees its record and diagrams.
  while (int panel = cvi_test_find_panel("GRPANEL")) DiscardPanel(panel);
  GraphControl_ResetForTests();
  ShellTest::TearDown();
}

TshSeries GraphControlTest::series(const std::string &name) {
  TshSeries s;
  std::ifstream in(seriesDir_ + "/" + name, std::ios::binary);
  // The file holds a 32-bit count, then all times, all values and all status words. Two samples
  // take 4 + 16 + 8 + 8 = 36 bytes. With a missing file n stays 0 and the series comes back empty.
  uint32_t n = 0;
  in.read(reinterpret_cast<char *>(&n), 4);
  s.times.resize(n);
  s.values.resize(n);
  s.status.resize(n);
  in.read(reinterpret_cast<char *>(s.times.data()), n * 8);
  in.read(reinterpret_cast<char *>(s.values.data()), n * 4);
  in.read(reinterpret_cast<char *>(s.status.data()), n * 4);
  return s;
}

namespace {
template <typename T>
T *heap_copy(const std::vector<T> &v) {
  // An empty vector still gets room for one element, so the diagram receives a real block with a
  // count of 0. The copy outlives the vector it was taken from.
  auto *p = static_cast<T *>(callocmy(v.size() ? v.size() : 1, sizeof(T)));
  std::memcpy(p, v.data(), v.size() * sizeof(T));
  return p;
}
}  // namespace

graph_datastruct *GraphControlTest::tsh_diagram(const TshSeries &s, int prepKind, bool withStatus) {
  gr_prep_data prep{};
  const int n = static_cast<int>(s.times.size());
  prep.count[0] = prep.count[1] = n;
  prep.element_size[0] = 8;
  prep.element_size[1] = 4;
  // The times are copied twice, once as the x values of buffer 0 and once as the curve's own
  // times, so the two buffers do not share a block.
  prep.values[0] = heap_copy(s.times);
  prep.values[1] = heap_copy(s.values);
  prep.times[1] = heap_copy(s.times);
  prep.status[1] = withStatus ? heap_copy(s.status) : nullptr;
  // The two kinds change places here: prepKind is the fourth argument of the constructor and the
  // file type, 3 for this diagram, is the last.
  graph_datastruct *d = constructor_graph_datastruct(1, 4, 3, prepKind, nullptr, 3);
  ConstructorGraphBufferStruct(d, &prep, 0, 0, 4, 0, 0, 0, 0, "t", "s");
  ConstructorGraphBufferStruct(d, &prep, 1, 0, 3, 0, 0, 0, 0, "U L1", "V");
  return d;
}

graph_datastruct *GraphControlTest::curve_diagram(const std::vector<double> &x, const std::vector<double> &y,
                                                  int fileTypeKind, int prepKind, int x0id) {
  graph_datastruct *d = constructor_graph_datastruct(1, 4, 4, prepKind, nullptr, fileTypeKind);
  const int n = static_cast<int>(x.size());
  // Each buffer takes its count from its own vector, so x and y may be given with different
  // lengths.
  constructor_graph_bufstruct(d, 0, x0id, n, 8, heap_copy(x), 4, 0, 0, 0, 0, "x", "");
  constructor_graph_bufstruct(d, 1, x0id, static_cast<int>(y.size()), 8, heap_copy(y), 4, 0, 0, 0, 0, "y", "");
  return d;
}

int GraphControlTest::show(graph_datastruct *d, int panel, const char *name, int graphKind, double start, double end) {
  return graph_control(name, d, panel, graphKind, "Title", "t [s]", "U [V]", 1, 0, start, end);
}

graph_panelstruct *GraphControlTest::record(int panel) {
  void *data = nullptr;
  if (GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  return static_cast<graph_panelstruct *>(data);
}

const cvi::Plot *GraphControlTest::plot(int panel, int handle) const {
  cvi::Ctrl *c = nullptr;
  cvi::GraphState *g = nullptr;
  if (cvi::lookup_graph(panel, kGrGraph, &c, &g) < 0) return nullptr;
  for (const cvi::Plot &p : g->plots)
    if (p.handle == handle) return &p;
  return nullptr;
}

std::vector<int> GraphControlTest::front_to_back(int panel) const {
  cvi::Ctrl *c = nullptr;
  cvi::GraphState *g = nullptr;
  std::vector<int> out;
  if (cvi::lookup_graph(panel, kGrGraph, &c, &g) < 0) return out;
  for (const cvi::Plot &p : g->plots) out.push_back(p.handle);
  return out;
}

// The height is reached through the control: the frame around the plot area is taken as constant
// and the difference is added to the control's height. With an area of 200 in a control of 260,
// asking for 300 sets 260 + 300 - 200 = 360. The area is read again to prove that it followed.
void GraphControlTest::plot_area_height(int panel, int pixels) {
  int area = 0, height = 0;
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_HEIGHT, &area);
  GetCtrlAttribute(panel, kGrGraph, ATTR_HEIGHT, &height);
  SetCtrlAttribute(panel, kGrGraph, ATTR_HEIGHT, height + pixels - area);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_HEIGHT, &area);
  ASSERT_EQ(area, pixels);
}

std::vector<std::string> GraphControlTest::popup_titles() const { return popupTitles(); }
