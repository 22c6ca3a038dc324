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
#include "pq_family.h"
#include "pq_fft.h"
#include "pq_free.h"
#include "pq_lists.h"

/* The channel slot each family's interval members aggregate. */
typedef struct {
    int first; /* the 200 ms code */
    // Member pointer rather than an address, so one table row serves each channel:
    // channel[ch].*source picks the slot.
    rbslot_t channel_t::*source;
} source_t;

// Searched linearly by spectral_free_rbinit. The FFT bins and signalling codes have branches of
// their own there, because their source also depends on the bin or the frequency.
static const source_t sources[] = {
    {CAP_THD_200MS, &channel_t::thd_200ms},
    {CAP_THDS_200MS, &channel_t::thds_200ms},
    {CAP_TID_200MS, &channel_t::tid_200ms},
    {CAP_TIDS_200MS, &channel_t::tids_200ms},
    {CAP_DIND_200MS, &channel_t::dind_200ms},
    {CAP_DINDS_200MS, &channel_t::dinds_200ms},
    {CAP_DCAP_200MS, &channel_t::dcap_200ms},
    {CAP_DCAPS_200MS, &channel_t::dcaps_200ms},
    {CAP_UNBAL_POS_200MS, &channel_t::unbal_pos_200ms},
    {CAP_UNBAL_NEG_200MS, &channel_t::unbal_neg_200ms},
    {CAP_UNBAL_ZERO_200MS, &channel_t::unbal_zero_200ms},
};

// Finds the 200 ms entry on the same channel whose frequency lies within 1 % of the requested one.
// The first match in list order wins, and nullptr means that nothing fits.
static fft_signallist_t *signal_entry_of(const capability_spec_t *spec)
{
    pqlist_head_t *list = spec->cap == CAP_SIGNAL_3S ? &pqlist_signal_200ms : &pqlist_psignal_200ms;
    double fc = cap_signal_frequency(spec);
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe (pos, n, list) {
        fft_signallist_t *e = pqlist_entry(pos, fft_signallist_t, list);
        // Relative tolerance: with 175 Hz requested, an entry at 176 Hz matches (0.0057) and one
        // at 177 Hz does not (0.0114).
        if (e->ch == spec->ch && fabs(e->fc / fc - 1.0) < 0.01)
            return e;
    }
    return nullptr;
}

// Finds the 200 ms slot to aggregate and hangs a heap-allocated tmp_free_t on rb. The state is
// attached last, so a failing call leaves rb as it was.
int spectral_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    if (rb->usrdata)
        return PQ_ERR_FAILED;
    int cap = spec->cap;
    ringbuf_t **source = nullptr;
    int kind = 0;
    bool dc = false;
    if (cap_member_of(cap, CAP_FFT_200MS) > 0) {
        // The bin indexes fft_200ms directly below, so it must be within 0 to FFT_BINS - 1 first.
        if (spec->subidx0 < 0 || spec->subidx0 >= FFT_BINS)
            return PQ_ERR_UNSUPPORTED_CAP;
        source = &channel[spec->ch].fft_200ms[spec->subidx0];
        // Member 0 is the 200 ms code itself and is not aggregated here, so kinds count from the
        // next member: member 1 becomes kind 0.
        kind = cap_member_of(cap, CAP_FFT_200MS) - 1;
        dc = spec->subidx0 == 0;
    } else if (cap == CAP_SIGNAL_3S || cap == CAP_PSIGNAL_3S) {
        fft_signallist_t *e = signal_entry_of(spec);
        if (e == nullptr)
            return PQ_ERR_UNSUPPORTED_CAP;
        source = &e->rb;
    } else {
        for (const source_t &f : sources)
            if (cap_member_of(cap, f.first) > 0) {
                source = &(channel[spec->ch].*f.source);
                kind = cap_member_of(cap, f.first) - 1;
            }
    }
    if (source == nullptr)
        return PQ_ERR_UNSUPPORTED_CAP;
    tmp_free_t *f = static_cast<tmp_free_t *>(calloc(1, sizeof *f));
    if (f == nullptr)
        return PQ_ERR_NOMEM;
    // Keeps the address of the slot, not the ring buffer it holds at this moment, so the slot
    // itself has to outlive this state.
    f->rb_200ms = source;
    f->isDC = dc;
    free_set_interval(f, kind, spec);
    rb->usrdata = f;
    return 0;
}

// Attaches a table of weights by harmonic order, w[h] = h^-alpha. With alpha 0.5, order 1 weighs 1
// and order 4 weighs 0.5.
int dind_200ms_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    if (rb->usrdata)
        return PQ_ERR_FAILED;
    if (spec->cap != CAP_DIND_200MS && spec->cap != CAP_DINDS_200MS)
        return PQ_ERR_UNSUPPORTED_CAP;
    double *w = static_cast<double *>(calloc(HARM_ORDERS, sizeof *w));
    if (w == nullptr)
        return PQ_ERR_NOMEM;
    // The exponent travels as the bit pattern of a float in the integer subindex, so it must be
    // reinterpreted, not converted.
    double alpha = pq_float_of_bits(spec->subidx0);
    // Starts at 1 because order 0 would give an infinite weight for a positive alpha; w[0] keeps
    // the zero from calloc.
    for (int h = 1; h < HARM_ORDERS; h++)
        w[h] = pow(h, -alpha);
    rb->usrdata = w;
    return 0;
}

/* The signalling 3-s ring buffers are set up once their capability is
 * registered, when the 200 ms entry of their frequency exists. */
static int signal_rbinit(ringbuf_t *rb, int code)
{
    // The spec is taken from the first capability on the ring buffer's list, so an empty list
    // leaves nothing to set up from.
    if (pqlist_empty(&rb->pqlist_cap))
        return PQ_ERR_UNSUPPORTED_CAP;
    capability_t *c = pqlist_entry(rb->pqlist_cap.next, capability_t, pqlist_cap);
    if (c->cs.cap != code)
        return PQ_ERR_UNSUPPORTED_CAP;
    int r = spectral_free_rbinit(&c->cs, rb);
    // Only on success does usrdata point to a tmp_free_t, so the flag must wait for the result.
    if (r == 0)
        static_cast<tmp_free_t *>(rb->usrdata)->use_3s = true;
    return r;
}

int signal_3s_rbinit(ringbuf_t *rb) { return signal_rbinit(rb, CAP_SIGNAL_3S); }
int psignal_3s_rbinit(ringbuf_t *rb) { return signal_rbinit(rb, CAP_PSIGNAL_3S); }
