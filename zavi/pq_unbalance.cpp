/* Symmetrical components of the fundamental of three phases: positive,
 * negative and zero sequence as mean squares, from the window's spectra
 * at the fundamental's bin. */
#include <math.h>

#include "pq_buffer.h"
#include "pq_channel.h"
#include "pq_fft.h"
#include "pq_free.h"
#include "pq_lists.h"
#include "pq_status.h"

// Computes one sequence value for each ring buffer on a list by turning the second and third
// phase's phasors and adding them to the first. The buffer's own channel is the first phase, and
// its unbal_idx names the other two. The stages function makes three such passes with the same
// time stamp, each followed by proc_free on the list of the same sequence.
enum sequence { SEQ_POS, SEQ_NEG, SEQ_ZERO };

static void proc_sequence(pqlist_head_t *list, sequence which, timestamp_t t)
{
    // The operator a turns a phasor by 120 degrees, -0.5 + j0.866; a2 is its square, 240 degrees.
    const double a_re = cos(2.0943951023931953), a_im = sin(2.0943951023931953);
    const double a2_re = cos(4.1887902047863905), a2_im = sin(4.1887902047863905);
    int N = bins_per_order();
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, list) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        int c1 = rb->ch, c2 = channel[c1].unbal_idx[0], c3 = channel[c1].unbal_idx[1];
        // Without two valid partner channels the entry gets no value for this window.
        if (c2 < 0 || c2 >= PQ_MAX_CHANNELS || c3 < 0 || c3 >= PQ_MAX_CHANNELS)
            continue;
        const double *x1 = fft_spectrum(c1)[N], *x2 = fft_spectrum(c2)[N], *x3 = fft_spectrum(c3)[N];
        double re = x1[0], im = x1[1];
        if (which == SEQ_ZERO) {
            re += x2[0] + x3[0];
            im += x2[1] + x3[1];
        } else {
            /* Positive: X1 + a X2 + a^2 X3; negative swaps a and a^2. */
            double b_re = which == SEQ_POS ? a_re : a2_re, b_im = which == SEQ_POS ? a_im : a2_im;
            double c_re = which == SEQ_POS ? a2_re : a_re, c_im = which == SEQ_POS ? a2_im : a_im;
            // Complex products written out. For a balanced set X1 = 1, X2 = a^2, X3 = a, the
            // positive sum is 3 and the negative one is 0.
            re += b_re * x2[0] - b_im * x2[1] + c_re * x3[0] - c_im * x3[1];
            im += b_re * x2[1] + b_im * x2[0] + c_re * x3[1] + c_im * x3[0];
        }
        // With an unnormalised transform, a sine of amplitude A gives a bin of A * FFT_SIZE / 2,
        // so this yields A / sqrt(2), the RMS value; the 3 averages the phases.
        double m = sqrt(re * re + im * im) * sqrt(2.0) / 3.0 / FFT_SIZE;
        data_t v;
        v.value = m * m;
        // A flag on one phase marks the whole result.
        v.status = fft_status(c1) | fft_status(c2) | fft_status(c3);
        v.time = t;
        buf_adddata(rb, v, true);
    }
}

void proc_unbalance_stages(timestamp_t t)
{
    proc_sequence(&pqlist_unbal_pos_200ms, SEQ_POS, t);
    proc_free(&pqlist_unbal_pos_free, t);
    proc_sequence(&pqlist_unbal_neg_200ms, SEQ_NEG, t);
    proc_free(&pqlist_unbal_neg_free, t);
    proc_sequence(&pqlist_unbal_zero_200ms, SEQ_ZERO, t);
    proc_free(&pqlist_unbal_zero_free, t);
}
