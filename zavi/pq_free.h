/* Aggregation of 200 ms values into 3-second, 10-minute, 2-hour and free
 * intervals: the mean of the 200 ms values (mean squares stay mean
 * squares), closing on the 3-second window counter or on the clock
 * (2-hour and daily intervals on local time). Acquisition thread, at the
 * end of every window, under the daemon lock. */
#ifndef PQ_FREE_H
#define PQ_FREE_H

#include <stdint.h>

#include "pq_list.h"
#include "pq_wire.h"

struct ringbuf;

typedef struct {
    struct ringbuf **rb_200ms; /* the channel's 200 ms slot of the quantity */
    int32_t cnt;
    int32_t tlast; /* seconds of the last closing instant */
    int32_t t0;    /* interval origin, or the local-time offset */
    int32_t dt;    /* interval length (s); 0 for 3-second intervals */
    bool use_3s;
    double val;
    uint32_t stat;
    bool isDC; /* values are signed squares of a DC component */
} tmp_free_t;

/* Closing rule shared by every aggregation: 1 when time_curr closes f's
 * interval (and remembers it). */
int free_due(tmp_free_t *f, timestamp_t time_curr);
void proc_free(pqlist_head_t *list, timestamp_t time_curr);

/* Every aggregated quantity comes as a family of four capabilities:
 * 3 s, 10 min, 2 h (from free_start) and free. Sets the interval of the
 * family member at `kind` (0..3) in any record with t0, dt and use_3s. */
template <typename interval_record_t>
void free_set_interval(interval_record_t *r, int kind, const capability_spec_t *spec)
{
    switch (kind) {
    case 0:
        r->use_3s = true;
        break;
    case 1:
        r->dt = 600;
        break;
    case 2:
        r->t0 = spec->free_start;
        r->dt = 7200;
        break;
    default:
        r->t0 = spec->free_start;
        r->dt = spec->free_interval;
    }
}

#endif
