/*
 * Prepares the program state that the editor tests start from and gives them short helpers. SetUp
 * builds the messages, the module state and the main panel; a test then loads a definition with
 * load, drives callbacks through commit and reads the result from the controls or from the
 * definition. TearDown resets the main window before the base fixture is torn down.
 */
#include "editors_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "cvi_userint.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "editors/feeder_memory.h"
#include "editors/feeders.h"
#include "editors/instrument_type.h"
#include "editors/time_window.h"
#include "evaluation/time_base_offset.h"
#include "shell/main_window.h"

void EditorTest::SetUp() {
  DefinitionTest::SetUp();
  setenv("TZ", "UTC", 1);
  // Makes the new zone take effect, so times do not depend on the machine's own zone.
  tzset();
  // Every text of the program's message source becomes its own number;
  // the default feeder and phase names of the naming module stay readable.
  std::vector<std::string> lines;
  std::istringstream source(readFile(std::string(VELMORA_SOURCE_DIR) + "/message/msg_usa.txt"));
  std::string line;
  while (std::getline(source, line)) {
    size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    // A line numbered 7.195 gets 7.195 as its text; 2.003 keeps only what follows its first four
    // characters and becomes N3-.
    std::string number = line.substr(0, tab);
    if (number == "2.002" || number == "2.003" || number == "2.004")
      lines.push_back(number + "\tN" + number.substr(4) + "-");
    else
      lines.push_back(number + "\t" + number);
  }
  useMessages(lines);
  // The number exceeds a signed 32-bit int, so the cast wraps it to -2085978496.
  UNC_TIME_OFFS = static_cast<int>(2208988800u);
  Property_SetCorvanTypeForSettings(kInstrumentFirstGeneration);  // as the program starts
  TimeWindow_ResetForTests();
  FeederMemory_ResetForTests();
  Feeders_ResetForTests();
  TimeWindow_RegisterCallbacks();
  FeederMemory_RegisterCallbacks();
  Feeders_RegisterCallbacks();
  ASSERT_EQ(DiplayMainPanel(), 0);
}

void EditorTest::TearDown() {
  UNC_TIME_OFFS = static_cast<int>(2208988800u);
  MainWindow_ResetForTests();
  DefinitionTest::TearDown();
}

std::string EditorTest::editorsTemplate() const {
  return readFile(std::string(EDITORS_TEST_DIR) + "/data/editors_template.def");
}

std::string EditorTest::templateWithout(const std::vector<std::string> &keys) const {
  std::istringstream in(editorsTemplate());
  std::string line, out;
  bool skipping = false;
  // A key is a non-empty line that starts with neither a quote, a bracket, a minus sign nor a
  // digit; lines starting with those are values or sections.
  auto is_key = [](const std::string &l) {
    return !l.empty() && l[0] != '"' && l[0] != '[' && !(l[0] == '-' || (l[0] >= '0' && l[0] <= '9'));
  };
  while (std::getline(in, line)) {
    std::string bare = line;
    if (!bare.empty() && bare.back() == '\r') bare.pop_back();
    // With NrOfMeans to leave out, its line and the value lines below it are dropped until the
    // next key or section line.
    if (is_key(bare) || (!bare.empty() && bare[0] == '[')) {
      skipping = false;
      for (const auto &k : keys)
        if (bare == k) skipping = true;
    }
    if (!skipping) out += line + "\n";
  }
  return out;
}

void EditorTest::load(const std::string &definition, const std::string &templateText) {
  useTemplateText(templateText);
  writeFile(file("in.def"), definition);
  ASSERT_EQ(read_def(file("in.def").c_str(), 0, 0, 0), 0);
  SetDefDataCurrentBuffer(0);
}

std::string EditorTest::stored(const char *key) {
  char value[400];
  if (get_string(key, 1, value, sizeof value) == 2) return "<missing>";
  return value;
}

bool EditorTest::present(const char *key) { return DefData_FindValues(key) != nullptr; }

std::string EditorTest::written() {
  std::string path = file("out.def");
  EXPECT_GT(write_def(path.c_str(), 0, 0), 0);
  return readFile(path);
}

int EditorTest::intValue(int panel, int control) {
  // The odd start value shows up in the test when GetCtrlVal writes nothing. The variable's type
  // must match the control's, as GetCtrlVal writes through the pointer.
  int v = -12345;
  GetCtrlVal(panel, control, &v);
  return v;
}

double EditorTest::doubleValue(int panel, int control) {
  double v = -12345;
  GetCtrlVal(panel, control, &v);
  return v;
}

std::string EditorTest::textValue(int panel, int control) {
  char text[400] = "";
  GetCtrlVal(panel, control, text);
  return text;
}

int EditorTest::attribute(int panel, int control, int attr) {
  int v = -12345;
  GetCtrlAttribute(panel, control, attr, &v);
  return v;
}

void EditorTest::commit(int (*callback)(int, int, int, void *, int, int), int panel, int control) {
  // Calls the handler directly, so it runs even if the control is dimmed or hidden.
  callback(panel, control, EVENT_COMMIT, nullptr, 0, 0);
}
