// The reconstruction trace: the rebuild and the placement report their
// findings here. Nothing is written anywhere; the texts of the last rebuild
// are kept (bounded) so that they can be read back.
#pragma once

#include <string>
#include <vector>

#include "record_group_frame.h"

void reconstruct_log_init(void);
void reconstruct_log_input(const ReplyParseState *state);
void reconstruct_log_info(const ReconstructionFrame *frame);
void reconstruct_log_default_record(const ReconstructionFrame *frame, const ReconstructSettings *settings);
void reconstruct_log_open(void);
void reconstruct_log_record(const ReconstructionFrame *frame);
void reconstruct_log_close(void);
void reconstruct_log_error(const char *text);
void reconstruct_log_text(const char *text);
void reconstruct_log_entity_table(const EntityTableRow *row);
// "\nrecord %d of %d" of the validation report.
void reconstruct_log_record_line(int record, int count);
void reconstruct_log_sample_note(const BinarySample *sample, const char *text);

// The texts since the last reconstruct_log_init, in order.
const std::vector<std::string> &reconstruct_trace_texts(void);
