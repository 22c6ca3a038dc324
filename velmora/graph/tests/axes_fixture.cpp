/*
 * Sets up one graph panel with one diagram and offers readers of the labels and plots on its graph
 * control. SetUp writes the message file, loads the panel and hangs the panel record on it as
 * callback data, so code given only the panel handle can find the record. The tests then run the
 * labelling code themselves, and the readers ask the control, not the record, for the result.
 * TearDown frees the diagrams and the plot lists before the record that points to them.
 */
#include "axes_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "cvi_userint.h"
#include "shell/messages.h"

void GraphAxesTest::SetUp() {
  ShellTest::SetUp();
  std::vector<std::string> lines;
  for (int entry = 191; entry <= 209; entry++) {
    char number[16];
    std::snprintf(number, sizeof number, "5.%03d", entry);
    lines.push_back(std::string(number) + "\tM" + number);
  }
  useMessages(lines);
  Messages_ResetForTests();
  GraphState_Reset();
  // The record is allocated before the first assertion. If the panel fails to load, TearDown still
  // runs and frees it, with diagram_count still 0 so that no diagram is touched.
  record = static_cast<graph_panelstruct *>(std::calloc(1, sizeof(graph_panelstruct)));
  panel = LoadPanel(0, pq_joined_path(GRAPH_TEST_DIR, "/graph_panels.uir"), 3);
  ASSERT_GT(panel, 0);
  record->panel = panel;
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(record));
  diagram = constructor_graph_datastruct(1, 4, 4, 0, nullptr, 1);
  ASSERT_NE(diagram, nullptr);
  diagram->y_scale_factor = 1;
  diagram->y_scale_offset = 0;
  record->diagrams[0] = diagram;
  record->diagram_count = 1;
}

void GraphAxesTest::TearDown() {
  if (record) {
    for (int n = 0; n < record->diagram_count; n++) graph_free_diagram(record->diagrams[n]);
    graph_plotlist_free(&record->x_grid_plots);
    graph_plotlist_free(&record->y_grid_plots);
    graph_plotlist_free(&record->aux_plots);
    std::free(record);
  }
  ShellTest::TearDown();
}

std::vector<std::string> GraphAxesTest::texts(int axis, bool strip) const {
  int count = 0;
  GetNumAxisItems(panel, graph, axis, &count);
  std::vector<std::string> t;
  for (int i = 0; i < count; i++) {
    char text[64] = "";
    double value = 0;
    GetAxisItem(panel, graph, axis, i, text, &value);
    std::string s = text;
    // Only a full pair of blanks is dropped, so "  12" becomes "12" while " 12" stays as it is.
    if (strip && s.compare(0, 2, "  ") == 0) s.erase(0, 2);
    t.push_back(s);
  }
  return t;
}

std::vector<double> GraphAxesTest::values(int axis) const {
  int count = 0;
  GetNumAxisItems(panel, graph, axis, &count);
  std::vector<double> v;
  for (int i = 0; i < count; i++) {
    char text[64] = "";
    double value = 0;
    GetAxisItem(panel, graph, axis, i, text, &value);
    v.push_back(value);
  }
  return v;
}

std::string GraphAxesTest::caption(int attribute) const {
  char text[256] = "";
  GetCtrlAttribute(panel, graph, attribute, text);
  return text;
}

const cvi::Plot *GraphAxesTest::plot(int handle) const {
  cvi::Ctrl *c = nullptr;
  cvi::GraphState *g = nullptr;
  if (cvi::lookup_graph(panel, graph, &c, &g) < 0) return nullptr;
  for (const cvi::Plot &p : g->plots)
    if (p.handle == handle) return &p;
  return nullptr;
}

std::vector<const cvi::Plot *> GraphAxesTest::lines(const int *list) const {
  std::vector<const cvi::Plot *> out;
  // A null list gives an empty result. A handle the graph does not know adds a null pointer, which
  // keeps the positions in step with the list.
  for (int i = 0; list && list[i]; i++) out.push_back(plot(list[i]));
  return out;
}

int GraphAxesTest::plotAreaWidth() const {
  int width = 0;
  GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_WIDTH, &width);
  return width;
}

std::vector<std::string> graph_python(const std::string &script, const std::string &args) {
  std::string command = "python3 " + shell_quote(std::string(GRAPH_TEST_DIR) + "/" + script) + " " + args;
  std::vector<std::string> out;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string s = line;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    out.push_back(s);
  }
  pclose(pipe);
  return out;
}
