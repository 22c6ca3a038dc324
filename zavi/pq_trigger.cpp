/* The trigger registry: registration and release of triggers, the
 * Compound operation code, the event table with its creation and linking
 * rule, the queue of event ids to push, and the trigger and event replies.
 * Every function runs with the daemon lock held. */
#include "pq_trigger.h"

#include <stdlib.h>
#include <string.h>

#include "pq_buffer.h"
#include "pq_calc.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_clock.h"
#include "pq_field.h"
#include "pq_log.h"
#include "pq_protocol.h"
#include "pq_socket.h"
#include "pq_status.h"
#include "pq_util.h"

// Keeps triggers and events in two hash tables whose ids come from one counter,
// zavi_status.id_cnt. trig_register() checks a request, decodes its data and hooks the trigger to
// the ring buffer of a capability it registers for itself. trig_event() turns a trigger's start or
// end into an event, pairs the two and queues pushes, and event_reply() sends an event and
// normally consumes it. Lifetime rests on refcount: the registration, each event and each compound
// use hold references. Releasing a trigger therefore only marks it deleted, and trig_cleanup()
// frees it once the last reference is gone.
pqlist_head_t pqlist_event_read = PQLIST_HEAD_INIT(pqlist_event_read);
pqlist_head_t pqlist_compound = PQLIST_HEAD_INIT(pqlist_compound);
pqlist_head_t pqlist_manual = PQLIST_HEAD_INIT(pqlist_manual);
// Raised by tn_record_start() when the armed transient trigger is an operand of a compound.
bool checkCompound = false;

static idhash_t trhash;
static idhash_t evhash;

/* Fixed data-block sizes by type; 0 for types of variable or no size. */
static const int32_t data_sizes[] = {40, 28, 16, 16, 16, 16, 0, 16, 0, 24, 8};

trigger_t *find_trigger_by_id(uint32_t id)
{
    idhash_node_t *n = idhash_find(&trhash, id);
    return n ? idhash_entry(n, trigger_t, hash) : nullptr;
}

event_t *find_event_by_id(uint32_t id)
{
    idhash_node_t *n = idhash_find(&evhash, id);
    return n ? idhash_entry(n, event_t, hash) : nullptr;
}

int trig_hash_count(void) { return idhash_count(&trhash); }
int event_hash_count(void) { return idhash_count(&evhash); }

// Walks the table by id: start with 0, pass back each returned id, stop at 0. Zero marks the end,
// so it cannot serve as a trigger id.
uint32_t trig_hash_next_id(uint32_t after)
{
    idhash_node_t *n = idhash_next(&trhash, after);
    return n ? n->id : 0;
}

uint32_t event_hash_next_id(uint32_t after)
{
    idhash_node_t *n = idhash_next(&evhash, after);
    return n ? n->id : 0;
}

int trig_data_size_check(int type, int bufid, int32_t data_size)
{
    // This code is told apart from the other failures by trig_register(), which turns it into
    // PQ_ERR_TRIGGER for its client.
    if (data_size <= 0)
        return PQ_ERR_TIMEOUT;
    // The transient buffer decides the layout whatever type was sent, so such a request is
    // measured against the transient block.
    if (bufid == CAP_TRANSIENT)
        type = TRIG_TRANSIENT;
    // A compound block is operation code followed by an 8-byte holdoff, so 9 bytes is the least
    // that leaves one byte of code.
    if (type == TRIG_COMPOUND)
        return (data_size <= 8 || data_size > TRIG_COMPOUND_MAX_SIZE) ? PQ_ERR_PARSE : 0;
    // The range test must come before the table lookup. A type whose entry is 0 can never match,
    // because data_size is positive here.
    if (type < 0 || type > TRIG_MANUAL || type == TRIG_DIGITAL || data_sizes[type] != data_size)
        return PQ_ERR_TRIGGER;
    return 0;
}

// Queues an event id for a later push to fd. A negative fd means that no client is left to tell.
// When memory runs out only the push is lost; the event itself stays in the table and can still be
// read by id.
void trig_write_evid(int fd, uint32_t evid)
{
    if (fd < 0)
        return;
    evdata_t *ev = static_cast<evdata_t *>(malloc(sizeof *ev));
    if (ev == nullptr) {
        zlog(LOG_CRIT, "trig_write_evid(): out of memory\n");
        return;
    }
    ev->fd = fd;
    ev->evid = evid;
    pqlist_add_tail(&ev->list, &pqlist_event_read);
}

// Detaches the triggers of a closed connection without releasing them. The system reuses
// descriptor numbers, so a trigger that kept the old one would push its new events to an unrelated
// later client.
void trig_forget_fd(int fd)
{
    for (idhash_node_t *n = idhash_next(&trhash, 0); n; n = idhash_next(&trhash, n->id)) {
        trigger_t *t = idhash_entry(n, trigger_t, hash);
        if (t->fd == fd)
            t->fd = -1;
    }
}

// trig_new() initialises all three nodes, so a list the trigger never joined is unaffected.
// Release may already have unlinked a node, so pqlist_del() has to tolerate a second call on it.
static void unlink_trigger(trigger_t *t)
{
    pqlist_del(&t->chlist);
    pqlist_del(&t->complist);
    pqlist_del(&t->manlist);
}

static void release_own_capabilities(trigger_t *t)
{
    if (t->using_id == 0)
        return;
    // Looked up by id rather than through a kept pointer, since the capability may have gone
    // before the trigger.
    capability_t *c = cap_find(t->using_id);
    if (c)
        do_release_capability(c);
    t->using_id = 0;
}

// Frees the trigger only when no reference is left, so callers drop their reference first and must
// not touch t afterwards. For a compound this goes on to drop its operands, which may free them
// too; operands are never compounds themselves, so the recursion ends after one level.
void trig_cleanup(trigger_t *t)
{
    if (t == nullptr || t->refcount > 0)
        return;
    zdebug("trig_cleanup(): trig id= %d removed\n", static_cast<int>(t->id));
    unlink_trigger(t);
    idhash_remove(&t->hash);
    release_own_capabilities(t);
    if (t->start_event)
        t->start_event->trig = nullptr;
    free(t->usrdata);
    if (t->type == TRIG_COMPOUND)
        trig_unregister_compound(t);
    free(t);
}

// Checks postfix code by tracking the stack depth it would produce: 4 pushes the trigger whose id
// follows, 1 replaces the top value, and 0, 2 and 3 combine two values into one. Two operands and
// a combining code take 5 + 5 + 1 = 11 bytes, with depth going 1, 2, 1. The ids in ops are
// rewritten in host order, so the caller passes a scratch copy. On failure no reference has been
// taken and the caller just frees t.
int trig_register_compound(trigger_t *t, unsigned char *ops, int size)
{
    int depth = 0, max_depth = 0;
    int i = 0;
    while (i < size) {
        unsigned char op = ops[i];
        if (op > 4)
            return PQ_ERR_PARSE;
        if (op == 1) {
            if (depth < 1)
                return PQ_ERR_PARSE;
            i += 1;
        } else if (op != 4) {
            if (depth < 2)
                return PQ_ERR_PARSE;
            depth -= 1;
            i += 1;
        } else {
            // An operand needs its code byte plus four id bytes; a shorter rest would make the id
            // read run past the block.
            if (size - i < 5)
                return PQ_ERR_PARSE;
            uint32_t id = pq_get_u32(ops + i + 1);
            memcpy(ops + i + 1, &id, 4);
            trigger_t *op_t = find_trigger_by_id(id);
            // Refusing compounds as operands rules out cycles of references, which would never
            // drop to zero.
            if (op_t == nullptr || op_t->deleted || op_t->type == TRIG_COMPOUND)
                return PQ_ERR_TRIGGER;
            depth += 1;
            if (depth > max_depth)
                max_depth = depth;
            i += 5;
        }
    }
    // Exactly one value must remain as the result; two operands without a combining code end at
    // depth 2 and are refused.
    if (depth != 1)
        return PQ_ERR_PARSE;
    if (max_depth > TRIG_COMPOUND_MAX_DEPTH)
        return PQ_ERR_NESTING;
    unsigned char *copy = static_cast<unsigned char *>(malloc(static_cast<size_t>(size)));
    if (copy == nullptr)
        return PQ_ERR_NOMEM;
    memcpy(copy, ops, static_cast<size_t>(size));
    t->data.compound.ops = copy;
    t->data.compound.ops_size = size;
    // References are taken in a second pass, after the last possible failure, so there is nothing
    // to undo on an error. An operand named twice is counted twice, and trig_unregister_compound()
    // drops it twice in the same way.
    for (i = 0; i < size; i += (copy[i] == 4) ? 5 : 1) {
        if (copy[i] != 4)
            continue;
        uint32_t id;
        memcpy(&id, copy + i + 1, 4);
        trigger_t *op_t = find_trigger_by_id(id);
        op_t->refcount += 1;
        op_t->comp_refcount += 1;
    }
    pqlist_add_tail(&t->complist, &pqlist_compound);
    // The registration's own reference; trig_register() adds one only for the other types.
    t->refcount += 1;
    return 0;
}

// Undoes the operand references of trig_register_compound(). The lookup by id normally succeeds
// because the reference being dropped has kept the operand in the table.
int trig_unregister_compound(trigger_t *t)
{
    unsigned char *ops = t->data.compound.ops;
    int size = t->data.compound.ops_size;
    for (int i = 0; ops && i < size; i += (ops[i] == 4) ? 5 : 1) {
        if (ops[i] != 4)
            continue;
        uint32_t id;
        memcpy(&id, ops + i + 1, 4);
        trigger_t *op_t = find_trigger_by_id(id);
        if (op_t == nullptr) {
            zlog(LOG_CRIT, "trig_unregister_compound(): trigger not found\n");
            continue;
        }
        op_t->refcount -= 1;
        op_t->comp_refcount -= 1;
        // An operand released by its client stayed on its buffer's list for the sake of the
        // compounds. The last compound use is gone now, so it leaves that list before the cleanup.
        if (op_t->deleted && op_t->comp_refcount == 0)
            pqlist_del(&op_t->chlist);
        trig_cleanup(op_t);
    }
    free(ops);
    t->data.compound.ops = nullptr;
    t->data.compound.ops_size = 0;
    return 0;
}

/* Converts the type's big-endian data block into the trigger record. */
static void decode_data(trigger_t *t, const unsigned char *d)
{
    switch (t->type) {
    case TRIG_DSI:
        t->data.dsi.level = pq_get_double(d);
        t->data.dsi.hysteresis = pq_get_double(d + 8);
        t->data.dsi.rated = pq_get_double(d + 16);
        t->data.dsi.tlimit = pq_get_double(d + 24);
        t->data.dsi.holdoff = pq_get_double(d + 32);
        break;
    case TRIG_LEVEL:
        t->data.level.slope = pq_get_i32(d);
        t->data.level.level = pq_get_double(d + 4);
        t->data.level.hysteresis = pq_get_double(d + 12);
        t->data.level.holdoff = pq_get_double(d + 20);
        break;
    case TRIG_SIGNALFORM:
    case TRIG_PHASE:
    case TRIG_SLEWRATE:
    case TRIG_SIGFORMCHANGE:
        /* The four share one layout: a threshold, then the holdoff. */
        t->data.sigform.delta = pq_get_double(d);
        t->data.sigform.holdoff = pq_get_double(d + 8);
        break;
    case TRIG_TIMESTAMP:
        t->data.timetr.start = pq_get_timestamp(d);
        t->data.timetr.rep = pq_get_timestamp(d + 8);
        break;
    case TRIG_MANUAL:
        t->data.manual.holdoff = pq_get_double(d);
        break;
    default:
        break;
    }
}

/* Registers the trigger's own capability {ch, code, sub-indices}. */
static int register_own_capability(trigger_t *t, int code, uint32_t *id)
{
    capability_spec_t cs{};
    cs.ch = t->ch;
    cs.cap = code;
    cs.subidx0 = t->subidx0;
    cs.subidx1 = t->subidx1;
    cs.bufsize = 1;
    int r = cap_register(&cs, id, nullptr);
    if (r != 0)
        return r;
    capability_t *c = cap_find(*id);
    c->isDummy = true; /* a client cannot release it by id */
    buf_readers_changed();
    return 0;
}

// Builds a bare record from the request: zeroed, with no references, in no list or table and
// without an id. Until it is hashed, a failing caller can simply free() it.
trigger_t *trig_new(const trigger_spec_t *spec, int fd)
{
    trigger_t *t = static_cast<trigger_t *>(calloc(1, sizeof *t));
    if (t == nullptr)
        return nullptr;
    t->type = spec->type;
    t->ch = spec->ch;
    t->bufid = spec->bufid;
    t->action = spec->action;
    t->flags = spec->flags;
    t->subidx0 = spec->subidx0;
    t->subidx1 = spec->subidx1;
    t->tstart = spec->tstart;
    t->tend = spec->tend;
    // True when both ends of the time window are equal, for example when both are zero.
    t->toff = spec->tstart.sec == spec->tend.sec && spec->tstart.ns == spec->tend.ns;
    t->fd = fd;
    pqlist_init(&t->chlist);
    pqlist_init(&t->complist);
    pqlist_init(&t->manlist);
    return t;
}

// The order of steps decides the error handling. Up to the point where the id is drawn the trigger
// is in no table, so an error frees it directly; after that, only trig_cleanup() can take it
// apart.
int trig_register(const trigger_spec_t *spec, const unsigned char *data, uint32_t *id, int fd)
{
    // Transient requests leave before the checks below; tn_trig_register() does its own checks,
    // including the data size.
    if (spec->bufid == CAP_TRANSIENT || spec->type == TRIG_TRANSIENT)
        return tn_trig_register(spec, data, id, fd);
    if (cap_is_psum(spec->bufid) && spec->ch >= interconnection.n)
        return PQ_ERR_CHANNEL;
    if (spec->type == TRIG_DSI && spec->bufid != CAP_RMS_HCYCLE2 && spec->bufid != CAP_RMS_HCYCLE)
        return PQ_ERR_TRIGGER;
    if (free_cap_check(spec->bufid) == 0)
        return PQ_ERR_FREEINT;
    int r = trig_data_size_check(spec->type, spec->bufid, spec->data_size);
    if (r != 0)
        return r == PQ_ERR_TIMEOUT ? PQ_ERR_TRIGGER : r;

    trigger_t *t = trig_new(spec, fd);
    if (t == nullptr)
        return PQ_ERR_NOMEM;

    if (t->type == TRIG_COMPOUND) {
        // The code fills the block up to the last 8 bytes, which hold the holdoff. With data_size
        // 19, n is 11 and the holdoff is read from offset 11.
        int n = spec->data_size - 8;
        unsigned char *ops = static_cast<unsigned char *>(malloc(static_cast<size_t>(n)));
        if (ops == nullptr) {
            free(t);
            return PQ_ERR_NOMEM;
        }
        memcpy(ops, data, static_cast<size_t>(n));
        r = trig_register_compound(t, ops, n);
        free(ops);
        if (r != 0) {
            free(t);
            return r;
        }
        t->data.compound.holdoff = pq_get_double(data + n);
    } else {
        decode_data(t, data);
    }

    // Compound triggers work on other triggers and manual ones are fired by request, so neither
    // needs a capability or a ring buffer.
    bool watches = t->type != TRIG_COMPOUND && t->type != TRIG_MANUAL;
    ringbuf_t *rb = nullptr;
    if (watches) {
        r = register_own_capability(t, t->bufid, &t->using_id);
        if (r != 0) {
            free(t);
            return r;
        }
        capability_t *c = cap_find(t->using_id);
        rb = c->rb;
        // Without a ring buffer there is no trigger list to join. The capability was already
        // registered and has to be given back before t is freed.
        if (rb == nullptr) {
            do_release_capability(c);
            free(t);
            return PQ_ERR_UNSUPPORTED_CAP;
        }
    }
    if (t->type == TRIG_MANUAL)
        pqlist_add_tail(&t->manlist, &pqlist_manual);

    t->id = zavi_status.id_cnt++;
    t->hash.id = t->id;
    if (watches)
        pqlist_add_tail(&t->chlist, &rb->pqlist_trig);
    if (t->type != TRIG_COMPOUND)
        t->refcount += 1;
    idhash_insert(&trhash, &t->hash);

    if (t->type == TRIG_DSI && t->data.dsi.rated <= 0) {
        /* The sliding reference is fed by the channel's 10/12-cycle RMS. */
        uint32_t id2 = 0;
        r = register_own_capability(t, CAP_RMS_200MS, &id2);
        if (r != 0) {
            // The trigger is already hashed and linked to its buffer, so a plain free() would
            // leave dangling entries. Clearing the registration's reference lets trig_cleanup()
            // undo all of it, the first capability included.
            t->refcount = 0;
            trig_cleanup(t);
            return r;
        }
        // The trigger remembers only using_id, so this link to the parent capability is the only
        // record that ties the second one to it.
        capability_t *parent = cap_find(t->using_id);
        capability_t *child = cap_find(id2);
        pqlist_add_tail(&child->pqlist_child, &parent->pqlist_parent);
    }
    *id = t->id;
    return 0;
}

// Gives a trigger made outside trig_register() its id and makes it findable. It takes no
// reference; tn_trig_register() adds the registration's reference itself.
void trig_hash_add(trigger_t *t)
{
    t->id = zavi_status.id_cnt++;
    t->hash.id = t->id;
    idhash_insert(&trhash, &t->hash);
}

// Start and end events of the other two types are never paired, so their eventid stays 0.
static bool start_event_linked(int type)
{
    return type != TRIG_TIMESTAMP && type != TRIG_COMPOUND;
}

// Creates an event if the trigger's action asks for one, and returns null if not, if the trigger
// is deleted or if memory runs out. The table owns the returned event, which can vanish as soon as
// it is read or released. data must point to the struct that matches the trigger's type; with null
// the event data stays zero.
event_t *trig_event(trigger_t *t, int end, timestamp_t time, const void *data, uint32_t extra_flags)
{
    if (t->deleted)
        return nullptr;
    int bit = end ? TRA_END_PUSH : TRA_START_PUSH;
    // The start of a compound is recorded only when its push was asked for; for the rest,
    // TRA_EVENTS alone is enough.
    if (t->type == TRIG_COMPOUND && !end) {
        if (!(t->action & TRA_START_PUSH))
            return nullptr;
    } else if (!(t->action & (TRA_EVENTS | bit))) {
        return nullptr;
    }
    event_t *e = static_cast<event_t *>(calloc(1, sizeof *e));
    if (e == nullptr)
        return nullptr;
    e->id = zavi_status.id_cnt;
    e->hash.id = e->id;
    e->trigid = t->id;
    e->type = t->type;
    e->flags = (end ? EVF_END : EVF_START) | extra_flags;
    e->time = time;
    if (data)
        memcpy(&e->data, data,
               t->type == TRIG_DSI ? sizeof(dsi_ev_t) : t->type == TRIG_TRANSIENT ? sizeof(tn_ev_t) : sizeof(comp_ev_t));
    if (!end) {
        if (start_event_linked(t->type)) {
            e->trig = t;
            t->start_event = e;
        }
    } else if (t->start_event) {
        // The two events point at each other: with start 40 and end 41, the end gets eventid 40
        // and the start 41. The start also takes over the end's data, so reading either one gives
        // the final values. Unlinking them lets the next start begin a new pair.
        event_t *s = t->start_event;
        e->eventid = s->id;
        s->eventid = e->id;
        s->data = e->data;
        s->trig = nullptr;
        t->start_event = nullptr;
    }
    // Uses the status the trigger has at this moment, so a caller that wants it to count sets
    // t->status beforehand, as tn_event_end() does.
    if (!(t->flags & TRF_NEVER_FLAGGED) && t->type != TRIG_MANUAL && (t->status & zavi_status.flagging_mask))
        e->flags |= EVF_FLAGGED;
    idhash_insert(&evhash, &e->hash);
    zavi_status.id_cnt += 1;
    // Each event keeps its trigger in memory, even after the trigger's release; delete_event()
    // gives this reference back.
    t->refcount += 1;
    if (t->action & bit)
        trig_write_evid(t->fd, e->id);
    return e;
}

static void delete_event(event_t *e)
{
    // The trigger is found by trigid because e->trig is set only on a start event still waiting
    // for its end.
    trigger_t *t = find_trigger_by_id(e->trigid);
    // Without this the next end event would write its link into freed memory. After it, that end
    // event is simply created unpaired.
    if (e->trig)
        e->trig->start_event = nullptr;
    idhash_remove(&e->hash);
    free(e);
    if (t) {
        t->refcount -= 1;
        trig_cleanup(t);
    }
}

// Drops the registration's reference. A trigger with unread events, or one that a compound uses,
// remains in the table marked deleted until those are gone too.
static int release_trigger(trigger_t *t)
{
    if (t->deleted)
        return PQ_ERR_NOID;
    t->refcount -= 1;
    // A trigger still used by a compound stays on its buffer's list, so that it goes on being
    // evaluated for that compound.
    if (t->type == TRIG_COMPOUND)
        pqlist_del(&t->complist);
    else if (t->comp_refcount == 0)
        pqlist_del(&t->chlist);
    if (t->type == TRIG_TRANSIENT)
        tn_trig_unregister(t);
    // Must be set before the cleanup, which may free t. If the record survives, the mark makes a
    // second release fail with PQ_ERR_NOID and stops trig_event() from adding events.
    t->deleted = true;
    trig_cleanup(t);
    return 0;
}

// Triggers and events draw ids from the same counter, so one id can be tried in both tables
// without confusion.
int trig_release_resource(uint32_t id)
{
    trigger_t *t = find_trigger_by_id(id);
    if (t)
        return release_trigger(t);
    event_t *e = find_event_by_id(id);
    if (e == nullptr)
        return PQ_ERR_NOID;
    delete_event(e);
    return 0;
}

void trig_release_all(void)
{
    /* Compounds first, so that their operands are free to go. */
    for (int pass = 0; pass < 2; pass++) {
        uint32_t id = trig_hash_next_id(0);
        while (id != 0) {
            trigger_t *t = find_trigger_by_id(id);
            uint32_t next = trig_hash_next_id(id);
            if (!t->deleted && ((t->type == TRIG_COMPOUND) == (pass == 0)))
                release_trigger(t);
            id = next;
        }
    }
    // Starts from the first event again after each deletion, so no id is used once its event is
    // gone. Dropping the last event of a released trigger also frees that trigger.
    for (uint32_t id = event_hash_next_id(0); id != 0; id = event_hash_next_id(0))
        delete_event(find_event_by_id(id));
}

// As long as time0 is zero there is no reference to convert cdata.ticks with, so the system clock
// stands in.
timestamp_t trig_now(void)
{
    if (cdata.time0.sec == 0 && cdata.time0.ns == 0)
        return zavi_now();
    timestamp_t now;
    calc_time(cdata.ticks0, &cdata.time0, cdata.ticks, &now, cdata.ns24_per_tick);
    return now;
}

// Sends a fixed header that ends with the block size, then the data block in the layout
// registration accepts. Errors are returned before anything is sent, so the caller can still
// answer with an error code.
int trig_reply(int fd, uint32_t id, int with_id)
{
    trigger_t *t = find_trigger_by_id(id);
    if (t == nullptr)
        return PQ_ERR_NOID;
    unsigned char d[40];
    const unsigned char *block = d;
    // An out-of-range type is mapped to entry 8, whose size is 0, so the table is never read
    // outside its bounds; the switch then rejects it.
    int size = data_sizes[t->type < 0 || t->type > TRIG_MANUAL ? 8 : t->type];
    unsigned char *compound = nullptr;
    switch (t->type) {
    case TRIG_DSI:
        pq_put_double(d, t->data.dsi.level);
        pq_put_double(d + 8, t->data.dsi.hysteresis);
        pq_put_double(d + 16, t->data.dsi.rated);
        pq_put_double(d + 24, t->data.dsi.tlimit);
        pq_put_double(d + 32, t->data.dsi.holdoff);
        break;
    case TRIG_LEVEL:
        pq_put_i32(d, t->data.level.slope);
        pq_put_double(d + 4, t->data.level.level);
        pq_put_double(d + 12, t->data.level.hysteresis);
        pq_put_double(d + 20, t->data.level.holdoff);
        break;
    case TRIG_SIGNALFORM:
    case TRIG_PHASE:
    case TRIG_SLEWRATE:
    case TRIG_SIGFORMCHANGE:
        pq_put_double(d, t->data.sigform.delta);
        pq_put_double(d + 8, t->data.sigform.holdoff);
        break;
    case TRIG_TIMESTAMP:
        pq_put_timestamp(d, t->data.timetr.start);
        pq_put_timestamp(d + 8, t->data.timetr.rep);
        break;
    case TRIG_TRANSIENT:
        pq_put_double(d, t->data.tn.level);
        pq_put_double(d + 8, t->data.tn.pre);
        pq_put_double(d + 16, t->data.tn.holdoff);
        break;
    case TRIG_MANUAL:
        pq_put_double(d, t->data.manual.holdoff);
        break;
    case TRIG_COMPOUND: {
        int n = t->data.compound.ops_size;
        size = n + 8;
        compound = static_cast<unsigned char *>(malloc(static_cast<size_t>(size)));
        if (compound == nullptr)
            return PQ_ERR_NOMEM;
        memcpy(compound, t->data.compound.ops, static_cast<size_t>(n));
        // The stored ids are in host order and go back to big-endian in the copy only; the
        // trigger's own code must stay as it is for later lookups.
        for (int i = 0; i < n; i += (compound[i] == 4) ? 5 : 1) {
            if (compound[i] != 4)
                continue;
            uint32_t op;
            memcpy(&op, compound + i + 1, 4);
            pq_put_u32(compound + i + 1, op);
        }
        pq_put_double(compound + n, t->data.compound.holdoff);
        block = compound;
        break;
    }
    default:
        return PQ_ERR_TRIGGER;
    }
    reply_t r;
    reply_begin(&r);
    if (with_id)
        reply_u32(&r, id);
    const int32_t head[] = {t->type, t->ch, t->bufid, t->action, static_cast<int32_t>(t->flags), t->subidx0,
                            t->subidx1, t->tstart.sec, static_cast<int32_t>(t->tstart.ns), t->tend.sec,
                            static_cast<int32_t>(t->tend.ns), size};
    for (int32_t w : head)
        reply_i32(&r, w);
    reply_send(fd, &r);
    write_swbuf_unlocked(fd, block, static_cast<size_t>(size));
    free(compound);
    return 0;
}

// Sends an event and, unless hold is set, deletes it, so it can be read once. That may also free a
// trigger already released whose last reference this was.
int event_reply(int fd, uint32_t id, int with_id, int hold)
{
    event_t *e = find_event_by_id(id);
    if (e == nullptr)
        return PQ_ERR_NOID;
    // A start event without its end reports the time elapsed so far: one from second 100 read at
    // second 103 shows 3 s. When the end arrives, trig_event() overwrites this with the final
    // data.
    if ((e->flags & EVF_START) && e->eventid == 0 && e->type != TRIG_TRANSIENT) {
        timestamp_t d = sub_time(trig_now(), e->time);
        if (e->type == TRIG_DSI)
            e->data.dsi.duration = d;
        else
            e->data.comp.duration = d;
    }
    reply_t r;
    reply_begin(&r);
    if (with_id)
        reply_u32(&r, id);
    // The size must equal what is written below: two doubles and a time make 24, a channel, a
    // double and a time make 20, and a double and a time make 16.
    int size = e->type == TRIG_DSI ? 24 : e->type == TRIG_TRANSIENT ? 20 : (e->type >= 1 && e->type <= 10) ? 16 : 0;
    reply_i32(&r, e->type);
    reply_u32(&r, e->trigid);
    reply_u32(&r, e->eventid);
    reply_u32(&r, e->flags);
    reply_i32(&r, e->time.sec);
    reply_u32(&r, e->time.ns);
    reply_i32(&r, size);
    if (e->type == TRIG_DSI) {
        reply_double(&r, e->data.dsi.ures);
        reply_double(&r, e->data.dsi.depth);
        reply_i32(&r, e->data.dsi.duration.sec);
        reply_u32(&r, e->data.dsi.duration.ns);
    } else if (e->type == TRIG_TRANSIENT) {
        reply_i32(&r, e->data.tn.ch);
        reply_double(&r, e->data.tn.value);
        reply_i32(&r, e->data.tn.duration.sec);
        reply_u32(&r, e->data.tn.duration.ns);
    } else if (size == 16) {
        reply_double(&r, e->data.comp.value);
        reply_i32(&r, e->data.comp.duration.sec);
        reply_u32(&r, e->data.comp.duration.ns);
    }
    reply_send(fd, &r);
    if (!hold)
        delete_event(e);
    return 0;
}

// An id that belongs to a trigger of another type gets the same PQ_ERR_NOID as an unknown one.
int trig_manual_by_id(uint32_t id)
{
    trigger_t *t = find_trigger_by_id(id);
    if (t == nullptr || t->type != TRIG_MANUAL)
        return PQ_ERR_NOID;
    trig_proc_manual(t);
    return 0;
}
