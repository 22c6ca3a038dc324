/* Transient capabilities and Transient triggers: one trigger at a time is
 * armed on the board; a newer registration suspends it onto a stack, from
 * which the newest live one comes back when no trigger is armed and one
 * is released. Every armed or stacked trigger holds one reference. Callers
 * hold the daemon lock; tn_sem is taken here (or held by the caller where
 * a function says so). */
#include "pq_trans.h"

#include <fcntl.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_family.h"
#include "pq_buffer.h"
#include "pq_lock.h"
#include "pq_log.h"
#include "pq_status.h"
#include "pqdev.h"

typedef struct {
    pqlist_head_t head;
    trigger_t *trig;
} transtrig_t;

static pqlist_head_t pqlist_transtrig = PQLIST_HEAD_INIT(pqlist_transtrig);

#define TN_DATA_SIZE 24

/* ---- the stack ---- */

int tn_trig_push(trigger_t *t)
{
    transtrig_t *node = static_cast<transtrig_t *>(malloc(sizeof *node));
    if (node == nullptr)
        return PQ_ERR_FAILED;
    node->trig = t;
    pqlist_add_tail(&node->head, &pqlist_transtrig);
    return 0;
}

/* Takes the newest node, its reference going back to the caller. */
static trigger_t *take_newest(void)
{
    if (pqlist_empty(&pqlist_transtrig))
        return nullptr;
    transtrig_t *node = pqlist_entry(pqlist_transtrig.prev, transtrig_t, head);
    trigger_t *t = node->trig;
    pqlist_del(&node->head);
    free(node);
    return t;
}

int tn_trig_pop(trigger_t **out)
{
    for (;;) {
        trigger_t *t = take_newest();
        if (t == nullptr)
            return PQ_ERR_FAILED;
        t->refcount -= 1;
        if (t->deleted) {
            trig_cleanup(t);
            continue;
        }
        *out = t;
        return 0;
    }
}

int tn_trig_stack(trigger_t **out, int max)
{
    int n = 0;
    pqlist_head_t *pos, *next;
    pqlist_for_each_safe(pos, next, &pqlist_transtrig) {
        if (n < max)
            out[n] = pqlist_entry(pos, transtrig_t, head)->trig;
        n++;
    }
    return n;
}

/* Drops the stack's references to t; t is being released, so its owner
 * cleans it up afterwards. */
static void stack_remove(const trigger_t *t)
{
    pqlist_head_t *pos, *next;
    pqlist_for_each_safe(pos, next, &pqlist_transtrig) {
        transtrig_t *node = pqlist_entry(pos, transtrig_t, head);
        if (node->trig != t)
            continue;
        node->trig->refcount -= 1;
        pqlist_del(&node->head);
        free(node);
    }
}

/* ---- activation ---- */

int tn_trig_activate(trigger_t *t)
{
    if (tn_status.fd < 0)
        return PQ_ERR_TNHW;
    if (tn_status.tn_stat == TN_PROCESSING)
        return PQ_ERR_BUSY;
    int code;
    if (!isfinite(t->data.tn.level) || !isfinite(t->data.tn.holdoff) ||
        tn_level_code(t->data.tn.level, tn_status.conf.scale[t->ch], &code) != 0)
        return PQ_ERR_TRIGGER;
    int period_ns = tn_get_timeunit_ns();
    if (period_ns <= 0)
        return PQ_ERR_TNRATE;
    double d = t->data.tn.pre / (4.0 * period_ns * 1e-9) + 0.5;
    /* 65536 groups would leave a post-trigger count of 0, which the board
     * cannot take. */
    if (!isfinite(d) || d >= 65536.0 || d < 0)
        return PQ_ERR_TNPRE;
    tn_status.level = code;
    int post = 0x10000 - static_cast<int>(d);
    tn_status.post = post == 0x10000 ? 0xffff : post;
    tn_status.trig = t;
    t->refcount += 1;
    tn_status.tn_stat = TN_IDLE;
    return 0;
}

/* ---- registration and release ---- */

/* A failed registration: the trigger it suspended is armed again. */
static void restore_suspended(bool suspended)
{
    if (suspended)
        tn_status.trig = take_newest();
}

int tn_trig_register(const trigger_spec_t *spec, const unsigned char *data, uint32_t *id, int fd)
{
    if (!tn_status.sem_initialised || tn_status.bufsize_max == 0)
        return PQ_ERR_TNNOCH;
    if (spec->ch < 0 || spec->ch > 3 || spec->type != TRIG_TRANSIENT || spec->bufid != CAP_TRANSIENT ||
        spec->data_size != TN_DATA_SIZE)
        return PQ_ERR_TRIGGER;
    trigger_t *t;
    {
        pq_lock_guard lock(&tn_sem);
        bool suspended = false;
        trigger_t *armed = tn_status.trig;
        if (armed && !armed->deleted) {
            if (tn_trig_push(armed) != 0)
                return PQ_ERR_NOMEM;
            tn_status.trig = nullptr;
            suspended = true;
        }
        t = trig_new(spec, fd);
        if (t == nullptr) {
            restore_suspended(suspended);
            return PQ_ERR_NOMEM;
        }
        t->data.tn.level = pq_get_double(data);
        t->data.tn.pre = pq_get_double(data + 8);
        t->data.tn.holdoff = pq_get_double(data + 16);
        int r = tn_trig_activate(t);
        if (r != 0) {
            free(t);
            restore_suspended(suspended);
            return r;
        }
    }
    trig_hash_add(t);
    pqlist_add_tail(&t->manlist, &pqlist_manual);
    t->refcount += 1;
    *id = t->id;
    zdebug("tn_trig_register(): id= %d level= %d post= %d\n", static_cast<int>(t->id), tn_status.level,
           tn_status.post);
    return 0;
}

int tn_trig_unregister(trigger_t *t)
{
    if (!tn_status.sem_initialised)
        return PQ_ERR_FAILED;
    pq_lock_guard lock(&tn_sem);
    int r = -1;
    if (tn_status.trig == t) {
        tn_status.trig = nullptr;
        t->refcount -= 1;
        r = 0;
    } else if (tn_status.trig == nullptr) {
        /* The trigger under release never comes back itself; the newest
         * other live one is armed, and stays stacked if it cannot be. */
        stack_remove(t);
        trigger_t *next;
        if (tn_trig_pop(&next) == 0 && tn_trig_activate(next) != 0) {
            next->refcount += 1;
            if (tn_trig_push(next) != 0)
                next->refcount -= 1;
        }
    }
    return r;
}

int tn_trig_insert_manual(trigger_t *t, uint32_t *id)
{
    trigger_spec_t s;
    memset(&s, 0, sizeof s);
    s.type = TRIG_TRANSIENT;
    s.ch = t->ch;
    s.bufid = CAP_TRANSIENT;
    s.action = t->subidx0;
    s.flags = t->flags | TRF_TN_NOLEVEL;
    s.subidx0 = 0;
    s.subidx1 = t->subidx1;
    s.tstart = t->tstart;
    s.tend = t->tend;
    s.data_size = TN_DATA_SIZE;
    unsigned char d[TN_DATA_SIZE];
    pq_put_double(d, 0.0);
    pq_put_double(d + 8, 0.0);
    pq_put_double(d + 16, t->type == TRIG_MANUAL ? t->data.manual.holdoff : 0.0);
    int r = tn_trig_register(&s, d, id, t->fd);
    return r == PQ_ERR_NOMEM ? -1 : r;
}

int tn_get_start_time(timestamp_t *out)
{
    if (!tn_status.sem_initialised || tn_status.trig == nullptr)
        return PQ_ERR_FAILED;
    *out = tn_status.tlast;
    return 0;
}

/* ---- transient capabilities ---- */

static int transient_check(const capability_spec_t *spec)
{
    if (!tn_status.sem_initialised || tn_status.conf.rate == -1)
        return PQ_ERR_TNRATE;
    pq_lock_guard lock(&tn_sem);
    int r = 0;
    if (tn_status.tn_stat == TN_PROCESSING)
        r = PQ_ERR_BUSY;
    else if (spec->ch < 0 || spec->ch > 3)
        r = PQ_ERR_TNCHANNEL;
    else if (tn_status.tmp == nullptr) {
        tn_status.tmp = static_cast<unsigned char *>(malloc(TN_READ_BUFFER));
        if (tn_status.tmp == nullptr)
            r = PQ_ERR_NOMEM;
    }
    return r;
}

static int transient_register(const capability_spec_t *spec, ringbuf_t *)
{
    if (tn_setup() != 0)
        return 0;
    pq_lock_guard lock(&tn_sem);
    if (spec->bufsize > tn_status.bufsize_max)
        tn_status.bufsize_max = spec->bufsize;
    if (tn_status.fd < 0) {
        tn_status.fd = pqdev_open(PQ_TRANSIENT_PATH, O_RDWR);
        if (tn_status.fd >= 0)
            tn_reset(tn_status.fd);
    }
    return 0;
}

static void transient_unregister(const capability_spec_t *)
{
    if (!tn_status.sem_initialised)
        return;
    int n = 0;
    uint32_t *ids = nullptr;
    {
        pq_lock_guard lock(&tn_sem);
        int m = 0;
        for (int ch = 0; ch < 4; ch++) {
            ringbuf_t *rb = channel[ch].transient;
            if (rb && rb->bufsize > m)
                m = rb->bufsize;
        }
        if (m > 0) {
            if (m < tn_status.bufsize_max)
                tn_status.bufsize_max = m;
            return;
        }
        /* The last one: its triggers, the board and the read buffer go. */
        int cap = 1 + tn_trig_stack(nullptr, 0);
        ids = static_cast<uint32_t *>(malloc(sizeof(uint32_t) * static_cast<size_t>(cap)));
        if (ids == nullptr)
            zlog(LOG_CRIT, "cap_tn_unregister(): out of memory, transient triggers kept\n");
        if (tn_status.trig) {
            if (ids)
                ids[n++] = tn_status.trig->id;
            tn_status.trig->refcount -= 1;
            tn_status.trig = nullptr;
        }
        trigger_t *t;
        while (tn_trig_pop(&t) == 0)
            if (ids)
                ids[n++] = t->id;
        if (tn_status.fd >= 0)
            pqdev_close(tn_status.fd);
        tn_status.fd = -1;
        free(tn_status.tmp);
        tn_status.tmp = nullptr;
        tn_status.bufsize_max = 0;
    }
    /* Released without tn_sem: their release takes it. */
    for (int i = 0; i < n; i++)
        do_release_resource(ids[i]);
    free(ids);
}

const cap_hook_t transient_hook = {transient_check, transient_register, transient_unregister};
