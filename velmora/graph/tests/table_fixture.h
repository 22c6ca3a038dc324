// Event tables on the program's "table_.uir" and message file: a main
// window with its child area, a definition in the registry, info buffers
// with event entries built by the test, and readers of the table cells.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "evaluation/info_buffer.h"
#include "graph/table_records.h"
#include "shell/tests/shell_fixture.h"

// One event entry: slot 0 values (floats, or ints for digital inputs of
// file type 4), 1 durations, 2 begins, 3 code bytes, 4 flag words.
struct EventEntry {
  std::string name;  // padded to 25 characters
  std::string info;  // "id[ order]#units#kind#"
  int evalType = 18;
  std::vector<uint8_t> codes;
  std::vector<float> values;
  std::vector<int32_t> intValues;
  std::vector<double> durations, begins;
  std::vector<uint32_t> flags;
};

class TableTest : public ShellTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Keys of the measurement definition (each with its value lines).
  void useDefinition(const std::vector<std::pair<std::string, std::vector<std::string>>> &keys);
  static InfoBuffer *newBuffer(int fileType, const char *version);
  static int16_t addEntry(InfoBuffer *buffer, const EventEntry &entry);
  // A "Header" and "Header_gain" pair as the first entries: one header line
  // per factor, gains 1.
  static void addHeader(InfoBuffer *buffer, const std::vector<float> &factors);
  static void freeBuffer(InfoBuffer *buffer);

  static std::string cell(int panel, int column, int row);
  static std::vector<std::string> column(int panel, int column);
  static int rows(int panel);
  static int ctrl(int panel, int control, int attribute);
  static int panelAttr(int panel, int attribute);
  static table_datastruct *record(int panel);
  // Every open table window, newest last.
  static std::vector<int> tableWindows();
};

// Runs "python3 <script beside the graph tests> args"; the output, and a
// test failure when the script fails.
std::string run_graph_python(const std::string &script, const std::string &args);
