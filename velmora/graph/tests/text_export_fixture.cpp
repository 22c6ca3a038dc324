/*
 * Builds the diagrams, panel state and globals that the text export tests run on, and turns the
 * exports' C buffers into strings. A test makes a diagram with float_diagram, may mark a status
 * word with flag, and passes the diagram to show_active. The table helpers take no panel argument,
 * so they depend on the panel activated before them.
 */
#include "text_export_fixture.h"

#include <cstdlib>
#include <cstring>

#include "cvi_graph.h"
#include "cvi_testdriver.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_panel_window.h"
#include "graph/graph_text_table.h"
#include "shell/custom_memory.h"
#include "shell/program_type.h"
#include "shell/velmora_main.h"

void TextExportTest::SetUp() {
  GraphPanelTest::SetUp();
  Set_ProgrammType(1);
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", (dir_ + "/MEAS.DEF").c_str());
}

// Puts the shared globals back before the base tear-down, so a program type or definition name
// changed by one test does not reach the next.
void TextExportTest::TearDown() {
  g_DefFileName[0] = '\0';
  Set_ProgrammType(1);
  GraphPanelTest::TearDown();
}

graph_datastruct *TextExportTest::float_diagram(const std::vector<double> &x,
                                                const std::vector<std::vector<float>> &curves, int fileTypeKind) {
  const int n = static_cast<int>(curves.size());
  graph_datastruct *d = constructor_graph_datastruct(n, 4, 3, 0, nullptr, fileTypeKind);
  // One element more than needed keeps the request above zero when x is empty.
  auto *xs = static_cast<double *>(callocmy(static_cast<unsigned>(x.size() + 1), sizeof(double)));
  std::memcpy(xs, x.data(), x.size() * sizeof(double));
  constructor_graph_bufstruct(d, 0, 0, static_cast<int>(x.size()), 8, xs, 4, 0, 0, 0, 0, "t", "s");
  for (int k = 0; k < n; k++) {
    auto *ys = static_cast<float *>(callocmy(static_cast<unsigned>(curves[k].size() + 1), sizeof(float)));
    std::memcpy(ys, curves[k].data(), curves[k].size() * sizeof(float));
    constructor_graph_bufstruct(d, k + 1, 0, static_cast<int>(curves[k].size()), 4, ys, 3, 0, 0, 0, 0, "U", "V");
  }
  return d;
}

// The index k goes straight into d->buffers, while float_diagram passes k + 1 for curves[k]; index
// must be below the buffer's count.
void TextExportTest::flag(graph_datastruct *d, int k, int index) {
  graph_bufstruct &b = d->buffers[k];
  b.status = static_cast<uint32_t *>(callocmy(static_cast<unsigned>(b.count), sizeof(uint32_t)));
  b.status[index] = 0x10000;
}

int TextExportTest::show_active(graph_datastruct *d, int panel, const char *name, double xMin, double xMax) {
  const int shown = graph_control(name, d, panel, 1, "Title", "t [s]", "U [V]", 1, 0, kStart, kStart + 3600);
  // A result of zero or less goes back to the caller before any panel is touched.
  if (shown <= 0) return shown;
  GraphPanelFormatierenUndAnzeigen(shown);
  ActivateGraphPanel(shown);
  graph_panelstruct *ps = record(shown);
  // Written after formatting and activation, so the test's range is what stays at level 0.
  ps->zoom_depth = 0;
  ps->zoom_x_min[0] = xMin;
  ps->zoom_x_max[0] = xMax;
  return shown;
}

void TextExportTest::hide(int panel, const graph_datastruct *d, int k) {
  SetPlotAttribute(panel, kGrGraph, d->buffers[k].plot_handle, ATTR_TRACE_VISIBLE, 0);
}

std::vector<std::string> TextExportTest::lines(const std::string &text) {
  std::vector<std::string> out;
  size_t start = 0;
  // A closing newline adds no empty entry, but blank lines inside stay: "a\n\nb\n" gives "a", "",
  // "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string TextExportTest::section(int mode, int *result) {
  char *text = nullptr;
  int length = 0;
  const int rc = tabelle_text_create(mode, &text, &length);
  if (result) *result = rc;
  // Copying by the reported length lets the check below catch a NUL inside the text or a wrong
  // length.
  std::string out = text ? std::string(text, static_cast<size_t>(length)) : std::string();
  EXPECT_EQ(out.size(), text ? std::strlen(text) : 0u) << "the length is the text's";
  std::free(text);
  return out;
}

std::string TextExportTest::column(int *result) {
  char *text = nullptr;
  int length = 0;
  const int rc = tabelle_column_text_create(&text, &length);
  if (result) *result = rc;
  std::string out = text ? std::string(text, static_cast<size_t>(length)) : std::string();
  std::free(text);
  return out;
}

std::vector<std::string> TextExportTest::popup_messages() {
  std::vector<std::string> out;
  for (const CviPopupShown &p : cvi_test_popups()) out.push_back(p.message);
  return out;
}
