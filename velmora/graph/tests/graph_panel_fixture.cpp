/*
 * Adds real message texts, a definition lookup and independently written GMT times to the graph
 * control fixture. The times come from a Python script and are kept in a map for the whole test
 * binary, so gmt starts the script only for times not seen before. Message files are kept in the
 * same way, keyed by their lines. The remaining helpers build a curve, snap a cursor to a point
 * and read a text field.
 */
#include "graph_panel_fixture.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "cvi_graph.h"
#include "graph/graph_panel_ids.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/tests/service_doubles.h"

namespace {
// Definitions written since the recorders keep UTC carry "MeasureVersion".
int definition_ints(const char *key, int count, int *values) {
  // Any other key answers 2 and leaves values untouched. The known key fills every requested value
  // with 1 and answers 0.
  if (std::strcmp(key, "MeasureVersion") != 0) return 2;
  for (int i = 0; i < count; i++) values[i] = 1;
  return 0;
}
}  // namespace

void GraphPanelTest::SetUp() {
  GraphControlTest::SetUp();
  // The base class has already written its numbered messages. They are replaced here, and the
  // second reset makes the message code start over with the new file.
  installBuiltMessages();
  Messages_ResetForTests();
  Standins_SetDefinitionLookup(definition_ints);
  set_excel_convertstate(0, 0, 0);
}

void GraphPanelTest::TearDown() {
  set_excel_convertstate(0, 0, 0);
  GraphControlTest::TearDown();
}

namespace {
std::map<std::string, GraphPanelTest::GmtTime> &known_times() {
  static std::map<std::string, GraphPanelTest::GmtTime> times;
  return times;
}

std::string seconds_key(double s) {
  char arg[64];
  // The same text serves as map key and as script argument, so both agree on six decimals. 600.5
  // becomes "600.500000", and times that print alike share one entry.
  std::snprintf(arg, sizeof arg, "%.6f", s);
  return arg;
}

void write_times(const std::vector<double> &seconds) {
  std::string command = "python3 " + shell_quote(std::string(GRAPH_TEST_DIR) + "/readout_times.py");
  for (double s : seconds) command += " " + seconds_key(s);
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr) << command;
  char line[256];
  size_t n = 0;
  // Lines are matched to seconds by position, and the size check keeps surplus output from running
  // past the vector.
  while (std::fgets(line, sizeof line, pipe) && n < seconds.size()) {
    std::string l(line);
    if (!l.empty() && l.back() == '\n') l.pop_back();
    // The first and last bars split the line. In "01.01.2024|00:10:00|000000" they stand at 10 and
    // 19, so the time is the 8 characters from position 11.
    size_t a = l.find('|'), b = l.rfind('|');
    known_times()[seconds_key(seconds[n++])] = {l.substr(0, a), l.substr(a + 1, b - a - 1), l.substr(b + 1)};
  }
  pclose(pipe);
  EXPECT_EQ(n, seconds.size()) << command;
}
}  // namespace

std::vector<GraphPanelTest::GmtTime> GraphPanelTest::gmt(const std::vector<double> &seconds) {
  // 2024-01-01 00:10 UTC and the times the tests read around it, in one run.
  const double start = 3913056000.0 + 600;
  std::vector<double> missing;
  // On the first call the map is empty, so the common times are written together with the ones
  // asked for. A time in both lists is written twice under the same key, which changes nothing.
  if (known_times().empty())
    missing = {start, start - 600, start + 600, start + 600.5, start + 1200, start + 1200.25, start + 1800,
               start + 7200};
  for (double s : seconds)
    if (!known_times().count(seconds_key(s))) missing.push_back(s);
  if (!missing.empty()) write_times(missing);
  std::vector<GmtTime> out;
  for (double s : seconds) out.push_back(known_times()[seconds_key(s)]);
  return out;
}

void GraphPanelTest::useCachedMessages(const std::vector<std::string> &lines) {
  static std::map<std::string, std::string> written;
  std::string key;
  // The joined lines are the key, so a different text or order counts as a new list and runs the
  // writer again.
  for (const std::string &l : lines) key += l + "\n";
  auto it = written.find(key);
  if (it == written.end()) {
    useMessages(lines);
    written[key] = readFile(messageFile("msg_usa.dat"));
  } else {
    writeFile(messageFile("msg_usa.dat"), it->second);
    writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
  }
  Messages_ResetForTests();
}

graph_datastruct *GraphPanelTest::level_diagram(const std::vector<double> &x, const std::vector<double> &y,
                                                int fileTypeKind) {
  return curve_diagram(x, y, fileTypeKind, 0, 0);
}

void GraphPanelTest::snap(int panel, int cursor, int plot, int index) {
  // The cursor has to be in snapping mode before it can be set to a point index.
  SetCursorAttribute(panel, kGrGraph, cursor, ATTR_CURSOR_MODE, 1);
  ASSERT_GE(SetGraphCursorIndex(panel, kGrGraph, cursor, plot, index), 0) << "plot " << plot << " index " << index;
}

std::string GraphPanelTest::field(int panel, int control) {
  char text[1024] = "";
  GetCtrlVal(panel, control, text);
  return text;
}
