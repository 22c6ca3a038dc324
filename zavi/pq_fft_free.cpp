/* Processing data of the spectral ring buffers: the interval aggregation
 * of FFT bins, distortion ratios and signalling voltage and power, and the
 * weights of the DIND quantities. Run when the ring buffer is created,
 * in a command handler under the daemon lock. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_fft.h"
#include "pq_free.h"
#include "pq_lists.h"
#include "pq_stages.h"


typedef struct {
    int first; /* the 3-s code; 10 min, 2 h and free follow */
    rbslot_t channel_t::*source;
} family_t;

static const family_t families[] = {
    {40, &channel_t::thd_200ms},   {141, &channel_t::thds_200ms}, {77, &channel_t::tid_200ms},
    {146, &channel_t::tids_200ms},         {82, &channel_t::dind_200ms},  {151, &channel_t::dinds_200ms},
    {87, &channel_t::dcap_200ms},          {156, &channel_t::dcaps_200ms},
    {35, &channel_t::unbal_pos_200ms},     {67, &channel_t::unbal_neg_200ms},
    {72, &channel_t::unbal_zero_200ms},
};

bool spectral_free_code(int cap)
{
    if (cap >= 9 && cap <= 12)
        return true;
    for (const family_t &f : families)
        if (cap >= f.first && cap < f.first + 4)
            return true;
    return false;
}

static fft_signallist_t *signal_entry_of(const capability_spec_t *spec)
{
    pqlist_head_t *list = spec->cap == CAP_SIGNAL_3S ? &pqlist_signal_200ms : &pqlist_psignal_200ms;
    double fc = cap_signal_frequency(spec);
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, list) {
        fft_signallist_t *e = pqlist_entry(pos, fft_signallist_t, list);
        if (e->ch == spec->ch && fabs(e->fc / fc - 1.0) < 0.01)
            return e;
    }
    return nullptr;
}

int spectral_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    if (rb->usrdata)
        return -1;
    int cap = spec->cap;
    ringbuf_t **source = nullptr;
    int kind = 0;
    bool dc = false;
    if (cap >= 9 && cap <= 12) {
        if (spec->subidx0 < 0 || spec->subidx0 >= FFT_BINS)
            return PQ_ERR_UNSUPPORTED_CAP;
        source = &channel[spec->ch].fft_200ms[spec->subidx0];
        kind = cap - 9;
        dc = spec->subidx0 == 0;
    } else if (cap == CAP_SIGNAL_3S || cap == CAP_PSIGNAL_3S) {
        fft_signallist_t *e = signal_entry_of(spec);
        if (e == nullptr)
            return PQ_ERR_UNSUPPORTED_CAP;
        source = &e->rb;
    } else {
        for (const family_t &f : families)
            if (cap >= f.first && cap < f.first + 4) {
                source = &(channel[spec->ch].*f.source);
                kind = cap - f.first;
            }
    }
    if (source == nullptr)
        return PQ_ERR_UNSUPPORTED_CAP;
    tmp_free_t *f = static_cast<tmp_free_t *>(calloc(1, sizeof *f));
    if (f == nullptr)
        return PQ_ERR_NOMEM;
    f->rb_200ms = source;
    f->isDC = dc;
    free_set_interval(f, kind, spec);
    rb->usrdata = f;
    return 0;
}

int dind_200ms_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    if (rb->usrdata)
        return -1;
    if (spec->cap != CAP_DIND_200MS && spec->cap != CAP_DINDS_200MS)
        return PQ_ERR_UNSUPPORTED_CAP;
    double *w = static_cast<double *>(calloc(HARM_ORDERS, sizeof *w));
    if (w == nullptr)
        return PQ_ERR_NOMEM;
    double alpha = pq_float_of_bits(spec->subidx0);
    for (int h = 1; h < HARM_ORDERS; h++)
        w[h] = pow(h, -alpha);
    rb->usrdata = w;
    return 0;
}

/* The signalling 3-s ring buffers are set up once their capability is
 * registered, when the 200 ms entry of their frequency exists. */
static int signal_rbinit(ringbuf_t *rb, int code)
{
    if (pqlist_empty(&rb->pqlist_cap))
        return PQ_ERR_UNSUPPORTED_CAP;
    capability_t *c = pqlist_entry(rb->pqlist_cap.next, capability_t, pqlist_cap);
    if (c->cs.cap != code)
        return PQ_ERR_UNSUPPORTED_CAP;
    int r = spectral_free_rbinit(&c->cs, rb);
    if (r == 0)
        static_cast<tmp_free_t *>(rb->usrdata)->use_3s = true;
    return r;
}

int signal_3s_rbinit(ringbuf_t *rb) { return signal_rbinit(rb, CAP_SIGNAL_3S); }
int psignal_3s_rbinit(ringbuf_t *rb) { return signal_rbinit(rb, CAP_PSIGNAL_3S); }
