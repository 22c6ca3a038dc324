/*
 * Builds event data in memory, opens the way for table windows and reads their cells back. SetUp
 * brings messages, naming, definition registry and table state to a known start and shows the main
 * window. A test may then install a definition with useDefinition, fill an info buffer through
 * newBuffer, addHeader and addEntry, and read the resulting window through cell, column and
 * record. The buffers are plain heap blocks that freeBuffer releases with their slot data.
 */
#include "table_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/time_base_offset.h"
#include "graph/table_operations.h"
#include "graph/table_panel_ids.h"
#include "graph/table_window.h"
#include "shell/custom_naming.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/program_type.h"
#include "shell/shell_standins.h"
#include "shell/tests/service_doubles.h"

void TableTest::SetUp() {
  ShellTest::SetUp();
  installBuiltMessages();
  writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
  Messages_ResetForTests();
  Naming_ResetForTests();
  DefData_ResetForTests();
  // The shell's time and flag helpers read the same registry as the tables.
  Standins_SetDefinitionLookup(get_int);
  // These globals outlive a single test, so they are set here and again in TearDown, and no test
  // inherits another's settings.
  messystemflag = 0;
  UNC_TIME_OFFS = 0;
  set_excel_convertstate(0, 0, 0);
  TableWindow_ResetForTests();
  TableOperations_ResetForTests();
  Table_RegisterCallbacks();
  ASSERT_EQ(DiplayMainPanel(), 0);
}

void TableTest::TearDown() {
  // tableWindows returns a finished list of handles, so discarding panels does not disturb the
  // loop. The tables go before the main window is reset.
  for (int panel : tableWindows()) MyDiscardPanel(panel);
  MainWindow_ResetForTests();
  DefData_ResetForTests();
  messystemflag = 0;
  UNC_TIME_OFFS = 0;
  set_excel_convertstate(0, 0, 0);
  ShellTest::TearDown();
}

void TableTest::useDefinition(const std::vector<std::pair<std::string, std::vector<std::string>>> &keys) {
  std::string text;
  std::vector<int> offsets;
  for (const auto &k : keys) {
    // Each offset is the position of a key's first character in the joined text. Key "A" with
    // values "1" and "2" fills 6 characters including line ends, so the next key starts at offset
    // 6.
    offsets.push_back(static_cast<int>(text.size()));
    text += k.first + "\n";
    for (const auto &v : k.second) text += v + "\n";
  }
  ASSERT_TRUE(DefData_Install(0, text.c_str(), offsets.data(), static_cast<int>(offsets.size())));
  // Naming is reset after the installation so that it starts afresh with the new definition.
  Naming_ResetForTests();
}

InfoBuffer *TableTest::newBuffer(int fileType, const char *version) {
  // The zeroed block matters later: unused slots have null data, which freeBuffer can hand to
  // free.
  auto *buffer = static_cast<InfoBuffer *>(std::calloc(1, sizeof(InfoBuffer)));
  buffer->file_type_kind = static_cast<int16_t>(fileType);
  std::snprintf(buffer->file_version, sizeof buffer->file_version, "%s", version);
  buffer->buffers_freed = 1;
  return buffer;
}

template <typename T>
static void put_slot(InfoBufferEntry &e, int s, const std::vector<T> &values) {
  // An empty vector leaves the slot as it was, with null data and a count of 0 in a new buffer.
  if (values.empty()) return;
  e.slots[s].data = std::malloc(values.size() * sizeof(T));
  std::memcpy(e.slots[s].data, values.data(), values.size() * sizeof(T));
  e.slots[s].count = static_cast<int32_t>(values.size());
  e.slots[s].element_size = static_cast<int32_t>(sizeof(T));
}

int16_t TableTest::addEntry(InfoBuffer *buffer, const EventEntry &entry) {
  // The old count becomes the index of the new entry and is also the return value. There is no
  // check against the size of entries, so the test has to stay within it.
  const int index = buffer->entry_count++;
  InfoBufferEntry &e = buffer->entries[index];
  // The name is padded or cut to exactly 25 characters, so the info text begins at position 25
  // whatever the name's length. "Dip" is followed by 22 blanks.
  std::snprintf(e.text, sizeof e.text, "%-25.25s%s", entry.name.c_str(), entry.info.c_str());
  e.eval_type = static_cast<int16_t>(entry.evalType);
  // Integer values win when both kinds are given, as slot 0 holds only one of them.
  if (!entry.intValues.empty()) put_slot(e, 0, entry.intValues);
  else put_slot(e, 0, entry.values);
  put_slot(e, 1, entry.durations);
  put_slot(e, 2, entry.begins);
  put_slot(e, 3, entry.codes);
  put_slot(e, 4, entry.flags);
  // The count is 5 even when some slots are empty, since a slot's meaning comes from its position.
  e.slot_count = 5;
  return static_cast<int16_t>(index);
}

void TableTest::addHeader(InfoBuffer *buffer, const std::vector<float> &factors) {
  InfoBufferEntry &header = buffer->entries[buffer->entry_count++];
  InfoBufferEntry &gains = buffer->entries[buffer->entry_count++];
  std::snprintf(header.text, sizeof header.text, "%-25s", "Header");
  std::snprintf(gains.text, sizeof gains.text, "%-25s", "Header_gain");
  for (size_t i = 0; i < factors.size(); i++) {
    // A header line: the factor is its fourth field; no channel follows.
    char *line = static_cast<char *>(std::calloc(140, 1));
    // For the first factor 2.5 the line reads "CH1 V ratio 2.5". It may use 128 bytes, the element
    // size stored in the slot, and the zeroed rest of the block follows.
    std::snprintf(line, 128, "CH%zu V ratio %g", i + 1, factors[i]);
    header.slots[i] = {1, 128, line};
    float *gain = static_cast<float *>(std::malloc(sizeof(float)));
    *gain = 1.0f;
    gains.slots[i] = {1, 4, gain};
  }
  header.slot_count = gains.slot_count = static_cast<uint16_t>(factors.size());
}

void TableTest::freeBuffer(InfoBuffer *buffer) {
  if (!buffer) return;
  // Only entries below entry_count are visited, so data put into an entry beyond the count would
  // not be freed.
  for (int i = 0; i < buffer->entry_count; i++)
    for (auto &slot : buffer->entries[i].slots) std::free(slot.data);
  std::free(buffer);
}

std::string TableTest::cell(int panel, int column, int row) {
  char text[512] = "";
  // The point takes the column as x and the row as y, both counted from 1.
  GetTableCellVal(panel, kTableControl, MakePoint(column, row), text);
  return text;
}

std::vector<std::string> TableTest::column(int panel, int column) {
  std::vector<std::string> texts;
  for (int row = 1; row <= rows(panel); row++) texts.push_back(cell(panel, column, row));
  return texts;
}

int TableTest::rows(int panel) {
  int n = 0;
  GetNumTableRows(panel, kTableControl, &n);
  return n;
}

int TableTest::ctrl(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}

int TableTest::panelAttr(int panel, int attribute) {
  int value = 0;
  GetPanelAttribute(panel, attribute, &value);
  return value;
}

table_datastruct *TableTest::record(int panel) {
  void *data = nullptr;
  GetCtrlAttribute(panel, kTableControl, ATTR_CALLBACK_DATA, &data);
  return static_cast<table_datastruct *>(data);
}

std::vector<int> TableTest::tableWindows() {
  std::vector<int> windows;
  // Index -1 is asked for the upper bound of the walk. The loop includes both 0 and that bound,
  // and handles that repeat or are not positive are passed over.
  const int count = PanelCollection_GetPanelFromIndex(-1);
  for (int k = 0; k <= count; k++) {
    int panel = PanelCollection_GetPanelFromIndex(k);
    bool seen = false;
    for (int w : windows) seen = seen || w == panel;
    if (seen) continue;
    char name[256] = "";
    // A table window is recognised by its panel's constant name, so other panels in the collection
    // are left out.
    if (panel > 0 && GetPanelAttribute(panel, ATTR_CONSTANT_NAME, name) >= 0 && std::strcmp(name, "ER_TABLE") == 0)
      windows.push_back(panel);
  }
  return windows;
}

std::string run_graph_python(const std::string &script, const std::string &args) {
  std::string command = "python3 " + shell_quote(std::string(GRAPH_TEST_DIR) + "/" + script) + " " + args;
  std::string output;
  FILE *p = popen(command.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return output;
  }
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
  // A failed script marks the test as failed but does not end it, and whatever was printed is
  // still returned. The output keeps its line ends, unlike that of graph_python.
  EXPECT_EQ(pclose(p), 0) << command;
  return output;
}
