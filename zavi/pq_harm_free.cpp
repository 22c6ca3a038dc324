/* Order ranges of harmonic-type quantities and their interval aggregation:
 * one ring buffer per range delivers every order of the range per step,
 * order 0 of harmonics averaged as a signed amplitude. */
#include <math.h>
#include <stdlib.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_family.h"
#include "pq_fft.h"
#include "pq_free.h"

/* Range in subidx1 for the harmonic powers, in subidx0 for the others. */
static const uint32_t *range_field(const capability_spec_t *s)
{
    unsigned traits = cap_traits(s->cap);
    // Null tells the callers that this capability has no order range.
    if (!(traits & CT_GROUP))
        return nullptr;
    return reinterpret_cast<const uint32_t *>(traits & CT_ORDER_SUBIDX1 ? &s->subidx1 : &s->subidx0);
}

// Returns 0 for a range, that is when the upper 16 bits are set: 0x00050002 is a range, a plain 5
// is a single order.
int cap_is_harm_group(const capability_spec_t *spec)
{
    const uint32_t *r = range_field(spec);
    return r && *r >= 0x10000u ? 0 : PQ_ERR_FAILED;
}

// Sets both fields, so the answer holds whichever one the capability uses.
int cap_is_harm_group1(int cap, uint32_t subidx)
{
    capability_spec_t s{};
    s.cap = cap;
    s.subidx0 = subidx;
    s.subidx1 = subidx;
    return cap_is_harm_group(&s);
}

// First order in the low 16 bits, last in the high ones: 0x00280002 means orders 2 to 40.
int cap_harm_group_get_idx(const capability_spec_t *spec, int *idx0, int *idx1)
{
    const uint32_t *r = range_field(spec);
    if (r == nullptr) {
        *idx0 = *idx1 = 0;
        return PQ_ERR_FAILED;
    }
    *idx0 = static_cast<int>(*r & 0xFFFFu);
    *idx1 = static_cast<int>(*r >> 16);
    // No upper half means a single order, so the range starts and ends on it.
    if (*idx1 == 0)
        *idx1 = *idx0;
    return 0;
}

// Inverse of cap_harm_group_get_idx; both indices must fit in 16 bits. Passing 0 for idx1 stores a
// single order.
int cap_harm_group_set_idx(capability_spec_t *spec, int idx0, int idx1)
{
    uint32_t *r = const_cast<uint32_t *>(range_field(spec));
    if (r == nullptr)
        return PQ_ERR_FAILED;
    *r = static_cast<uint32_t>(idx0) + 65536u * static_cast<uint32_t>(idx1);
    return 0;
}

static int group_rbinit(const capability_spec_t *spec, ringbuf_t *rb, int first, double (*data)[HARM_ORDERS],
                        uint32_t *status, bool dc)
{
    // A second set-up would overwrite the pointer to the first aggregate.
    if (rb->usrdata)
        return PQ_ERR_FAILED;
    /* Only the interval members aggregate. */
    int member = cap_member_of(spec->cap, first);
    // Member 0 is the 200 ms quantity itself; the intervals are numbered from 1 and handed on from
    // 0.
    if (member <= 0)
        return PQ_ERR_UNSUPPORTED_CAP;
    // Zeroed memory starts the sums, count and status at 0. The ring buffer holds it from here on.
    tmp_free_harm_group_t *g = static_cast<tmp_free_harm_group_t *>(calloc(1, sizeof *g));
    if (g == nullptr)
        return PQ_ERR_NOMEM;
    int i0 = 0, i1 = 0;
    cap_harm_group_get_idx(spec, &i0, &i1);
    // Cuts the range so that proc_harm_free stays inside the arrays.
    if (i1 >= HARM_ORDERS)
        i1 = HARM_ORDERS - 1;
    g->idx0 = i0;
    g->idx1 = i1;
    // Points into cdata instead of copying, so each step sees the current window.
    g->data200ms = data;
    g->status200ms = status;
    g->isDC = dc;
    free_set_interval(g, member - 1, spec);
    rb->usrdata = g;
    return 0;
}

int harm_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    return group_rbinit(spec, rb, CAP_HARM_200MS, cdata.harm, cdata.harm_status, true);
}

int inth_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    return group_rbinit(spec, rb, CAP_INTH_200MS, cdata.inth, cdata.inth_status, false);
}

int harm_rel_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    return group_rbinit(spec, rb, CAP_HARM_REL_200MS, cdata.harm_rel, cdata.harm_rel_status, true);
}

// Order 0 is averaged plainly here, without the square root used for harmonics.
int pharm_p_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    return group_rbinit(spec, rb, CAP_PHARM_P_200MS, cdata.pharm_p, cdata.pharm_p_status, false);
}

int pharm_q_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    return group_rbinit(spec, rb, CAP_PHARM_Q_200MS, cdata.pharm_q, cdata.pharm_q_status, false);
}

// Fifteen 200 ms windows make 3 s, hence the test on counter_3s. Other intervals end on a second
// that is a multiple of dt from t0; several windows share that second, and tlast lets the first
// one close it.
static int group_due(tmp_free_harm_group_t *g, timestamp_t t)
{
    if (g->use_3s)
        return counter_3s > 13;
    // Also keeps the modulo below from dividing by zero.
    if (g->dt <= 0)
        return 0;
    return (t.sec - g->t0) % g->dt == 0 && t.sec != g->tlast;
}

void proc_harm_free(pqlist_head_t *list, timestamp_t time_curr)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe (pos, n, list) {
        ringbuf_t *r = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        tmp_free_harm_group_t *g = static_cast<tmp_free_harm_group_t *>(r->usrdata);
        if (g == nullptr)
            continue;
        int ch = r->ch;
        // Decided before adding, but acted on afterwards: the window that closes an interval still
        // belongs to it.
        bool due = group_due(g, time_curr);
        uint32_t st = g->status200ms[ch];
        // Invalid windows add neither value nor status and do not count in the mean.
        if (!(st & ST_INVALID)) {
            for (int h = g->idx0; h <= g->idx1; h++) {
                double v = g->data200ms[ch][h];
                // Order 0 is summed as a signed amplitude, so DC of changing sign cancels: 9 and
                // -9 add 3 and -3.
                if (h == 0 && g->isDC)
                    g->val[0] += v >= 0 ? sqrt(v) : -sqrt(-v);
                else
                    g->val[h] += v;
            }
            g->stat |= st;
            g->cnt += 1;
        }
        if (!due)
            continue;
        g->tlast = time_curr.sec;
        // A suppressed boundary stores nothing and keeps the sums, which run on into the next
        // interval.
        if (r->free_suppress_next) {
            r->free_suppress_next = false;
            continue;
        }
        local_update_offset(g->dt, &g->t0, &r->free_suppress_next);
        // A ring not yet initialised gets one zero record in place of the sums collected so far,
        // which are discarded.
        if (!r->initialised) {
            data_t z{};
            buf_adddata(r, z, true);
            for (int h = g->idx0; h <= g->idx1; h++)
                g->val[h] = 0.0;
        } else {
            for (int h = g->idx0; h <= g->idx1; h++) {
                double v = 0.0;
                if (g->cnt > 0) {
                    double m = g->val[h] / g->cnt;
                    // Back to a signed mean square: DC values 9 and 1 give amplitudes 3 and 1,
                    // mean 2, stored as 4. Other orders store the mean of their squares, here 5.
                    v = h == 0 && g->isDC ? (g->val[0] < 0 ? -(m * m) : m * m) : m;
                }
                data_t out;
                out.value = v;
                out.status = g->stat;
                out.time = time_curr;
                // The flag is true for the last order of the range, which completes the step.
                buf_adddata(r, out, h == g->idx1);
                g->val[h] = 0.0;
            }
        }
        // Cleared after the loop, since each order's record carries the same status and divides by
        // the same count.
        g->stat = 0;
        g->cnt = 0;
    }
}
