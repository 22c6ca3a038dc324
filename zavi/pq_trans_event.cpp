/* A transient record in the ring buffers of channels 0-3 and its events:
 * the readers' lost counts settled at the record start, samples scaled
 * from board counts ((raw - 2048 - offset) x scale) with 64-bit ns times,
 * the start event, and per channel an end event with the signed peak of
 * the high-passed record and the span beyond the level. Everything runs
 * with the daemon lock and tn_sem held. */
#include <math.h>
#include <string.h>

#include "pq_buffer.h"
#include "pq_channel.h"
#include "pq_lock.h"
#include "pq_log.h"
#include "pq_status.h"
#include "pq_trans.h"
#include "pq_trigger_proc.h"

#define TN_YIELD_SAMPLES 65536

typedef struct {
    int i_first, i_last; /* samples beyond the level, -1 when none */
    double peak;         /* high-passed sample of the largest magnitude */
    uint32_t status;     /* OR of the record's statuses */
} tn_channel_result_t;

static ringbuf_t *ring(int ch) { return channel[ch].transient; }

bool tn_unfinished_read(void)
{
    for (int ch = 0; ch < 4; ch++) {
        ringbuf_t *rb = ring(ch);
        if (rb == nullptr)
            continue;
        pqlist_head_t *pos, *n;
        pqlist_for_each_safe(pos, n, &rb->pqlist_cap) {
            capability_t *c = pqlist_entry(pos, capability_t, pqlist_cap);
            if (!c->empty && c->rptr > 0 && c->rptr < c->cs.bufsize)
                return true;
        }
    }
    return false;
}

void tn_record_start(timestamp_t board_time, int64_t start_ns)
{
    timestamp_t zero = {0, 0};
    timestamp_t start = tn_time_add_ns(zero, start_ns);
    for (int ch = 0; ch < 4; ch++) {
        ringbuf_t *rb = ring(ch);
        if (rb == nullptr || rb->bufsize <= 0)
            continue;
        pqlist_head_t *pos, *n;
        pqlist_for_each_safe(pos, n, &rb->pqlist_cap) {
            capability_t *c = pqlist_entry(pos, capability_t, pqlist_cap);
            if (c->empty || c->rptr >= c->cs.bufsize)
                c->lost = 0;
            else
                c->lost += c->cs.bufsize - c->rptr;
            c->empty = true;
            c->rptr = 0;
        }
        rb->rtime = start;
        rb->initialised = true;
        rb->full = false;
        rb->wptr = 0;
    }
    trigger_t *t = tn_status.trig;
    if (t) {
        t->state = t->state_d = true;
        if (t->comp_refcount > 0)
            checkCompound = true;
    }
    tn_event_start(-1, board_time);
}

void tn_store_group(int i, const uint16_t words[4])
{
    int64_t period = tn_get_timeunit_ns();
    for (int k = 0; k < 4; k++) {
        uint16_t w = words[k];
        int ch = static_cast<int>(PQ_TN_WORD_CHANNEL(w));
        ringbuf_t *rb = ring(ch);
        if (rb == nullptr || i >= rb->bufsize)
            continue;
        data_t d;
        d.value = (static_cast<int>(PQ_TN_WORD_VALUE(w)) - PQ_TN_ZERO - tn_status.conf.offset[ch]) *
                  tn_status.conf.scale[ch];
        d.status = ((w & PQ_TN_WORD_BEYOND) ? TN_ST_BEYOND : 0) | ((w & PQ_TN_WORD_RANGE) ? TN_ST_RANGE : 0) |
                   (tn_status.gps_sync ? 0 : TN_ST_NOSYNC);
        d.time = tn_time_add_ns(rb->rtime, i * period);
        rb->data[rb->wptr] = d;
        if (++rb->wptr == rb->bufsize) {
            rb->wptr = 0;
            rb->full = true;
        }
    }
}

void tn_mark_not_empty(void)
{
    for (int ch = 0; ch < 4; ch++) {
        ringbuf_t *rb = ring(ch);
        if (rb == nullptr)
            continue;
        pqlist_head_t *pos, *n;
        pqlist_for_each_safe(pos, n, &rb->pqlist_cap)
            pqlist_entry(pos, capability_t, pqlist_cap)->empty = false;
    }
}

/* ---- events ---- */

void tn_event_start(int ch, timestamp_t time)
{
    trigger_t *t = tn_status.trig;
    if (t == nullptr || t->deleted)
        return;
    if (t->action & TRA_ALARM_START)
        trig_alarm(t);
    if (!(t->action & (TRA_EVENTS | TRA_START_PUSH)))
        return;
    zdebug("tn_event_start(): transient event start time= %ld.%09u level= %d post= %d\n",
           static_cast<long>(time.sec), time.ns, tn_status.level, tn_status.post);
    /* A previous record without end events leaves its start event unpaired. */
    if (t->start_event) {
        t->start_event->trig = nullptr;
        t->start_event = nullptr;
    }
    t->status = 0; /* start events are never flagged */
    tn_ev_t ev;
    memset(&ev, 0, sizeof ev);
    ev.ch = ch;
    trig_event(t, 0, time, &ev, 0);
}

void tn_event_end(int ch, timestamp_t time, double value, timestamp_t duration, uint32_t status)
{
    trigger_t *t = tn_status.trig;
    if (t == nullptr || t->deleted)
        return;
    if (t->action & TRA_ALARM_END)
        trig_alarm(t);
    if (!(t->action & (TRA_EVENTS | TRA_END_PUSH)))
        return;
    zdebug("tn_event_end(): transient event end time= %ld.%09u level= %d post= %d\n", static_cast<long>(time.sec),
           time.ns, tn_status.level, tn_status.post);
    t->status = status; /* the record's statuses decide the flag */
    tn_ev_t ev;
    memset(&ev, 0, sizeof ev);
    ev.ch = ch;
    ev.value = value;
    ev.duration = duration;
    trig_event(t, 1, time, &ev, 0);
}

/* Runs the stored record of ch through the high-pass, its state preloaded
 * so that the first sample passes as a steady level. */
static void channel_result(int ch, tn_channel_result_t *out)
{
    ringbuf_t *rb = ring(ch);
    int n = rb->full ? rb->bufsize : rb->wptr;
    if (n <= 0)
        return;
    double history[2] = {0, 0};
    bool filtered = tn_highpass.coeff != nullptr && tn_highpass.n == 1;
    if (filtered)
        history[0] = history[1] = rb->data[0].value / (1 + tn_highpass.coeff[1]);
    for (int i = 0; i < n; i++) {
        const data_t *d = &rb->data[i];
        if (d->status & TN_ST_BEYOND) {
            if (out->i_first < 0)
                out->i_first = i;
            out->i_last = i;
        }
        if (filtered) {
            double y = iirCascade(d->value, history, &tn_highpass);
            if (fabs(y) > fabs(out->peak))
                out->peak = y;
        }
        out->status |= d->status;
        if ((i + 1) % TN_YIELD_SAMPLES == 0) {
            pq_lock_release yield(&tn_sem); /* our caller holds it */
        }
    }
}

static void tn_event_data(tn_channel_result_t result[4])
{
    for (int ch = 0; ch < 4; ch++) {
        result[ch].i_first = result[ch].i_last = -1;
        result[ch].peak = 0;
        result[ch].status = 0;
        if (ring(ch))
            channel_result(ch, &result[ch]);
    }
}

void tn_generate_event_end(timestamp_t board_time)
{
    trigger_t *t = tn_status.trig;
    if (t == nullptr || !(t->action & (TRA_EVENTS | TRA_END_PUSH)))
        return;
    tn_channel_result_t result[4];
    tn_event_data(result);
    int64_t period = tn_get_timeunit_ns();
    timestamp_t zero = {0, 0};
    int lead = -1;
    for (int ch = 0; ch < 4; ch++)
        if (result[ch].i_first >= 0 && (lead < 0 || result[ch].i_first < result[lead].i_first))
            lead = ch;
    if (lead < 0)
        return;
    auto duration = [&](int ch) {
        return tn_time_add_ns(zero, (result[ch].i_last - result[ch].i_first + 1) * period);
    };
    tn_event_end(lead, board_time, result[lead].peak, duration(lead), result[lead].status);
    for (int ch = 0; ch < 4; ch++) {
        if (ch == lead || result[ch].i_first < 0)
            continue;
        timestamp_t start = tn_time_add_ns(board_time, (result[ch].i_first - result[lead].i_first) * period);
        tn_event_end(ch, start, result[ch].peak, duration(ch), result[ch].status);
    }
}
