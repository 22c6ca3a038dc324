/* 200 ms RMS values, the 200 ms frequency and the combined samples. RMS
 * values are stored as the mean of 2048 squared combined samples (input
 * units through the interconnection weights); readers take the root. */
#include "pq_rms.h"

#include <math.h>
#include <stdlib.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_free.h"
#include "pq_frequency.h"
#include "pq_lists.h"
#include "pq_log.h"
#include "pq_protocol.h"
#include "pq_en50160.h"
#include "pq_status.h"
#include "pq_trigger.h"
#include "pq_util.h"

// Works once per sample record on the values in cdata. proc_rms_200ms adds each listed channel's
// squared sample to a running sum, stores the mean when record 2047 of the window arrives, and
// derives the window's sample period from its ticks for the frequency ring buffer.
// proc_scaled_data stores the samples themselves, one entry a record. The sums live in the user
// data of the ring buffer, so the set-up hook has to run before the first record is processed.
#define WINDOW 2048
#define TWO24 16777216.0

int rms_200ms_rbinit(ringbuf_t *rb)
{
    return buf_usrdata_alloc(rb, sizeof(rms_200ms_t));
}

int rms_free_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    if (rb->usrdata)
        return PQ_ERR_FAILED;
    if (spec->cap < CAP_RMS_3S || spec->cap > CAP_RMS_FREE)
        return PQ_ERR_UNSUPPORTED_CAP;
    tmp_free_t *f = static_cast<tmp_free_t *>(calloc(1, sizeof *f));
    if (f == nullptr)
        return PQ_ERR_NOMEM;
    // The address of the channel's field is kept, so a later change of the field is seen through
    // f.
    f->rb_200ms = &channel[spec->ch].rms_200ms;
    free_set_interval(f, spec->cap - CAP_RMS_3S, spec);
    rb->usrdata = f;
    return 0;
}

void proc_rms_200ms(int i, int i1, int resync, timestamp_t time_curr)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_rms_200ms) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        rms_200ms_t *u = static_cast<rms_200ms_t *>(rb->usrdata);
        int ch = rb->ch;
        u->tmp += cdata.sqr[ch];
        u->stat |= cdata.status[ch];
        // During a resynchronisation a record counts in both windows, the current one and the
        // overlapping secondary one, whose position is i1.
        if (resync) {
            if (i1 == 0)
                u->tfirst1 = cdata.ticks;
            u->tmp1 += cdata.sqr[ch];
            u->stat1 |= cdata.status[ch];
        }
        if (i != WINDOW - 1)
            continue;
        data_t v;
        v.value = u->tmp / WINDOW;
        v.status = u->stat;
        v.time = time_curr;
        u->tmp = 0.0;
        u->stat = 0;
        // An invalid mean is still stored, but stays out of buf_sliding.
        if (!(v.status & ST_INVALID))
            buf_sliding(rb, v.value);
        buf_adddata(rb, v, true);

        ringbuf_t *fr = channel[ch].frequency_200ms;
        // The unsigned tick difference survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 it
        // is 32. First to last record of one window spans 2047 periods, last to last 2048.
        if (fr) {
            /* A window's sample period: from the last record of the one
             * before, or, for a window begun at a resynchronisation, within
             * its own records (the one before ended inside it). */
            double dt = u->resynced
                            ? static_cast<double>(static_cast<uint32_t>(cdata.ticks - u->tfirst1)) *
                                  cdata.ns24_per_tick / ((WINDOW - 1) * TWO24)
                            : static_cast<double>(static_cast<uint32_t>(cdata.ticks - u->tlast)) *
                                  cdata.ns24_per_tick / (WINDOW * TWO24);
            if (dt > 0)
                proc_frequency_xxx(fr, v.status | u->slast, dt, time_curr);
        }
        u->tlast = cdata.ticks;
        u->slast = v.status;
        u->resynced = false;
        // The secondary sum goes on as the current one, so the caller's i has to follow i1: with
        // i1 at 499, 500 squares are carried over and 1548 are still to come.
        if (resync) {
            u->tmp = u->tmp1;
            u->stat = u->stat1;
            u->tmp1 = 0.0;
            u->stat1 = 0;
            u->resynced = true;
            zdebug("proc_rms_200ms(): Secondary buffer copied\n");
        }
    }
}

void proc_scaled_data(void)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_scaled_data) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        int ch = rb->ch;
        // Entries carry only ticks, so each pass through the ring notes the time of its first one
        // in rtime.
        if (rb->wptr == 0)
            calc_time(cdata.ticks0, &cdata.time0, cdata.ticks, &rb->rtime, cdata.ns24_per_tick);
        data_t *e = &rb->data[rb->wptr];
        e->value = cdata.data[ch];
        e->time.sec = 0;
        e->time.ns = cdata.ticks;
        e->status = cdata.status[ch];
        trig_check(rb);
        // newFlaggingMask, as it stands after trig_check, applies from the next sample on.
        e->status |= rb->flaggingMask;
        rb->flaggingMask = rb->newFlaggingMask;
        if (!pqlist_empty(&rb->pqlist_stat))
            stat_update(rb);
        rb->initialised = true;
        if (++rb->wptr == rb->bufsize) {
            rb->wptr = 0;
            rb->full = true;
        }
        buf_update(rb);
    }
}

void calc_rms2_limits(void)
{
    int n = interconnection.n;
    int nch = interconnection.mask ? get_ch(interconnection.mask) : 0;
    // m is the largest weight in column j by magnitude: weights 1 and -2 give 2 and a limit of 500
    // * 500 = 250000. Without a mask the limit is 0.
    for (int j = 0; j < n && j < PQ_MAX_CHANNELS; j++) {
        double m = 0.0;
        for (int p = 0; p < nch; p++)
            m = fmax(m, fabs(interconnection.matrix[p * n + j]));
        channel[j].rms2_limit = (250.0 * m) * (250.0 * m);
    }
}
