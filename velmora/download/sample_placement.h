// The samples of one reply put in their records: the first pass takes the
// record time stamps from the time-line entity, the second finds each
// sample's record by time and its slot by entity and stores it by the
// entity's kind.
#pragma once

#include "record_group_frame.h"

int retrieve_time_line(ReplyParseState *state, ReconstructionFrame *frame, const ReconstructSettings *settings);
// 1 when the reply was read to its end and at least one sample was stored;
// dropped samples are only traced.
int capability_parse_collection_data(ReplyParseState *state, ReconstructionFrame *frame,
                                     const ReconstructSettings *settings);
int capability_parse_sample(ReplyParseState *state, ReconstructionFrame *frame, const ReconstructSettings *settings,
                            SampleBuffer *sample, int pass);
int find_record_properties(ReconstructionFrame *frame, const ReconstructSettings *settings, SampleBuffer *sample,
                           int pass, int *record, int *entity, int *position);
int prepare_record_index(const ReconstructionFrame *frame, std::uint32_t seconds, std::uint32_t nanoseconds, int pass,
                         int *record);

int capability_store_entity_time_and_value(ReplyParseState *state, SampleBuffer *sample, ReconstructionFrame *frame,
                                           const EntityTableRow *row, int position);
int capability_process_class_entity(ReplyParseState *state, SampleBuffer *sample, ReconstructionFrame *frame,
                                    const EntityTableRow *row, int position);
int capability_process_value_entity(ReplyParseState *state, SampleBuffer *sample, ReconstructionFrame *frame,
                                    const EntityTableRow *row, int position, int record);

// The process-wide record hint (tests start from a known one).
void reset_record_index_hint(void);
