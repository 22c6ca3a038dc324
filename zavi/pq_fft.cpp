/* Transform buffers and the window loop of the spectra: samples collected
 * per record (and into the secondary window during a resynchronisation),
 * the Hann window while no lock holds the sampling clock, one transform
 * per channel and window. The stages over the spectra run from the
 * acquisition loop (pq_calc_loop.cpp) between the transform and the next
 * window. */
#include "pq_fft.h"

#include <math.h>
#include <string.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_free.h"
#include "pq_frequency_pll.h"
#include "pq_lists.h"
#include "pq_log.h"
#include "pq_power.h"
#include "pq_status.h"
#include "pq_util.h"

static double *in[FFT_CHANNELS];
static double *in_tmp[FFT_CHANNELS];
static fftw_complex *out[FFT_CHANNELS];
static uint32_t stat[FFT_CHANNELS];
static uint32_t stat_tmp[FFT_CHANNELS];
static fftw_plan plan[FFT_CHANNELS];
static double hanning[FFT_SIZE];
static timestamp_t start_time, start_time1;
static bool fft_ready;

static void fft_release(void)
{
    for (int c = 0; c < FFT_CHANNELS; c++) {
        if (plan[c])
            fftw_destroy_plan(plan[c]);
        fftw_free(in[c]);
        fftw_free(in_tmp[c]);
        fftw_free(out[c]);
        plan[c] = nullptr;
        in[c] = in_tmp[c] = nullptr;
        out[c] = nullptr;
    }
    fft_ready = false;
}

int fft_init(int mode)
{
    if (mode == FFT_UNINIT) {
        fft_release();
        return 0;
    }
    if (mode != FFT_INIT)
        return PQ_ERR_FAILED;
    if (fft_ready)
        fft_release();
    for (int c = 0; c < FFT_CHANNELS; c++) {
        in[c] = fftw_alloc_real(FFT_SIZE);
        in_tmp[c] = fftw_alloc_real(FFT_SIZE);
        out[c] = fftw_alloc_complex(FFT_SIZE);
        if (!in[c] || !in_tmp[c] || !out[c]) {
            fft_release();
            return PQ_ERR_NOMEM;
        }
        /* Planning may write the arrays: clear them afterwards. */
        plan[c] = fftw_plan_dft_r2c_1d(FFT_SIZE, in[c], out[c], FFTW_ESTIMATE);
        memset(in[c], 0, FFT_SIZE * sizeof(double));
        memset(in_tmp[c], 0, FFT_SIZE * sizeof(double));
        memset(out[c], 0, FFT_SIZE * sizeof(fftw_complex));
        stat[c] = stat_tmp[c] = 0;
    }
    for (int j = 0; j < FFT_SIZE; j++)
        hanning[j] = 0.5 * (1.0 + cos(2.0 * M_PI * (j - FFT_SIZE / 2) / FFT_SIZE));
    fft_ready = true;
    return 0;
}

const fftw_complex *fft_spectrum(int ch) { return out[ch]; }
uint32_t fft_status(int ch) { return stat[ch]; }
fftw_complex *const *fft_spectra(void) { return out; }
const uint32_t *fft_statuses(void) { return stat; }

double fft_power(int ch, int k)
{
    const double *x = out[ch][k];
    return x[0] * x[0] + x[1] * x[1];
}

static capability_t *first_reader(const ringbuf_t *rb)
{
    if (pqlist_empty(&rb->pqlist_cap))
        return nullptr;
    return pqlist_entry(rb->pqlist_cap.next, capability_t, pqlist_cap);
}

/* FFT bin values: the mean square of the sinusoid in bin k, and the signed
 * square of the mean for bin 0. */
void proc_fft_bins(timestamp_t time_curr)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_fft_200ms) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        capability_t *c = first_reader(rb);
        if (c == nullptr)
            continue;
        int ch = rb->ch;
        int k = static_cast<int>(c->cs.subidx0);
        if (k < 0 || k >= FFT_BINS)
            continue;
        data_t v;
        v.value = fft_power(ch, k) / (double(FFT_SIZE) * FFT_SIZE);
        if (k != 0)
            v.value *= 2.0;
        else if (out[ch][0][0] < 0)
            v.value = -v.value;
        v.status = stat[ch];
        v.time = time_curr;
        buf_adddata(rb, v, true);
    }
}

static void transform_channels(void)
{
    bool window = !zavi_status.pll_locked && !zavi_status.fft_locked && zavi_status.windowing;
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_fft_channel) {
        int c = pqlist_entry(pos, fft_chlist_t, list)->channel;
        if (c < 0 || c >= CH_REFERENCE)
            continue; /* the reference channel belongs to the lock step */
        if (window)
            for (int j = 0; j < FFT_SIZE; j++)
                in[c][j] *= hanning[j];
        fftw_execute(plan[c]);
        frequ_zerocrossing(c, out[c]);
    }
}

/* The frequency lock looks at the reference input while no lock holds
 * the sampling clock (always in the software-lock mode). */
static void lock_step(double fs_eff)
{
    int mode = zavi_status.config_lock;
    bool wanted = ((mode == 3 || mode == 5) && !zavi_status.pll_locked) || mode == 4;
    if (wanted && zavi_status.fft_registered && !(stat[CH_REFERENCE] & ST_INVALID))
        frequ_pll_try(hanning, in[CH_REFERENCE], fs_eff);
}

/* The window's transforms, once its last record is in. */
static void window_end(timestamp_t time_curr)
{
    timestamp_t d = sub_time(time_curr, start_time);
    double t = d.sec + d.ns * 1e-9;
    double fs_eff = t > 0 ? (FFT_SIZE - 1) / t : 0.0;
    zdebug("proc_fft_200ms(): win_time= %f fs_eff= %f\n", t, fs_eff);
    lock_step(fs_eff);
    transform_channels();
}

void fft_window_next(int resync)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_fft_channel) {
        int c = pqlist_entry(pos, fft_chlist_t, list)->channel;
        if (c < 0 || c >= FFT_CHANNELS)
            continue;
        if (resync) {
            memcpy(in[c], in_tmp[c], FFT_SIZE * sizeof(double));
            stat[c] = stat_tmp[c];
            stat_tmp[c] = 0;
        } else {
            stat[c] = 0;
        }
    }
    if (resync)
        start_time = start_time1;
}

bool fft_collect(int i, int i1, int resync, timestamp_t time_curr)
{
    if (!fft_ready)
        return false;
    if (i == 0)
        start_time = time_curr;
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_fft_channel) {
        int c = pqlist_entry(pos, fft_chlist_t, list)->channel;
        if (c < 0 || c >= FFT_CHANNELS)
            continue;
        in[c][i] = cdata.data[c];
        stat[c] |= cdata.status[c];
        if (resync && i1 < FFT_SIZE) {
            in_tmp[c][i1] = cdata.data[c];
            stat_tmp[c] |= cdata.status[c];
            if (i1 == 0)
                start_time1 = time_curr;
        }
    }
    if (i != FFT_SIZE - 1)
        return false;
    window_end(time_curr);
    return true;
}
