/* Under- and overdeviation of a channel's RMS against its nominal value,
 * 200 ms and intervals. Acquisition thread, under the daemon lock. */
#ifndef PQ_DEVIATION_H
#define PQ_DEVIATION_H

#include "pq_list.h"
#include "pq_wire.h"

struct ringbuf;

int deviation_free_rbinit(const capability_spec_t *spec, struct ringbuf *rb);
void proc_deviation_200ms(timestamp_t time_curr);
void proc_deviation_free(pqlist_head_t *list, timestamp_t time_curr);

#endif
