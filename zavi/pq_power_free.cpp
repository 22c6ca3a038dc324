/* Processing data of new power ring buffers: the interval aggregation of
 * the 200 ms powers (over the channel's 200 ms slot of the same quantity,
 * per order for the spectral ones) and the per-cycle active power state.
 * Run when the ring buffer is created, in a command handler under the
 * daemon lock. */
#include <stdlib.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_family.h"
#include "pq_fft.h"
#include "pq_free.h"
#include "pq_power.h"

/* The interval members of a family aggregate its 200 ms slot. */
static int aggregation_rbinit(const capability_spec_t *spec, ringbuf_t *rb, int first, ringbuf_t **source)
{
    if (rb->usrdata)
        return PQ_ERR_FAILED;
    int member = cap_member_of(spec->cap, first);
    if (member <= 0 || source == nullptr)
        return PQ_ERR_UNSUPPORTED_CAP;
    tmp_free_t *f = static_cast<tmp_free_t *>(calloc(1, sizeof *f));
    if (f == nullptr)
        return PQ_ERR_NOMEM;
    f->rb_200ms = source;
    free_set_interval(f, member - 1, spec);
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
    return aggregation_rbinit(spec, rb, CAP_P_TRUE_200MS, c ? &c->p_true_200ms : nullptr);
}

int p_react_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    channel_t *c = channel_of(spec);
    return aggregation_rbinit(spec, rb, CAP_P_REACT_200MS, c ? &c->p_react_200ms : nullptr);
}

int p_app_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    channel_t *c = channel_of(spec);
    return aggregation_rbinit(spec, rb, CAP_P_APP_200MS, c ? &c->p_app_200ms : nullptr);
}

int p_dist_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    channel_t *c = channel_of(spec);
    return aggregation_rbinit(spec, rb, CAP_P_DIST_200MS, c ? &c->p_dist_200ms : nullptr);
}

int pspec_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    channel_t *c = channel_of(spec);
    return aggregation_rbinit(spec, rb, CAP_PSPEC_200MS, c ? order_slot(c->pspec_200ms, spec) : nullptr);
}

int pcosphi_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    channel_t *c = channel_of(spec);
    return aggregation_rbinit(spec, rb, CAP_PCOSPHI_200MS, c ? order_slot(c->pcosphi_200ms, spec) : nullptr);
}

int p_true_hcycle2_rbinit(ringbuf_t *rb) { return buf_usrdata_alloc(rb, sizeof(p_true_hcycle2_t)); }
