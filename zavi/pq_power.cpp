/* 200 ms power of a channel pair from the window's spectra (2048 points,
 * unnormalised): one-sided bins 1..1023 weigh 2, bin 0 weighs 1, Nyquist is
 * left out, so every sum over bins divided by 2048^2 is a mean over the
 * window. Values carry the OR of both channels' window statuses. */
#include "pq_power.h"

#include <math.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_fft.h"
#include "pq_free.h"
#include "pq_lists.h"
#include "pq_power_sum.h"
#include "pq_status.h"

static const double N2 = double(FFT_SIZE) * FFT_SIZE;
static const int LAST_BIN = FFT_SIZE / 2 - 1;

static double weight(int k) { return k == 0 ? 1.0 : 2.0; }

/* Both spectra of the channel of rb and of its partner, and their status. */
typedef struct {
    const fftw_complex *x, *y;
    uint32_t status;
    int ch;
} pair_t;

static bool pair_of(const ringbuf_t *rb, fftw_complex *const *out, const uint32_t *stat, pair_t *p)
{
    int ch = rb->ch;
    if (ch < 0 || ch >= PQ_MAX_CHANNELS)
        return false;
    int partner = channel[ch].power_idx;
    if (partner < 0 || partner >= PQ_MAX_CHANNELS)
        return false;
    if (out[ch] == nullptr || out[partner] == nullptr)
        return false;
    p->x = out[ch];
    p->y = out[partner];
    p->status = stat[ch] | stat[partner];
    p->ch = ch;
    return true;
}

static double re_xy(const pair_t *p, int k) { return p->x[k][0] * p->y[k][0] + p->x[k][1] * p->y[k][1]; }
/* Im(X Y*): positive when the partner lags. */
static double im_xy(const pair_t *p, int k) { return p->x[k][1] * p->y[k][0] - p->x[k][0] * p->y[k][1]; }
static double abs2(const fftw_complex *s, int k) { return s[k][0] * s[k][0] + s[k][1] * s[k][1]; }

typedef double (*pair_value_fn)(const pair_t *p);

/* One value per ring buffer of a single-valued quantity. */
static void proc_pairs(pqlist_head_t *list, pair_value_fn value, fftw_complex *const *out, timestamp_t t,
                       const uint32_t *stat)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, list) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        pair_t p;
        if (pair_of(rb, out, stat, &p))
            buf_store(rb, value(&p), p.status, t, true);
    }
}

static double active_power(const pair_t *p)
{
    double sum = 0.0;
    for (int k = 1; k <= LAST_BIN; k++)
        sum += re_xy(p, k);
    return (2.0 * sum + re_xy(p, 0)) / N2;
}

static double reactive_power(const pair_t *p)
{
    double sum = 0.0;
    for (int k = 1; k <= LAST_BIN; k++)
        sum += im_xy(p, k);
    return 2.0 * sum / N2;
}

static double apparent_power(const pair_t *p)
{
    double ex = 0.0, ey = 0.0;
    for (int k = 1; k <= LAST_BIN; k++) {
        ex += abs2(p->x, k);
        ey += abs2(p->y, k);
    }
    ex = 2.0 * ex + abs2(p->x, 0);
    ey = 2.0 * ey + abs2(p->y, 0);
    return sqrt(ex * ey) / N2;
}

void proc_p_true_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat)
{
    proc_pairs(&pqlist_p_true_200ms, active_power, out, time, stat);
    proc_p_sum(&pqlist_p_sum_200ms, time, -1);
    proc_free(&pqlist_p_true_free, time);
    proc_p_sum_free(time);
}

void proc_p_react_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat)
{
    proc_pairs(&pqlist_p_react_200ms, reactive_power, out, time, stat);
    proc_free(&pqlist_p_react_free, time);
}

void proc_p_app_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat)
{
    proc_pairs(&pqlist_p_app_200ms, apparent_power, out, time, stat);
    proc_free(&pqlist_p_app_free, time);
}

/* The entry before the write position: this window's value once the ring
 * has started (a fresh ring still holds zeros). */
static double latest(const ringbuf_t *rb) { return rb->data[rb->wptr == 0 ? rb->bufsize - 1 : rb->wptr - 1].value; }

/* D from this window's S, P and Q of the channel. Rounding can put the
 * radicand of an undistorted pair slightly below zero: that is D = 0. */
void proc_p_dist_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_p_dist_200ms) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        pair_t p;
        if (!pair_of(rb, out, stat, &p))
            continue;
        const channel_t *c = &channel[p.ch];
        if (c->p_app_200ms == nullptr || c->p_true_200ms == nullptr || c->p_react_200ms == nullptr)
            continue;
        double s = latest(c->p_app_200ms), pt = latest(c->p_true_200ms), q = latest(c->p_react_200ms);
        double radicand = s * s - pt * pt - q * q;
        buf_store(rb, radicand > 0.0 ? sqrt(radicand) : 0.0, p.status, time, true);
    }
    proc_free(&pqlist_p_dist_free, time);
}

/* ---- per harmonic order: the three bins centred on the order ---- */


typedef struct {
    int first, last;
} bins_t;

static bins_t order_bins(int h)
{
    int centre = h * bins_per_order();
    bins_t b = {centre - 1, centre + 1};
    if (b.first < 0)
        b.first = 0;
    if (b.last > LAST_BIN)
        b.last = LAST_BIN;
    return b;
}

/* Orders of a ring buffer: low half of subidx1 the first, high half the
 * last (0: the first alone). */
static bool order_range(const ringbuf_t *rb, int *first, int *last)
{
    capability_t *c = buf_first_reader(rb);
    if (c == nullptr)
        return false;
    uint32_t v = static_cast<uint32_t>(c->cs.subidx1);
    *first = static_cast<int>(v & 0xFFFFu);
    *last = static_cast<int>(v >> 16);
    if (*last == 0)
        *last = *first;
    return *first <= *last && *last < HARM_ORDERS;
}

static double harmonic_apparent_power(const pair_t *p, int h)
{
    bins_t b = order_bins(h);
    double sum = 0.0;
    for (int k = b.first; k <= b.last; k++)
        sum += weight(k) * sqrt(abs2(p->x, k) * abs2(p->y, k));
    return sum / N2;
}

typedef double (*order_value_fn)(const pair_t *p, int h, uint32_t *status);

static void proc_orders(pqlist_head_t *list, order_value_fn value, fftw_complex *const *out, timestamp_t t,
                        const uint32_t *stat)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, list) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        pair_t p;
        int first = 0, last = 0;
        if (!order_range(rb, &first, &last) || !pair_of(rb, out, stat, &p))
            continue;
        for (int h = first; h <= last; h++) {
            uint32_t status = p.status;
            double v = value(&p, h, &status);
            buf_store(rb, v, status, t, h == last);
        }
    }
}

static double pspec_value(const pair_t *p, int h, uint32_t *) { return harmonic_apparent_power(p, h); }

/* cos phi of order h; an order without signal in either channel has none:
 * the value is marked invalid and not stored. */
static double pcosphi_value(const pair_t *p, int h, uint32_t *status)
{
    if (h == 0)
        return 1.0;
    bins_t b = order_bins(h);
    double num = 0.0, den = 0.0;
    for (int k = b.first; k <= b.last; k++) {
        num += re_xy(p, k);
        den += sqrt(abs2(p->x, k) * abs2(p->y, k));
    }
    if (den == 0.0) {
        *status |= ST_INVALID;
        return 0.0;
    }
    return num / den;
}

void proc_pspec_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat)
{
    proc_orders(&pqlist_pspec_200ms, pspec_value, out, time, stat);
    proc_free(&pqlist_pspec_free, time);
}

void proc_pcosphi_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat)
{
    proc_orders(&pqlist_pcosphi_200ms, pcosphi_value, out, time, stat);
    proc_free(&pqlist_pcosphi_free, time);
}

/* ---- harmonic active and reactive power, cached per channel and order
 * for the window (the loop clears the usage flags at the window end) ---- */

typedef struct {
    double (*value)[HARM_ORDERS];
    uint32_t *status;
    bool (*usage)[HARM_ORDERS];
    double (*bin)(const pair_t *p, int k);
} harm_power_t;

static void proc_harm_power(pqlist_head_t *list, const harm_power_t *hp, fftw_complex *const *out, timestamp_t t,
                            const uint32_t *stat)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, list) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        if (buf_start_with_zero(rb))
            continue;
        pair_t p;
        int first = 0, last = 0;
        if (!order_range(rb, &first, &last) || !pair_of(rb, out, stat, &p))
            continue;
        int ch = p.ch;
        for (int h = first; h <= last; h++) {
            if (!hp->usage[ch][h]) {
                bins_t b = order_bins(h);
                double sum = 0.0;
                for (int k = b.first; k <= b.last; k++)
                    sum += weight(k) * hp->bin(&p, k);
                hp->value[ch][h] = sum / N2;
                hp->status[ch] = p.status;
                hp->usage[ch][h] = true;
            }
            buf_store(rb, hp->value[ch][h], hp->status[ch], t, h == last);
        }
    }
}

void proc_pharm_p_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat)
{
    static const harm_power_t hp = {cdata.pharm_p, cdata.pharm_p_status, cdata.pharm_p_usage, re_xy};
    proc_harm_power(&pqlist_pharm_p_200ms, &hp, out, time, stat);
    proc_harm_free(&pqlist_pharm_p_free, time);
}

void proc_pharm_q_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat)
{
    static const harm_power_t hp = {cdata.pharm_q, cdata.pharm_q_status, cdata.pharm_q_usage, im_xy};
    proc_harm_power(&pqlist_pharm_q_200ms, &hp, out, time, stat);
    proc_harm_free(&pqlist_pharm_q_free, time);
}

void proc_power_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat)
{
    proc_p_true_200ms(out, time, stat);
    proc_p_react_200ms(out, time, stat);
    proc_p_app_200ms(out, time, stat);
    proc_p_dist_200ms(out, time, stat);
    proc_pspec_200ms(out, time, stat);
    proc_pcosphi_200ms(out, time, stat);
    proc_pharm_p_200ms(out, time, stat);
    proc_pharm_q_200ms(out, time, stat);
}
