/*
 * Rows and fault live in file-level variables that record_row reaches without an object, so a
 * second recorder alive at the same time would share and reset them. A row of the armed entity
 * sets the tree's refusal by element name.
 */
#include "row_recorder.h"

#include "def_collection.h"
#include "link_logs.h"
#include "xml_formatter.h"

namespace {

std::vector<LoggedRow> g_rows;
int g_fault_entity = 0;
const char *g_fault_element = nullptr;

void record_row(const char *tag, int number, int count, const char *typeId, int flags, const char *value,
                const char *name) {
  g_rows.push_back({tag, number, count, typeId, flags, value, name});
  if (g_fault_element && number == g_fault_entity) g_kxp_form_refuse_child = g_fault_element;
}

}  // namespace

RowRecorder::RowRecorder() {
  clear();
  g_fault_element = nullptr;
  g_def_row_log = record_row;
}

RowRecorder::~RowRecorder() {
  g_def_row_log = coll_log;
  g_kxp_form_refuse_child = nullptr;
  g_fault_element = nullptr;
}

void RowRecorder::fail_after_row(int entity, const char *element) {
  g_fault_entity = entity;
  // The pointer is kept as it is, so the string must outlive the recording.
  g_fault_element = element;
}

const std::vector<LoggedRow> &RowRecorder::rows() const { return g_rows; }

std::vector<std::string> RowRecorder::names() const {
  std::vector<std::string> out;
  for (const LoggedRow &r : g_rows) out.push_back(r.name);
  return out;
}

void RowRecorder::clear() { g_rows.clear(); }
