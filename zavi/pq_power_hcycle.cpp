/* Power on the half-cycle grid: active power over one cycle refreshed each
 * half cycle and over one half cycle, summed per sample; apparent power
 * from the half-cycle and one-cycle mean squares of both channels; reactive
 * power from those, signed by the phase of the partner's zero crossing.
 * Bit 0x1000000 of a value marks a half cycle ending with the positive one.
 * Acquisition thread, under the daemon lock. */
#include <math.h>

#include "pq_buffer.h"
#include "pq_channel.h"
#include "pq_lists.h"
#include "pq_power.h"
#include "pq_power_sum.h"
#include "pq_status.h"
#include "pq_util.h"

#define NOT_TRANSFORMED 0xFFFFFFFFu
/* The half cycle ending at the value's boundary was the positive one (a
 * half-cycle-thinned reply never starts with such a value). */
#define ST_POSITIVE_HALF ST_HALF_START

static double nominal_half_cycle(void) { return zavi_status.frequency == 1 ? 256.0 / 3.0 : 102.4; }

static timestamp_t sample_time(void)
{
    timestamp_t t;
    calc_time(cdata.ticks0, &cdata.time0, cdata.ticks, &t, cdata.ns24_per_tick);
    return t;
}

static bool valid_channel(int ch) { return ch >= 0 && ch < PQ_MAX_CHANNELS; }

void proc_p_true_hcycle2(void)
{
    double nh = nominal_half_cycle();
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_p_true_hcycle2) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        p_true_hcycle2_t *u = static_cast<p_true_hcycle2_t *>(rb->usrdata);
        int ch = rb->ch, partner = valid_channel(ch) ? channel[ch].power_idx : -1;
        if (u == nullptr || !valid_channel(partner))
            continue;
        channel_t *c = &channel[ch];
        u->value_tmp += cdata.data[ch] * cdata.data[partner];
        u->stat_tmp |= cdata.status[ch] | cdata.status[partner];
        u->cnt += 1;
        if (cdata.count + 1 < c->cnt_zerocrossing)
            continue;
        if (!rb->initialised) {
            u->value1_tmp = u->value_tmp;
            u->stat1_tmp = u->stat_tmp;
        }
        /* A half cycle of other than its nominal length (the grid moved to
         * a new estimate) is averaged over the samples it has. */
        double divisor = nh;
        int excess = u->cnt - static_cast<int>(nh);
        if (excess < 0 || excess > 1)
            divisor = u->cnt;
        uint32_t positive = u->posCycle ? ST_POSITIVE_HALF : 0;
        if (u->initialised) {
            timestamp_t t = sample_time();
            buf_store(rb, (u->value1_tmp + u->value_tmp) / (divisor + u->cnt1d), u->stat1_tmp | u->stat_tmp | positive,
                      t, true);
            proc_p_sum(&pqlist_p_sum_hcycle2, t, ch);
            if (c->p_true_hcycle) {
                buf_store(c->p_true_hcycle, u->value_tmp / divisor, u->stat_tmp | positive, t, true);
                proc_p_sum(&pqlist_p_sum_hcycle, t, ch);
            }
        } else {
            u->initialised = true;
        }
        u->value1_tmp = u->value_tmp;
        u->value_tmp = 0.0;
        u->stat1_tmp = u->stat_tmp;
        u->stat_tmp = 0;
        u->cnt1 = u->cnt;
        u->cnt1d = divisor;
        u->cnt = 0;
        u->posCycle = c->updated_zerocrossing ? c->pos_zerocrossing : !u->posCycle;
    }
}

static void apparent(int ch, rbslot_t channel_t::*out, rbslot_t channel_t::*rms)
{
    if (!valid_channel(ch) || channel[ch].*out == nullptr)
        return;
    int partner = channel[ch].power_idx;
    if (!valid_channel(partner))
        return;
    ringbuf_t *ra = channel[ch].*rms, *rb = channel[partner].*rms;
    data_t a, b;
    if (ra == nullptr || rb == nullptr || buf_newest(ra, &a) != 0 || buf_newest(rb, &b) != 0)
        return;
    buf_store(channel[ch].*out, sqrt(a.value * b.value), a.status | (b.status & ~ST_POSITIVE_HALF), a.time, true);
}

void proc_p_app_hcycle(int ch) { apparent(ch, &channel_t::p_app_hcycle, &channel_t::rms_hcycle); }

void proc_p_app_hcycle2(int ch) { apparent(ch, &channel_t::p_app_hcycle2, &channel_t::rms_hcycle2); }

int p_react_sign(int ch0, int ch1, int *sign)
{
    *sign = 0;
    if (!valid_channel(ch0) || !valid_channel(ch1) || channel[ch0].cnt_zerocrossing == NOT_TRANSFORMED ||
        channel[ch1].cnt_zerocrossing == NOT_TRANSFORMED)
        return PQ_ERR_FAILED;
    double d = channel[ch1].zerocrossing_d - channel[ch0].zerocrossing_d;
    if (d < 0)
        d += 2.0;
    if (d > 2)
        d -= 2.0;
    d = fmin(fmax(d, 0.0), 2.0);
    /* Lagging within either half of the circle is inductive (+1). */
    if (d < 0.5)
        *sign = 1;
    else if (d < 1.0)
        *sign = -1;
    else if (d < 1.5)
        *sign = 1;
    else if (d < 2.0)
        *sign = -1;
    else
        *sign = 1;
    return 0;
}

static void reactive(int ch, int *sign, rbslot_t channel_t::*out, rbslot_t channel_t::*app,
                     rbslot_t channel_t::*active)
{
    if (!valid_channel(ch) || channel[ch].*out == nullptr)
        return;
    if (*sign == 0)
        p_react_sign(ch, channel[ch].power_idx, sign);
    ringbuf_t *rs = channel[ch].*app, *rp = channel[ch].*active;
    data_t s, p;
    if (rs == nullptr || rp == nullptr || buf_newest(rs, &s) != 0 || buf_newest(rp, &p) != 0)
        return;
    buf_store(channel[ch].*out, *sign * sqrt(fabs(s.value * s.value - p.value * p.value)),
              (s.status & ~ST_POSITIVE_HALF) | p.status, s.time, true);
}

void proc_p_react_hcycle(int ch, int *sign)
{
    reactive(ch, sign, &channel_t::p_react_hcycle, &channel_t::p_app_hcycle, &channel_t::p_true_hcycle);
}

void proc_p_react_hcycle2(int ch, int *sign)
{
    reactive(ch, sign, &channel_t::p_react_hcycle2, &channel_t::p_app_hcycle2, &channel_t::p_true_hcycle2);
}
