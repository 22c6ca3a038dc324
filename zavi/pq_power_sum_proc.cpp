/* The power sums per step: the sum of the members' latest values, on the
 * members' own time base (half cycle, cycle, 200 ms) or closing with their
 * intervals (3 s, 10 min, 2 h, free). Acquisition thread, under the daemon
 * lock. */
#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_lists.h"
#include "pq_log.h"
#include "pq_power_sum.h"
#include "pq_status.h"

/* Sum and status of the members' latest values. The positive-half-cycle
 * bit is the first member's: the sum runs on its grid. */
static void member_sum(const p_sum_t *ps, double *value, uint32_t *status)
{
    *value = 0.0;
    *status = 0;
    for (int k = 0; k < P_SUM_MEMBERS && ps->rbn[k]; k++) {
        data_t v;
        if (buf_newest(ps->rbn[k], &v) != 0)
            continue;
        *value += v.value;
        *status |= k == 0 ? v.status : v.status & ~ST_HALF_START;
    }
}

void proc_p_sum(pqlist_head_t *list, timestamp_t time, int ch)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, list) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        const p_sum_t *ps = static_cast<const p_sum_t *>(rb->usrdata);
        if (ps == nullptr || ps->rbn[0] == nullptr)
            continue;
        if (ch >= 0 && ch != ps->rbn[0]->ch)
            continue;
        if (buf_start_with_zero(rb))
            continue;
        double value;
        uint32_t status;
        member_sum(ps, &value, &status);
        buf_store(rb, value, status, time, true);
    }
}

static bool boundary(const tmp_p_sum_free_t *f, timestamp_t t)
{
    if (f->use_3s)
        return counter_3s > 13;
    if (f->dt <= 0)
        return false;
    return (t.sec - f->t0) % f->dt == 0 && t.sec != f->tlast;
}

void proc_p_sum_free(timestamp_t time)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_p_sum_free) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        tmp_p_sum_free_t *f = static_cast<tmp_p_sum_free_t *>(rb->usrdata);
        if (f == nullptr || f->ps == nullptr)
            continue;
        bool due = boundary(f, time);
        /* Registered at a boundary the members have no full interval yet. */
        if (!f->initialized) {
            if (!due)
                f->initialized = true;
            continue;
        }
        if (!due)
            continue;
        /* Starting the ring keeps tlast, so the next window of this second
         * stores the first sum. */
        if (buf_start_with_zero(rb))
            continue;
        f->tlast = time.sec;
        if (rb->free_suppress_next) {
            rb->free_suppress_next = false;
            continue;
        }
        local_update_offset(f->dt, &f->t0, &rb->free_suppress_next);
        double value;
        uint32_t status;
        member_sum(f->ps, &value, &status);
        capability_t *c = buf_first_reader(rb);
        zdebug("proc_free() cap= %d val= %f time = %lu.%09u stat= 0x%08x\n", c ? c->cs.cap : -1, value,
               static_cast<unsigned long>(time.sec), time.ns, status);
        buf_store(rb, value, status, time, true);
    }
}
