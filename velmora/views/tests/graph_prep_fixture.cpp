#include "graph_prep_fixture.h"

#include "views/export_recording.h"

#include <cstdio>
#include <cstdlib>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/harmonic_list.h"
#include "graph/graph_control.h"
#include "shell/messages.h"
#include "shell/shell_standins.h"

void GraphPrepTest::SetUp() {
  DefinitionTest::SetUp();
  // The shown graphs' export items are checked as the stand-in records them.
  ExportRecording_Register(Standins_add_to_protocol_ini);
  // The message file is written by the Python writer once per test binary.
  static std::string messages;
  // The first test builds the file and keeps its bytes; later tests write them back, which avoids
  // starting the Python writer again. That branch also writes start.ini itself, because it does
  // not go through useMessages.
  if (messages.empty()) {
    std::vector<std::string> lines;
    auto add = [&](int entry, const std::string &text) {
      char number[16];
      std::snprintf(number, sizeof number, "6.%03d", entry);
      lines.push_back(std::string(number) + "\t" + text);
    };
    auto plain = [&](int entry) {
      char text[16];
      std::snprintf(text, sizeof text, "M6.%03d", entry);
      add(entry, text);
    };
    for (int e = 1; e <= 170; e++)
      if (e != 22) plain(e);
    add(22, "  Time graph  ");
    add(900, "U");
    add(901, "U #h#");
    for (const char *n : {"5.001", "5.002", "5.003", "5.004", "5.103", "5.110", "5.111", "5.219"})
      lines.push_back(std::string(n) + "\tM" + n);
    useMessages(lines);
    messages = readFile(messageFile("msg_usa.dat"));
  } else {
    writeFile(messageFile("msg_usa.dat"), messages);
    writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
  }
  Messages_ResetForTests();
  Standins_Reset();
  GraphState_Reset();
  GraphControl_ResetForTests();
  Graph_RegisterCallbacks();
  HarmonicList_SetSelectedValue(1);
  // The export items name the evaluation set: none chosen, whatever an
  // earlier test of the process chose.
  FileTypeChoice_ResetForTests();
  evalPanel_ = NewPanel(0, "eval", 0, 0, 300, 300);
  // Adds controls until one has id 25, the interharmonic switch that interharmonic_switch sets.
  // Ids on a new panel start at 2, so this makes 24 controls, of which only the last matters.
  for (int c = NewCtrl(evalPanel_, CTRL_NUMERIC, "", 0, 0); c < 25;) c = NewCtrl(evalPanel_, CTRL_NUMERIC, "", 0, 0);
}

// Graph panels go before the buffer and the evaluation panel they were drawn from. Clearing the
// role handles first keeps graph_state from naming panels that are gone.
void GraphPrepTest::TearDown() {
  for (int role = 1; role <= 3; role++) graph_state.icon_graphpanel[role] = 0;
  // Discarding a graph panel frees its record and diagrams.
  while (int panel = cvi_test_find_panel("GRPANEL")) DiscardPanel(panel);
  // A diagram the graph module kept is freed here.
  GraphControl_ResetForTests();
  HarmonicList_SetSelectedValue(1);
  buffer_.reset();
  DiscardPanel(evalPanel_);
  DefinitionTest::TearDown();
}

// Replaces any earlier buffer. Both entries get one element per time, and the zero fractions put
// each record exactly on its full second.
void GraphPrepTest::times(int kind, const std::vector<uint32_t> &seconds) {
  buffer_ = evalfix::new_buffer();
  buffer_->file_type_kind = static_cast<int16_t>(kind);
  buffer_->eval_panel = evalPanel_;
  std::snprintf(buffer_->file_version, sizeof buffer_->file_version, "2.0");
  evalfix::name_entry(buffer_.get(), 0, "Time");
  evalfix::set_slot(buffer_.get(), 0, 0, seconds);
  evalfix::name_entry(buffer_.get(), 1, "timelo");
  evalfix::set_slot(buffer_.get(), 1, 0, std::vector<uint32_t>(seconds.size(), 0));
}

// The index is taken from entry_count before the entry is named, so quantities follow "Time" and
// "timelo" in the order of the calls. The returned reference lets a test adjust the entry and
// points into buffer_, so it ends with that buffer.
InfoBufferEntry &GraphPrepTest::quantity(const char *name, const char *info,
                                         const std::vector<std::vector<float>> &slots, int valuesPerRecord, int records) {
  const int e = buffer_->entry_count;
  InfoBufferEntry &entry = evalfix::name_entry(buffer_.get(), e, name, info);
  entry.eval_type = 10;
  entry.data_type = 3;
  entry.values_per_record = static_cast<uint16_t>(valuesPerRecord);
  for (size_t s = 0; s < slots.size(); s++) evalfix::set_slot(buffer_.get(), e, static_cast<int>(s), slots[s], records);
  return entry;
}

void GraphPrepTest::interharmonic_switch(int on) { SetCtrlVal(evalPanel_, 25, on); }

std::vector<std::string> GraphPrepTest::export_calls() const {
  std::vector<std::string> calls;
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test.
  for (const std::string &call : Standins_EvaluationCalls())
    if (call.rfind("add_to_protocol_ini", 0) == 0) calls.push_back(call);
  return calls;
}

// A graph panel carries its record as callback data. The cast is unchecked, so pass graph panels
// only; a handle whose attribute cannot be read gives null.
graph_panelstruct *GraphPrepTest::record(int panel) {
  void *data = nullptr;
  if (GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  return static_cast<graph_panelstruct *>(data);
}

// Diagrams are appended, so with a count of 2 the last one is diagrams[1]. Gives null when the
// panel has no record or no diagram.
graph_datastruct *GraphPrepTest::last_diagram(int panel) {
  graph_panelstruct *ps = record(panel);
  return ps && ps->diagram_count > 0 ? ps->diagrams[ps->diagram_count - 1] : nullptr;
}
