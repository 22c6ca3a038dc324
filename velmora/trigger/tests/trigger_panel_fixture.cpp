/*
 * Builds and clears away the world in which the trigger panel tests run, and reads back what the
 * panels show. SetUp enters the test's folder, resets the shared graph, forwarding and evaluation
 * state and registers the callbacks; TearDown undoes this, discarding panels before the base class
 * finishes. A test usually loads the set panel first, since captions writes to the panel handle
 * that setPanel stores. Records are synthesised as sine rows, while the static helpers turn table
 * cells into click points, values and dimming states.
 */
#include "trigger_panel_fixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_forward.h"
#include "graph/graph_control.h"
#include "shell/shell_standins.h"
#include "trigger/trigaus.h"

void TriggerPanelTest::SetUp() {
  TriggerRecordTest::SetUp();
  // The old folder is kept here because TearDown must leave dir_ again before the base class tears
  // down.
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_);  // "statevlm.dat" lives in the working folder
  cvi_set_panel_file_dir(VELMORA_UIR_DIR);
  Standins_Reset();
  GraphState_Reset();
  GraphControl_ResetForTests();
  Graph_RegisterCallbacks();
  EvalForward_Clear();
  TrigAus_ResetForTests();
  TrigAus_Register();
}

void TriggerPanelTest::TearDown() {
  // Discarding a graph panel frees its record and diagrams.
  while (int panel = cvi_test_find_panel("GRPANEL")) DiscardPanel(panel);
  GraphControl_ResetForTests();
  for (const char *name : {"OSZI", "DIG"})
    while (int panel = cvi_test_find_panel(name)) DiscardPanel(panel);
  if (set_ > 0) DiscardPanel(set_);
  TrigAus_SetPreparation(nullptr);
  TrigAus_ResetForTests();
  EvalForward_Clear();
  std::filesystem::current_path(previous_);
  TriggerRecordTest::TearDown();
}

int TriggerPanelTest::setPanel() {
  const bool two = messystemflag == 1 || messystemflag == 3;
  set_ = LoadPanel(0, two ? "EvalSe2_.uir" : "EvalSet_.uir", 19);
  EXPECT_GT(set_, 0);
  // The controls hold a bare pointer to the buffer, so the panel must be discarded while buffer_
  // still lives; TearDown does so before the base class runs.
  for (int c = 2; c <= 22; c++) SetCtrlAttribute(set_, c, ATTR_CALLBACK_DATA, static_cast<void *>(buffer_.get()));
  buffer_->eval_panel = set_;
  EvalForward_Panel(7, "trig_dimm", set_);
  return set_;
}

void TriggerPanelTest::captions(const std::vector<std::string> &labels) {
  // Control numbers in channel order, which is not ascending: channel 1 is control 11, channel 5
  // is control 3, and control 5 is left out.
  static const int toggle[] = {11, 10, 9, 8, 3, 4, 6, 7};
  for (size_t k = 0; k < 8; k++) {
    const char *label = k < labels.size() ? labels[k].c_str() : "";
    SetCtrlAttribute(set_, toggle[k], ATTR_ON_TEXT, label);
    SetCtrlAttribute(set_, toggle[k], ATTR_OFF_TEXT, label);
  }
}

void TriggerPanelTest::balancedRecord(const std::vector<int> &voltages, bool current, double lag, int words,
                                      std::vector<int16_t> config) {
  std::ifstream in(pq_joined_path(VELMORA_SOURCE_DIR, "/config/VarListDef/VarList_TRG.csv"));
  std::stringstream list;
  list << in.rdbuf();
  writeFile(file("VarListDef/VarList_TRG.csv"), list.str());
  std::vector<std::string> sensorTexts(8);
  for (int k : voltages) sensorTexts[k - 1] = "UL" + std::to_string(k) + " a";
  if (current) sensorTexts[4] = "IL1 a";
  sensors(sensorTexts);
  // 1024 rows at 1/6400 s cover 0.16 s, which is eight full periods of 50 Hz with 128 rows each.
  const double pi = std::acos(-1.0), w = 2 * pi * 50.0, dt = 1.0 / 6400;
  const double factor = 0.01;  // header factor: raw counts of 10 mV and 10 mA
  std::vector<RawRow> rows(1024);
  for (int i = 0; i < 1024; i++) {
    const double t = i * dt;
    for (int k : voltages)
      rows[i].samples.push_back(static_cast<float>(
          std::lround(230.0 * std::sqrt(2.0) * std::sin(w * t - (k - 1) * 2 * pi / 3) / factor)));
    if (current)
      rows[i].samples.push_back(
          static_cast<float>(std::lround(10.0 * std::sqrt(2.0) * std::sin(w * t - lag * pi / 180) / factor)));
    // Samples are stored densely: the current follows the last voltage given, so with voltages {1,
    // 2} it is the third sample although its header is number 5.
    rows[i].words.assign(words, 0);
    rows[i].counter = static_cast<uint16_t>(i);
  }
  block(rows, 1, dt, static_cast<float>(dt), config);
  for (int k : voltages) header(k, "UL a b 0.01");
  if (current) header(5, "IL a b 0.01");
}

// Entry 0 is taken by "Time", so names[0] becomes entry 1.
void TriggerPanelTest::namedEntries(const std::vector<std::string> &names, int kind) {
  buffer_->file_type_kind = static_cast<int16_t>(kind);
  buffer_->buffers_freed = 0;
  evalfix::name_entry(buffer_.get(), 0, "Time");
  int e = 1;
  for (const std::string &n : names) evalfix::name_entry(buffer_.get(), e++, n.c_str());
}

Point TriggerPanelTest::pointOn(int panel, int column, int row) {
  // The scan meets the cell's topmost, leftmost pixel first; the offset of 2 moves the click
  // inside the cell. Without a hit the test fails, and (0, 0) is returned only so that it can go
  // on.
  for (int y = 0; y < 600; y++)
    for (int x = 0; x < 400; x++) {
      Point c{};
      if (GetTableCellFromPoint(panel, 2, MakePoint(x, y), &c) == 0 && c.x == column && c.y == row)
        return MakePoint(x + 2, y + 2);
    }
  ADD_FAILURE() << "no point on cell " << column << "," << row;
  return MakePoint(0, 0);
}

double TriggerPanelTest::cell(int panel, int row, int column) {
  double v = -1;
  GetTableCellVal(panel, 2, MakePoint(column, row), &v);
  return v;
}

// Takes the row before the column, whereas the table's Point has the column as x. A result of -1
// means the attribute could not be read.
int TriggerPanelTest::cellDimmed(int panel, int row, int column) {
  int d = -1;
  GetTableCellAttribute(panel, 2, MakePoint(column, row), ATTR_CELL_DIMMED, &d);
  return d;
}

graph_panelstruct *TriggerPanelTest::graphRecord(int panel) {
  void *data = nullptr;
  if (GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  return static_cast<graph_panelstruct *>(data);
}

int TriggerPanelTest::dimmed(int panel, int control) {
  int d = -1;
  GetCtrlAttribute(panel, control, ATTR_DIMMED, &d);
  return d;
}
