/*
 * Draws hand-made event entries through gr_prep_ereign on top of the graph front end fixture.
 * SetUp leaves an unnamed buffer of kind 4 in buffer_. A test may replace it with new_buffer, name
 * its header entries, append events with event_entry and pass the returned index to draw. A new
 * buffer drops all entries made before it, so it has to come first. Graph panels and graph state
 * belong to the whole process, which is why they are cleared after each case.
 */
#include "event_graph_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "graph/graph_control.h"
#include "shell/messages.h"
#include "views/event_graph_prep.h"

// The base class has already written its own msg_usa.dat here. It is overwritten with this
// fixture's texts, and Messages_ResetForTests comes after that so that none of the base texts stay
// in use. The static string is separate from the one in the base SetUp and spares later tests the
// building of the file.
void EventGraphTest::SetUp() {
  GraphPrepTest::SetUp();
  // The graph display's texts of the front end fixture and the event texts.
  static std::string messages;
  if (messages.empty()) {
    std::vector<std::string> lines;
    for (int e = 1; e <= 170; e++) {
      char line[32];
      std::snprintf(line, sizeof line, "6.%03d\tM6.%03d", e, e);
      // Number 22 gets its real text in the list below; adding it here too would define 6.022
      // twice.
      if (e != 22) lines.push_back(line);
    }
    for (const char *line :
         {"6.022\t  Time graph  ", "25.001\tDuration", "26.003\tDip", "26.005\tSwell", "26.013\tLower limit",
          "26.025\tPhase jump", "26.035\tTHD", "17.001\tDip", "26.053\tUx", "26.054\tIx", "26.055\tPx",
          "26.056\tSv", "26.057\tSi", "14.001\tCBEMA curves", "14.002\tANSI curves"})
      lines.push_back(line);
    useMessages(lines);
    messages = readFile(messageFile("msg_usa.dat"));
  } else {
    writeFile(messageFile("msg_usa.dat"), messages);
  }
  Messages_ResetForTests();
  messystemflag = 0;
  new_buffer(4);
}

void EventGraphTest::TearDown() {
  close_graph_panels();
  messystemflag = 0;
  GraphPrepTest::TearDown();
}

void EventGraphTest::new_buffer(int kind) {
  buffer_ = evalfix::new_buffer();
  buffer_->file_type_kind = static_cast<int16_t>(kind);
  buffer_->eval_panel = evalPanel_;
  // Counting four unnamed entries makes the first event_entry land at index 4, behind the places
  // for headers.
  buffer_->entry_count = 4;
  buffer_->span_start = 3976214400.0;  // 2026-01-01 in seconds since 1900
  buffer_->span_end = 3976300800.0;
}

void EventGraphTest::header_entries(const std::vector<float> &factors) {
  evalfix::name_entry(buffer_.get(), 0, "Header", "");
  evalfix::name_entry(buffer_.get(), 3, "Header_gain", "");
  // With a factor of 2.5 for the first channel the line reads "S1 1 2 2.5". Each channel has its
  // own slot, and the gain slot holds two values to match the two header records.
  for (size_t c = 0; c < factors.size(); c++) {
    // Two records of 128 characters: the line, and an empty one after it
    // (where a channel number may follow; none here).
    std::vector<char> lines(256, '\0');
    std::snprintf(lines.data(), 128, "S%zu 1 2 %g", c + 1, factors[c]);
    evalfix::set_slot(buffer_.get(), 0, static_cast<int>(c), lines, 2, 128);
    evalfix::set_slot(buffer_.get(), 3, static_cast<int>(c), std::vector<float>{1.0f, 1.0f});
  }
  if (buffer_->entry_count < 4) buffer_->entry_count = 4;
}

// Appends behind the current last entry. The five slots run in parallel: index i in each of them
// belongs to the same event, so they must keep equal lengths and order.
int EventGraphTest::event_entry(const char *name, const char *info, int evalType, int membership,
                                const std::vector<Event> &events) {
  const int e = buffer_->entry_count;
  InfoBufferEntry &entry = evalfix::name_entry(buffer_.get(), e, name, info);
  entry.eval_type = static_cast<int16_t>(evalType);
  entry.data_type = 3;
  entry.values_per_record = 1;
  entry.y_unit = membership;
  std::vector<float> values;
  std::vector<double> durations, begins;
  std::vector<unsigned char> channels;
  for (const Event &ev : events) {
    values.push_back(ev.value);
    durations.push_back(ev.duration);
    begins.push_back(ev.begin);
    channels.push_back(ev.channel);
  }
  evalfix::set_slot(buffer_.get(), e, 0, values);
  evalfix::set_slot(buffer_.get(), e, 1, durations);
  evalfix::set_slot(buffer_.get(), e, 2, begins);
  evalfix::set_slot(buffer_.get(), e, 3, channels, -1, 4);
  evalfix::set_slot(buffer_.get(), e, 4, std::vector<uint32_t>(events.size(), 0));
  return e;
}

int EventGraphTest::draw(int e, int *addPlots) {
  const uint16_t index = static_cast<uint16_t>(e);
  // As the event panel and the CBEMA view: points on a logarithmic x axis.
  for (int id : {7, 8, 9}) SetGraphDefaultAttribute(id, 1);
  const int panel = gr_prep_ereign(0, buffer_.get(), &index, addPlots);
  // The defaults are global, so they go back to 0 before returning; otherwise the next graph of
  // the test would inherit the event settings.
  for (int id : {7, 8, 9}) SetGraphDefaultAttribute(id, 0);
  return panel;
}

// The role handles are zeroed first so that none of them names a discarded panel. The loop then
// looks the panel up by name until no further one is found, since a case may have opened several.
void EventGraphTest::close_graph_panels() {
  for (int role = 1; role <= 3; role++) graph_state.icon_graphpanel[role] = 0;
  // Discarding a graph panel frees its record and diagrams.
  while (int panel = cvi_test_find_panel("GRPANEL")) DiscardPanel(panel);
  GraphControl_ResetForTests();
}
