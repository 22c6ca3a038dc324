/* One-cycle and half-cycle RMS (mean squares) and grid frequencies at the
 * half-cycle boundaries of each channel, with the half-cycle flicker maxima
 * that close there; the channels that reached a boundary are marked for the
 * half-cycle power stages that follow. */
#include "pq_rms_hcycle.h"


#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_frequency.h"
#include "pq_lists.h"
#include "pq_flicker_link.h"
#include "pq_status.h"
#include "pq_util.h"

#define TWO24 16777216.0

int hcycle2_rbinit(ringbuf_t *rb)
{
    return buf_usrdata_alloc(rb, sizeof(hcycle2_t));
}

/* The values that end at ch's boundary. */
static void emit(ringbuf_t *rb, hcycle2_t *u, double nh, hcycle_marks_t *marks)
{
    int ch = rb->ch;
    channel_t *c = &channel[ch];
    uint32_t pos = u->posCycle ? ST_POS_HALF_CYCLE : 0u;
    timestamp_t time;
    calc_time(cdata.ticks0, &cdata.time0, u->tnow, &time, cdata.ns24_per_tick);

    uint32_t cycle_status = u->stat1_tmp | u->stat_tmp | pos;
    if (!u->drop1) {
        buf_store(rb, (u->value1_tmp + u->value_tmp) / (nh + u->cnt1d), cycle_status, time, true);
        if (!(cycle_status & ST_POS_HALF_CYCLE))
            proc_flicker_inst_max(time, 0, counter_3s, CAP_FLICKER_INST_MAX_HCYCLE2, ch);
    }
    proc_flicker_inst_max(time, 0, counter_3s, CAP_FLICKER_INST_MAX_HCYCLE, ch);
    if (c->frequency_hcycle2 && !u->drop1 && u->cnt + u->cnt1 > 0) {
        double dt = static_cast<double>(u->tnow - u->tlast2) * cdata.ns24_per_tick / ((u->cnt + u->cnt1) * TWO24);
        proc_frequency_xxx(c->frequency_hcycle2, ((u->stat1_tmp | u->stat2_tmp) & ~ST_POS_HALF_CYCLE) | cycle_status,
                           dt, time);
    }

    uint32_t half_status = u->stat_tmp | pos;
    if (c->rms_hcycle) {
        buf_store(c->rms_hcycle, u->value_tmp / nh, half_status, time, true);
        if (c->frequency_hcycle && u->cnt > 0) {
            double dt = static_cast<double>(u->tnow - u->tlast1) * cdata.ns24_per_tick / (u->cnt * TWO24);
            proc_frequency_xxx(c->frequency_hcycle, (u->stat1_tmp & ~ST_POS_HALF_CYCLE) | half_status, dt, time);
        }
    }
    marks->any = true;
    marks->half[ch] = true;
    marks->cycle[ch] = !u->drop1;
}

static void roll_over(hcycle2_t *u, double nh)
{
    u->value1_tmp = u->value_tmp;
    u->value_tmp = 0.0;
    u->stat2_tmp = u->stat1_tmp;
    u->stat1_tmp = u->stat_tmp;
    u->stat_tmp = 0;
    u->cnt1 = u->cnt;
    u->cnt1d = nh;
    u->cnt = 0;
    u->tlast2 = cdata.ticks - (u->tnow - u->tlast1);
    u->tlast1 = cdata.ticks;
    u->drop1 = u->drop;
    u->drop = false;
}

/* A half cycle whose mean square is below this part of the level (a tenth
 * of its RMS) is a gap in the supply; one of at least this part of the
 * level moves the level with it. */
#define GAP_LEVEL 0.01
#define LEVEL_FOLLOWS 0.25

/* While the supply is sought: true at the first change of sign that ends a
 * half wave reaching a tenth of the level's RMS (its peak at least the
 * peak of such a sine), where the grid is placed. */
static bool supply_found(hcycle2_t *u, double x)
{
    bool crossed = (x >= 0.0) != (u->last_sample >= 0.0);
    bool found = crossed && u->peak2 >= 2.0 * GAP_LEVEL * u->level;
    if (crossed)
        u->peak2 = 0.0;
    if (x * x > u->peak2)
        u->peak2 = x * x;
    return found;
}

static void place_on_supply(channel_t *c, hcycle2_t *u, double x)
{
    c->cnt_zerocrossing = cdata.count;
    c->pos_zerocrossing = x >= 0.0;
    c->updated_zerocrossing = true;
    c->seeking_supply = false;
    /* The window running now reaches back into the gap. */
    c->zerocrossing_hold = 1;
    u->found = true;
}

/* At a boundary: a half cycle in a gap sends the grid seeking the supply. */
static void watch_level(channel_t *c, hcycle2_t *u, double nh)
{
    double half = u->value_tmp / nh;
    if (u->level > 0.0 && half < GAP_LEVEL * u->level) {
        if (!c->seeking_supply)
            u->peak2 = 0.0;
        c->seeking_supply = true;
    } else if (half >= LEVEL_FOLLOWS * u->level) {
        u->level = half;
    }
}

void proc_rms_hcycle2(hcycle_marks_t *marks)
{
    bool sixty = zavi_status.frequency == 1;
    double nh = sixty ? 85.333333 : 102.4;
    uint32_t half_units = sixty ? 1280u : 1536u;
    *marks = {};
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_rms_hcycle2) {
        ringbuf_t *rb = pqlist_entry(pos, ringbuf_t, pqlist_calc);
        hcycle2_t *u = static_cast<hcycle2_t *>(rb->usrdata);
        if (u == nullptr)
            continue;
        int ch = rb->ch;
        channel_t *c = &channel[ch];
        /* Samples beyond the nominal count of a long half cycle are left out. */
        if (u->cnt < nh + 2) {
            u->value_tmp += cdata.sqr[ch];
            u->stat_tmp |= cdata.status[ch];
            u->cnt += 1;
            u->tnow = cdata.ticks;
        }
        double x = cdata.data[ch];
        if (c->seeking_supply && supply_found(u, x))
            place_on_supply(c, u, x);
        u->last_sample = x;
        if (cdata.count + 1 < c->cnt_zerocrossing)
            continue;
        if (!rb->initialised) {
            u->value1_tmp = u->value_tmp;
            u->stat1_tmp = u->stat_tmp;
        }
        /* The half cycle that ends where the supply returned is kept
         * however short: the window over it ends the gap. */
        if (u->found) {
            u->found = false;
        } else {
            watch_level(c, u, nh);
            if (u->cnt - static_cast<int>(nh) < -2)
                u->drop = true;
        }
        if (!u->initialised || u->drop)
            u->initialised = true;
        else
            emit(rb, u, nh, marks);
        roll_over(u, nh);
        u->posCycle = c->updated_zerocrossing ? c->pos_zerocrossing : !u->posCycle;
        c->cnt_zerocrossing += half_units;
        c->updated_zerocrossing = false;
    }
}
