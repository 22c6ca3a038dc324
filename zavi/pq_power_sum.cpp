/* Registration and release of power sums. The members are collected once,
 * at registration, in capability hash order; sums over the same members
 * share one ring buffer and one member list. A failing registration leaves
 * no trace. Command handlers, under the daemon lock. */
#include "pq_power_sum.h"

#include <stdlib.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_free.h"
#include "pq_log.h"
#include "pq_status.h"

/* Member code of each sum code, 107..113. */
static const int member_code[] = {CAP_P_TRUE_HCYCLE, CAP_P_TRUE_HCYCLE2, 19, 20, 21, 22, 23};

static bool interval_sum(int cap) { return cap >= CAP_P_SUM_3S && cap <= CAP_P_SUM_FREE; }

int p_sum_cap_check(int cap) { return cap >= CAP_P_SUM_HCYCLE && cap <= CAP_P_SUM_FREE ? 0 : -1; }

int p_sum_check_compat(const capability_spec_t *cs_sum, const capability_spec_t *cs)
{
    if (p_sum_cap_check(cs_sum->cap) != 0)
        return PQ_ERR_POWERSUM;
    if (cs->cap != member_code[cs_sum->cap - CAP_P_SUM_HCYCLE] || cs->subidx1 != cs_sum->ch)
        return PQ_ERR_POWERSUM;
    return 0;
}

int p_sum_rbinit(const capability_spec_t *spec, ringbuf_t *rb, p_sum_t *ps)
{
    if (rb->usrdata)
        return PQ_ERR_FAILED;
    if (p_sum_cap_check(spec->cap) != 0)
        return PQ_ERR_PARSE;
    if (!interval_sum(spec->cap)) {
        rb->usrdata = ps;
        return 0;
    }
    tmp_p_sum_free_t *f = static_cast<tmp_p_sum_free_t *>(calloc(1, sizeof *f));
    if (f == nullptr)
        return PQ_ERR_NOMEM;
    f->ps = ps;
    free_set_interval(f, spec->cap - CAP_P_SUM_3S, spec);
    rb->usrdata = f;
    return 0;
}

static p_sum_t *members_of(const capability_t *c)
{
    if (c->rb == nullptr || c->rb->usrdata == nullptr)
        return nullptr;
    if (interval_sum(c->cs.cap))
        return static_cast<tmp_p_sum_free_t *>(c->rb->usrdata)->ps;
    return static_cast<p_sum_t *>(c->rb->usrdata);
}

/* Descending, so the free (null) entries gather at the end. */
static int comp_ptr(const void *a, const void *b)
{
    uintptr_t x = reinterpret_cast<uintptr_t>(*static_cast<ringbuf_t *const *>(a));
    uintptr_t y = reinterpret_cast<uintptr_t>(*static_cast<ringbuf_t *const *>(b));
    return x < y ? 1 : x > y ? PQ_ERR_FAILED : 0;
}

static void sorted(ringbuf_t *const *in, ringbuf_t **out)
{
    for (int k = 0; k < P_SUM_MEMBERS; k++)
        out[k] = in[k];
    qsort(out, P_SUM_MEMBERS, sizeof *out, comp_ptr);
}

/* The ring buffer of a registered sum of the same kind over the same set
 * of member ring buffers; -1 when there is none. */
static int p_sum_search(int cap, ringbuf_t *const *rbn, ringbuf_t **rb)
{
    ringbuf_t *want[P_SUM_MEMBERS], *have[P_SUM_MEMBERS];
    sorted(rbn, want);
    for (uint32_t id = cap_hash_next_id(0); id != 0; id = cap_hash_next_id(id)) {
        capability_t *c = cap_find(id);
        if (c == nullptr || c->cs.cap != cap)
            continue;
        p_sum_t *ps = members_of(c);
        if (ps == nullptr)
            continue;
        sorted(ps->rbn, have);
        bool same = true;
        for (int k = 0; k < P_SUM_MEMBERS && same; k++)
            same = want[k] == have[k];
        if (same) {
            *rb = c->rb;
            return 0;
        }
    }
    return PQ_ERR_FAILED;
}

static int collect_members(const capability_spec_t *cs, p_sum_t *ps)
{
    int n = 0;
    for (uint32_t id = cap_hash_next_id(0); id != 0; id = cap_hash_next_id(id)) {
        capability_t *m = cap_find(id);
        if (m == nullptr || m->isDummy || m->rb == nullptr || p_sum_check_compat(cs, &m->cs) != 0)
            continue;
        if (n == P_SUM_MEMBERS)
            return PQ_ERR_POWERSUM_COUNT;
        ps->rbn[n] = m->rb;
        ps->idn[n] = m->id;
        n++;
    }
    return n == 0 ? PQ_ERR_POWERSUM_COUNT : 0;
}

static void free_user_data(int cap, ringbuf_t *rb)
{
    void *u = rb->usrdata;
    rb->usrdata = nullptr;
    if (u && interval_sum(cap))
        free(static_cast<tmp_p_sum_free_t *>(u)->ps);
    free(u);
}

/* A fresh ring buffer for the sum with its member list, or the one of an
 * identical sum grown for this reader. */
static int attach_ring(capability_t *c, p_sum_t *ps, bool *fresh)
{
    ringbuf_t *shared = nullptr;
    *fresh = p_sum_search(c->cs.cap, ps->rbn, &shared) != 0;
    if (!*fresh) {
        c->rb = shared;
        int r = buf_realloc(REALLOC_ADD, c);
        if (r != 0)
            c->rb = nullptr;
        return r;
    }
    int r = buf_alloc(c, 1, &c->rb);
    if (r != 0)
        return r;
    buf_add_calc(c->cs.cap, c->rb);
    /* The sum follows the grid of its first member's channel. */
    c->rb->ch = ps->rbn[0]->ch;
    r = p_sum_rbinit(&c->cs, c->rb, ps);
    if (r != 0) {
        buf_realloc(REALLOC_DEL, c);
        c->rb = nullptr;
    }
    return r;
}

static void release_children(capability_t *c)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &c->pqlist_parent)
        do_release_capability(pqlist_entry(pos, capability_t, pqlist_child));
}

/* Every member stays registered, as an internal child of the sum, so that
 * its ring buffer lives as long as the sum even when its client lets go. */
static int register_members(capability_t *c, const p_sum_t *ps)
{
    for (int k = 0; k < P_SUM_MEMBERS && ps->idn[k] != 0; k++) {
        capability_t *m = cap_find(ps->idn[k]);
        if (m == nullptr)
            return PQ_ERR_NOID;
        capability_spec_t d = m->cs;
        d.bufsize = 1;
        d.buftime = 0;
        uint32_t id = 0;
        int r = cap_register(&d, &id, c);
        if (r != 0)
            return r;
    }
    return 0;
}

int p_sum_register(capability_spec_t *cs, uint32_t *id)
{
    if (p_sum_cap_check(cs->cap) != 0)
        return PQ_ERR_UNSUPPORTED_CAP;
    int r = cap_free_check(cs);
    if (r != 0)
        return r;
    p_sum_t *ps = static_cast<p_sum_t *>(calloc(1, sizeof *ps));
    capability_t *c = cap_new(cs);
    if (ps == nullptr || c == nullptr) {
        free(ps);
        free(c);
        return PQ_ERR_NOMEM;
    }
    bool fresh = false;
    r = collect_members(cs, ps);
    if (r == 0)
        r = attach_ring(c, ps, &fresh);
    if (r != 0) {
        free(ps);
        free(c);
        return r;
    }
    cap_free_register(cs);
    c->writeHalf = cap_write_half(cs);
    c->rptr = c->rb->wptr;
    c->empty = true;
    c->lost = 0;
    pqlist_add_tail(&c->pqlist_cap, &c->rb->pqlist_cap);
    buf_readers_changed();
    cap_no_ns(&c->cs, &c->no_ns);
    c->id = zavi_status.id_cnt++;
    c->hash.id = c->id;

    r = register_members(c, ps);
    if (r != 0) {
        release_children(c);
        cap_free_unregister(cs);
        pqlist_del(&c->pqlist_cap);
        buf_readers_changed();
        if (fresh)
            free_user_data(cs->cap, c->rb);
        else
            free(ps);
        buf_realloc(REALLOC_DEL, c);
        free(c);
        zavi_status.id_cnt -= 1;
        return r;
    }
    if (!fresh)
        free(ps);
    idhash_insert(&caphash, &c->hash);
    *id = c->id;
    zavi_status.usage += 1;
    zdebug("p_sum_register(): cap= %d id= %d (%08x)\n", cs->cap, static_cast<int>(c->id),
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(c)));
    return 0;
}

int p_sum_release(uint32_t id)
{
    capability_t *c = cap_find(id);
    if (c == nullptr || p_sum_cap_check(c->cs.cap) != 0)
        return PQ_ERR_NOID;
    ringbuf_t *rb = c->rb;
    if (rb == nullptr)
        return 0;
    int readers = 0;
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &rb->pqlist_cap)
        readers++;
    /* Another sum over the same members still reads the ring. */
    if (readers >= 2)
        return 0;
    free_user_data(c->cs.cap, rb);
    return 0;
}
