/* Links the flickermeter stage to the ring buffers and the acquisition
 * loop: its state lives in the user data of the flicker ring buffers, its
 * values go into the channel slots of their capabilities, and the loop
 * feeds it every record and closes its maxima at every window end.
 * Daemon lock held. */
#include "pq_flicker_link.h"

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_flicker.h"
#include "pq_util.h"

static ringbuf_t **flicker_slot(int cap, int ch)
{
    if (ch < 0 || ch >= PQ_MAX_CHANNELS)
        return nullptr;
    channel_t *c = &channel[ch];
    switch (cap) {
    case CAP_FLICKER_INST: return &c->flicker_inst;
    case CAP_FLICKER_ST: return &c->flicker_st;
    case CAP_FLICKER_INTEG: return &c->flicker_integ;
    case CAP_FLICKER_LT: return &c->flicker_lt;
    case CAP_FLICKER_INST_MAX_HCYCLE: return &c->flicker_inst_hcycle;
    case CAP_FLICKER_INST_MAX_HCYCLE2: return &c->flicker_inst_hcycle2;
    case CAP_FLICKER_INST_MAX_200MS: return &c->flicker_inst_200ms;
    case CAP_FLICKER_INST_MAX_3S: return &c->flicker_inst_3s;
    default: return nullptr;
    }
}

static void store_value(void *, int cap, int ch, double value, uint32_t status, timestamp_t time)
{
    ringbuf_t **slot = flicker_slot(cap, ch);
    if (slot == nullptr || *slot == nullptr)
        return;
    data_t v;
    v.value = value;
    v.time = time;
    v.status = status;
    buf_adddata(*slot, v, true);
}

/* Plt closes on local even hours. */
static void move_origin(void *, int32_t, int32_t *t0, bool *suppress_next)
{
    int offset = *t0;
    local_update_offset(7200, &offset, suppress_next);
    *t0 = offset;
}

int flicker_rbinit(const capability_spec_t *spec, ringbuf_t *rb)
{
    flicker_stage_t *s = flicker_daemon_stage();
    s->store = store_value;
    s->origin = move_origin;
    int r = flicker_usrdata_init(spec->cap, &rb->usrdata, spec->free_start);
    if (r != 0)
        return r;
    return flicker_stage_attach(s, spec->cap, spec->ch, rb->usrdata, &rb->free_suppress_next);
}

void flicker_rbfree(const capability_spec_t *spec)
{
    flicker_stage_attach(flicker_daemon_stage(), spec->cap, spec->ch, nullptr, nullptr);
}

void proc_flicker_inst(void)
{
    timestamp_t time;
    calc_time(cdata.ticks0, &cdata.time0, cdata.ticks, &time, cdata.ns24_per_tick);
    flicker_stage_sample(flicker_daemon_stage(), cdata.data, cdata.status, cdata.fs, time);
}

void proc_flicker_inst_max(timestamp_t time, int do_max, int cnt, int cap, int ch)
{
    flicker_stage_max(flicker_daemon_stage(), time, do_max, cnt, cap, ch);
}
