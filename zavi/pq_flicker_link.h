/* The flicker ring buffers' set-up and release: the flickermeter stage
 * keeps its per-channel state in their user data. */
#ifndef PQ_FLICKER_LINK_H
#define PQ_FLICKER_LINK_H

#include "pq_wire.h"

struct ringbuf;

int flicker_rbinit(const capability_spec_t *spec, struct ringbuf *rb);
/* Before the ring buffer and its user data are freed. */
void flicker_rbfree(const capability_spec_t *spec);

#endif
