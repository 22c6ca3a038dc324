/* EN 50160 statistics: closing the intervals that end now. */
#include <stdlib.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_en50160.h"
#include "pq_log.h"
#include "pq_status.h"

// Closes statistics whose interval ends now and writes the result into each statistic's own ring
// buffer. proc_stat() walks a processing list twice: plain statistics go through close_one()
// first, harmonic groups through close_group() after them. on_boundary() and catching_up() decide
// from t0, dt and tlast whether to close, and emit() forms the value by type. After a closing,
// close_one() clears status, flagged and initialised, so the next interval starts empty.
void stat_check_time(data_t *data, timestamp_t time)
{
    if (time.sec % 10 != 0 || data->time.sec != time.sec)
        return;
    // With a closing at 600.2 s, an extreme stamped 600.15 becomes 599.15 and is marked as moved,
    // which places it before the ten-second mark; one stamped exactly 600.0 stays.
    if (data->time.ns > 0 && data->time.ns <= time.ns) {
        data->time.sec -= 1;
        data->status |= ST_STAT_MOVED_BACK;
    }
}

static bool on_boundary(const stat_t *s, timestamp_t time, int ch)
{
    if (s->use_3s)
        return counter_3s > 13;
    if (s->use_10s && ch != s->rb->ch)
        return false;
    if (s->dt == 0)
        return false;
    // With t0 = 0 and dt = 600, second 1200 is a boundary; the tlast test keeps further calls
    // within that second from closing again.
    uint32_t since = static_cast<uint32_t>(time.sec) - static_cast<uint32_t>(s->t0);
    return since % s->dt == 0 && time.sec != s->tlast;
}

/* An interval without values emitted nothing: the next closing stands in
 * for the boundary that was missed. */
static bool catching_up(const stat_t *s, timestamp_t time, int ch)
{
    if (s->use_3s || (s->use_10s && ch != s->rb->ch))
        return false;
    // With tlast = 600 and dt = 600 this holds from second 1201 on; tlast = 0 means nothing was
    // closed yet, so nothing can be overdue.
    return s->tlast != 0 && s->tlast + static_cast<time_t>(s->dt) < time.sec;
}

static void log_emission(const stat_t *s, timestamp_t t, uint32_t status, double value)
{
    if (!zavi_status.debug)
        return;
    if (s->type == STAT_CLASSIFY) {
        zlog(LOG_DEBUG, "proc_stat() id= %d time = %lu.%09u stat= 0x%08x ", static_cast<int>(s->id),
             static_cast<unsigned long>(t.sec), t.ns, status);
        // The smaller of the two sizes keeps the loop inside the ring buffer's data.
        int n = s->clsize < s->rb->bufsize ? s->clsize : s->rb->bufsize;
        for (int i = 0; i < n; i++)
            zlog(LOG_DEBUG, i + 1 < n ? "%d " : "%d\n", static_cast<int>(s->rb->data[i].value));
        return;
    }
    zlog(LOG_DEBUG, "proc_stat() id= %d time = %lu.%09u stat= 0x%08x %f\n", static_cast<int>(s->id),
         static_cast<unsigned long>(t.sec), t.ns, status, value);
}

static void emit(stat_t *s, timestamp_t t, timestamp_t now)
{
    uint32_t status = s->status | (s->flagged ? ST_STAT_FLAGGED : 0u);
    data_t out;
    out.status = status;
    out.time = t;
    switch (s->type) {
    case STAT_MIN:
    case STAT_MAX:
        out.value = s->minmax;
        if (s->flags & STATF_EXT_TIME) {
            out.time = s->mmtime;
            if (!s->use_3s)
                stat_check_time(&out, now);
        } else {
            s->mmtime = t;
        }
        buf_adddata(s->rb, out, true);
        break;
    case STAT_CLASSIFY:
        if (!s->rb->initialised) {
            data_t zero = {};
            buf_adddata(s->rb, zero, true);
        } else {
            for (int i = 0; i < s->clsize; i++) {
                out.value = s->hist[i];
                // The last argument is true just for the final class, so one histogram of clsize
                // entries counts as one unit.
                buf_adddata(s->rb, out, i == s->clsize - 1);
            }
        }
        for (int i = 0; i < s->clsize; i++)
            s->hist[i] = 0;
        break;
    case STAT_AVERAGE:
        // average holds the running sum until here: a sum of 690 over 3 values gives 230. The
        // count test avoids a division by zero.
        out.value = s->count > 0 ? s->average / s->count : 0.0;
        s->mmtime = t;
        buf_adddata(s->rb, out, true);
        break;
    case STAT_MAX_LINK:
        // This replaces the whole record, status included, so the flagged bit has to be added
        // again below.
        out = s->data_link;
        if (s->flagged)
            out.status |= ST_STAT_FLAGGED;
        if (s->flags & STATF_EXT_TIME) {
            if (!s->use_3s)
                stat_check_time(&out, now);
        } else {
            out.time = t;
            s->data_link.time = t;
        }
        buf_adddata(s->rb, out, true);
        break;
    }
    log_emission(s, out.time, out.status, out.value);
}

static void close_one(stat_t *s, timestamp_t time, int ch)
{
    bool boundary = on_boundary(s, time, ch);
    bool behind = catching_up(s, time, ch);
    if (!boundary && !behind)
        return;
    timestamp_t t = time;
    /* A restored statistic holds the interval after the last one it closed
     * before the daemon went down, even when the restore falls on a
     * boundary: its values are stamped with that interval's end. */
    if (behind && (!boundary || (s->status & ST_STAT_RESTORED))) {
        t.sec = static_cast<int32_t>(s->tlast + static_cast<time_t>(s->dt));
        t.ns = 0;
    }
    // Returning before tlast moves keeps the statistic overdue, so a value arriving later is still
    // closed.
    if (!s->initialised)
        return;
    s->tlast = time.sec;
    // A suppressed interval emits nothing, yet tlast advances and its state is cleared below like
    // that of an emitted one.
    if (s->rb->free_suppress_next) {
        s->rb->free_suppress_next = false;
    } else {
        int interval = static_cast<int>(s->dt);
        local_update_offset(interval, &s->t0, &s->rb->free_suppress_next);
        emit(s, t, time);
    }
    s->status = 0;
    s->flagged = false;
    s->initialised = false;
}

static void close_group(stat_t *s, timestamp_t time, int ch)
{
    // Groups have no catching up: a missed boundary is simply passed over.
    if (!on_boundary(s, time, ch))
        return;
    s->tlast = time.sec;
    if (s->rb->free_suppress_next) {
        s->rb->free_suppress_next = false;
        return;
    }
    local_update_offset(static_cast<int>(s->dt), &s->t0, &s->rb->free_suppress_next);
    proc_stat_harm_group(s);
}

void proc_stat(pqlist_head_t *list, timestamp_t time, int ch)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, list) {
        stat_t *s = pqlist_entry(pos, stat_t, pqlist_all);
        if (s->n_stat_harm_group == 0)
            close_one(s, time, ch);
    }
    pqlist_for_each_safe(pos, n, list) {
        stat_t *s = pqlist_entry(pos, stat_t, pqlist_all);
        if (s->n_stat_harm_group > 0)
            close_group(s, time, ch);
    }
}
