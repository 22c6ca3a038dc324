/* The read service of CMD_READ_DATA: the access methods (oldest, newest,
 * continue, time), deferral until the values are there and the receiver
 * has room, and the data block (data_spec_t, the first value's time, the
 * data_t records), framed through pq_field's block reply.
 * Reads are accepted and delivered by the main thread under the daemon
 * lock; the ring store (pq_buffer) keeps the values. */
#include "pq_read.h"

#include <math.h>
#include <string.h>

#include "pq_clock.h"
#include "pq_family.h"
#include "pq_field.h"
#include "pq_lists.h"
#include "pq_lock.h"
#include "pq_log.h"
#include "pq_socket.h"
#include "pq_status.h"
#include "pq_trigger.h"
#include "pq_util.h"

// Accepted reads whose block has not been sent yet, linked through capability_t.pqlist_read. A
// capability has one such link and so at most one pending read.
pqlist_head_t pqlist_cap_read = PQLIST_HEAD_INIT(pqlist_cap_read);

static bool before(timestamp_t a, timestamp_t b) { return a.sec < b.sec || (a.sec == b.sec && a.ns < b.ns); }

// wptr is also 0 right after the ring wraps, so only together with full being false does it mean
// that nothing was stored.
static bool ring_holds_nothing(const ringbuf_t *rb) { return !rb->full && rb->wptr == 0; }

static bool stats_no_conversion(const capability_t *c)
{
    return c->cs.cap == CAP_CLASSIFY || ((c->traits & CT_STAT) && (c->cs.flags & CAPF_DIFF));
}

// Differences are formed at delivery from neighbouring ring values. Statistics with CAPF_DIFF are
// excluded; stats_no_conversion sends their values as stored.
static bool diff_mode(const capability_t *c) { return (c->cs.flags & CAPF_DIFF) && !(c->traits & CT_STAT); }

// Returns how many values can be delivered from the reading position, and first moves that
// position past values that must not be sent.
int buf_available(capability_t *c)
{
    // Must be tested first: with rptr equal to wptr the code below counts a whole ring of unread
    // values, so only this flag can say that there are none.
    if (c->empty)
        return 0;
    const ringbuf_t *rb = c->rb;
    int rptr = c->rptr, lost = c->lost;
    // Unread values across the wrap: with bufsize 100, wptr 10 and rptr 90 this is -80, corrected
    // to 20.
    int u = rb->wptr - rptr;
    if (u <= 0)
        u += rb->bufsize;
    // The value at rptr is the oldest in the ring when a whole ring is unread, or when the ring
    // never wrapped and rptr is 0. It is skipped and counted as lost.
    if (diff_mode(c) && (u == rb->bufsize || (!rb->full && rptr == 0))) {
        /* The first value has no predecessor to subtract. */
        if (u <= 1)
            return 0;
        rptr = (rptr + 1) % rb->bufsize;
        lost += 1;
        u -= 1;
    }
    // Only every second value is delivered. A leading ST_HALF_START value is stepped over, then
    // the rest halved: 7 unread become 6, so 3 are sent. do_buf_read must step by 2 to match.
    if (c->writeHalf) {
        if (rb->data[rptr].status & ST_HALF_START) {
            if (u <= 1)
                return 0;
            rptr = (rptr + 1) % rb->bufsize;
            u -= 1;
        }
        u /= 2;
    }
    // The skips are kept only if something can be sent. Otherwise a repeated call with a single
    // value waiting would count it as lost each time.
    if (u > 0) {
        c->rptr = rptr;
        c->lost = lost;
    }
    return u;
}

// Finds the group start from which a read for time t begins, one to two groups after t. Works on
// whole groups of n_group values; *out is set only when 0 is returned.
int buf_get_readptr(const ringbuf_t *rb, timestamp_t t, int *out)
{
    int ng = rb->n_group;
    int g = (rb->full ? rb->bufsize : rb->wptr) / ng;
    int w = rb->wptr / ng;
    if (g == 0) {
        zdebug("buf_get_readptr(): n_group= %d bufsize= %d wptr= %d full= %d\n", ng, rb->bufsize, rb->wptr,
               rb->full ? 1 : 0);
        return PQ_ERR_NODATA;
    }
    // Too few groups to search. The start must lie at least one and less than two time units after
    // t: with unit 600 and t at 1000, a group stamped 1600 to 2199 is taken. Units below 10 are
    // refused.
    if (g <= 2) {
        capability_t *r = buf_first_reader(rb);
        double unit = 0;
        if (r == nullptr || buf_get_timeunit_ex(r, &unit) != 0 || lround(unit) < 10)
            return PQ_ERR_NODATA;
        long u = lround(unit);
        for (int k = 0; k < g; k++) {
            long d = static_cast<long>(calc_time_this(rb, k * ng).sec) - t.sec;
            if (u <= d && d < 2 * u) {
                *out = k * ng;
                zdebug("buf_get_readptr(): simplified treatment rptr= %d\n", *out);
                return 0;
            }
        }
        return PQ_ERR_NODATA;
    }
    // In a full ring the count of groups starts at the one the write index is in, otherwise at
    // slot 0.
    int oldest = rb->full ? w % g : 0;
    int newest_pos = rb->wptr == 0 ? rb->bufsize - 1 : rb->wptr - 1;
    double start = ts_seconds(calc_time_this(rb, oldest * ng));
    double end = ts_seconds(calc_time_this(rb, newest_pos));
    double want = ts_seconds(t);
    zdebug("buf_get_readptr(): start= %f requ= %f end= %f\n", start, want, end);
    if (want < start || want > end)
        return PQ_ERR_NODATA;
    /* k counts groups from the oldest one. */
    int k = end > start ? static_cast<int>((want - start) / (end - start) * (g - 1)) : 0;
    if (k > g - 1)
        k = g - 1;
    auto group_time = [&](int kk) { return ts_seconds(calc_time_this(rb, ((oldest + kk) % g) * ng)); };
    // The interpolated k assumes evenly spaced groups and is only a first guess. These two loops
    // move it until group k is not later than the wanted time and group k + 1 not earlier.
    while (k > 0 && group_time(k) > want)
        k--;
    while (k + 1 < g && group_time(k + 1) < want)
        k++;
    if (k + 2 >= g)
        return PQ_ERR_NODATA; /* the start would reach the write group */
    *out = ((oldest + k + 2) % g) * ng;
    zdebug("buf_get_readptr(): rptr= %d\n", *out);
    return 0;
}

// Sets *wait to the number of values to let pass before the ring is searched again for t.
// PQ_ERR_PAST means t is more than one time unit behind the newest value.
static int buf_calc_deadline(capability_t *c, timestamp_t t, uint32_t *wait)
{
    const ringbuf_t *rb = c->rb;
    // Without a stored value there is no time to count from, so the search is repeated after the
    // first one.
    if (ring_holds_nothing(rb)) {
        *wait = 1;
        return 0;
    }
    data_t newest_value;
    buf_newest(rb, &newest_value);
    int newest_pos = rb->wptr == 0 ? rb->bufsize - 1 : rb->wptr - 1;
    double newest = ts_seconds(calc_time_this(rb, newest_pos));
    double unit = 0;
    int r = buf_get_timeunit_ex(c, &unit);
    if (r != 0)
        return r;
    double e = ts_seconds(t) + unit;
    if (e < newest)
        return PQ_ERR_PAST;
    // Waits only 80 % of the estimated distance, so the check comes early and can be repeated.
    // With newest 1000, t 1030 and unit 3, 33 * 0.8 / 3 = 8.8 gives 9 groups; with n_group 3 the
    // wait is 27 values.
    long groups = lround((e - newest) * 0.8 / unit);
    long v = groups * rb->n_group;
    *wait = v < 1 ? 1u : static_cast<uint32_t>(v);
    zdebug("buf_calc_deadline(): cap= %d defer_start= %d\n", c->cs.cap, static_cast<int>(*wait));
    return 0;
}

/* Why c cannot take a read now, or 0. */
static int read_refused(const capability_t *c, int access, const timestamp_t *t)
{
    if (c == nullptr || c->isDummy || c->rb == nullptr)
        return PQ_ERR_NOID;
    if (zavi_status.acq_failed)
        return PQ_ERR_NODATA; /* the hardware is down: nothing will come */
    // Still linked means a read is pending. A second one would overwrite its descriptor, count and
    // deadline.
    if (!pqlist_empty(&c->pqlist_read))
        return PQ_ERR_BUSY;
    if (access == ACC_TIME && before(*t, zavi_now()) && ring_holds_nothing(c->rb))
        return PQ_ERR_PAST;
    return 0;
}

/* Places c's reading position by the access method, or defers the read
 * until the time asked for is in the ring. */
static int read_position(capability_t *c, int access, const timestamp_t *t)
{
    ringbuf_t *rb = c->rb;
    int result = 0;
    switch (access) {
    case ACC_TIME: {
        int n_group = 1;
        cap_get_n_group(c, &n_group);
        if (c->cs.cap == CAP_CLASSIFY || ((c->traits & CT_STAT) && (c->cs.flags & CAPF_KEEP_NS) && n_group > 1)) {
            result = PQ_ERR_ACCESS;
            break;
        }
        int pos = 0;
        // If the start is already in the ring the read is due at once. Otherwise defer_recheck
        // makes do_buf_read repeat this search, since rptr has no meaning for the request until
        // then.
        if (buf_get_readptr(rb, *t, &pos) == 0) {
            c->rptr = pos;
            c->empty = false;
        } else {
            uint32_t wait = 1;
            result = buf_calc_deadline(c, *t, &wait);
            if (result == 0) {
                c->defer_start = wait;
                c->defer_time = *t;
                c->defer_count = 0;
                c->defer_recheck = true;
            }
        }
        break;
    }
    case ACC_OLDEST:
        // In a full ring the slot to be overwritten next holds the oldest value.
        c->rptr = rb->full ? rb->wptr : 0;
        if (!ring_holds_nothing(rb))
            c->empty = false;
        break;
    case ACC_NEWEST:
        if (ring_holds_nothing(rb))
            c->empty = true;
        else
            c->rptr = rb->wptr == 0 ? rb->bufsize - 1 : rb->wptr - 1;
        break;
    // Reads on from where the last block ended, since do_buf_read leaves rptr behind the last
    // value sent.
    case ACC_CONTINUE: break;
    default: result = PQ_ERR_ACCESS;
    }
    // CAPF_NOWAIT turns waiting for a first value into an error. A read deferred to a given time
    // is exempt and still waits.
    if (result == 0 && c->empty && !c->defer_recheck && (c->cs.flags & CAPF_NOWAIT))
        result = PQ_ERR_NODATA;
    return result;
}

// defer_start 0 is also the sign for buf_serve_deferred that the read is finished and can be
// unlinked.
static void defer_clear(capability_t *c)
{
    c->defer_start = c->defer_count = 0;
    c->defer_recheck = false;
}

int buf_read(uint32_t id, int access, const timestamp_t *t, int32_t count, int fd)
{
    /* A negative count is no block size at all. */
    int result = count < 0 ? PQ_ERR_ACCESS : 0;
    if (result == 0) {
        pq_lock_guard lock(&zavi_status.sem);
        capability_t *c = cap_find(id);
        result = read_refused(c, access, t);
        if (result == 0) {
            // Start and count both 1 make the read due on the next pass; read_position replaces
            // them when it has to wait for a time.
            c->defer_start = 1;
            c->defer_count = 1;
            c->defer_recheck = false;
            result = read_position(c, access, t);
            if (result != 0) {
                defer_clear(c);
            } else {
                // Only acknowledges the read. The data block is a separate reply, sent once
                // buf_serve_deferred finds the read due.
                reply_ok(fd);
                c->requested = count;
                c->fd = fd;
                pqlist_add_tail(&c->pqlist_read, &pqlist_cap_read);
            }
        }
    }
    return result;
}

/* The delivery conversions of one value (without the difference). */
static double convert(const capability_t *c, double v)
{
    // The factor comes before the root: with both flags 4 becomes sqrt(40000) = 200. A negative
    // value keeps its sign, so -4 gives -200 and not a NaN.
    if (c->cs.flags & CAPF_X10000)
        v *= 10000.0;
    if (c->cs.flags & CAPF_SQRT)
        v = v < 0 ? -sqrt(-v) : sqrt(v);
    return v;
}

/* A data block's head: which capability, how many values, how many were
 * lost before them, and the first one's time. */
static void block_head(reply_block_t *r, const capability_t *c, int n, int lost, timestamp_t first)
{
    data_spec_t ds = {static_cast<int32_t>(c->id), n, lost};
    reply_block_data_spec(r, &ds);
    reply_block_timestamp(r, first);
}

static void send_empty_block(capability_t *c, int take_lock)
{
    reply_block_t r;
    reply_block_begin(&r, WIRE_DATA_SPEC + WIRE_TIMESTAMP); /* kept in place: cannot fail */
    block_head(&r, c, 0, 0, calc_time_this(c->rb, c->rptr));
    reply_block_send(c->fd, &r, take_lock);
}

// Sends the block of a pending read if it can. BUFREAD_OK is also returned while the read has to
// go on waiting; the caller recognises a finished one by defer_start being 0.
int do_buf_read(capability_t *c, int take_lock)
{
    ringbuf_t *rb = c->rb;
    if (c->defer_recheck) {
        int pos = 0;
        if (buf_get_readptr(rb, c->defer_time, &pos) != 0) {
            zdebug("do_buf_read(): recalculating deadline...\n");
            uint32_t wait = 1;
            if (buf_calc_deadline(c, c->defer_time, &wait) == 0) {
                // Not there yet: a new wait is set from the newest value, so the steps shrink as
                // the wanted time comes nearer.
                c->defer_start = wait;
                c->defer_count = 0;
                return BUFREAD_OK;
            }
            // The time can no longer be reached. A block with no values is sent so that the
            // client, which already has its OK, is not left waiting.
            send_empty_block(c, take_lock);
            zdebug("do_buf_read(): deadline missed...\n");
            defer_clear(c);
            return BUFREAD_MISSED;
        }
        zdebug("do_buf_read(): deadline met...\n");
        c->rptr = pos;
        c->empty = false;
        c->defer_recheck = false;
    }
    int a = buf_available(c);
    if (a == 0)
        return BUFREAD_OK;
    int n_group = rb->n_group;
    if (a < c->requested) {
        double unit = 0;
        int r = buf_get_timeunit_ex(c, &unit);
        if (r != 0) {
            send_empty_block(c, take_lock);
            zlog(LOG_CRIT, "do_buf_read(): can't get timeunit...\n");
            return r;
        }
        // A block smaller than requested goes out only if it covers at least one second: with unit
        // 0.2 and n_group 1, 4 values wait and 5 are sent. Long intervals pass with a single
        // group.
        if ((a / n_group) * unit < 1.0)
            return BUFREAD_OK;
    }
    int n = c->requested < a ? c->requested : a;
    int free_space = 0;
    if ((take_lock ? write_avail(c->fd, &free_space) : write_avail_unlocked(c->fd, &free_space)) != 0) {
        /* The reader is gone: the read ends without a block. */
        c->defer_start = c->defer_count = 0;
        return BUFREAD_OK;
    }
    // The block must leave SWBUF_RESERVE bytes free in the send buffer. If not, n is cut to what
    // fits and the remaining values stay for the next read. CAP_CLASSIFY blocks are not cut but
    // put off.
    if (free_space - (WIRE_DATA * n + 20) <= SWBUF_RESERVE - 1) {
        n = c->cs.cap == CAP_CLASSIFY ? 0 : (free_space - (SWBUF_RESERVE + 20)) / WIRE_DATA;
        if (n <= 0) {
            zdebug("do_buf_read(): id=%d deferred write, would block.\n", static_cast<int>(c->id));
            return BUFREAD_WOULDBLOCK;
        }
        zdebug("do_buf_read(): id=%d reduced write: nsamples=%d\n", static_cast<int>(c->id), n);
    }
    // Once everything is taken rptr can meet wptr, which buf_available would count as a full ring
    // without this flag.
    if (n == a)
        c->empty = true;
    defer_clear(c);

    reply_block_t block;
    if (reply_block_begin(&block, WIRE_DATA_SPEC + WIRE_TIMESTAMP + static_cast<size_t>(n) * WIRE_DATA) != 0)
        return PQ_ERR_NOMEM;
    timestamp_t first = calc_time_this(rb, c->rptr);
    block_head(&block, c, n, c->lost, first);
    zdebug("do_buf_read(): id= %d n= %d lost= %d wptr= %d rptr= %d\n", static_cast<int>(c->id), n, c->lost, rb->wptr,
           c->rptr);
    zdebug("do_buf_read(): timestamp= %ld.%09u\n", static_cast<long>(first.sec), first.ns);

    int pos = c->rptr;
    int step = c->writeHalf ? 2 : 1;
    for (int i = 0; i < n; i++) {
        // A copy: the conversions and status bits below are this reader's own and must not reach
        // the ring, which other readers share.
        data_t v = rb->data[pos];
        if (rb->timescale == 0 && !(c->cs.flags & CAPF_TICKS))
            v.time = calc_time_this(rb, pos);
        if (!stats_no_conversion(c)) {
            v.value = convert(c, v.value);
            // Both values are converted before subtracting: 9 after 4 with CAPF_SQRT gives 3 - 2 =
            // 1, not the root of 5. buf_available has skipped a first value without a predecessor.
            if (diff_mode(c)) {
                data_t prev;
                if (buf_getdata(1, rb, pos, &prev) == 0) {
                    v.value -= convert(c, prev.value);
                    v.status |= prev.status;
                } else {
                    zlog(LOG_CRIT, "do_buf_read() buf_getdata() cannot get data (bug?)\n");
                }
            }
        }
        if (c->no_ns)
            v.time.ns = 0;
        // The gap lies before the block, so only its first value carries the mark; the count
        // itself is in the head.
        if (i == 0 && c->lost > 0)
            v.status |= ST_LOST;
        // Comes after the predecessor's status was merged in, so a difference is flagged when
        // either of its two values matches the mask.
        if (v.status & zavi_status.flagging_mask)
            v.status |= ST_FLAGGED;
        reply_block_data(&block, &v);
        pos = (pos + step) % rb->bufsize;
    }
    reply_block_send(c->fd, &block, take_lock);
    c->rptr = pos;
    c->lost = 0;
    return BUFREAD_OK;
}

// One pass over the pending reads. Served entries are unlinked during the walk, hence the safe
// iteration.
void buf_serve_deferred(void)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe (pos, n, &pqlist_cap_read) {
        capability_t *c = pqlist_entry(pos, capability_t, pqlist_read);
        if (c->defer_count < c->defer_start)
            continue;
        // An empty reader has nothing to send. Reads by time pass nevertheless, because their
        // position is only found in do_buf_read.
        if (!c->defer_recheck && c->empty)
            continue;
        int r = do_buf_read(c, 1);
        if (r == BUFREAD_MISSED)
            zlog(LOG_CRIT, "main(): do_buf_read() missed deadline (buffer too small?).\n");
        /* A read that failed for good must not answer again and again. */
        if (c->defer_start == 0 || r == BUFREAD_MISSED || r < 0)
            pqlist_del(&c->pqlist_read);
    }
}

// Ends the pending reads of one connection and returns their number; the capabilities stay
// registered and can be read again. Without this a later block could go to a new connection that
// was given the same descriptor number.
int buf_drop_deferred_of(int fd)
{
    int count = 0;
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe (pos, n, &pqlist_cap_read) {
        capability_t *c = pqlist_entry(pos, capability_t, pqlist_read);
        if (c->fd == fd) {
            pqlist_del(&c->pqlist_read);
            defer_clear(c);
            count++;
        }
    }
    return count;
}
