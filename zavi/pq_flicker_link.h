/* The flicker ring buffers' set-up and release: the flickermeter stage
 * keeps its per-channel state in their user data. */
#ifndef PQ_FLICKER_LINK_H
#define PQ_FLICKER_LINK_H

#include "pq_wire.h"

struct ringbuf;

int flicker_rbinit(const capability_spec_t *spec, struct ringbuf *rb);
/* Before the ring buffer and its user data are freed. */
void flicker_rbfree(const capability_spec_t *spec);

/* The instantaneous flicker of every channel, per sample record. */
void proc_flicker_inst(void);
/* The maxima of the instantaneous flicker that close at time. */
void proc_flicker_inst_max(timestamp_t time, int do_max, int cnt, int cap, int ch);

#endif
