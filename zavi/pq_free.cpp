/* Free-interval aggregation of single-valued 200 ms quantities. */
#include "pq_free.h"

#include <math.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"

// Only reads f: the caller must store the second in tlast after a positive answer, or the other
// windows of that second would close the interval again.
int free_due(tmp_free_t *f, timestamp_t time_curr)
{
    if (f->use_3s)
        return counter_3s > 13;
    // Also keeps the modulo below from dividing by zero.
    if (f->dt <= 0)
        return 0;
    return (time_curr.sec - f->t0) % f->dt == 0 && time_curr.sec != f->tlast;
}

void proc_free(pqlist_head_t *list, timestamp_t time_curr)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, list) {
        ringbuf_t *r = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        tmp_free_t *f = static_cast<tmp_free_t *>(r->usrdata);
        if (f == nullptr || f->rb_200ms == nullptr || *f->rb_200ms == nullptr)
            continue;
        data_t v;
        if (buf_newest(*f->rb_200ms, &v) != 0)
            continue; /* the source never held a value: not even a due instant */
        bool due = free_due(f, time_curr);
        // DC values are averaged as signed roots and squared again at the end: 4 and 16 become 2
        // and 4, mean 3, output 9.
        if (f->isDC)
            f->val += v.value >= 0 ? sqrt(v.value) : -sqrt(-v.value);
        else
            f->val += v.value;
        f->stat |= v.status;
        f->cnt += 1;
        if (!due)
            continue;
        f->tlast = time_curr.sec;
        if (r->free_suppress_next) {
            /* Local time went back: this interval runs on to the next instant. */
            r->free_suppress_next = false;
            continue;
        }
        // Done after the closing decision, so a changed offset applies to the next interval.
        local_update_offset(f->dt, &f->t0, &r->free_suppress_next);
        double mean = f->val / f->cnt;
        data_t out;
        out.value = f->isDC ? (f->val < 0 ? -(mean * mean) : mean * mean) : mean;
        out.status = f->stat;
        out.time = time_curr;
        buf_adddata(r, out, true);
        // Skipped when an interval is suppressed, so its sum and count carry on together.
        f->val = 0.0;
        f->stat = 0;
        f->cnt = 0;
    }
}
