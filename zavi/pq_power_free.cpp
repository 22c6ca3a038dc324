/* Processing data of new power ring buffers: the interval aggregation of
 * the 200 ms powers (over the channel's 200 ms slot of the same quantity,
 * per order for the spectral ones) and the per-cycle active power state.
 * Run when the ring buffer is created, in a command handler under the
 * daemon lock. */
#include <stdlib.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_fft.h"
#include "pq_free.h"
#include "pq_power.h"

/* The 3-s code of a family; 10 min, 2 h and free follow. */
enum { P_TRUE_3S = 20, P_REACT_3S = 25, P_APP_3S = 30, P_DIST_3S = 62, PSPEC_3S = 92, PCOSPHI_3S = 97 };

static int aggregation_rbinit(const capability_spec_t *spec, ringbuf_t *rb, int first, ringbuf_t **source)
{
    if (rb->usrdata)
        return -1;
    if (spec->cap < first || spec->cap > first + 3 || source == nullptr)
        return PQ_ERR_UNSUPPORTED_CAP;
    tmp_free_t *f = static_cast<tmp_free_t *>(calloc(1, sizeof *f));
    if (f == nullptr)
        return PQ_ERR_NOMEM;
    f->rb_200ms = source;
    free_set_interval(f, spec->cap - first, spec);
    rb->usrdata = f;
    return 0;
}

static channel_t *channel_of(const capability_spec_t *spec)
{
    return spec->ch >= 0 && spec->ch < PQ_MAX_CHANNELS ? &channel[spec->ch] : nullptr;
}

/* The order's slot; none for a range or an order beyond the table. */
static ringbuf_t **order_slot(rbslot_t *slots, const capability_spec_t *spec)
{
    return spec->subidx1 >= 0 && spec->subidx1 < HARM_ORDERS ? &slots[spec->subidx1] : nullptr;
}

int p_true_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    channel_t *c = channel_of(spec);
    return aggregation_rbinit(spec, rb, P_TRUE_3S, c ? &c->p_true_200ms : nullptr);
}

int p_react_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    channel_t *c = channel_of(spec);
    return aggregation_rbinit(spec, rb, P_REACT_3S, c ? &c->p_react_200ms : nullptr);
}

int p_app_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    channel_t *c = channel_of(spec);
    return aggregation_rbinit(spec, rb, P_APP_3S, c ? &c->p_app_200ms : nullptr);
}

int p_dist_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    channel_t *c = channel_of(spec);
    return aggregation_rbinit(spec, rb, P_DIST_3S, c ? &c->p_dist_200ms : nullptr);
}

int pspec_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    channel_t *c = channel_of(spec);
    return aggregation_rbinit(spec, rb, PSPEC_3S, c ? order_slot(c->pspec_200ms, spec) : nullptr);
}

int pcosphi_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    channel_t *c = channel_of(spec);
    return aggregation_rbinit(spec, rb, PCOSPHI_3S, c ? order_slot(c->pcosphi_200ms, spec) : nullptr);
}

int p_true_hcycle2_rbinit(ringbuf_t *rb)
{
    return buf_usrdata_alloc(rb, sizeof(p_true_hcycle2_t));
}

static bool in_family(int cap, int first) { return cap >= first && cap <= first + 3; }

bool power_rbinit_code(int cap)
{
    return in_family(cap, P_TRUE_3S) || in_family(cap, P_REACT_3S) || in_family(cap, P_APP_3S) ||
           in_family(cap, P_DIST_3S) || in_family(cap, PSPEC_3S) || in_family(cap, PCOSPHI_3S) ||
           in_family(cap, 116) || in_family(cap, 121) || cap == CAP_P_TRUE_HCYCLE || cap == CAP_P_TRUE_HCYCLE2;
}

int power_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    int cap = spec->cap;
    if (in_family(cap, P_TRUE_3S))
        return p_true_free_rbinit(spec, rb);
    if (in_family(cap, P_REACT_3S))
        return p_react_free_rbinit(spec, rb);
    if (in_family(cap, P_APP_3S))
        return p_app_free_rbinit(spec, rb);
    if (in_family(cap, P_DIST_3S))
        return p_dist_free_rbinit(spec, rb);
    if (in_family(cap, PSPEC_3S))
        return pspec_free_rbinit(spec, rb);
    if (in_family(cap, PCOSPHI_3S))
        return pcosphi_free_rbinit(spec, rb);
    if (in_family(cap, 116))
        return pharm_p_free_rbinit(spec, rb);
    if (in_family(cap, 121))
        return pharm_q_free_rbinit(spec, rb);
    if (cap == CAP_P_TRUE_HCYCLE || cap == CAP_P_TRUE_HCYCLE2)
        return p_true_hcycle2_rbinit(rb);
    return PQ_ERR_UNSUPPORTED_CAP;
}
