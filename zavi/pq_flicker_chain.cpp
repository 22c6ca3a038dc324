/* The flickermeter's per-channel chain. Values are mean squares of the
 * channel's input units until the normalisation, which makes the
 * demodulated signal 0.5 (1 + relative modulation); the output scale makes
 * Pinst 1 at the perceptibility threshold. Runs in the acquisition thread. */
#include <stdlib.h>
#include <string.h>

#include "pq_family.h"
#include "pq_flicker_chain.h"
#include "pq_log.h"
#include "pq_status.h"

/* Start-up: two decimated values are skipped while the decimators fill,
 * the next 128 give the initial level. */
static const int ini_first = -2;
static const int ini_values = 128;
/* The high-pass output fades in over this many 1280-Hz values. */
static const int smooth_values = 128;
/* Output scale of the squared weighted signal; the second factor takes the
 * ripple of the smoothing filter at twice 8.8 Hz off the peak value. */
static const double pinst_gain = 1280000.0;
static const double pinst_ripple = 0.970873786407767;

int flicker_filters_init(flicker_filters_t *f, int selector)
{
    if (butterworth(1, 0.5305, 256.0, &f->lp1, 0) != 0 ||
        butterworth(1, 0.005828, 128.0, &f->lp2, 0) != 0)
        return PQ_ERR_FAILED;
    return flicker_filters_redesign(f, selector, FLICKER_FS_NOMINAL, 1) < 0 ? PQ_ERR_FAILED : 0;
}

int flicker_filters_redesign(flicker_filters_t *f, int selector, double fs, int force)
{
    /* A rate the driver could not give keeps the designs in force. */
    if (!(fs > 0.0))
        return PQ_ERR_FAILED;
    if (!force && f->fs0_last > 0.0 && (f->fs0_last - fs) / f->fs0_last < 0.01 &&
        (fs - f->fs0_last) / f->fs0_last < 0.01)
        return 0;
    if (selector != FLICKER_SEL_60HZ)
        selector = FLICKER_SEL_50HZ;
    f->fs0_last = fs;
    f->selector = selector;
    double fsd = fs / 8.0;
    if (butterworth(6, flicker_lp_cutoff[selector], fsd, &f->lp, 0) != 0 ||
        butterworth(1, 0.05, fsd, &f->hp, 1) != 0 || response(selector, fsd, &f->bp) != 0)
        return PQ_ERR_FAILED;
    zdebug("flicker_reinit(): filter coefficients adjusted (fs= %f)\n", fs);
    return 1;
}

void flicker_filters_free(flicker_filters_t *f)
{
    filter_iir_t *all[] = {&f->hp, &f->lp, &f->bp, &f->lp1, &f->lp2};
    for (filter_iir_t *fi : all) {
        free(fi->coeff);
        fi->coeff = nullptr;
        fi->n = 0;
    }
}

void flicker_inst_reset(flicker_inst_t *fi)
{
    memset(fi, 0, sizeof *fi);
    fi->ini_cnt = ini_first;
}

void flicker_put_sample(flicker_inst_t *fi, int n_deci1, double sample, uint32_t status)
{
    fi->deci1_buf[n_deci1] = sample * sample;
    fi->status |= status;
}

/* Advances a buffer position; true when the buffer was full and the
 * position starts again at 0. */
static bool wrap_position(int *pos, int last)
{
    if (*pos < last) {
        (*pos)++;
        return false;
    }
    *pos = 0;
    return true;
}

bool flicker_front_deci1_due(flicker_front_t *front) { return wrap_position(&front->n_deci1, 7); }

void flicker_decimate(flicker_inst_t *fi, int n_deci2, int selector)
{
    double v = decimate1(fi->deci1_buf, &fi->deci1_hist, selector);
    fi->deci2_buf[n_deci2] = v;
    if (fi->ini_cnt < ini_values) {
        if (fi->ini_cnt++ >= 0)
            fi->ini_sum += v;
    }
}

bool flicker_front_step_due(flicker_front_t *front) { return wrap_position(&front->n_deci2, 9); }

/* Start-up ends with the level of the first 128 values. A dead or too weak
 * input would make the normalisation infinite and every later value NaN,
 * so such a level starts a new estimate instead. */
static int enter_steady_state(flicker_inst_t *fi, const flicker_filters_t *f, double rms2_min)
{
    double m = fi->ini_sum / fi->ini_cnt;
    if (!(m > 0.0) || m < rms2_min) {
        fi->ini_cnt = 0;
        fi->ini_sum = 0.0;
        fi->level_low = true;
        return PQ_ERR_FAILED;
    }
    fi->steady_state = true;
    fi->level_low = false;
    fi->scale = 0.5 / m;
    const double *lp2 = f->lp2.coeff + 1;
    fi->hist_lp2[0] = fi->hist_lp2[1] = m / (lp2[2] + lp2[3] + lp2[4]);
    const double *hp = f->hp.coeff + 1;
    fi->hist_hp[0] = fi->hist_hp[1] = 0.5 / (1.0 + hp[0] + hp[1]);
    return 0;
}

int flicker_calc(flicker_inst_t *fi, const flicker_filters_t *f, double rms2_min, double *P)
{
    *P = 0.0;
    if (!fi->steady_state) {
        /* Until a new level is found the signal counts as too weak. */
        if (fi->ini_cnt < ini_values)
            return fi->level_low ? PQ_ERR_FAILED : 0;
        if (enter_steady_state(fi, f, rms2_min) != 0)
            return PQ_ERR_FAILED;
    }

    double sum = 0.0, weighted[10];
    for (int i = 0; i < 10; i++) {
        double v = fi->deci2_buf[i];
        sum += v;
        double x = iirCascade(v * fi->scale, fi->hist_hp, &f->hp);
        if (!fi->smoothed) {
            x = x * fi->smooth_cnt / smooth_values;
            if (++fi->smooth_cnt >= smooth_values)
                fi->smoothed = true;
        }
        x = iirCascade(x, fi->hist_lp, &f->lp);
        weighted[i] = iirCascade(x, fi->hist_bp, &f->bp);
    }
    iirCascade(weighted[0] * weighted[0], fi->hist_lp1, &f->lp1);
    double y = iirCascade(weighted[5] * weighted[5], fi->hist_lp1, &f->lp1);

    /* A level of zero would stop the level tracking from ever recovering. */
    double q = sum / 10.0;
    if (!(q > 0.0) || q < rms2_min)
        return PQ_ERR_FAILED;
    double level = iirCascade(q, fi->hist_lp2, &f->lp2);
    fi->scale = 0.5 / level;
    *P = y * pinst_gain * pinst_ripple;
    return 0;
}

uint32_t flicker_step_finish(flicker_inst_t *fi, int r, double P)
{
    uint32_t s = fi->status;
    fi->status = 0;
    if (r == -1)
        s |= FLICKER_OUT_OF_RANGE;
    if (fi->steady_state) {
        for (int k = 0; k < FLICKER_MAX_KINDS; k++) {
            fi->max_status[k] |= s;
            if (P > fi->max_value[k])
                fi->max_value[k] = P;
        }
    }
    fi->cnt++;
    fi->value = P;
    fi->value_status = s;
    return s;
}

void flicker_take_max(flicker_inst_t *fi, int kind, double *value, uint32_t *status)
{
    *value = fi->max_value[kind];
    *status = fi->max_status[kind];
    fi->max_value[kind] = 0.0;
    fi->max_status[kind] = 0;
}


int flicker_front_sample(flicker_front_t *front, flicker_inst_t *const inst[], int nch,
                         const double *data, const uint32_t *status, flicker_filters_t *f, double fs,
                         const double *rms2_min, flicker_value_fn on_value, void *ctx)
{
    for (int ch = 0; ch < nch; ch++)
        if (inst[ch] != nullptr)
            flicker_put_sample(inst[ch], front->n_deci1, data[ch], status[ch]);
    if (!flicker_front_deci1_due(front))
        return 0;
    for (int ch = 0; ch < nch; ch++)
        if (inst[ch] != nullptr)
            flicker_decimate(inst[ch], front->n_deci2, f->selector);
    if (!flicker_front_step_due(front))
        return 0;
    flicker_filters_redesign(f, f->selector, fs, 0);
    for (int ch = 0; ch < nch; ch++) {
        if (inst[ch] == nullptr)
            continue;
        double P;
        int r = flicker_calc(inst[ch], f, rms2_min[ch], &P);
        uint32_t s = flicker_step_finish(inst[ch], r, P);
        if (on_value != nullptr)
            on_value(ctx, ch, P, s);
    }
    return 1;
}

/* The maxima family: half cycle, cycle, 200 ms, 3 s. */
int flicker_max_kind(int cap) { return cap_member_of(cap, CAP_FLICKER_INST_MAX_HCYCLE); }

namespace {
struct one_value {
    double *P;
    uint32_t *status;
};
} // namespace

static void take_one_value(void *ctx, int, double P, uint32_t status)
{
    auto *out = static_cast<one_value *>(ctx);
    *out->P = P;
    *out->status = status;
}

int flicker_feed(flicker_front_t *front, flicker_inst_t *fi, flicker_filters_t *f, double sample,
                 uint32_t status, double fs, double rms2_min, double *P, uint32_t *P_status)
{
    flicker_inst_t *const inst[1] = {fi};
    one_value out = {P, P_status};
    return flicker_front_sample(front, inst, 1, &sample, &status, f, fs, &rms2_min, take_one_value, &out);
}
