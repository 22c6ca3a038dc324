/* Grid frequency values derived from sample periods. Acquisition thread,
 * under the daemon lock. */
#ifndef PQ_FREQUENCY_H
#define PQ_FREQUENCY_H

#include <stdint.h>

#include "pq_wire.h"

struct ringbuf;

/* Stores the frequency whose mean sample period is dt ns (the sampling
 * clock follows the mains, so a nominal period means nominal frequency). */
void proc_frequency_xxx(struct ringbuf *rb, uint32_t status, double dt, timestamp_t time);

#endif
