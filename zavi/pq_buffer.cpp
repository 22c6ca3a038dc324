/* The ring store: ring buffers in the channel slots, sharing and resizing
 * on join and leave, appending (with the trigger, flagging and statistics
 * hooks) and the times of stored values. Producers append from the
 * acquisition thread, the registry creates and resizes from the main
 * thread; all under the daemon lock. The reads are pq_read's. */
#include "pq_buffer.h"

#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "pq_channel.h"
#include "pq_clock.h"
#include "pq_family.h"
#include "pq_fft.h"
#include "pq_lists.h"
#include "pq_log.h"
#include "pq_en50160.h"
#include "pq_status.h"
#include "pq_trigger.h"
#include "pq_util.h"

// Keeps measured values in rings that readers share through slots in channel[]. buf_register()
// joins the ring in a slot or creates one with buf_alloc(); buf_realloc() grows it for a joining
// reader and shrinks or frees it when one leaves. The storing functions all go through append(),
// which runs the hooks and advances wptr, after which the live readers' positions and lost counts
// are brought up to date. rptr, empty, wptr and full only make sense together, so code that moves
// one must keep the others in step. buf_channel_init() has to run before rings join a channel's
// list.
channel_t channel[PQ_MAX_CHANNELS];

/* ---- slots ---- */

capability_t *buf_first_reader(const ringbuf_t *rb)
{
    if (pqlist_empty(&rb->pqlist_cap))
        return nullptr;
    return pqlist_entry(rb->pqlist_cap.next, capability_t, pqlist_cap);
}

/* The slot of the requested quantity; NULL with *err set when it has none. */
static ringbuf_t **slot_of(const capability_spec_t *s, int *err)
{
    const cap_dep_t *row = cap_dep_find(s->cap);
    if (row == nullptr || row->slot_kind == SLOT_NONE || s->ch < 0 || s->ch >= PQ_MAX_CHANNELS) {
        *err = PQ_ERR_UNSUPPORTED_CAP;
        return nullptr;
    }
    ringbuf_t **base = reinterpret_cast<ringbuf_t **>(reinterpret_cast<char *>(&channel[s->ch]) + row->slot);
    int index = 0;
    switch (row->slot_kind) {
    case SLOT_SUBIDX0: index = s->subidx0; break;
    case SLOT_SUBIDX1: index = s->subidx1; break;
    case SLOT_SIGNAL: {
        // Rings within 1 % of the requested frequency are shared: for 1000, a ring at 1005 matches
        // and one at 1020 does not. The scan goes on past a free slot, since a match may still
        // follow it.
        double f = cap_signal_frequency(s);
        int free_slot = -1;
        for (int i = 0; i < row->slot_len; i++) {
            capability_t *r = base[i] ? buf_first_reader(base[i]) : nullptr;
            if (r && fabs(cap_signal_frequency(&r->cs) / f - 1.0) < 0.01)
                return &base[i];
            if (base[i] == nullptr && free_slot < 0)
                free_slot = i;
        }
        if (free_slot < 0) {
            *err = PQ_ERR_SIGNALLING;
            return nullptr;
        }
        return &base[free_slot];
    }
    default: break;
    }
    if (index < 0 || index >= row->slot_len) {
        *err = PQ_ERR_ORDER;
        return nullptr;
    }
    return &base[index];
}

// Returns 0 with *rb NULL when the slot exists but is empty, so callers have to check both.
int get_ringbuf(const capability_spec_t *spec, ringbuf_t **rb)
{
    int err = 0;
    ringbuf_t **slot = slot_of(spec, &err);
    if (slot == nullptr)
        return err;
    *rb = *slot;
    return 0;
}

int set_ringbuf(const capability_spec_t *spec, ringbuf_t *rb)
{
    int err = 0;
    ringbuf_t **slot = slot_of(spec, &err);
    if (slot == nullptr)
        return err;
    *slot = rb;
    return 0;
}

/* Clears the slot only when it still holds this ring buffer. A leaving
 * signalling ring buffer has no reader left to match its frequency by, so
 * its slot is found by the pointer. */
static void clear_slot(const capability_spec_t *spec, const ringbuf_t *rb)
{
    if (cap_is_harm_group(spec) == 0)
        return;
    const cap_dep_t *row = cap_dep_find(spec->cap);
    if (row && row->slot_kind == SLOT_SIGNAL && spec->ch >= 0 && spec->ch < PQ_MAX_CHANNELS) {
        ringbuf_t **base = reinterpret_cast<ringbuf_t **>(reinterpret_cast<char *>(&channel[spec->ch]) + row->slot);
        for (int i = 0; i < row->slot_len; i++)
            if (base[i] == rb)
                base[i] = nullptr;
        return;
    }
    ringbuf_t *cur = nullptr;
    if (get_ringbuf(spec, &cur) == 0 && cur == rb)
        set_ringbuf(spec, nullptr);
}

/* ---- creation, sharing and resizing ---- */

static void join_channel_lists(const capability_spec_t *s, ringbuf_t *rb)
{
    int code = s->cap;
    if (code == CAP_TRANSIENT || cap_is_stat(code) || cap_is_psum(code))
        return;
    rb->list_all.rb = rb;
    pqlist_add_tail(&rb->list_all.head, &channel[rb->ch].rball);
    // These rings belong to three channels, ch and the two subindexes, and a list node can sit in
    // one list only, hence list_all1 and list_all2.
    if (code == CAP_UNBAL_POS_200MS || code == CAP_UNBAL_NEG_200MS || code == CAP_UNBAL_ZERO_200MS) {
        rb->list_all1.rb = rb;
        pqlist_add_tail(&rb->list_all1.head, &channel[s->subidx0].rball);
        rb->list_all2.rb = rb;
        pqlist_add_tail(&rb->list_all2.head, &channel[s->subidx1].rball);
    }
}

static void free_ringbuf(ringbuf_t *rb)
{
    // Nodes that never joined a list are deleted as well, which relies on buf_alloc() having
    // initialised them.
    pqlist_del(&rb->pqlist_calc);
    pqlist_del(&rb->list_all.head);
    pqlist_del(&rb->list_all1.head);
    pqlist_del(&rb->list_all2.head);
    free(rb->usrdata);
    free(rb->data);
    free(rb->live);
    free(rb->live_stats);
    free(rb);
}

int buf_alloc(capability_t *c, int n_group, ringbuf_t **out)
{
    const capability_spec_t *s = &c->cs;
    if (s->bufsize <= 0 || s->buftime != 0)
        return PQ_ERR_ACCESS;
    ringbuf_t *rb = static_cast<ringbuf_t *>(calloc(1, sizeof *rb));
    if (rb == nullptr)
        return PQ_ERR_NOMEM;
    // With 0, calc_time_this() works a value's time out from slot 0; with 1, each value carries
    // its own.
    rb->timescale = s->cap == CAP_SCALED_DATA ? 0 : 1;
    pqlist_init(&rb->pqlist_calc);
    pqlist_init(&rb->pqlist_cap);
    pqlist_init(&rb->list_all.head);
    pqlist_init(&rb->list_all1.head);
    pqlist_init(&rb->list_all2.head);
    pqlist_init(&rb->pqlist_stat);
    pqlist_init(&rb->pqlist_link_check);
    pqlist_init(&rb->pqlist_trig);
    rb->ch = s->ch;
    rb->n_group = n_group > 0 ? n_group : 1;
    bool slotted = cap_is_harm_group(s) != 0 && !cap_is_stat(s->cap) && !cap_is_psum(s->cap);
    if (slotted) {
        int r = set_ringbuf(s, rb);
        if (r != 0) {
            free(rb);
            return r;
        }
    }
    rb->data = static_cast<data_t *>(calloc(static_cast<size_t>(s->bufsize), sizeof(data_t)));
    rb->bufsize = s->bufsize;
    int r = rb->data == nullptr ? PQ_ERR_NOMEM : cap_ring_setup(s, rb);
    if (r != 0) {
        if (slotted)
            set_ringbuf(s, nullptr);
        if (rb->usrdata)
            cap_ring_teardown(s);
        free_ringbuf(rb);
        return r;
    }
    // Joined last, after the steps that can fail, so no channel list points to a ring given up
    // half-made.
    join_channel_lists(s, rb);
    *out = rb;
    return 0;
}

int buf_register(capability_t *c, ringbuf_t **out)
{
    // Only quantities with a nonzero group share a ring; the others get a new one at each
    // registration and need just a catalogue row.
    if (cap_is_harm_group(&c->cs) != 0) {
        int err = 0;
        ringbuf_t **slot = slot_of(&c->cs, &err);
        if (slot == nullptr)
            return err;
        if (*slot) {
            // buf_realloc() takes the ring from c->rb, so it is set first and withdrawn on
            // failure.
            c->rb = *slot;
            int r = buf_realloc(REALLOC_ADD, c);
            if (r != 0) {
                c->rb = nullptr;
                return r;
            }
            *out = c->rb;
            return 0;
        }
    } else if (cap_dep_find(c->cs.cap) == nullptr) {
        return PQ_ERR_UNSUPPORTED_CAP;
    }
    int n_group = 1;
    cap_get_n_group(c, &n_group);
    int r = buf_alloc(c, n_group, out);
    if (r != 0)
        return r;
    buf_add_calc(c->cs.cap, *out);
    return 0;
}

/* Unrolls the ring into new storage of s values (chronological order). */
static int resize(ringbuf_t *rb, int s, capability_t *leaving)
{
    data_t *fresh = static_cast<data_t *>(calloc(static_cast<size_t>(s), sizeof(data_t)));
    if (fresh == nullptr)
        return PQ_ERR_NOMEM;
    int b = rb->bufsize, w = rb->wptr;
    int first, new_w;
    bool new_full;
    // Unwrapped and fitting: positions stay. The case w == s is left to the next branch, because
    // wptr must stay below the size.
    if (!rb->full && w < s) {
        memcpy(fresh, rb->data, static_cast<size_t>(w) * sizeof(data_t));
        first = 0;
        new_w = w;
        new_full = false;
    } else if (w >= s) {
        // The newest s values lie in one piece before w: with w = 7 and s = 4, slots 3 to 6 are
        // kept.
        memcpy(fresh, rb->data + (w - s), static_cast<size_t>(s) * sizeof(data_t));
        first = w - s;
        new_w = 0;
        new_full = true;
    } else if (b > s) {
        // Shrinking a full ring across its end: b = 8, w = 2, s = 5 gives tail = 3, so slots 5 to
        // 7 and then 0 to 1 are copied, and first is 5.
        int tail = s - w;
        memcpy(fresh, rb->data + (b - tail), static_cast<size_t>(tail) * sizeof(data_t));
        memcpy(fresh + tail, rb->data, static_cast<size_t>(w) * sizeof(data_t));
        first = b + w - s;
        new_w = 0;
        new_full = true;
    } else {
        // Growing a full ring: b = 4, w = 1, s = 6 copies slots 1 to 3, then 0, and writing goes
        // on at 4. s must differ from b, which buf_realloc() ensures, or new_w would lie past the
        // end.
        memcpy(fresh, rb->data + w, static_cast<size_t>(b - w) * sizeof(data_t));
        memcpy(fresh + (b - w), rb->data, static_cast<size_t>(w) * sizeof(data_t));
        first = w;
        new_w = b;
        new_full = false;
    }
    // Worked out while the old data and rtime are still in place; it becomes the time of the new
    // slot 0.
    timestamp_t rtime = calc_time_this(rb, first);

    /* Every other reader keeps its distance to the newest value; what no
     * longer fits is counted as lost. */
    int held = new_full ? s : new_w;
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe (pos, n, &rb->pqlist_cap) {
        capability_t *q = pqlist_entry(pos, capability_t, pqlist_cap);
        if (q == leaving)
            continue;
        // Unread values of this reader: b = 8, w = 2, rptr = 6 gives -4 + 8 = 4. Equal positions
        // mean none or a whole ring, which only the empty flag tells apart.
        int u = w - q->rptr;
        if (u < 0)
            u += b;
        if (u == 0 && !q->empty)
            u = b;
        // With 7 unread and 5 held, lost grows by 2 and the newest 5 stay readable.
        if (u > held) {
            q->lost += u - held;
            u = held;
        }
        if (u == 0)
            q->empty = true;
        q->rptr = new_w - u;
        if (q->rptr < 0)
            q->rptr += s;
    }
    free(rb->data);
    rb->data = fresh;
    rb->bufsize = s;
    rb->wptr = new_w;
    rb->full = new_full;
    rb->rtime = rtime;
    return 0;
}

int buf_realloc(int mode, capability_t *c)
{
    ringbuf_t *rb = c->rb;
    if (rb == nullptr || (mode != REALLOC_ADD && mode != REALLOC_DEL))
        return PQ_ERR_FAILED;
    int d = 0;
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe (pos, n, &rb->pqlist_cap) {
        capability_t *q = pqlist_entry(pos, capability_t, pqlist_cap);
        if (q != c && q->cs.bufsize > d)
            d = q->cs.bufsize;
    }
    if (mode == REALLOC_DEL) {
        // No other reader needs the ring. Its slot is cleared before the memory goes, and c->rb is
        // reset so that it does not dangle.
        if (d == 0) {
            clear_slot(&c->cs, rb);
            cap_ring_teardown(&c->cs);
            free_ringbuf(rb);
            c->rb = nullptr;
            zdebug("buf_realloc(): ringbuffer freed\n");
            return 0;
        }
        // With readers of 100 and 400 values, the 400 leaving shrinks the ring to 100, while the
        // 100 leaving changes nothing.
        if (d >= rb->bufsize)
            return 0;
        return resize(rb, d, c);
    }
    if (d >= c->cs.bufsize || rb->bufsize >= c->cs.bufsize)
        return 0;
    return resize(rb, c->cs.bufsize, c);
}

/* ---- appending ---- */

/* One reader's bookkeeping for `appended` values that took the write
 * position from `wptr0` onwards, value by value: a reader that falls a
 * whole ring behind loses its oldest value. */
static void reader_update(capability_t *c, const ringbuf_t *rb, int wptr0, int appended)
{
    int wptr = wptr0;
    for (int i = 0; i < appended; i++) {
        wptr = wptr + 1 == rb->bufsize ? 0 : wptr + 1;
        if (c->defer_start != 0)
            c->defer_count += 1;
        if (!c->empty) {
            // True when this value landed on the reader's oldest unread one: in a ring of 4 with
            // rptr = 2 and 4 unread, the write to slot 2 moves wptr to 3, so rptr becomes 3 and
            // lost grows by 1.
            if (c->rptr + 1 == wptr || (c->rptr + 1 == rb->bufsize && wptr == 0)) {
                c->lost += 1;
                c->rptr = (c->rptr + 1) % rb->bufsize;
            }
        } else if (c->writeHalf) {
            // Such a reader stays empty until the count reaches four; rptr does not move
            // meanwhile, so the values held back are then unread together.
            if (++c->cntHalf >= 4) {
                c->empty = false;
                c->cntHalf = 0;
            }
        } else {
            c->empty = false;
        }
    }
}

/* Bumped by every change of a reader list or of a reader's isDummy; a
 * ring whose gathered readers are older gathers them again. Starts at 1 so
 * that a fresh ring (generation 0) gathers first. */
static unsigned readers_gen = 1;

void buf_readers_changed(void)
{
    readers_gen += 1;
    if (readers_gen == 0)
        readers_gen = 1;
}

unsigned buf_readers_generation(void)
{
    return readers_gen;
}

/* Gathers the ring's live readers; false when memory ran out (the caller
 * then walks the list itself). */
static bool gather_live(ringbuf_t *rb)
{
    int n = 0;
    pqlist_head_t *pos, *next;
    pqlist_for_each_safe (pos, next, &rb->pqlist_cap)
        if (!pqlist_entry(pos, capability_t, pqlist_cap)->isDummy)
            n += 1;
    if (n > rb->live_room) {
        void *more = realloc(rb->live, static_cast<size_t>(n) * sizeof *rb->live);
        // On failure realloc() leaves the old array valid, and live_gen stays old, so a later
        // append tries again.
        if (more == nullptr)
            return false;
        rb->live = static_cast<capability_t **>(more);
        rb->live_room = n;
    }
    rb->n_live = 0;
    pqlist_for_each_safe (pos, next, &rb->pqlist_cap) {
        capability_t *c = pqlist_entry(pos, capability_t, pqlist_cap);
        if (!c->isDummy)
            rb->live[rb->n_live++] = c;
    }
    rb->live_gen = readers_gen;
    return true;
}

/* The readers' bookkeeping for the values appended since the write
 * position was wptr0: one walk over the live readers for all of them. */
static void buf_update_since(ringbuf_t *rb, int wptr0, int appended)
{
    if (appended <= 0)
        return;
    if (rb->live_gen == readers_gen || gather_live(rb)) {
        for (int i = 0; i < rb->n_live; i++)
            reader_update(rb->live[i], rb, wptr0, appended);
        return;
    }
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe (pos, n, &rb->pqlist_cap) {
        capability_t *c = pqlist_entry(pos, capability_t, pqlist_cap);
        if (!c->isDummy)
            reader_update(c, rb, wptr0, appended);
    }
}

void buf_update(ringbuf_t *rb)
{
    // Recovers where wptr stood before the one value just appended, so it must follow each single
    // append; wptr 0 means the last slot was written.
    buf_update_since(rb, rb->wptr == 0 ? rb->bufsize - 1 : rb->wptr - 1, 1);
}

/* Stores v without the readers' bookkeeping; true when it took a slot. */
static bool append(ringbuf_t *rb, data_t v, bool flag_upd)
{
    if (v.status & ST_INVALID)
        return false;
    data_t *slot = &rb->data[rb->wptr];
    *slot = v;
    // calc_time_this() can time values relative to slot 0, so rtime must follow whenever that slot
    // is rewritten.
    if (rb->wptr == 0)
        rb->rtime = v.time;
    if (!rb->initialised) {
        /* The first value of a new ring buffer covers a partial interval. */
        slot->value = 0.0;
        slot->status = 0;
        if (!pqlist_empty(&rb->pqlist_stat))
            stat_update(rb);
        rb->flaggingMask = rb->newFlaggingMask;
        rb->initialised = true;
        // wptr has not moved, so the next accepted value overwrites this slot, and the readers are
        // not told of the zero.
        return false;
    }
    // The hooks run before wptr advances, so the new value is still at data[wptr] for those that
    // get only rb.
    trig_check(rb);
    slot->status |= rb->flaggingMask;
    // A new mask takes effect from the next value; this one was already marked with the old.
    if (flag_upd)
        rb->flaggingMask = rb->newFlaggingMask;
    if (!pqlist_empty(&rb->pqlist_stat))
        stat_update(rb);
    if (!pqlist_empty(&rb->pqlist_link_check))
        stat_get_val_link_recheck(&rb->pqlist_link_check, slot);
    if (++rb->wptr == rb->bufsize) {
        rb->wptr = 0;
        rb->full = true;
    }
    return true;
}

void buf_adddata(ringbuf_t *rb, data_t v, bool flag_upd)
{
    if (append(rb, v, flag_upd))
        buf_update(rb);
}

void buf_store_run(ringbuf_t *rb, const double *values, int count, uint32_t status, timestamp_t t)
{
    int wptr0 = rb->wptr, appended = 0;
    for (int i = 0; i < count; i++) {
        data_t v;
        v.value = values[i];
        v.status = status;
        v.time = t;
        /* A value refused or taken as a new ring's first leaves the write
         * position where it was: the run's appended values follow on. */
        if (!append(rb, v, i == count - 1)) {
            buf_update_since(rb, wptr0, appended);
            wptr0 = rb->wptr;
            appended = 0;
        } else {
            appended += 1;
        }
    }
    // The readers are walked once per batch instead of once per value. A run longer than the ring
    // still counts right: 6 values into an initialised but empty ring of 4 leave a plain reader 4
    // unread and 2 lost.
    buf_update_since(rb, wptr0, appended);
}

int buf_usrdata_alloc(ringbuf_t *rb, size_t size)
{
    if (rb->usrdata)
        return PQ_ERR_FAILED;
    rb->usrdata = calloc(1, size);
    return rb->usrdata ? 0 : PQ_ERR_NOMEM;
}

void buf_store(ringbuf_t *rb, double value, uint32_t status, timestamp_t t, bool flag_upd)
{
    data_t v;
    v.value = value;
    v.status = status;
    v.time = t;
    buf_adddata(rb, v, flag_upd);
}

bool buf_start_with_zero(ringbuf_t *rb)
{
    if (rb->initialised)
        return false;
    // Uses up the first value, which append() zeroes anyway, so that the next valid one is kept.
    buf_store(rb, 0.0, 0, timestamp_t{0, 0}, true);
    return true;
}

int buf_getdata(int mode, const ringbuf_t *rb, int pos, data_t *out)
{
    if (mode < 0 || mode > 2 || pos < 0 || pos >= rb->bufsize)
        return PQ_ERR_FAILED;
    // mode is how many places to step back: pos 1 with mode 2 in a ring of 8 gives -1, thus slot
    // 7, which holds a value only once the ring has wrapped.
    int p = pos - mode;
    if (p < 0) {
        if (!rb->full)
            return PQ_ERR_FAILED;
        p += rb->bufsize;
    }
    *out = rb->data[p];
    return 0;
}

int buf_newest(const ringbuf_t *rb, data_t *out)
{
    // wptr 0 means either nothing stored yet or just wrapped; full tells which.
    if (!rb->full && rb->wptr == 0)
        return PQ_ERR_FAILED;
    *out = rb->data[rb->wptr == 0 ? rb->bufsize - 1 : rb->wptr - 1];
    return 0;
}

void buf_sliding(ringbuf_t *rb, double u)
{
    if (rb->flaggingMask != 0)
        return;
    channel_t *ch = &channel[rb->ch];
    // The first value seeds the average, which would otherwise creep up from 0.
    if (!rb->initialised && ch->sliding_reference == 0.0) {
        zdebug("buf_sliding(): initialising (ch= %d)\n", rb->ch);
        ch->sliding_reference = u;
        return;
    }
    // The weights add up to 1: a reference of 230 and u = 240 give 229.241 + 0.792 = 230.033.
    ch->sliding_reference = 0.9967 * ch->sliding_reference + 0.0033 * u;
}

void buf_channel_init(void)
{
    for (auto &ch : channel) {
        ch.cnt_zerocrossing = 0xFFFFFFFFu;
        ch.zerocrossing_d = -1.0;
        ch.seeking_supply = false;
        ch.zerocrossing_hold = 0;
        pqlist_init(&ch.rball);
    }
}

// Leaves rball alone, unlike buf_channel_init(): rings may still be linked there, and initialising
// the list would lose them.
void buf_channel_restart(void)
{
    for (auto &ch : channel) {
        ch.cnt_zerocrossing = 0xFFFFFFFFu;
        ch.zerocrossing_d = -1.0;
        ch.seeking_supply = false;
        ch.zerocrossing_hold = 0;
    }
}

/* ---- times ---- */

timestamp_t calc_time_this(const ringbuf_t *rb, int pos)
{
    if (rb->timescale)
        return rb->data[pos].time;
    timestamp_t t;
    calc_time(rb->data[0].time.ns, &rb->rtime, rb->data[pos].time.ns, &t, zavi_status.ns24_per_tick);
    return t;
}

int calc_time_next(const ringbuf_t *rb, int pos, timestamp_t *t)
{
    int next = (pos + 1) % rb->bufsize;
    // pos holds the newest value, so no next one exists yet.
    if (next == rb->wptr)
        return PQ_ERR_FAILED;
    *t = calc_time_this(rb, next);
    return 0;
}

int buf_get_timeunit(const capability_t *c, double *unit)
{
    /* A statistic has no pace of its own; the catalogue row has the rest. */
    if (c->traits & CT_STAT)
        return PQ_ERR_FAILED;
    double u = cap_row_timeunit(&c->cs);
    // A transient may return a unit of zero or less, so callers must be ready for that.
    if (u <= 0 && c->cs.cap != CAP_TRANSIENT)
        return PQ_ERR_FAILED;
    *unit = u;
    return 0;
}

int buf_get_timeunit_ex(const capability_t *c, double *unit)
{
    if (c->traits & CT_STAT) {
        if (c->cs.free_interval <= 0)
            return PQ_ERR_FAILED;
        *unit = c->cs.free_interval;
        return 0;
    }
    return buf_get_timeunit(c, unit);
}
