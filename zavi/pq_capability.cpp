/* The capability registry: registration by dependency, the per-quantity
 * checks and daemon-wide settings, release, the reset, and the capability
 * id hash. A failing registration leaves no trace. Runs in the main thread
 * under the daemon lock. */
#include "pq_capability.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "pq_buffer.h"
#include "pq_channel.h"
#include "pq_clock.h"
#include "pq_family.h"
#include "pq_fft.h"
#include "pq_field.h"
#include "pq_lists.h"
#include "pq_lock.h"
#include "pq_log.h"
#include "pq_protocol.h"
#include "pq_en50160.h"
#include "pq_ledcontrol.h"
#include "pq_power_sum.h"
#include "pq_trans.h"
#include "pq_status.h"
#include "pq_trigger.h"
#include "pq_util.h"

// Every registration runs through cap_register: a client's request is normalised and checked,
// given a ring buffer, entered in the daemon-wide settings, and then followed by hidden
// registrations, marked isDummy, for the quantities it is computed from. Those hang on their
// parent's pqlist_parent list, so releasing the parent releases them recursively. Settings that
// capabilities must agree on sit in zavi_status, in the channel records and in refcounted lists;
// each quantity's check must run before its register step, and each register step is balanced by
// an unregister. Sensors, statistics and power sums are handed to their own modules early on.
idhash_t caphash;

bool cap_is_stat(int code) { return cap_has(code, CT_STAT); }

bool cap_is_psum(int code) { return cap_has(code, CT_PSUM); }

static double half_cycle(void) { return zavi_status.frequency == 1 ? 1.0 / 120.0 : 1.0 / 100.0; }

// Length in seconds of one row of this quantity. The TU_ codes are markers, so they are resolved
// before the plain value is used; 0.0 means that no unit is known, and client_checks then falls
// back on the free interval.
double cap_row_timeunit(const capability_spec_t *spec)
{
    const cap_dep_t *row = cap_dep_find(spec->cap);
    if (row == nullptr)
        return 0.0;
    if (row->needsFree)
        return spec->free_interval;
    if (row->timeUnit == TU_HCYCLE)
        return half_cycle();
    if (row->timeUnit == TU_CYCLE)
        return 2.0 * half_cycle();
    if (row->timeUnit == TU_TRANSIENT)
        return tn_get_timeunit();
    return row->timeUnit > 0 ? row->timeUnit : 0.0;
}

/* The interval that decides local-time alignment: the free interval for
 * free-interval and statistics codes, else the catalogue's unit. */
static int alignment_interval(const capability_spec_t *spec)
{
    const cap_dep_t *row = cap_dep_find(spec->cap);
    if (cap_is_stat(spec->cap) || (row && row->needsFree))
        return spec->free_interval;
    // Units below half a second round to 0, which is harmless here because local_set_offset only
    // asks whether the result is 7200 or 86400.
    if (row && row->timeUnit > 0)
        return static_cast<int>(lround(row->timeUnit));
    return 0;
}

static bool daily_or_two_hours(int interval) { return interval == 7200 || interval == 86400; }

/* ---- local time ---- */

int local_get_offset(int *offset, int ahead)
{
    // Looks at the last second before the given moment, so an interval that ends exactly at a
    // clock change still gets the offset that held during it.
    time_t t = zavi_time() + ahead - 1;
    struct tm tm;
    localtime_r(&t, &tm);
    *offset = static_cast<int>(-tm.tm_gmtoff);
    // The sign is that of UTC minus local time: one hour east of Greenwich gives -3600.
    return *offset;
}

// Overwrites whatever free_start the client sent when the interval is two hours or a day, since
// those follow local time; other intervals keep the client's start.
void local_set_offset(capability_spec_t *spec)
{
    if (daily_or_two_hours(alignment_interval(spec)))
        local_get_offset(&spec->free_start, 0);
}

// Called with the length of the coming interval, it compares the offset at that interval's end
// with the stored one. When clocks go back, say from -7200 to -3600, the fresh value is greater
// and suppress_next becomes true; when they go forward it becomes false. Without a change neither
// output is touched.
void local_update_offset(int interval, int *offset, bool *suppress_next)
{
    if (!daily_or_two_hours(interval))
        return;
    int fresh = 0;
    local_get_offset(&fresh, interval);
    if (fresh == *offset)
        return;
    *suppress_next = fresh > *offset;
    zlog(LOG_INFO, "Timezone offset changed. offset_new= %d suppress_next= %d\n", fresh, *suppress_next ? 1 : 0);
    *offset = fresh;
}

/* ---- catalogue queries ---- */

int free_cap_check(int code)
{
    const cap_dep_t *row = cap_dep_find(code);
    return row && row->needsFree ? 0 : PQ_ERR_FAILED;
}

// Hands out the catalogue's own array of codes this quantity depends on; cap_register_dummy reads
// it up to the terminating -1. The output is left unset on failure.
int cap_select_dummy(int code, const int **needed)
{
    const cap_dep_t *row = cap_dep_find(code);
    if (row == nullptr)
        return PQ_ERR_FAILED;
    *needed = row->capNeeded;
    return 0;
}

// Queues the ring buffer on the calculation list that the catalogue names for this code; a code
// without a list is an error.
int buf_add_calc(int code, ringbuf_t *rb)
{
    const cap_dep_t *row = cap_dep_find(code);
    if (row == nullptr || row->list == nullptr)
        return PQ_ERR_FAILED;
    pqlist_add_tail(&rb->pqlist_calc, row->list);
    return 0;
}

bool cap_write_half(const capability_spec_t *spec)
{
    return (spec->flags & CAPF_HALF) && cap_has(spec->cap, CT_HALF_THIN);
}

// Three rules: classes and averages go by an interval of 10 or more, extremes do the same unless
// CAPF_KEEP_NS is set, and the rest are decided by the catalogue. The exact comparison of doubles
// works because 600.0 and 7200.0 are represented exactly.
void cap_no_ns(const capability_spec_t *spec, bool *no_ns)
{
    int c = spec->cap;
    if (c == CAP_CLASSIFY || c == CAP_AVERAGE)
        *no_ns = spec->free_interval >= 10;
    else if (c == CAP_MIN || c == CAP_MAX || c == CAP_MAX_LINK)
        *no_ns = spec->free_interval >= 10 && !(spec->flags & CAPF_KEEP_NS);
    else {
        const cap_dep_t *row = cap_dep_find(c);
        *no_ns = row && (row->needsFree || row->timeUnit == 600.0 || row->timeUnit == 7200.0);
    }
}

// Both ends count: orders 3 to 7 make a group of 5. Callers must first know that the spec is a
// group.
static int group_size(const capability_spec_t *spec)
{
    int first = 0, last = 0;
    cap_harm_group_get_idx(spec, &first, &last);
    return last - first + 1;
}

// Number of values that make up one row. For a histogram this is its class count, held in bufsize;
// a statistic takes the layout of the capability it evaluates, whose id is stored in its ch field.
// If that capability is gone the result stays 1.
int cap_get_n_group(const capability_t *c, int *n)
{
    *n = 1;
    if (c->cs.cap == CAP_CLASSIFY) {
        *n = c->cs.bufsize;
        return 0;
    }
    const capability_spec_t *spec = &c->cs;
    if (cap_is_stat(c->cs.cap)) {
        capability_t *evaluated = cap_find(static_cast<uint32_t>(c->cs.ch));
        if (evaluated == nullptr)
            return 0;
        spec = &evaluated->cs;
        if (evaluated->rb)
            *n = evaluated->rb->n_group;
    }
    // cap_is_harm_group answers 0 for yes, here and in the other callers.
    if (cap_is_harm_group(spec) == 0)
        *n = group_size(spec);
    return 0;
}

/* ---- id hash ---- */

capability_t *cap_find(uint32_t id)
{
    idhash_node_t *n = idhash_find(&caphash, id);
    return n ? idhash_entry(n, capability_t, hash) : nullptr;
}

int cap_hash_count(void) { return idhash_count(&caphash); }

// Steps through the registry by id rather than by node, so a caller may hold on to an id between
// calls. Dependencies are skipped, as clients must not see them; 0 starts the walk and also marks
// its end.
uint32_t cap_hash_next_id(uint32_t after)
{
    for (idhash_node_t *n = idhash_next(&caphash, after); n; n = idhash_next(&caphash, n->id))
        if (!idhash_entry(n, capability_t, hash)->isDummy)
            return n->id;
    return 0;
}

// On an unknown id nothing is sent, and the caller has to report the error itself.
int cap_reply(int fd, uint32_t id, int with_id)
{
    capability_t *c = cap_find(id);
    if (c == nullptr)
        return PQ_ERR_NOID;
    reply_t r;
    reply_begin(&r);
    if (with_id)
        reply_u32(&r, id);
    reply_capability_spec(&r, &c->cs);
    reply_send(fd, &r);
    return 0;
}

/* ---- per-quantity families ---- */

int cap_free_check(const capability_spec_t *s)
{
    if (free_cap_check(s->cap) != 0)
        return 0;
    if (zavi_status.free_usage == 0)
        return s->free_interval >= 10 ? 0 : PQ_ERR_FREEINT;
    if (s->free_interval != zavi_status.free_interval)
        return PQ_ERR_FREEINT;
    if (!daily_or_two_hours(s->free_interval) && s->free_start != zavi_status.free_start)
        return PQ_ERR_FREEINT;
    return 0;
}

// Must follow a successful cap_free_check, because it overwrites the shared interval without
// comparing.
void cap_free_register(const capability_spec_t *s)
{
    if (free_cap_check(s->cap) != 0)
        return;
    if (!daily_or_two_hours(s->free_interval))
        zavi_status.free_start = s->free_start;
    zavi_status.free_interval = s->free_interval;
    zavi_status.free_usage += 1;
    zdebug("cap_free_register(): %d %d (%d)\n", zavi_status.free_start, zavi_status.free_interval,
           zavi_status.free_usage);
}

// Only the count goes down. The old interval stays in zavi_status, but cap_free_check ignores it
// once the count is 0, so the next user can choose again.
void cap_free_unregister(const capability_spec_t *s)
{
    if (free_cap_check(s->cap) != 0)
        return;
    zavi_status.free_usage -= 1;
    zdebug("cap_free_unregister(): %d %d (%d)\n", zavi_status.free_start, zavi_status.free_interval,
           zavi_status.free_usage);
}

static int fft_bin_check(const capability_spec_t *s)
{
    return s->subidx0 < 0 || s->subidx0 > FFT_BINS - 1 ? PQ_ERR_ORDER : 0;
}

const cap_hook_t fft_bin_hook = {fft_bin_check, nullptr, nullptr};

// Limits the harmonic order to what the spectrum can hold. With n_win at 10 the highest order is
// 1022 / 10 = 102, or (1025 - 10) / 10 = 101 for CAP_INTH_200MS.
static int order_check(const capability_spec_t *s)
{
    int c = s->cap;
    int32_t order = cap_has(c, CT_ORDER_SUBIDX1) ? s->subidx1 : s->subidx0;
    if (cap_is_harm_group(s) == 0) {
        int first = 0, last = 0;
        cap_harm_group_get_idx(s, &first, &last);
        // The buffer must hold whole groups: with orders 2 to 4, a bufsize of 12 gives four rows
        // of three and 13 is refused. Differences are not offered for groups.
        if (last < first || s->bufsize % (last - first + 1) != 0 || (s->flags & CAPF_DIFF))
            return PQ_ERR_GROUP;
        // The last order is the highest, so it stands for the group in the upper limit test.
        order = last;
    }
    int n_win = zavi_status.n_win;
    int limit = c == CAP_INTH_200MS ? (1025 - n_win) / n_win : 1022 / n_win;
    /* A negative order would address no slot at all. */
    if (order > limit || order < 0)
        return PQ_ERR_ORDER;
    return 0;
}

const cap_hook_t order_hook = {order_check, nullptr, nullptr};

static bool any_slot(rbslot_t const *slots, int n)
{
    for (int i = 0; i < n; i++)
        if (slots[i])
            return true;
    return false;
}

// True while any power quantity of the channel has a buffer slot, which means that the channel's
// power_idx is in use.
static bool channel_has_power(const channel_t *ch)
{
    return ch->p_true_200ms || ch->p_react_200ms || ch->p_app_200ms || ch->p_dist_200ms ||
           any_slot(ch->pspec_200ms, HARM_ORDERS) || any_slot(ch->pcosphi_200ms, HARM_ORDERS) ||
           any_slot(ch->pharm_p_200ms, HARM_ORDERS) || any_slot(ch->pharm_q_200ms, HARM_ORDERS) ||
           any_slot(ch->psignal_200ms, SIGNAL_SLOTS);
}

// A channel can be paired with only one partner at a time, because the record has a single
// power_idx for all its power quantities. The range test comes first since subidx0 is itself a
// channel number; a different partner is accepted only when no power slot is occupied.
static int power_check(const capability_spec_t *s)
{
    if (s->subidx0 < 0 || s->subidx0 >= interconnection.n)
        return PQ_ERR_POWERCH;
    const channel_t *ch = &channel[s->ch];
    if (channel_has_power(ch) && s->subidx0 != ch->power_idx)
        return PQ_ERR_POWERCH;
    return 0;
}

static int power_register(const capability_spec_t *s, ringbuf_t *)
{
    channel[s->ch].power_idx = s->subidx0;
    return 0;
}

const cap_hook_t power_hook = {power_check, power_register, nullptr};

static bool unbalance_code(int c) { return cap_has(c, CT_UNBALANCE); }

static int unbalance_check(const capability_spec_t *s)
{
    /* The other two phases index channel records: they must exist. */
    if (s->subidx0 < 0 || s->subidx0 >= interconnection.n || s->subidx1 < 0 || s->subidx1 >= interconnection.n)
        return PQ_ERR_UNBALCH;
    // As with power, the record holds one pair of partner phases, so a second registration must
    // name the same two in the same order while any of the three components is in use.
    const channel_t *ch = &channel[s->ch];
    if ((ch->unbal_pos_200ms || ch->unbal_neg_200ms || ch->unbal_zero_200ms) &&
        (s->subidx0 != ch->unbal_idx[0] || s->subidx1 != ch->unbal_idx[1]))
        return PQ_ERR_UNBALCH;
    return 0;
}

static int unbalance_register(const capability_spec_t *s, ringbuf_t *)
{
    channel[s->ch].unbal_idx[0] = s->subidx0;
    channel[s->ch].unbal_idx[1] = s->subidx1;
    return 0;
}

const cap_hook_t unbalance_hook = {unbalance_check, unbalance_register, nullptr};

// The frequency travels as the bit pattern of a float in an integer index. The plain signal codes
// keep it in subidx0; the others need subidx0 for the partner channel and use subidx1.
double cap_signal_frequency(const capability_spec_t *s)
{
    if (s->cap == CAP_SIGNAL_200MS || s->cap == CAP_SIGNAL_3S)
        return pq_float_of_bits(s->subidx0);
    return pq_float_of_bits(s->subidx1);
}

static int signal_check(const capability_spec_t *s)
{
    double f = cap_signal_frequency(s);
    // Written so that a NaN bit pattern fails too, since both comparisons are then false.
    return f > 0.0 && f < 5120.0 ? 0 : PQ_ERR_SIGNALLING;
}

const cap_hook_t signal_hook = {signal_check, nullptr, nullptr};

static pqlist_head_t *signal_list(int code)
{
    if (code == CAP_SIGNAL_200MS)
        return &pqlist_signal_200ms;
    if (code == CAP_PSIGNAL_200MS)
        return &pqlist_psignal_200ms;
    return nullptr;
}

// Frequencies within one percent share an entry: 200 and 201 Hz match, 200 and 205 Hz do not. Both
// register and unregister look entries up this way. The caller guarantees a non-zero f through
// signal_check.
static fft_signallist_t *signal_entry(pqlist_head_t *list, int ch, double f)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, list) {
        fft_signallist_t *e = pqlist_entry(pos, fft_signallist_t, list);
        if (e->ch == ch && fabs(e->fc / f - 1.0) < 0.01)
            return e;
    }
    return nullptr;
}

// Codes without a signal list succeed with nothing to do. Otherwise an existing entry is shared
// through its refcount, and a new one records which spectrum bins surround the frequency.
static int signal_bin_register(const capability_spec_t *s, ringbuf_t *rb)
{
    pqlist_head_t *list = signal_list(s->cap);
    if (list == nullptr)
        return 0;
    double f = cap_signal_frequency(s);
    fft_signallist_t *e = signal_entry(list, s->ch, f);
    if (e == nullptr) {
        e = static_cast<fft_signallist_t *>(calloc(1, sizeof *e));
        if (e == nullptr)
            return PQ_ERR_NOMEM;
        e->fc = f;
        e->ch = s->ch;
        e->ch1 = s->cap == CAP_PSIGNAL_200MS ? s->subidx0 : 0;
        e->rb = rb;
        // Bins are 10240 / 2048 = 5 Hz apart. 175 Hz gives exactly 35, so one bin is enough; 183
        // Hz gives 36.6, so the four bins 35 to 38 are taken, two on either side.
        double b = f * 2048.0 / 10240.0;
        int d = static_cast<int>(b);
        if (b - d < 0.01) {
            e->nbins = 1;
            e->bins[0] = d;
        } else {
            e->nbins = 4;
            for (int i = 0; i < 4; i++)
                e->bins[i] = d - 1 + i;
        }
        pqlist_add_tail(&e->list, list);
    }
    e->refcount += 1;
    zdebug("buf_signal_register(): cap= %d fc= %f ch= %d refcount= %d\n", s->cap, e->fc, e->ch, e->refcount);
    return 0;
}

// Drops one reference and frees the entry with the last. A missing entry is ignored.
static void signal_bin_unregister(const capability_spec_t *s)
{
    pqlist_head_t *list = signal_list(s->cap);
    if (list == nullptr)
        return;
    fft_signallist_t *e = signal_entry(list, s->ch, cap_signal_frequency(s));
    if (e == nullptr)
        return;
    e->refcount -= 1;
    if (e->refcount == 0) {
        zdebug("buf_signal_unregister(): cap= %d fc= %f ch= %d refcount= %d (removed)\n", s->cap, e->fc, e->ch,
               e->refcount);
        pqlist_del(&e->list);
        free(e);
    } else {
        zdebug("buf_signal_unregister(): cap= %d fc= %f ch= %d refcount= %d\n", s->cap, e->fc, e->ch, e->refcount);
    }
}

const cap_hook_t signal_bin_hook = {signal_check, signal_bin_register, signal_bin_unregister};

static int dind_check(const capability_spec_t *s)
{
    double alpha = pq_float_of_bits(s->subidx0);
    // The negated form also refuses NaN, which would pass a test for being below 1 or above 2.
    if (!(alpha >= 1.0 && alpha <= 2.0))
        return PQ_ERR_DINDALPHA;
    // One alpha serves the whole daemon. The small tolerance absorbs rounding in the float that
    // the client sent.
    if (zavi_status.dind_usage > 0 && fabs(alpha - zavi_status.dind_alpha) > 0.00001)
        return PQ_ERR_DINDALPHA;
    return 0;
}

static int dind_register(const capability_spec_t *s, ringbuf_t *)
{
    zavi_status.dind_alpha = pq_float_of_bits(s->subidx0);
    zavi_status.dind_usage += 1;
    zdebug("cap_dind_register(): %f (%d)\n", zavi_status.dind_alpha, zavi_status.dind_usage);
    return 0;
}

// With the last user gone alpha returns to 0.0, and dind_check accepts a new value because the
// count is 0.
static void dind_unregister(const capability_spec_t *)
{
    zavi_status.dind_usage -= 1;
    if (zavi_status.dind_usage == 0)
        zavi_status.dind_alpha = 0.0;
    zdebug("cap_dind_unregister(): (%d)\n", zavi_status.dind_usage);
}

const cap_hook_t dind_hook = {dind_check, dind_register, dind_unregister};

// 0 and 1 both stand for the default of 40, so a client sending 0 and one sending 40 agree with
// each other.
static int totharm_limit(const capability_spec_t *s) { return s->subidx1 == 0 || s->subidx1 == 1 ? 40 : s->subidx1; }

static int totharm_check(const capability_spec_t *s)
{
    if (s->subidx1 < 0 || s->subidx1 > 102)
        return PQ_ERR_TOTHARM;
    // The highest order is shared by all users: while 40 is in force, a request for 50 is refused.
    if (zavi_status.totharm_usage > 0 && totharm_limit(s) != zavi_status.totharm_nmax)
        return PQ_ERR_TOTHARM;
    return 0;
}

static int totharm_register(const capability_spec_t *s, ringbuf_t *)
{
    if (zavi_status.totharm_usage == 0)
        zavi_status.totharm_nmax = totharm_limit(s);
    zavi_status.totharm_usage += 1;
    zdebug("cap_total_harm_register(): usage= %d\n", zavi_status.totharm_usage);
    return 0;
}

static void totharm_unregister(const capability_spec_t *)
{
    zavi_status.totharm_usage -= 1;
    if (zavi_status.totharm_usage == 0)
        zavi_status.totharm_nmax = 40;
    zdebug("cap_totharm_unregister(): usage= %d\n", zavi_status.totharm_usage);
}

const cap_hook_t totharm_hook = {totharm_check, totharm_register, totharm_unregister};

/* ---- channels to transform ---- */

static int fft_channels(const capability_spec_t *s, int out[3])
{
    const cap_dep_t *row = cap_dep_find(s->cap);
    /* A sum's ch is its group key: its members hold their own channels. */
    if (row == nullptr || !row->needsFft || cap_is_psum(s->cap))
        return 0;
    int n = 0;
    out[n++] = s->ch;
    int c = s->cap;
    if (cap_has(c, CT_FFT_PARTNER))
        out[n++] = s->subidx0;
    if (unbalance_code(c)) {
        out[n++] = s->subidx0;
        out[n++] = s->subidx1;
    }
    return n;
}

// The list holds each channel once, with a count of the quantities that need it.
static void fft_channel_add(int ch)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_fft_channel) {
        fft_chlist_t *e = pqlist_entry(pos, fft_chlist_t, list);
        if (e->channel == ch) {
            e->refcount += 1;
            zdebug("buf_fft_register(): ch= %d refcount= %d\n", ch, e->refcount);
            return;
        }
    }
    fft_chlist_t *e = static_cast<fft_chlist_t *>(calloc(1, sizeof *e));
    if (e == nullptr)
        return;
    e->channel = ch;
    e->refcount = 1;
    pqlist_add_tail(&e->list, &pqlist_fft_channel);
    zdebug("buf_fft_register(): ch= %d refcount= %d\n", ch, e->refcount);
}

// When the last user leaves, the entry is freed and the channel's zero-crossing state is set back,
// so that values from the earlier run are not carried into a later one. Channels not on the list
// are ignored.
static void fft_channel_remove(int ch)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_fft_channel) {
        fft_chlist_t *e = pqlist_entry(pos, fft_chlist_t, list);
        if (e->channel != ch)
            continue;
        e->refcount -= 1;
        if (e->refcount > 0) {
            zdebug("cap_fft_unregister(): ch= %d refcount= %d\n", ch, e->refcount);
            return;
        }
        zdebug("cap_fft_unregister(): ch= %d refcount= %d (removed)\n", ch, e->refcount);
        pqlist_del(&e->list);
        free(e);
        if (ch >= 0 && ch < PQ_MAX_CHANNELS) {
            channel[ch].cnt_zerocrossing = 0xFFFFFFFFu;
            channel[ch].zerocrossing_d = -1.0;
        }
        return;
    }
}

void cap_fft_register(const capability_spec_t *s)
{
    int chs[3];
    int n = fft_channels(s, chs);
    for (int i = 0; i < n; i++)
        fft_channel_add(chs[i]);
}

// Mirrors cap_fft_register, but takes partners from the channel record, so the record must still
// hold them when this runs.
void cap_fft_unregister(const capability_spec_t *s)
{
    int chs[3];
    int n = fft_channels(s, chs);
    /* The partner channels in force are the channel record's. */
    if (n > 1 && unbalance_code(s->cap)) {
        chs[1] = channel[s->ch].unbal_idx[0];
        chs[2] = channel[s->ch].unbal_idx[1];
    } else if (n > 1) {
        chs[1] = channel[s->ch].power_idx;
    }
    for (int i = 0; i < n; i++)
        fft_channel_remove(chs[i]);
}

/* ---- registration ---- */

/* The daemon-wide settings of the catalogue (free interval, transformed
 * channels), then the family's own. */
static int quantity_checks(const capability_spec_t *s)
{
    int r = cap_free_check(s);
    return r != 0 ? r : cap_hooks_check(s);
}

// Takes the shared settings first and the family hooks last. If a hook fails, the two earlier
// steps are undone here, so the caller has only the buffer and the record to clean up.
static int quantity_register(capability_t *c)
{
    const capability_spec_t *s = &c->cs;
    cap_fft_register(s);
    cap_free_register(s);
    int r = cap_hooks_register(s, c->rb);
    if (r != 0) {
        cap_free_unregister(s);
        cap_fft_unregister(s);
    }
    return r;
}

static void quantity_unregister(const capability_spec_t *s)
{
    cap_free_unregister(s);
    cap_fft_unregister(s);
    cap_hooks_unregister(s);
}

// pqlist_parent is the head of the list and each child hangs on it by pqlist_child. The safe
// iterator is required because every call frees the node just visited.
static void release_children(capability_t *c)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &c->pqlist_parent)
        do_release_capability(pqlist_entry(pos, capability_t, pqlist_child));
}

// Registers what the quantity is computed from, as children of c. Each child goes through
// cap_register and so brings in its own dependencies in turn.
static int cap_register_dummy(capability_t *c)
{
    const capability_spec_t *p = &c->cs;
    // Apparent power needs the RMS value of both channels. The catalogue list below covers only
    // the quantity's own channel, so the partner in subidx0 is registered here.
    if (p->cap == CAP_P_APP_HCYCLE || p->cap == CAP_P_APP_HCYCLE2) {
        capability_spec_t d = {};
        d.ch = p->subidx0;
        d.cap = p->cap == CAP_P_APP_HCYCLE ? CAP_RMS_HCYCLE : CAP_RMS_HCYCLE2;
        d.flags = p->flags;
        d.bufsize = 1;
        uint32_t id;
        int r = cap_register(&d, &id, c);
        if (r != 0)
            return r;
    }
    const int *needed = nullptr;
    if (cap_select_dummy(p->cap, &needed) != 0)
        return 0;
    for (int i = 0; needed[i] != -1; i++) {
        capability_spec_t d = {};
        d.ch = p->ch;
        d.cap = needed[i];
        d.flags = p->flags;
        d.subidx0 = p->subidx0;
        d.subidx1 = p->subidx1;
        // The child inherits the parent's interval, which is already in force by now, so it passes
        // cap_free_check.
        if (free_cap_check(d.cap) == 0) {
            d.free_start = p->free_start;
            d.free_interval = p->free_interval;
        }
        // A group needs a bufsize divisible by its group size, so it takes the parent's, which has
        // passed that test; other children need just one row.
        d.bufsize = cap_is_harm_group(&d) == 0 ? p->bufsize : 1;
        uint32_t id;
        int r = cap_register(&d, &id, c);
        if (r != 0) {
            // Also removes the children that succeeded before this one, including the partner's
            // RMS value.
            release_children(c);
            return r;
        }
    }
    return 0;
}

/* Checks of a client's registration before anything is allocated. */
static int client_checks(capability_spec_t *s, uint32_t *id, bool *handed_over, int *result)
{
    *handed_over = false;
    if (s->cap == CAP_SENSOR) {
        *handed_over = true;
        *result = led_cap_register(s, id);
        return 0;
    }
    // Exactly one of the two sizes must be given; both or neither is refused.
    if ((s->bufsize != 0) == (s->buftime != 0))
        return PQ_ERR_ACCESS;
    if (s->buftime != 0) {
        double unit = cap_row_timeunit(s);
        if (unit <= 0)
            unit = s->free_interval;
        if (unit <= 0)
            return PQ_ERR_NOCONN;
        /* A negative time is no span to keep. */
        if (s->buftime < 0)
            return PQ_ERR_BUFSIZE;
        // Rounds up to whole rows while forgiving tiny division errors: 25 s at 10 s per row gives
        // 3 rows, and 20 s gives 2. The clamp to 2000000000 keeps the cast within 32 bits; for all
        // but histograms the limit below then refuses it.
        double size = floor(s->buftime / unit + 0.99999999);
        s->bufsize = size < 1 ? 1 : (size > 2e9 ? 2000000000 : static_cast<int32_t>(size));
        s->buftime = 0;
    }
    int limit = s->cap == CAP_SCALED_DATA ? 524288 : s->cap == CAP_TRANSIENT ? 262144 : 10240000;
    /* A histogram's size is its class count, judged by the statistics. */
    bool classes = s->cap == CAP_CLASSIFY;
    // A difference needs two rows to compare, hence the minimum of 2 with CAPF_DIFF.
    if (!classes && (s->bufsize <= 0 || s->bufsize > limit || ((s->flags & CAPF_DIFF) && s->bufsize < 2)))
        return PQ_ERR_BUFSIZE;
    if (cap_is_stat(s->cap)) {
        *handed_over = true;
        *result = stat_register(s, id, nullptr);
        return 0;
    }
    if (cap_is_psum(s->cap)) {
        *handed_over = true;
        *result = p_sum_register(s, id);
        return 0;
    }
    // Transients have their own four channels, 0 to 3, independent of the configured
    // interconnection.
    if (s->cap == CAP_TRANSIENT) {
        if (s->ch < 0 || s->ch > 3)
            return PQ_ERR_TNCHANNEL;
    } else if (s->ch < 0 || s->ch >= interconnection.n) {
        return PQ_ERR_CHANNEL;
    }
    if (cap_is_harm_group(s) == 0 && (s->flags & CAPF_DIFF))
        return PQ_ERR_UNSUPPORTED_CAP;
    return 0;
}

// All four list nodes are initialised here because do_release_capability unlinks them without
// asking whether they were ever linked. Returns nullptr when memory runs out.
capability_t *cap_new(const capability_spec_t *spec)
{
    capability_t *c = static_cast<capability_t *>(calloc(1, sizeof *c));
    if (c == nullptr)
        return nullptr;
    c->cs = *spec;
    c->traits = cap_traits(spec->cap);
    pqlist_init(&c->pqlist_cap);
    pqlist_init(&c->pqlist_read);
    pqlist_init(&c->pqlist_parent);
    pqlist_init(&c->pqlist_child);
    return c;
}

// With a null parent this is a client's request and gets the full checks; with a parent it is a
// dependency, for which only the channel range is tested before the quantity checks. The spec may
// be changed: the start is aligned and buftime is turned into bufsize. The id is meaningful only
// when 0 is returned.
int cap_register(capability_spec_t *spec, uint32_t *id, capability_t *parent)
{
    local_set_offset(spec);
    if (parent == nullptr) {
        /* While the hardware cannot start nothing would ever be measured. */
        if (zavi_status.acq_failed)
            return PQ_ERR_HARDWARE;
        bool handed_over;
        int result = 0;
        int r = client_checks(spec, id, &handed_over, &result);
        if (r != 0)
            return r;
        if (handed_over)
            return result;
    } else if (spec->ch < 0 || spec->ch >= PQ_MAX_CHANNELS) {
        return PQ_ERR_CHANNEL;
    }
    // Runs before anything is allocated, so a refusal here needs no undoing.
    int r = quantity_checks(spec);
    if (r != 0)
        return r;

    capability_t *c = cap_new(spec);
    if (c == nullptr)
        return PQ_ERR_NOMEM;
    c->writeHalf = cap_write_half(spec);

    r = buf_register(c, &c->rb);
    if (r != 0) {
        free(c);
        return r;
    }
    r = quantity_register(c);
    if (r != 0) {
        buf_realloc(REALLOC_DEL, c);
        free(c);
        return r;
    }
    // A new reader starts at the current write position and marked empty, so it gets only rows
    // written from now on, even if the ring buffer already holds data for others.
    c->rptr = c->rb->wptr;
    c->empty = true;
    c->lost = 0;
    pqlist_add_tail(&c->pqlist_cap, &c->rb->pqlist_cap);
    c->isDummy = parent != nullptr;
    buf_readers_changed();
    cap_no_ns(&c->cs, &c->no_ns);
    c->id = zavi_status.id_cnt++;
    c->hash.id = c->id;

    // Dependencies come after the parent's own settings are in force, since they are checked
    // against them. On failure they have already been released, and only the parent's own steps
    // are undone here.
    r = cap_register_dummy(c);
    if (r != 0) {
        quantity_unregister(&c->cs);
        pqlist_del(&c->pqlist_cap);
        buf_readers_changed();
        buf_realloc(REALLOC_DEL, c);
        free(c);
        zavi_status.id_cnt -= 1;
        return r;
    }
    // Linked only once its own dependencies stand, so a failed child never appears in the parent's
    // list.
    if (parent)
        pqlist_add_tail(&c->pqlist_child, &parent->pqlist_parent);
    idhash_insert(&caphash, &c->hash);
    *id = c->id;
    // The same two codes are left out in do_release_capability; the conditions must stay alike or
    // the count never returns to 0 correctly.
    if (c->cs.cap != CAP_TRANSIENT && c->cs.cap != CAP_SENSOR)
        zavi_status.usage += 1;

    // Capabilities on one ring buffer share its usrdata, so it is set up only by the first. By now
    // the capability is fully linked and counted, so a failure takes the normal release path.
    if ((c->cs.cap == CAP_SIGNAL_3S || c->cs.cap == CAP_PSIGNAL_3S) && c->rb->usrdata == nullptr) {
        r = c->cs.cap == CAP_SIGNAL_3S ? signal_3s_rbinit(c->rb) : psignal_3s_rbinit(c->rb);
        if (r != 0) {
            do_release_capability(c);
            return r;
        }
    }
    zdebug("cap_register(): cap= %d id= %d (%08x)\n", c->cs.cap, static_cast<int>(c->id),
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(c)));
    return 0;
}

// Releases the children first, then unlinks the record from every list and from its buffer before
// freeing it, so nothing is left pointing at it. The caller's pointer is invalid afterwards.
int do_release_capability(capability_t *c)
{
    release_children(c);
    pqlist_del(&c->pqlist_read);
    pqlist_del(&c->pqlist_child);
    pqlist_del(&c->pqlist_cap);
    buf_readers_changed();
    buf_realloc(REALLOC_DEL, c);
    quantity_unregister(&c->cs);
    idhash_remove(&c->hash);
    if (c->cs.cap != CAP_TRANSIENT && c->cs.cap != CAP_SENSOR && zavi_status.usage > 0) {
        zavi_status.usage -= 1;
        // Dependencies are counted as well, so measuring stops only when the last capability of
        // either kind has gone.
        if (zavi_status.usage == 0) {
            zavi_status.run = false;
            /* Nothing left to measure: the next registration tries the
             * hardware afresh. */
            zavi_status.acq_failed = false;
        }
    }
    zdebug("do_release_capability: cap= %08x id= %d usage= %d\n",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(c)), static_cast<int>(c->id),
           static_cast<int>(zavi_status.usage));
    free(c);
    return 0;
}

// Release by id as a client asks for it. Ids not found in the registry are passed to the triggers,
// and a dependency is answered as if it did not exist, because only its parent may release it.
int do_release_resource(uint32_t id)
{
    capability_t *c = cap_find(id);
    if (c == nullptr)
        return trig_release_resource(id);
    if (c->isDummy)
        return PQ_ERR_NOID;
    if (cap_is_stat(c->cs.cap))
        stat_release(id);
    else if (cap_is_psum(c->cs.cap))
        p_sum_release(id);
    else if (c->cs.cap == CAP_SENSOR)
        led_release(id);
    /* The stage that released it may have freed the record already. */
    c = cap_find(id);
    if (c)
        do_release_capability(c);
    return 0;
}

// Full reset. The ids are copied out before anything is released, because each release alters the
// hash being walked. If that copy cannot be allocated, nothing has been changed yet.
int ClearAll(void)
{
    int count = cap_hash_count();
    // The extra element keeps the size above zero, since malloc(0) may return a null pointer and
    // an empty registry would then look like a failure.
    uint32_t *ids = static_cast<uint32_t *>(malloc((count + 1) * sizeof(uint32_t)));
    if (ids == nullptr)
        return PQ_ERR_FAILED;
    int n = 0;
    for (uint32_t id = cap_hash_next_id(0); id != 0 && n < count; id = cap_hash_next_id(id))
        ids[n++] = id;
    zdebug("Usage count before ClearAll(): %d\n", static_cast<int>(zavi_status.usage));
    /* Statistics first: each is listed in the ring buffer of the capability
     * it counts, which must still exist when the statistic leaves it. */
    for (int i = 0; i < n; i++) {
        capability_t *c = cap_find(ids[i]);
        if (c != nullptr && !c->isDummy && cap_is_stat(c->cs.cap)) {
            do_release_resource(ids[i]);
            // Marks the id as done so that the second pass skips it.
            ids[i] = 0;
        }
    }
    for (int i = 0; i < n; i++)
        if (ids[i] != 0)
            do_release_resource(ids[i]);
    free(ids);
    trig_release_all();
    zdebug("Usage count before tn_clear_all(): %d\n", static_cast<int>(zavi_status.usage));
    tn_clear_all();
    zdebug("Usage count after ClearAll(): %d\n", static_cast<int>(zavi_status.usage));
    // Set outright, so the reset does not depend on the individual releases having counted down to
    // zero.
    zavi_status.usage = 0;
    zavi_status.run = false;
    zavi_status.acq_failed = false;
    /* Let the acquisition thread tear its state down before we go on. */
    while (zavi_status.initialised) {
        // The lock is given up only for the length of this delay, so that the acquisition thread
        // can run and clear initialised; holding it throughout could keep this loop waiting
        // forever.
        pq_lock_release pause(&zavi_status.sem); /* our caller holds it */
        zavi_delay(1);
    }
    zavi_delay(1000);
    return 0;
}
