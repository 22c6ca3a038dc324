/* Statistics over harmonic groups: one hidden statistic per order of the
 * group, whose results the group statistic stores as one time step of
 * consecutive values, first order first. */
#include <stdlib.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_en50160.h"
#include "pq_fft.h"

// Any nonzero dummy sets the flag. Fails when the statistic's id is no longer registered, so call
// it before the id is released.
int stat_set_dummy(int dummy, const stat_t *stat)
{
    capability_t *c = cap_find(stat->id);
    if (c == nullptr)
        return PQ_ERR_FAILED;
    c->isDummy = dummy != 0;
    buf_readers_changed();
    return 0;
}

// Clears each member's flag while its id can still be looked up, then releases the id. The array
// itself stays with the caller.
static void release_members(stat_t **members, int n)
{
    for (int i = 0; i < n; i++) {
        uint32_t id = members[i]->id;
        stat_set_dummy(0, members[i]);
        do_release_resource(id);
    }
}

int stat_register_harm_group(const capability_spec_t *cs, stat_t *stat)
{
    capability_t *src = cap_find(static_cast<uint32_t>(cs->ch));
    if (src == nullptr)
        return PQ_ERR_NOID;
    if (cap_is_harm_group(&src->cs) != 0)
        return PQ_ERR_FAILED;
    if (cs->cap != CAP_MIN && cs->cap != CAP_MAX && cs->cap != CAP_AVERAGE && cs->cap != CAP_MAX_LINK)
        return PQ_ERR_GROUP;
    int first = 0, last = 0;
    cap_harm_group_get_idx(&src->cs, &first, &last);
    int n = last - first + 1;
    // The ring must hold whole time steps: orders 2 to 5 give n = 4, so a bufsize of 12 holds
    // three steps and 10 is refused. Testing n first keeps the remainder from dividing by zero.
    if (n <= 0 || cs->bufsize % n != 0)
        return PQ_ERR_GROUP;
    stat_t **members = static_cast<stat_t **>(calloc(static_cast<size_t>(n), sizeof *members));
    if (members == nullptr)
        return PQ_ERR_NOMEM;
    capability_spec_t cs1 = *cs;
    // One value is enough, as proc_stat_harm_group() reads the members' running state, not their
    // rings.
    cs1.bufsize = 1;
    capability_spec_t ch_spec = src->cs;
    ch_spec.bufsize = 1;
    ch_spec.buftime = 0;
    int done = 0, r = 0;
    for (int h = first; h <= last; h++) {
        cap_harm_group_set_idx(&ch_spec, h, 0);
        uint32_t id_h = 0;
        r = cap_register(&ch_spec, &id_h, nullptr);
        if (r != 0)
            break;
        cs1.ch = static_cast<int32_t>(id_h);
        uint32_t sid = 0;
        stat_t *s_h = nullptr;
        r = stat_register(&cs1, &sid, &s_h);
        if (r == 0) {
            stat_set_dummy(1, s_h);
            members[done++] = s_h;
        }
        // Released whether or not stat_register() succeeded, so only the statistics' ids are kept
        // for later release.
        do_release_resource(id_h);
        if (r != 0)
            break;
    }
    // done counts only the registered members: a failure at the third order releases two. stat is
    // still untouched here.
    if (r != 0) {
        release_members(members, done);
        free(members);
        return r;
    }
    stat->stat_harm_group = members;
    stat->n_stat_harm_group = n;
    buf_readers_changed();
    return 0;
}

int stat_unregister_harm_group(stat_t *stat)
{
    int n = stat->n_stat_harm_group;
    // The count drops to zero before the members go, so the processing loop finds none of them.
    stat->n_stat_harm_group = 0;
    buf_readers_changed();
    if (stat->stat_harm_group)
        release_members(stat->stat_harm_group, n);
    return 0;
}

void proc_stat_harm_group(stat_t *stat)
{
    ringbuf_t *r = stat->rb;
    if (!r->initialised) {
        data_t zero = {};
        buf_adddata(r, zero, true);
        return;
    }
    int n = stat->n_stat_harm_group;
    for (int i = 0; i < n; i++) {
        const stat_t *s = stat->stat_harm_group[i];
        data_t out;
        switch (s->type) {
        case STAT_MIN:
        case STAT_MAX:
            out.value = s->minmax;
            out.time = s->mmtime;
            out.status = s->status;
            break;
        case STAT_AVERAGE:
            // average holds a running sum: 690 over a count of 3 gives 230. An empty interval
            // gives 0.
            out.value = s->count > 0 ? s->average / s->count : 0.0;
            out.time = s->mmtime;
            out.status = s->status;
            break;
        case STAT_MAX_LINK:
            out = s->data_link;
            break;
        default:
            continue;
        }
        // The flag is true only for the last order, which closes the time step.
        buf_adddata(r, out, i == n - 1);
    }
}
