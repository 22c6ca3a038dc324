/* EN 50160 statistics: registration, release and taking values. */
#include "pq_en50160.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_fft.h"
#include "pq_log.h"
#include "pq_status.h"

// Runs statistics as capabilities that own a ring buffer and watch the buffer of another
// capability. stat_register ties a stat_t to its own buffer through usrdata, to the source buffer
// through pqlist_stat, and to one of the three lists below by interval and source; stat_release
// undoes these ties. Child capabilities keep the source buffer, and the linked one of a
// CAP_MAX_LINK statistic, in existence meanwhile. For a new source value, stat_update goes through
// the statistics of that buffer, stat_take_current filters and converts the value, and take folds
// it into the running result.
pqlist_head_t pqlist_stat_all = PQLIST_HEAD_INIT(pqlist_stat_all);
pqlist_head_t pqlist_stat_3s = PQLIST_HEAD_INIT(pqlist_stat_3s);
pqlist_head_t pqlist_stat_10s = PQLIST_HEAD_INIT(pqlist_stat_10s);

int stat_cap_check(int cap) { return cap_is_stat(cap) ? 0 : -1; }

// Gives nullptr for an unknown id, for a capability that is no statistic, and after stat_release
// has cleared usrdata.
stat_t *stat_of(uint32_t id)
{
    capability_t *c = cap_find(id);
    if (c == nullptr || !cap_is_stat(c->cs.cap) || c->rb == nullptr)
        return nullptr;
    return static_cast<stat_t *>(c->rb->usrdata);
}

int stat_group_cap_check(const capability_t *c)
{
    if (c == nullptr || !cap_is_stat(c->cs.cap) || c->rb == nullptr)
        return -1;
    const stat_t *s = static_cast<const stat_t *>(c->rb->usrdata);
    return s && s->n_stat_harm_group > 0 ? 0 : -1;
}

// Finds the class i with cldef[i] <= value < cldef[i + 1] by bisection. With boundaries 0, 10, 20,
// 30 and n = 3, the value 20 moves lo to 1, then to 2. The outermost boundaries are not compared,
// so values below the range land in class 0 and values above it in class n - 1; the result is a
// valid index of hist.
int stat_search(const double *cldef, double value, int n)
{
    int lo = 0, hi = n;
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        if (value >= cldef[mid])
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}


// Statistics cannot be stacked on statistics, and a null pointer from a failed cap_find is
// accepted as "not usable".
static bool usable_source(const capability_t *c)
{
    return c != nullptr && c->cs.cap != CAP_TRANSIENT && !cap_is_stat(c->cs.cap) && c->rb != nullptr;
}

static bool frequency_source(int code)
{
    return code == CAP_FREQUENCY_10S || code == CAP_FREQUENCY_10MIN || code == CAP_FREQUENCY_2H ||
           code == CAP_FREQUENCY_FREE;
}

static stat_type_t type_of(int code)
{
    switch (code) {
    case CAP_MIN: return STAT_MIN;
    case CAP_MAX: return STAT_MAX;
    case CAP_CLASSIFY: return STAT_CLASSIFY;
    case CAP_AVERAGE: return STAT_AVERAGE;
    // stat_register refuses codes that are not statistics before it asks for the type, which
    // leaves CAP_MAX_LINK for this branch.
    default: return STAT_MAX_LINK;
    }
}

static int interval_check(const capability_spec_t *cs)
{
    // Three seconds is the one interval off the 10 s grid, and only with start 0. An interval of
    // 600 with start 0 passes; an interval of 15, or a start of 5, is refused.
    if (cs->free_start == 0 && cs->free_interval == 3)
        return 0;
    if (cs->free_interval <= 0 || cs->free_interval % 10 != 0 || cs->free_start % 10 != 0)
        return PQ_ERR_FREEINT;
    return 0;
}

/* A negative size would size no table at all: refused like a size of 0. */
static int size_check(const capability_spec_t *cs)
{
    // For a classifier, bufsize is the number of classes, and the two subindices hold the range as
    // float bits.
    if (cs->cap == CAP_CLASSIFY) {
        float lo = pq_float_of_bits(cs->subidx0), hi = pq_float_of_bits(cs->subidx1);
        if (isnan(lo) || isnan(hi) || !(lo < hi) || cs->bufsize <= 0 || cs->bufsize > STAT_CLASSES_MAX ||
            cs->buftime != 0)
            return PQ_ERR_CLASSIFIER;
        return 0;
    }
    if (cs->bufsize <= 0 || cs->bufsize > STAT_BUFSIZE_MAX || cs->buftime != 0)
        return PQ_ERR_BUFSIZE;
    return 0;
}

// Accepts a partly built statistic, since free ignores null pointers. It does not touch list
// links, so a linked statistic must be taken off its lists first.
static void stat_free(stat_t *s)
{
    free(s->cldef);
    free(s->hist);
    free(s->stat_harm_group);
    free(s);
}

// Builds n + 1 boundaries for n counters. When one allocation fails the other is left in s for the
// caller's stat_free.
static int class_table(stat_t *s, const capability_spec_t *cs)
{
    int n = cs->bufsize;
    s->clsize = n;
    s->cldef = static_cast<double *>(calloc(static_cast<size_t>(n) + 1, sizeof(double)));
    s->hist = static_cast<int *>(calloc(static_cast<size_t>(n), sizeof(int)));
    if (s->cldef == nullptr || s->hist == nullptr)
        return PQ_ERR_NOMEM;
    double lo = pq_float_of_bits(cs->subidx0), hi = pq_float_of_bits(cs->subidx1);
    for (int i = 0; i <= n; i++) {
        double d = lo + (hi - lo) * i / n;
        // Boundaries are converted to the scale of the stored values: with STATF_SQUARES, a range
        // of 200 to 240 in two classes becomes 40000, 48400, 57600. For differences they stay as
        // given, because stat_take_current converts the values instead.
        if (!(cs->flags & STATF_DIFF)) {
            if (cs->flags & STATF_X10000)
                d /= 10000.0;
            if (cs->flags & STATF_SQUARES)
                d *= d;
        }
        s->cldef[i] = d;
    }
    return 0;
}

/* The statistic's own capability with a private ring buffer. */
static int create_capability(const capability_spec_t *cs, int n_group, capability_t **out)
{
    capability_t *c = cap_new(cs);
    if (c == nullptr)
        return PQ_ERR_NOMEM;
    int r = buf_alloc(c, n_group, &c->rb);
    if (r != 0) {
        free(c);
        return r;
    }
    // The reader starts at the write position, so it sees only results written from now on.
    c->rptr = c->rb->wptr;
    c->empty = true;
    pqlist_add_tail(&c->pqlist_cap, &c->rb->pqlist_cap);
    buf_readers_changed();
    cap_no_ns(&c->cs, &c->no_ns);
    *out = c;
    return 0;
}

/* Keeps a ring buffer alive while the statistic exists. */
static int register_child(const capability_t *of, int bufsize, capability_t *parent, capability_t **child)
{
    capability_spec_t d = of->cs;
    d.buftime = 0;
    // The child asks for just the depth the statistic needs, not the depth of the capability it
    // copies.
    d.bufsize = bufsize;
    uint32_t id = 0;
    int r = cap_register(&d, &id, parent);
    if (r != 0)
        return r;
    *child = cap_find(id);
    return *child ? 0 : PQ_ERR_FAILED;
}

static void undo_capability(capability_t *c)
{
    pqlist_head_t *pos, *n;
    // Releasing a child takes it off this list, hence the walk that remembers the next entry.
    pqlist_for_each_safe(pos, n, &c->pqlist_parent)
        do_release_capability(pqlist_entry(pos, capability_t, pqlist_child));
    pqlist_del(&c->pqlist_cap);
    buf_readers_changed();
    buf_realloc(REALLOC_DEL, c);
    free(c);
}

// Here cs->ch is the id of the source capability, not a channel number; for CAP_MAX_LINK, subidx0
// is the id of the linked one. Nothing stays registered when an error is returned.
int stat_register(capability_spec_t *cs, uint32_t *id, void *stat1)
{
    capability_t *src = cap_find(static_cast<uint32_t>(cs->ch));
    if (!usable_source(src))
        return PQ_ERR_NOID;
    int n_group = 1;
    // cap_is_harm_group answers 0 for "yes".
    bool group = cap_is_harm_group(&src->cs) == 0;
    if (group)
        cap_get_n_group(src, &n_group);
    capability_t *link = nullptr;
    if (cs->cap == CAP_MAX_LINK) {
        link = cap_find(static_cast<uint32_t>(cs->subidx0));
        if (!usable_source(link))
            return PQ_ERR_NOID;
    }
    if (!cap_is_stat(cs->cap) || (group && (cs->flags & STATF_DIFF)))
        return PQ_ERR_UNSUPPORTED_CAP;
    // A result of 0 means the request has been met by stat_reregister, and nothing new is created.
    if (stat_reregister(cs, id, static_cast<stat_t **>(stat1)) == 0)
        return 0;
    int r = interval_check(cs);
    if (r == 0)
        r = size_check(cs);
    if (r != 0)
        return r;

    stat_t *s = static_cast<stat_t *>(calloc(1, sizeof *s));
    if (s == nullptr)
        return PQ_ERR_NOMEM;
    pqlist_init(&s->pqlist_stat);
    pqlist_init(&s->pqlist_all);
    pqlist_init(&s->pqlist_link_check);
    s->type = type_of(cs->cap);
    if (s->type == STAT_CLASSIFY && class_table(s, cs) != 0) {
        stat_free(s);
        return PQ_ERR_NOMEM;
    }
    s->t0 = cs->free_start;
    s->dt = static_cast<uint32_t>(cs->free_interval);
    s->flags = cs->flags;
    s->use_3s = cs->free_start == 0 && cs->free_interval == 3;
    s->use_10s = frequency_source(src->cs.cap);
    capability_spec_t half = src->cs;
    // The half-write choice comes from the statistic's own flags, while the rest of the spec is
    // the source's.
    half.flags = (half.flags & ~STATF_HALF) | (cs->flags & STATF_HALF);
    s->writeHalf = cap_write_half(&half);

    capability_t *c = nullptr;
    r = create_capability(cs, s->type == STAT_CLASSIFY ? cs->bufsize : n_group, &c);
    if (r != 0) {
        stat_free(s);
        return r;
    }
    s->rb = c->rb;
    // Taken from the source buffer, since cs->ch holds an id.
    c->rb->ch = src->rb->ch;
    c->rb->usrdata = s;
    c->id = zavi_status.id_cnt++;
    c->hash.id = c->id;
    s->id = c->id;

    // A difference needs the previous value beside the current one, hence 2; a group keeps the
    // source's own depth, and anything else needs only the newest value.
    int child_size = (cs->flags & STATF_DIFF) ? 2 : group ? src->cs.bufsize : 1;
    r = register_child(src, child_size, c, &s->child_src);
    if (r == 0 && link) {
        r = register_child(link, 1, c, &s->child_link);
        if (r == 0)
            s->rb_link = s->child_link->rb;
    }
    if (r != 0) {
        // s is detached from the buffer first, as undo_capability may drop the buffer while s is
        // freed separately.
        c->rb->usrdata = nullptr;
        undo_capability(c);
        stat_free(s);
        zavi_status.id_cnt -= 1;
        return r < 0 ? r : -1;
    }
    // Done only after the children exist, so the failure path above has no hash entry to remove.
    idhash_insert(&caphash, &c->hash);
    *id = c->id;
    pqlist_add_tail(&s->pqlist_stat, &src->rb->pqlist_stat);
    // Marks the cached arrays of live statistics as outdated, so the next stat_update on the
    // source picks up s.
    buf_readers_changed();
    pqlist_add_tail(&s->pqlist_all, s->use_3s ? &pqlist_stat_3s : s->use_10s ? &pqlist_stat_10s : &pqlist_stat_all);
    zavi_status.usage += 1;
    if (group) {
        r = stat_register_harm_group(cs, s);
        if (r != 0) {
            // stat_release finds the statistic through the hash and the buffer, so it has to run
            // before do_release_capability takes the capability down.
            stat_release(c->id);
            do_release_capability(c);
            *id = 0;
            return r;
        }
    }
    if (stat1)
        *static_cast<stat_t **>(stat1) = s;
    zdebug("stat_register(): cap= %d id= %d (%08x)\n", cs->cap, static_cast<int>(c->id),
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(s)));
    return 0;
}

// Removes only the statistic; the capability and its buffer are left to do_release_capability.
int stat_release(uint32_t id)
{
    capability_t *c = cap_find(id);
    if (c == nullptr || !cap_is_stat(c->cs.cap) || c->rb == nullptr || c->rb->usrdata == nullptr)
        return PQ_ERR_NOID;
    stat_t *s = static_cast<stat_t *>(c->rb->usrdata);
    stat_unregister_harm_group(s);
    pqlist_del(&s->pqlist_stat);
    // Without this change of generation, the source's cached array would still hold the pointer
    // freed below.
    buf_readers_changed();
    pqlist_del(&s->pqlist_all);
    pqlist_del(&s->pqlist_link_check);
    c->rb->usrdata = nullptr;
    stat_free(s);
    return 0;
}

/* ---- taking values ---- */

static double signed_root(double x) { return x < 0 ? -sqrt(-x) : sqrt(x); }

int stat_get_val_link(stat_t *s)
{
    ringbuf_t *r = s->rb_link;
    if (r == nullptr || (!r->full && r->wptr == 0))
        return PQ_ERR_FAILED;
    // wptr is the next position to be written, so the newest value lies one before it: with
    // bufsize 4 and wptr 0 in a full ring, that is data[3].
    s->data_link = r->data[r->wptr == 0 ? r->bufsize - 1 : r->wptr - 1];
    pqlist_del(&s->pqlist_link_check);
    // Queued because the linked buffer may receive its value for the same time only later;
    // stat_get_val_link_recheck then replaces the one copied here.
    pqlist_add_tail(&s->pqlist_link_check, &r->pqlist_link_check);
    return 0;
}

void stat_get_val_link_recheck(pqlist_head_t *list, const data_t *data)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, list) {
        stat_t *s = pqlist_entry(pos, stat_t, pqlist_link_check);
        // A waiting statistic gets one chance: it leaves the queue whether or not the time matches
        // that of its maximum.
        pqlist_del(&s->pqlist_link_check);
        if (data->time.sec == s->mmtime.sec && data->time.ns == s->mmtime.ns)
            s->data_link = *data;
    }
}

static void take(stat_t *s, double v, timestamp_t t)
{
    switch (s->type) {
    case STAT_MIN:
        // The strict comparison keeps the time of the earliest among equal extremes, here and for
        // the maxima.
        if (!s->initialised || v < s->minmax) {
            s->minmax = v;
            s->mmtime = t;
        }
        break;
    case STAT_MAX:
        if (!s->initialised || v > s->minmax) {
            s->minmax = v;
            s->mmtime = t;
        }
        break;
    case STAT_CLASSIFY:
        s->hist[stat_search(s->cldef, v, s->clsize)] += 1;
        break;
    case STAT_AVERAGE:
        if (s->initialised) {
            // average holds the running sum; count is its divisor.
            s->average += v;
            s->count += 1;
        } else {
            s->average = v;
            s->count = 1;
        }
        s->mmtime = t;
        break;
    case STAT_MAX_LINK:
        if (!s->initialised || v > s->minmax) {
            s->minmax = v;
            stat_get_val_link(s);
            s->mmtime = t;
        }
        break;
    }
    s->initialised = true;
}

/* Gathers the statistics of the ring that take its values; false when
 * memory ran out (stat_update then walks the list itself). */
static bool gather_live_stats(ringbuf_t *rb)
{
    int n = 0;
    pqlist_head_t *pos, *next;
    pqlist_for_each_safe(pos, next, &rb->pqlist_stat)
        if (pqlist_entry(pos, stat_t, pqlist_stat)->n_stat_harm_group == 0)
            n += 1;
    // The array only grows. If realloc fails, the old array and its generation stay as they were,
    // so the next update tries again.
    if (n > rb->live_stats_room) {
        void *more = realloc(rb->live_stats, static_cast<size_t>(n) * sizeof *rb->live_stats);
        if (more == nullptr)
            return false;
        rb->live_stats = static_cast<stat_t **>(more);
        rb->live_stats_room = n;
    }
    rb->n_live_stats = 0;
    pqlist_for_each_safe(pos, next, &rb->pqlist_stat) {
        stat_t *s = pqlist_entry(pos, stat_t, pqlist_stat);
        if (s->n_stat_harm_group == 0)
            rb->live_stats[rb->n_live_stats++] = s;
    }
    // Recorded last, so a matching generation implies a completely filled array.
    rb->live_stats_gen = buf_readers_generation();
    return true;
}

static void stat_take_current(stat_t *s, ringbuf_t *rb, const data_t *cur)
{
    if (s->writeHalf && (cur->status & ST_HALF_START))
        return;
    if (cur->status & zavi_status.flagging_mask) {
        // A flagged value is dropped unless the statistic asked for such values; taking one marks
        // the whole result as flagged.
        if (!(s->flags & STATF_FLAGGED))
            return;
        s->flagged = true;
    }
    double v = cur->value;
    if (s->flags & STATF_DIFF) {
        data_t p;
        // Fetches the value before the current one; without a predecessor there is no difference
        // to take.
        if (buf_getdata(1, rb, rb->wptr, &p) != 0)
            return;
        s->status |= p.status;
        double pv = p.value;
        if (s->flags & STATF_X10000) {
            v *= 10000.0;
            pv *= 10000.0;
        }
        // The difference is formed between roots, not squares: stored values 52900 and 52441 give
        // 230 - 229 = 1.
        if (s->flags & STATF_SQUARES) {
            v = signed_root(v);
            pv = signed_root(pv);
        }
        v -= pv;
    }
    s->status |= cur->status;
    take(s, v, cur->time);
}

// Must be called once the new value stands at rb->data[rb->wptr] and before wptr moves on.
void stat_update(ringbuf_t *rb)
{
    const data_t *cur = &rb->data[rb->wptr];
    if (rb->live_stats_gen == buf_readers_generation() || gather_live_stats(rb)) {
        for (int i = 0; i < rb->n_live_stats; i++)
            stat_take_current(rb->live_stats[i], rb, cur);
        return;
    }
    pqlist_head_t *pos, *n;
    // Fallback when the array could not be grown: the same selection, made directly on the list.
    pqlist_for_each_safe(pos, n, &rb->pqlist_stat) {
        stat_t *s = pqlist_entry(pos, stat_t, pqlist_stat);
        if (s->n_stat_harm_group == 0)
            stat_take_current(s, rb, cur);
    }
}
