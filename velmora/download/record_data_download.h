// The samples of one record group from the recorder ("get_capability_record_data",
// reply type "binary_xml"), with the next group's request sent ahead, and a
// cursor over the reply's 24-byte records.
#pragma once

#include "record_group_frame.h"

// The reply's length in state->buffer (0 or less on failure); sends the
// request for the next group when it is known and neither held nor asked
// for already; a request still out for another group is collected first.
int capability_download_collection_data(const IndexRecord *index, ReconstructionFrame *frame, const char *name,
                                        int version, const ReconstructSettings *settings, ReplyParseState *state,
                                        ForwardData *forward);
// One request and its whole reply now.
int capability_retrieve_collection_data(const ReconstructionFrame *frame, const char *name, int version,
                                        const ReconstructSettings *settings, ReplyParseState *state);
// 1 when the next group's request was built and handed to the exchange.
int capability_send_request_for_collection_data(const char *name, int version, const ReconstructSettings *settings,
                                                ForwardData *forward, int *connection);
// Collects the reply of a request sent ahead into the held buffer; its
// length, 0 for none.
int capability_check_data_downloaded_in_advance(ForwardData *forward);
// Forgets the held reply, as a transfer starts: the files it writes are
// built from replies asked for in it. A request still out is collected
// first, so its connection is not left open.
void capability_drop_held_reply(ForwardData *forward);
// Once the next group's reply is held while a transfer goes from group to
// group, the group after it is asked for at once, so that the recorder
// prepares it while this side still builds and writes the groups before it.
// 1 when that request went out.
int capability_send_request_after_held(const char *name, int version, const ReconstructSettings *settings,
                                       ForwardData *forward);
// At the end of a rebuild that parsed the held reply in place: when no
// request went ahead to replace it, the reply goes back to be held (the
// buffers are exchanged again); state keeps a buffer either way.
void capability_return_held_reply(ReplyParseState *state, ForwardData *forward);
// The request document into destination (at most size bytes); its length
// without the terminating NUL, 0 when it could not be built.
int capability_render_record_data_request(char *destination, int size, const char *name, int version,
                                          const GroupWindowRecord *window, const ReconstructSettings *settings);

// The reply buffer to ask for a group of n records: room for every sample of
// the collection plus the exchange's margin, at least 32 MiB, at most
// "MaxReplySize".
int record_reply_capacity(const ReconstructSettings *settings, int recordCount);

int parsing_init(ReplyParseState *state);
int parsing_get_start(ReplyParseState *state);
int parsing_get_next_record(ReconstructionFrame *frame, ReplyParseState *state, SampleBuffer *sample);
int parsing_get_next_array_record(ReconstructionFrame *frame, ReplyParseState *state, SampleBuffer *sample);
int parsing_get_next_timed_array_record(ReconstructionFrame *frame, ReplyParseState *state, SampleBuffer *sample,
                                        int record);
// The array steps over a run, in place: the samples that follow with the
// current sample's entity, at most limit of them (the timed form: all those
// not later than the record's time stamp). The run stays where it lies in
// the reply: *first gets the offset of its first record in state->buffer,
// the records follow each other kBinaryRecordSize bytes apart. The cursor
// and the current sample end as the steps taken one at a time leave them.
// The count taken.
int parsing_array_run(ReplyParseState *state, SampleBuffer *sample, int limit, std::int32_t *first);
int parsing_timed_array_run(ReconstructionFrame *frame, ReplyParseState *state, SampleBuffer *sample, int record,
                            std::int32_t *first);
int parsing_deinit(ReplyParseState *state);
