/* The 10-second mains frequency by period counting, its aggregates, and
 * the grid frequency from mean sample periods. A value computed from no
 * valid period carries status 0x4, so the ring buffers and statistics skip
 * it while the closing of intervals and statistics still runs. */
#include "pq_frequency.h"

#include <stdlib.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_en50160.h"
#include "pq_lists.h"
#include "pq_log.h"
#include "pq_status.h"
#include "pq_util.h"

/* Shared by every channel's counter; set up by a counter's first sample. */
static double a[3], b[3];
static uint32_t dticks_min;
static int n_dc_max;

int frequ_rbinit(ringbuf_t *rb)
{
    return buf_usrdata_alloc(rb, sizeof(frequ_t));
}

int frequency_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    if (rb->usrdata)
        return PQ_ERR_FAILED;
    if (spec->cap < CAP_FREQUENCY_3S || spec->cap > CAP_FREQUENCY_FREE)
        return PQ_ERR_UNSUPPORTED_CAP;
    tmp_frequ_free_t *f = static_cast<tmp_frequ_free_t *>(calloc(1, sizeof *f));
    if (f == nullptr)
        return PQ_ERR_NOMEM;
    switch (spec->cap) {
    case CAP_FREQUENCY_3S:
        f->use_3s = true;
        break;
    case CAP_FREQUENCY_10MIN:
        f->dt = 600;
        f->t0 = 0;
        break;
    case CAP_FREQUENCY_2H:
        f->t0 = spec->free_start;
        f->dt = 7200;
        break;
    default:
        f->t0 = spec->free_start;
        f->dt = spec->free_interval;
    }
    rb->usrdata = f;
    return 0;
}


/* The mean of cnt periods, or an invalid 0 when none was valid. */
static data_t mean_value(int cnt, double sum, uint32_t stat, timestamp_t time)
{
    data_t v;
    v.value = cnt > 0 && sum > 0 ? cnt / sum : 0.0;
    v.status = cnt > 0 && sum > 0 ? stat : stat | ST_INVALID;
    v.time = time;
    return v;
}

void proc_frequency_3s_ch(int ch, timestamp_t time, uint32_t stat)
{
    ringbuf_t *rb = channel[ch].frequency_3s;
    if (rb == nullptr || rb->usrdata == nullptr)
        return;
    tmp_frequ_free_t *f = static_cast<tmp_frequ_free_t *>(rb->usrdata);
    /* The first crossing in the block's last 200-ms window closes it, once:
     * windows need not begin on whole seconds, and one that spans a second
     * boundary would close it again with the few periods since. */
    bool last_window = counter_3s > 13;
    bool start = last_window && !f->closed;
    f->closed = last_window && (f->closed || start);
    if (!(stat & ST_INVALID)) {
        f->cnt += 1;
        f->stat |= stat;
        f->val += ts_seconds(sub_time(time, f->time_last));
    }
    f->time_last = time;
    if (!start)
        return;
    buf_adddata(rb, mean_value(f->cnt, f->val, f->stat, time), true);
    f->stat = 0;
    f->cnt = 0;
    f->val = 0.0;
}

void proc_frequency_free_ch(int ch, timestamp_t time, uint32_t stat, double f10)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_frequ_free) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        tmp_frequ_free_t *f = static_cast<tmp_frequ_free_t *>(rb->usrdata);
        if (rb->ch != ch || f == nullptr)
            continue;
        bool start = f->dt > 0 && time.sec != f->tlast && (time.sec - f->t0) % f->dt == 0;
        if (!(stat & ST_INVALID) && f10 > 0.1) {
            f->cnt += 1;
            f->stat |= stat;
            f->val += 1.0 / f10;
        }
        if (!start)
            continue;
        f->tlast = time.sec;
        if (rb->free_suppress_next) {
            /* Local time went back: this interval runs on to the next instant. */
            rb->free_suppress_next = false;
            continue;
        }
        local_update_offset(static_cast<int>(f->dt), &f->t0, &rb->free_suppress_next);
        buf_adddata(rb, mean_value(f->cnt, f->val, f->stat, time), true);
        f->time_last = time;
        f->stat = 0;
        f->cnt = 0;
        f->val = 0.0;
    }
}

static void counter_init(frequ_t *u, timestamp_t now)
{
    u->frequ_initialised = true;
    bool sixty = zavi_status.frequency == 1;
    /* 0.75 of a nominal period in ticks. */
    uint64_t ticks_075s = UINT64_C(3000000000) * 16777216u / (4u * static_cast<uint64_t>(cdata.ns24_per_tick));
    dticks_min = static_cast<uint32_t>(ticks_075s / (sixty ? 60 : 50));
    for (int k = 0; k < 3; k++) {
        a[k] = sixty ? frequ_a60[k] : frequ_a50[k];
        b[k] = sixty ? frequ_b60[k] : frequ_b50[k];
    }
    n_dc_max = sixty ? 850 : 1020;
    u->sec_next = (now.sec / 10 + 1) * 10;
}

/* The 10-s window closes at this crossing: store its value and run the
 * longer intervals and the statistics over it. */
static void close_window(ringbuf_t *rb, frequ_t *u, timestamp_t now)
{
    int ch = rb->ch;
    u->sec_next = (now.sec / 10 + 1) * 10;
    double dt = ts_seconds(u->time_sum);
    data_t v;
    if (now.sec - u->time_end.sec > 9 || dt == 0.0) {
        v.value = 0.0;
        v.time.sec = (now.sec / 10) * 10;
        v.time.ns = 0;
        v.status = u->stat | ST_INVALID;
    } else {
        v.value = u->cnt / dt;
        v.time.sec = u->time_end.sec + 1;
        v.time.ns = 0;
        v.status = u->stat;
    }
    buf_adddata(rb, v, true);
    zdebug("proc_frequency() %lu.%09u dt= %lu.%09u cnt= %d frequ= %f\n", static_cast<unsigned long>(u->time_end.sec),
           u->time_end.ns, static_cast<unsigned long>(u->time_sum.sec), u->time_sum.ns, u->cnt, v.value);
    proc_frequency_free_ch(ch, v.time, v.status, v.value);
    proc_stat(&pqlist_stat_10s, v.time, ch);
    u->time_sum = {0, 0};
    u->stat = 0;
    u->cnt = 0;
}

static void count_sample(ringbuf_t *rb, frequ_t *u)
{
    int ch = rb->ch;
    if (!u->frequ_initialised) {
        timestamp_t now;
        calc_time(cdata.ticks0, &cdata.time0, cdata.ticks, &now, cdata.ns24_per_tick);
        counter_init(u, now);
    }
    u->x[2] = u->x[1];
    u->x[1] = u->x[0];
    u->x[0] = cdata.data[ch];
    u->y[2] = u->y[1];
    u->y[1] = u->y[0];
    u->y[0] = b[0] * u->x[0] + b[1] * u->x[1] + b[2] * u->x[2] - a[1] * u->y[1] - a[2] * u->y[2];

    u->stat_per |= cdata.status[ch];
    u->n_dc += 1;
    bool dc_found = u->n_dc > n_dc_max;
    if (!(u->y[0] <= 0.0 && u->y[1] >= 0.0) && !dc_found)
        return;
    u->n_dc = 0;
    if (cdata.ticks - u->zero0 < dticks_min)
        return;
    if (!dc_found) {
        u->zero1 = u->zero0;
        u->zero0 = cdata.ticks;
    }
    timestamp_t now;
    calc_time(cdata.ticks0, &cdata.time0, cdata.ticks, &now, cdata.ns24_per_tick);
    proc_frequency_3s_ch(ch, now, dc_found ? ST_INVALID : u->stat_per);
    if (now.sec >= u->sec_next) {
        /* The period ending here belongs to the next window. */
        close_window(rb, u, now);
    } else if (!dc_found && !(u->stat_per & ST_INVALID)) {
        u->time_sum = add_time(u->time_sum, sub_time(now, u->time_end));
        u->stat |= u->stat_per;
        u->cnt += 1;
    }
    /* A period that begins at a stand-in crossing has no valid length. */
    u->stat_per = cdata.status[ch] | (dc_found ? ST_INVALID : 0u);
    u->time_end = now;
}

void proc_frequency(void)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_frequency) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        if (rb->usrdata)
            count_sample(rb, static_cast<frequ_t *>(rb->usrdata));
    }
}

void proc_frequency_xxx(struct ringbuf *rb, uint32_t status, double dt, timestamp_t time)
{
    /* 1e9 ns over the nominal samples per cycle (204.8 or 170.667). */
    double per_cycle = zavi_status.frequency == 1 ? 5859375.0 : 4882812.5;
    data_t v;
    v.value = per_cycle / dt;
    v.time = time;
    v.status = status;
    buf_adddata(rb, v, true);
}
