#include "reconstruct_trace.h"

#include <cstdio>

namespace {

// A group with findings in every record would otherwise grow without end.
const size_t kKeptTexts = 20000;

std::vector<std::string> texts;

void keep(std::string text) {
  if (texts.size() < kKeptTexts) texts.push_back(std::move(text));
}

}  // namespace

void reconstruct_log_init(void) { texts.clear(); }
void reconstruct_log_input(const ReplyParseState *) {}
void reconstruct_log_info(const ReconstructionFrame *) {}
void reconstruct_log_default_record(const ReconstructionFrame *, const ReconstructSettings *) {}
void reconstruct_log_open(void) {}
void reconstruct_log_record(const ReconstructionFrame *) {}
void reconstruct_log_close(void) {}
void reconstruct_log_error(const char *text) { keep(text); }
void reconstruct_log_text(const char *text) { keep(text); }

void reconstruct_log_entity_table(const EntityTableRow *row) {
  char text[160];
  std::snprintf(text, sizeof text, "entity %u count %d type %u fixed %g flags 0x%02x", row->entity_id,
                row->value_count, row->type_code, row->fixed_value, row->flags);
  keep(text);
}

void reconstruct_log_sample_note(const BinarySample *sample, const char *text) {
  char line[200];
  std::snprintf(line, sizeof line, "%s (entity %d, %u.%09u)", text, sample ? sample->entity : 0,
                sample ? sample->seconds : 0u, sample ? sample->nanoseconds : 0u);
  keep(line);
}

const std::vector<std::string> &reconstruct_trace_texts(void) { return texts; }
