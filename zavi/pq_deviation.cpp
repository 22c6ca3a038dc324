/* Under- and over-deviation of a channel's RMS value from its nominal
 * value Udin, per window and over intervals, stored as squares of the
 * relative deviation. One nominal value per channel, shared by all its
 * deviation capabilities. */
#include "pq_deviation.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_family.h"
#include "pq_free.h"
#include "pq_lists.h"
#include "pq_log.h"
#include "pq_status.h"

// Keeps one squared nominal value per channel in zavi_status while deviation capabilities use it,
// and turns the channel's newest 200 ms RMS into relative deviations. deviation_hook checks a new
// nominal value against the one in use, counts the users and clears the value with the last of
// them. proc_deviation_200ms writes one value per window, while proc_deviation_free adds each
// window to the state that deviation_free_rbinit hung on rb->usrdata and writes when the interval
// is due. The RMS values read here are squares too, hence the square roots of ratios.
typedef struct {
    // Second of the last due window. Several 200 ms windows fall into one second, and this keeps
    // the interval from closing again within it.
    int32_t tlast;
    int32_t t0;
    int32_t dt;
    bool use_3s;
    bool isOverdev;
    // Sum of squared RMS values, each first limited to the nominal square on one side; divided by
    // cnt when the interval closes.
    double val;
    double cnt;
    uint32_t stat;
} tmp_dev_free_t;

// The nominal value travels as float bits in the integer field subidx0.
static double nominal(const capability_spec_t *s) { return pq_float_of_bits(s->subidx0); }

static bool channel_ok(const capability_spec_t *s) { return s->ch >= 0 && s->ch < PQ_MAX_CHANNELS; }

static int deviation_check(const capability_spec_t *s)
{
    if (!channel_ok(s))
        return 0;
    double u = nominal(s);
    if (zavi_status.udin_usage[s->ch] > 0 && fabs(u * u - zavi_status.udin2[s->ch]) > 0.1)
        return PQ_ERR_DEVIATION;
    return 0;
}

static int deviation_register(const capability_spec_t *s, ringbuf_t *)
{
    if (!channel_ok(s))
        return 0;
    double u = nominal(s);
    // Within the tolerance the latest registration replaces the value for all users of the
    // channel.
    zavi_status.udin2[s->ch] = u * u;
    zavi_status.udin_usage[s->ch] += 1;
    zdebug("cap_deviation_register(): %f (ch= %d cnt= %d)\n", u, s->ch, zavi_status.udin_usage[s->ch]);
    return 0;
}

static void deviation_unregister(const capability_spec_t *s)
{
    if (!channel_ok(s))
        return;
    zavi_status.udin_usage[s->ch] -= 1;
    if (zavi_status.udin_usage[s->ch] <= 0) {
        zavi_status.udin_usage[s->ch] = 0;
        zavi_status.udin2[s->ch] = 0.0;
    }
    zdebug("cap_deviation_unregister(): (ch= %d cnt= %d)\n", s->ch, zavi_status.udin_usage[s->ch]);
}

const cap_hook_t deviation_hook = {deviation_check, deviation_register, deviation_unregister};

int deviation_free_rbinit(const capability_spec_t *s, ringbuf_t *rb)
{
    if (rb->usrdata)
        return PQ_ERR_FAILED;
    // At most one family claims the code. Its index counts from the 200 ms member at 0, so the 3 s
    // member has index 1 and passes interval 0 to free_set_interval.
    int under = cap_member_of(s->cap, CAP_UNDERDEV_200MS), over = cap_member_of(s->cap, CAP_OVERDEV_200MS);
    int member = under >= 0 ? under : over;
    /* The 200 ms members have no interval to aggregate. */
    if (member <= 0)
        return PQ_ERR_UNSUPPORTED_CAP;
    tmp_dev_free_t *g = static_cast<tmp_dev_free_t *>(calloc(1, sizeof *g));
    if (g == nullptr)
        return PQ_ERR_NOMEM;
    g->isOverdev = over > 0;
    free_set_interval(g, member - 1, s);
    rb->usrdata = g;
    return 0;
}

int get_last_value(const ringbuf_t *rb, data_t *entry)
{
    if (rb == nullptr || !rb->initialised)
        return PQ_ERR_FAILED;
    return buf_newest(rb, entry);
}

/* A nominal value of 0 has no relative deviation: the quantities read 0. */
static double relative2(double u2, double d, bool over)
{
    // Also keeps the divisions below from dividing by zero.
    if (d <= 0.0)
        return 0.0;
    // With a nominal value of 230, an RMS of 253 gives (1.1 - 1)^2 = 0.01 as overdeviation and 0
    // as underdeviation.
    if (over)
        return u2 < d ? 0.0 : pow(sqrt(u2 / d) - 1.0, 2);
    return u2 > d ? 0.0 : pow(1.0 - sqrt(u2 / d), 2);
}

static void proc_deviation_list(pqlist_head_t *list, bool over)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, list) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        // A buffer not yet initialised gets an all-zero record in this pass; the deviation itself
        // is computed from a later window on.
        if (!rb->initialised) {
            data_t z{};
            buf_adddata(rb, z, true);
            continue;
        }
        data_t e;
        if (get_last_value(channel[rb->ch].rms_200ms, &e) != 0)
            continue;
        // Only the value is replaced, so the deviation keeps the time and status of the RMS record
        // it comes from.
        e.value = relative2(e.value, zavi_status.udin2[rb->ch], over);
        buf_adddata(rb, e, true);
    }
}

void proc_deviation_200ms(timestamp_t)
{
    proc_deviation_list(&pqlist_overdev_200ms, true);
    proc_deviation_list(&pqlist_underdev_200ms, false);
}

void proc_deviation_free(pqlist_head_t *list, timestamp_t time_curr)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, list) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        tmp_dev_free_t *g = static_cast<tmp_dev_free_t *>(rb->usrdata);
        if (g == nullptr)
            continue;
        int ch = rb->ch;
        // The 3 s interval closes at window 14, the last of 0..14. The others close when the
        // seconds since t0 are a multiple of dt: with t0 = 0 and dt = 600, at 1200 but not at
        // 1201.
        bool due = g->use_3s ? counter_3s > 13 : g->dt > 0 && (time_curr.sec - g->t0) % g->dt == 0 &&
                                                     time_curr.sec != g->tlast;
        data_t e;
        // Without an RMS value the window is left out before tlast is set, so a later window of
        // the same second can still close the interval.
        if (get_last_value(channel[ch].rms_200ms, &e) != 0)
            continue;
        double d = zavi_status.udin2[ch];
        // Limiting each window keeps dips from cancelling swells. For overdeviation from 230,
        // windows of 253 and 207 add 64009 and 52900; their mean is 1.105 times the nominal
        // square, which gives about 0.0026.
        g->val += g->isOverdev ? fmax(e.value, d) : fmin(e.value, d);
        g->stat |= e.status;
        g->cnt += 1;
        if (!due)
            continue;
        g->tlast = time_curr.sec;
        // A suppressed close writes nothing and leaves the sums standing, so the next value covers
        // both stretches.
        if (rb->free_suppress_next) {
            rb->free_suppress_next = false;
            continue;
        }
        local_update_offset(g->dt, &g->t0, &rb->free_suppress_next);
        d = zavi_status.udin2[ch];
        data_t v;
        v.value = g->cnt > 0 && d > 0.0 ? pow(sqrt(g->val / g->cnt / d) - 1.0, 2) : 0.0;
        v.status = g->stat;
        v.time = time_curr;
        buf_adddata(rb, v, true);
        g->val = 0.0;
        g->stat = 0;
        g->cnt = 0;
    }
}
