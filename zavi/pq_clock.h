/* The daemon's clock: every "now" it reads and every pause it takes go
 * through here, so that a simulated recorder running faster than real
 * time keeps the daemon's notion of time in step with its samples. */
#ifndef PQ_CLOCK_H
#define PQ_CLOCK_H

#include <time.h>

#include "pq_wire.h"

timestamp_t zavi_now(void);
time_t zavi_time(void);
void zavi_delay(int ms);

#endif
