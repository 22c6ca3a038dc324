/* Mains-signalling voltage and power: the spectral power in the bins of
 * each registered signalling frequency, with its 3-second aggregation. */
#include "pq_buffer.h"
#include "pq_channel.h"
#include "pq_fft.h"
#include "pq_free.h"
#include "pq_lists.h"

// Sums the spectrum over the bins listed for a signalling frequency, for one channel's power or
// the product of two channels, and stores the sum scaled by K before proc_free runs on the
// 3-second list. In an unscaled FFT of N points a sine of amplitude A has magnitude A * N / 2, and
// K times its square is the mean square A * A / 2.
static const double K = 2.0 / (double(FFT_SIZE) * FFT_SIZE);

static bool bin_ok(int b) { return b > 0 && b < FFT_BINS; }

static void store(ringbuf_t *rb, double value, uint32_t status, timestamp_t t)
{
    if (rb == nullptr)
        return;
    data_t v;
    v.value = value;
    v.status = status;
    v.time = t;
    buf_adddata(rb, v, true);
}

void proc_signalling_200ms(timestamp_t t)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_signal_200ms) {
        fft_signallist_t *e = pqlist_entry(pos, fft_signallist_t, list);
        double s = 0.0;
        // The first bin outside 1 to FFT_BINS - 1 ends the list, so bins behind it do not count.
        for (int i = 0; i < e->nbins && bin_ok(e->bins[i]); i++)
            s += fft_power(e->ch, e->bins[i]);
        store(e->rb, K * s, fft_status(e->ch), t);
    }
    proc_free(&pqlist_signal_3s, t);
}

void proc_psignalling_200ms(timestamp_t t)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_psignal_200ms) {
        fft_signallist_t *e = pqlist_entry(pos, fft_signallist_t, list);
        if (e->ch1 < 0 || e->ch1 >= PQ_MAX_CHANNELS)
            continue;
        const fftw_complex *x = fft_spectrum(e->ch), *y = fft_spectrum(e->ch1);
        double s = 0.0;
        for (int i = 0; i < e->nbins && bin_ok(e->bins[i]); i++) {
            int b = e->bins[i];
            // The real part of x times the conjugate of y: in-phase components add, those 90
            // degrees apart give 0.
            s += x[b][0] * y[b][0] + x[b][1] * y[b][1];
        }
        store(e->rb, K * s, fft_status(e->ch) | fft_status(e->ch1), t);
    }
    proc_free(&pqlist_psignal_3s, t);
}
