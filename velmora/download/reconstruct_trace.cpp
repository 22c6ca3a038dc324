#include "reconstruct_trace.h"

#include <cstdio>

namespace {

// A group with findings in every record would otherwise grow without end.
const size_t kKeptTexts = 20000;

// A finding as it came: the texts are made only when they are read, so a
// rebuild whose report nobody reads formats nothing and allocates nothing
// once the list has grown to its size.
struct Entry {
  enum Kind { kText, kEntity, kRecord, kSample } kind;
  std::string text;      // kText, kSample
  EntityTableRow row;    // kEntity
  int record, count;     // kRecord
  BinarySample sample;   // kSample
};

std::vector<Entry> entries;
std::vector<std::string> texts;

Entry *next_entry(Entry::Kind kind) {
  if (entries.size() >= kKeptTexts) return nullptr;
  entries.emplace_back();
  Entry &e = entries.back();
  e.kind = kind;
  e.text.clear();
  return &e;
}

void keep(const char *text) {
  if (Entry *e = next_entry(Entry::kText)) e->text = text;
}

std::string rendered(const Entry &e) {
  char line[200];
  switch (e.kind) {
    case Entry::kText:
      return e.text;
    case Entry::kEntity:
      std::snprintf(line, sizeof line, "entity %u count %d type %u fixed %g flags 0x%02x", e.row.entity_id,
                    e.row.value_count, e.row.type_code, e.row.fixed_value, e.row.flags);
      return line;
    case Entry::kRecord:
      std::snprintf(line, sizeof line, "\nrecord %d of %d", e.record, e.count);
      return line;
    case Entry::kSample:
      std::snprintf(line, sizeof line, "%s (entity %d, %u.%09u)", e.text.c_str(), e.sample.entity, e.sample.seconds,
                    e.sample.nanoseconds);
      return line;
  }
  return std::string();
}

}  // namespace

void reconstruct_log_init(void) { entries.clear(); }
void reconstruct_log_input(const ReplyParseState *) {}
void reconstruct_log_info(const ReconstructionFrame *) {}
void reconstruct_log_default_record(const ReconstructionFrame *, const ReconstructSettings *) {}
void reconstruct_log_open(void) {}
void reconstruct_log_record(const ReconstructionFrame *) {}
void reconstruct_log_close(void) {}
void reconstruct_log_error(const char *text) { keep(text); }
void reconstruct_log_text(const char *text) { keep(text); }

void reconstruct_log_record_line(int record, int count) {
  if (Entry *e = next_entry(Entry::kRecord)) {
    e->record = record;
    e->count = count;
  }
}

void reconstruct_log_entity_table(const EntityTableRow *row) {
  if (Entry *e = next_entry(Entry::kEntity)) e->row = *row;
}

void reconstruct_log_sample_note(const BinarySample *sample, const char *text) {
  if (Entry *e = next_entry(Entry::kSample)) {
    e->text = text;
    e->sample = sample ? *sample : BinarySample{};
  }
}

const std::vector<std::string> &reconstruct_trace_texts(void) {
  texts.clear();
  for (const Entry &e : entries) texts.push_back(rendered(e));
  return texts;
}
