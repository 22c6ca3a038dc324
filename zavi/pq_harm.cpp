/* Harmonic and interharmonic subgroups of one window and the 200 ms
 * quantities over them: single orders and order ranges, relative
 * harmonics, and the distortion ratios over single bins and subgroups.
 * Amplitudes are mean squares, ratios ratios of squares. */
#include <math.h>
#include <string.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_fft.h"
#include "pq_free.h"
#include "pq_lists.h"
#include "pq_status.h"

/* Mean square of a sinusoid per unit of bin power. */
static const double K = 2.0 / (double(FFT_SIZE) * FFT_SIZE);


// Bins outside the spectrum count as 0, so callers may sum neighbours past either end.
static double bin_power(int ch, int k) { return k >= 0 && k <= FFT_SIZE / 2 ? fft_power(ch, k) : 0.0; }

// Computed on first use and then served from cdata while harm_usage is set, so the flags must be
// cleared before another window's spectrum counts.
double harm_subgroup(int ch, int h)
{
    if (h < 0 || h >= HARM_ORDERS)
        return 0.0;
    if (cdata.harm_usage[ch][h])
        return cdata.harm[ch][h];
    int N = bins_per_order();
    double v;
    if (h == 0) {
        // DC has a single bin, hence 1 / FFT_SIZE^2 without the factor 2 in K. The sign of the
        // mean is kept on the square: a mean of -3 yields -9.
        v = bin_power(ch, 0) / (double(FFT_SIZE) * FFT_SIZE);
        if (fft_spectrum(ch)[0][0] < 0)
            v = -v;
    } else {
        // The order's bin and its two neighbours: with N = 10, order 3 sums bins 29 to 31.
        v = K * (bin_power(ch, h * N - 1) + bin_power(ch, h * N) + bin_power(ch, h * N + 1));
    }
    cdata.harm[ch][h] = v;
    // Set along with the value; harm_relative and proc_orders read it after calling here.
    cdata.harm_status[ch] = fft_status(ch);
    cdata.harm_usage[ch][h] = true;
    return v;
}

double inth_subgroup(int ch, int h)
{
    if (h < 0 || h >= HARM_ORDERS)
        return 0.0;
    if (cdata.inth_usage[ch][h])
        return cdata.inth[ch][h];
    int N = bins_per_order();
    double sum = 0.0;
    // Leaves out the bins next to both harmonics, which belong to their subgroups: with N = 10, h
    // = 1 covers bins 12 to 18 and h = 0 covers 2 to 8.
    for (int k = h * N + 2; k <= (h + 1) * N - 2; k++)
        sum += bin_power(ch, k);
    cdata.inth[ch][h] = K * sum;
    cdata.inth_status[ch] = fft_status(ch);
    cdata.inth_usage[ch][h] = true;
    return cdata.inth[ch][h];
}

double harm_relative(int ch, int h)
{
    if (h < 0 || h >= HARM_ORDERS)
        return 0.0;
    if (cdata.harm_rel_usage[ch][h])
        return cdata.harm_rel[ch][h];
    // Must run before the status is copied below, since harm_subgroup fills harm_status. A
    // negative order 0 keeps its sign in the ratio.
    double hh = harm_subgroup(ch, h), h1 = harm_subgroup(ch, 1);
    double r = h1 != 0.0 ? hh / h1 : 0.0;
    cdata.harm_rel[ch][h] = r;
    cdata.harm_rel_status[ch] = cdata.harm_status[ch];
    cdata.harm_rel_usage[ch][h] = true;
    return r;
}

enum order_kind { ORD_HARM, ORD_HARM_REL, ORD_INTH };

// Gives each ring its order range of the current window. The kind selects the source, and the
// cached subgroups are shared by overlapping ranges.
static void proc_orders(pqlist_head_t *list, order_kind kind, timestamp_t t)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, list) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        capability_t *c = buf_first_reader(rb);
        if (c == nullptr || buf_start_with_zero(rb))
            continue;
        int ch = rb->ch, first = 0, last = 0;
        cap_harm_group_get_idx(&c->cs, &first, &last);
        // Keeps v and the cdata arrays in bounds; a range reaching beyond the last order is
        // skipped whole, not cut.
        if (first < 0 || last >= HARM_ORDERS)
            continue;
        double v[HARM_ORDERS];
        for (int h = first; h <= last; h++) {
            if (kind == ORD_INTH) {
                v[h - first] = inth_subgroup(ch, h);
            } else if (kind == ORD_HARM) {
                v[h - first] = harm_subgroup(ch, h);
            } else {
                double r = harm_relative(ch, h);
                // A fundamental below the channel's limit would make the ratio meaningless, so 0
                // is stored. cdata.harm_rel keeps the plain ratio, and that is what the interval
                // averages read.
                v[h - first] = fabs(harm_subgroup(ch, 1)) < channel[ch].rms2_limit ? 0.0 : r;
            }
        }
        // Read after the loop, because the subgroup calls above are what set it for this window.
        uint32_t st = kind == ORD_INTH ? cdata.inth_status[ch] : cdata.harm_status[ch];
        /* The group's orders in one run: the ring's readers are walked once
         * per window, not once per order. */
        buf_store_run(rb, v, last - first + 1, st, t);
    }
}

// Highest order for the distortion sums; 40 unless a positive value is configured.
static int nmax(void) { return zavi_status.totharm_nmax > 0 ? zavi_status.totharm_nmax : 40; }

/* Highest order whose three bins lie inside the spectrum. */
static int order_limit(void) { return (FFT_SIZE / 2 - 2) / bins_per_order(); }

// Returns the numerator and writes the denominator to *den, both as raw bin power: the factor K
// cancels in the quotient.
typedef double (*ratio_fn)(int ch, const double *w, double *den);

// Single bins of orders 2 to nmax, cut where the spectrum ends.
static double thd_ratio(int ch, const double *, double *den)
{
    int N = bins_per_order(), m = fmin(nmax(), order_limit());
    double s = 0.0;
    for (int h = 2; h <= m; h++)
        s += bin_power(ch, h * N);
    *den = bin_power(ch, N);
    return s;
}

static double tid_ratio(int ch, const double *, double *den)
{
    int N = bins_per_order();
    // Stops one bin short of order nmax: with N = 10 and nmax = 40, bin 399. Unlike the subgroup
    // variant, the neighbours of the harmonics count here.
    int top = fmin(N * nmax() - 1, FFT_SIZE / 2);
    double s = 0.0;
    for (int k = 1; k <= top; k++)
        if (k % N != 0)
            s += bin_power(ch, k);
    *den = bin_power(ch, N);
    return s;
}

// Weights each order's power with w[h], or with h squared when w is null, so order 5 counts 25
// times. A given table must reach up to order m.
static double weighted_ratio(int ch, const double *w, double *den, bool subgroups)
{
    int N = bins_per_order(), m = fmin(nmax(), order_limit());
    double s = 0.0;
    for (int h = 2; h <= m; h++) {
        double p = bin_power(ch, h * N);
        if (subgroups)
            p += bin_power(ch, h * N - 1) + bin_power(ch, h * N + 1);
        s += (w ? w[h] : double(h) * h) * p;
    }
    *den = bin_power(ch, N);
    // The fundamental gets the same three bins as the orders above it, so both sides of the ratio
    // are measured alike.
    if (subgroups)
        *den += bin_power(ch, N - 1) + bin_power(ch, N + 1);
    return s;
}

static double dind_ratio(int ch, const double *w, double *den) { return weighted_ratio(ch, w, den, false); }
static double dcap_ratio(int ch, const double *, double *den) { return weighted_ratio(ch, nullptr, den, false); }
static double dinds_ratio(int ch, const double *w, double *den) { return weighted_ratio(ch, w, den, true); }
static double dcaps_ratio(int ch, const double *, double *den) { return weighted_ratio(ch, nullptr, den, true); }

static void proc_ratio(pqlist_head_t *list, ratio_fn fn, bool weighted, timestamp_t t)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, list) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        const double *w = weighted ? static_cast<const double *>(rb->usrdata) : nullptr;
        // The weights are the ring's user data; without them nothing is stored.
        if (weighted && w == nullptr)
            continue;
        int ch = rb->ch;
        double den = 0.0, num = fn(ch, w, &den);
        // K turns den into a mean square for comparison with rms2_limit. A missing or too weak
        // fundamental stores 0, which also avoids a division by zero.
        double v = den == 0.0 || K * den < channel[ch].rms2_limit ? 0.0 : num / den;
        buf_store(rb, v, fft_status(ch), t, true);
    }
}

static void proc_thds_abs(timestamp_t t)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_thds_abs_200ms) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        int ch = rb->ch, m = fmin(nmax(), order_limit());
        double s = 0.0;
        // Uses the cached subgroups, so orders already computed for this window cost nothing more.
        for (int h = 2; h <= m; h++)
            s += harm_subgroup(ch, h);
        buf_store(rb, s, fft_status(ch), t, true);
    }
}

static void proc_tids_abs(timestamp_t t)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_tids_abs_200ms) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        int ch = rb->ch, N = bins_per_order();
        // The last bin below the subgroup of order nmax: with N = 10 and nmax = 40 that subgroup
        // starts at 399, so the sum ends at 398.
        int top = fmin(N * nmax() - 2, FFT_SIZE / 2);
        double s = 0.0;
        for (int k = 2; k <= top; k++) {
            int r = k % N;
            // Drops each harmonic and its two neighbours; with N = 10 the remainders 2 to 8 are
            // left, as in inth_subgroup.
            if (r != 0 && r != 1 && r != N - 1)
                s += bin_power(ch, k);
        }
        buf_store(rb, K * s, fft_status(ch), t, true);
    }
}

/* THDS and TIDS relate the newest absolute value of their channel to the
 * fundamental subgroup. */
static void proc_subgroup_ratio(pqlist_head_t *list, rbslot_t channel_t::*abs_slot, timestamp_t t)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, list) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        int ch = rb->ch;
        data_t a;
        ringbuf_t *src = channel[ch].*abs_slot;
        // Without a ring for the absolute value, or with nothing in it yet, this window stores no
        // ratio.
        if (src == nullptr || buf_newest(src, &a) != 0)
            continue;
        double h1 = harm_subgroup(ch, 1);
        double v = h1 == 0.0 || h1 < channel[ch].rms2_limit ? 0.0 : a.value / h1;
        buf_store(rb, v, fft_status(ch), t, true);
    }
}

// The order matters: each interval step follows the 200 ms step of its quantity.
void proc_spectral_stages(timestamp_t t)
{
    proc_ratio(&pqlist_thd_200ms, thd_ratio, false, t);
    proc_free(&pqlist_thd_free, t);
    // Fills the cdata orders and status that proc_harm_free averages next.
    proc_orders(&pqlist_harm_200ms, ORD_HARM, t);
    proc_harm_free(&pqlist_harm_free, t);
    proc_orders(&pqlist_harm_rel_200ms, ORD_HARM_REL, t);
    proc_harm_free(&pqlist_harm_rel_free, t);
    proc_orders(&pqlist_inth_200ms, ORD_INTH, t);
    proc_harm_free(&pqlist_inth_free, t);
    proc_ratio(&pqlist_tid_200ms, tid_ratio, false, t);
    proc_free(&pqlist_tid_free, t);
    proc_ratio(&pqlist_dind_200ms, dind_ratio, true, t);
    proc_free(&pqlist_dind_free, t);
    proc_ratio(&pqlist_dcap_200ms, dcap_ratio, false, t);
    proc_free(&pqlist_dcap_free, t);
    // Must precede the ratio step, which takes the newest stored absolute value; otherwise it
    // would divide the previous window's sum by this window's fundamental. The same holds for TIDS
    // below.
    proc_thds_abs(t);
    proc_subgroup_ratio(&pqlist_thds_200ms, &channel_t::thds_abs_200ms, t);
    proc_free(&pqlist_thds_free, t);
    proc_tids_abs(t);
    proc_subgroup_ratio(&pqlist_tids_200ms, &channel_t::tids_abs_200ms, t);
    proc_free(&pqlist_tids_free, t);
    proc_ratio(&pqlist_dinds_200ms, dinds_ratio, true, t);
    proc_free(&pqlist_dinds_free, t);
    proc_ratio(&pqlist_dcaps_200ms, dcaps_ratio, false, t);
    proc_free(&pqlist_dcaps_free, t);
}
