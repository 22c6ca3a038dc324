#include "event_list_fixture.h"

#include <cstdlib>
#include <cstring>

#include "cvi_userint.h"
#include "evaluation/eig_prep.h"
#include "evaluation/er_prep.h"
#include "evaluation/tests/prep_loader_standin.h"
#include "shell/program_type.h"
#include "views/cbema_view.h"
#include "views/ereign.h"

void EventListTest::SetUp() {
  TableTest::SetUp();
  prepfix::use_loader();
  EventPanel_RegisterCallbacks();
  CbemaView_Register();  // the CBEMA button of the event set panel
  EventPanel_ResetForTests();
  EigPrep_ResetForTests();
  Set_ProgrammType(4);
  // The zeroed struct starts with null slot pointers and counts of 0, so TearDown can hand it to
  // dealloc_data_buf even if nothing was prepared.
  buffer_ = static_cast<InfoBuffer *>(std::calloc(1, sizeof(InfoBuffer)));
  buttons_ = LoadPanel(0, "EvalSet_.uir", 4);
  events_ = LoadPanel(0, "ereignis.uir", 1);
  // A failed assertion leaves SetUp at once, but TearDown still runs; that is why it checks both
  // handles before discarding them.
  ASSERT_GT(buttons_, 0);
  ASSERT_GT(events_, 0);
  SetCtrlAttribute(buttons_, 2, ATTR_DIMMED, 1);
  SetCtrlAttribute(buttons_, 3, ATTR_DIMMED, 1);
  buffer_->eval_panel = buttons_;
  buffer_->event_panel = events_;
  buffer_->buffers_freed = 1;
  fillFilterRing();
}

// The arrays inside the buffer are released before the struct that points to them. Loader and
// program type are process-wide and are set back for the tests that follow.
void EventListTest::TearDown() {
  dealloc_data_buf(buffer_);
  std::free(buffer_);
  if (events_ > 0) DiscardPanel(events_);
  if (buttons_ > 0) DiscardPanel(buttons_);
  PrepFrame_SetLoader(nullptr);
  Set_ProgrammType(1);
  TableTest::TearDown();
}

void EventListTest::fillFilterRing() {
  ClearListCtrl(events_, 7);
  InsertListItem(events_, 7, -1, "clear", 1);
  InsertListItem(events_, 7, -1, "all", 0);
  InsertListItem(events_, 7, -1, "set", 2);
  // Selects by value, not by position: 0 is "all", the second item.
  SetCtrlVal(events_, 7, 0);
}

void EventListTest::useRecords(const std::vector<CutRecord> &records, bool withStatus, const char *version) {
  auto &l = prepfix::loader();
  l.records = static_cast<int>(records.size());
  l.version = version;
  std::vector<uint32_t> time, timelo, begintime, begintimelw, status;
  std::vector<uint8_t> id;
  std::vector<int8_t> channel;
  std::vector<float> value;
  for (const CutRecord &r : records) {
    time.push_back(r.time);
    timelo.push_back(r.timelo);
    begintime.push_back(r.begintime);
    begintimelw.push_back(r.begintimelw);
    id.push_back(r.eventid);
    channel.push_back(r.channelnr);
    value.push_back(r.eventvalue);
    status.push_back(r.status);
  }
  prepfix::put("time", 1, time);
  prepfix::put("timelo", 1, timelo);
  prepfix::put("begintime", 1, begintime);
  prepfix::put("begintimelw", 1, begintimelw);
  prepfix::put("eventid", 1, id);
  prepfix::put("channelnr", 1, channel);
  prepfix::put("eventvalue", 1, value);
  if (withStatus)
    prepfix::put("eventstatus32", 1, status);
  else
    l.variables.erase({"eventstatus32", 1});
}

int EventListTest::prep(int probe) { return ereigniss_prep(buffer_, 4, 1000.0, 5000.0, probe); }

// Compares only as many characters as the given text has, and the first match wins. Names are
// padded with blanks, so a trailing blank as in "event_ID_U " makes the match exact.
int EventListTest::entry(const std::string &name) const {
  for (int e = 0; e < buffer_->entry_count; e++)
    if (std::strncmp(buffer_->entries[e].text, name.c_str(), name.size()) == 0) return e;
  return -1;
}

// Returns -1 for a missing entry, which keeps it apart from an entry that exists with 0 events.
int EventListTest::count(const std::string &name) const {
  const int e = entry(name);
  return e < 0 ? -1 : buffer_->entries[e].slots[0].count;
}

std::vector<std::string> EventListTest::rows() const {
  int n = 0;
  GetNumListItems(events_, 2, &n);
  std::vector<std::string> out;
  for (int i = 0; i < n; i++) {
    // Cleared for each row, so a label that cannot be read shows up as an empty string and not as
    // the previous row's text.
    char label[300] = "";
    GetLabelFromIndex(events_, 2, i, label);
    out.push_back(label);
  }
  return out;
}

std::vector<std::string> EventListTest::rowValues() const {
  int n = 0;
  GetNumListItems(events_, 2, &n);
  std::vector<std::string> out;
  for (int i = 0; i < n; i++) {
    char value[300] = "";
    GetValueFromIndex(events_, 2, i, value);
    out.push_back(value);
  }
  return out;
}

std::string EventListTest::text(int control) const {
  char value[300] = "";
  GetCtrlVal(events_, control, value);
  return value;
}
