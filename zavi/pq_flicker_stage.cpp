/* The flickermeter stage: drives the channel chains sample by sample and
 * closes the interval values on the clock of the step's sample (1-minute
 * and 10-minute boundaries in UTC, 2-hour boundaries in local time).
 * Acquisition thread, daemon lock held. */
#include <stdlib.h>

#include "pq_flicker_stage.h"
#include "pq_log.h"

/* Capability numbers of the values this stage stores. */
enum {
    CAP_INST = 14,
    CAP_ST = 15,
    CAP_INTEG = 16,
    CAP_LT = 17,
    // The four maxima follow on from this number: flicker_stage_max forms 177 + kind, so kind 2 is
    // capability 179.
    CAP_MAX_FIRST = 177,
};

// A size of 0 doubles as "not a flicker capability"; both flicker_usrdata_init and
// flicker_stage_attach reject a number on it.
static size_t usrdata_size(int cap)
{
    switch (cap) {
    case CAP_INST: return sizeof(flicker_inst_t);
    case CAP_ST: return sizeof(flicker_st_t);
    case CAP_INTEG: return sizeof(flicker_integ_t);
    case CAP_LT: return sizeof(flicker_lt_t);
    default: return flicker_max_kind(cap) >= 0 ? sizeof(flicker_inst_max_t) : 0;
    }
}

int flicker_usrdata_init(int cap, void **usrdata, int32_t local_offset)
{
    size_t size = usrdata_size(cap);
    // Refusing a record that is already set keeps the old one from being overwritten and leaked.
    if (*usrdata != nullptr || size == 0)
        return PQ_ERR_FAILED;
    // Zeroed memory is a valid start for the sums, counts and classes; only two capabilities need
    // more than that.
    void *p = calloc(1, size);
    if (p == nullptr)
        return PQ_ERR_NOMEM;
    if (cap == CAP_INST)
        flicker_inst_reset(static_cast<flicker_inst_t *>(p));
    if (cap == CAP_LT)
        static_cast<flicker_lt_t *>(p)->t0 = local_offset;
    *usrdata = p;
    return 0;
}

int flicker_stage_attach(flicker_stage_t *s, int cap, int ch, void *usrdata, bool *suppress_next)
{
    // The size check also protects the default case below, where a negative kind would index in
    // front of max.
    if (ch < 0 || ch >= PQ_MAX_CHANNELS || usrdata_size(cap) == 0)
        return PQ_ERR_FAILED;
    flicker_channel_t *fc = &s->ch[ch];
    switch (cap) {
    case CAP_INST: fc->inst = static_cast<flicker_inst_t *>(usrdata); break;
    case CAP_ST: fc->st = static_cast<flicker_st_t *>(usrdata); break;
    case CAP_INTEG: fc->integ = static_cast<flicker_integ_t *>(usrdata); break;
    case CAP_LT:
        fc->lt = static_cast<flicker_lt_t *>(usrdata);
        // The flag is cleared together with the record, because it lies in the ring buffer that is
        // going away and step_lt writes through it.
        fc->lt_suppress_next = usrdata != nullptr ? suppress_next : nullptr;
        break;
    default: fc->max[flicker_max_kind(cap)] = static_cast<flicker_inst_max_t *>(usrdata); break;
    }
    return 0;
}

// The whole stage is overwritten, channel pointers included, so this has to run before any
// flicker_stage_attach.
void flicker_stage_init(flicker_stage_t *s, flicker_filters_t *filters, const double *rms2_min,
                        flicker_store_fn store, flicker_origin_fn origin, void *ctx)
{
    *s = flicker_stage_t{};
    s->filters = filters;
    s->rms2_min = rms2_min;
    s->store = store;
    s->origin = origin;
    s->ctx = ctx;
    flicker_clock_init(&s->clock);
}

/* Without a store function (no ring-buffer layer) values are dropped. */
static void store(flicker_stage_t *s, int cap, int ch, double value, uint32_t status, timestamp_t time)
{
    if (s->store != nullptr)
        s->store(s->ctx, cap, ch, value, status, time);
}

namespace {
// Carries the stage and the sample's time through the front end's untyped callback argument. It
// lives on the stack of flicker_stage_sample, so it must not be kept after that call.
struct step_ctx {
    flicker_stage_t *stage;
    timestamp_t time;
};
} // namespace

static void store_inst(void *ctx, int ch, double P, uint32_t status)
{
    auto *c = static_cast<step_ctx *>(ctx);
    flicker_channel_t *fc = &c->stage->ch[ch];
    // Values from before steady state stay out of the classifier but are still stored below as
    // instantaneous flicker.
    if (fc->st != nullptr && fc->inst->steady_state)
        class_add(P, fc->st);
    store(c->stage, CAP_INST, ch, P, status, c->time);
}

static void step_integ(flicker_stage_t *s, timestamp_t time)
{
    // Evaluated once, ahead of the loop: flicker_boundary records the second, so asking again per
    // channel would give 1 to the first channel only.
    int boundary = flicker_boundary(time.sec, 60, &s->clock.tlast_min);
    for (int ch = 0; ch < PQ_MAX_CHANNELS; ch++) {
        flicker_channel_t *fc = &s->ch[ch];
        double mean;
        uint32_t st;
        if (fc->inst == nullptr || fc->integ == nullptr)
            continue;
        if (flicker_integ_step(fc->integ, fc->inst, boundary, s->clock.cnt, &mean, &st)) {
            zdebug("proc_flicker_integ(): ch= %d Pinst= %f\n", ch, mean);
            store(s, CAP_INTEG, ch, mean, st, time);
        }
    }
    // Counted after the loop, so every channel divides by the same number and that number includes
    // the current step. At 128 steps per second a full minute closes with 7680.
    flicker_clock_count_step(&s->clock, boundary);
}

static void step_lt(flicker_stage_t *s, timestamp_t time)
{
    for (int ch = 0; ch < PQ_MAX_CHANNELS; ch++) {
        flicker_channel_t *fc = &s->ch[ch];
        if (fc->lt == nullptr || fc->lt_suppress_next == nullptr)
            continue;
        if (!flicker_lt_add(fc->lt, fc->pst, fc->pst_status, time.sec, fc->lt_suppress_next))
            continue;
        // The origin moves only after this boundary was judged due, so a new offset or a newly set
        // suppress flag first takes effect at the next one.
        if (s->origin != nullptr)
            s->origin(s->ctx, time.sec, &fc->lt->t0, fc->lt_suppress_next);
        uint32_t st;
        double plt = flicker_lt_close(fc->lt, &st);
        zdebug("proc_flicker_lt(): ch= %d Plt= %f\n", ch, plt);
        store(s, CAP_LT, ch, plt, st, time);
    }
}

static void step_st(flicker_stage_t *s, timestamp_t time)
{
    int boundary = flicker_boundary(time.sec, 600, &s->clock.tlast_10min);
    for (int ch = 0; ch < PQ_MAX_CHANNELS; ch++) {
        flicker_channel_t *fc = &s->ch[ch];
        if (fc->inst == nullptr || fc->st == nullptr)
            continue;
        // Pst and its status go into the channel, not into locals, because step_lt reads them from
        // there after the loop.
        if (flicker_st_step(fc->st, fc->inst, boundary, &fc->pst, &fc->pst_status)) {
            zdebug("proc_flicker_st(): ch= %d Pst= %f\n", ch, fc->pst);
            store(s, CAP_ST, ch, fc->pst, fc->pst_status, time);
        }
    }
    // Plt runs last so that the Pst closing at this boundary is already part of its sum.
    if (boundary)
        step_lt(s, time);
}

// Runs for every sample, but gets past the front end only when that reports a completed 128-Hz
// step. store_inst is handed to the front end, so the step's value is classified before step_st
// closes the window, and a boundary step counts in the interval it ends.
void flicker_stage_sample(flicker_stage_t *s, const double *data, const uint32_t *status, double fs,
                          timestamp_t time)
{
    flicker_inst_t *inst[PQ_MAX_CHANNELS];
    for (int ch = 0; ch < PQ_MAX_CHANNELS; ch++)
        inst[ch] = s->ch[ch].inst;
    step_ctx c = {s, time};
    if (!flicker_front_sample(&s->front, inst, PQ_MAX_CHANNELS, data, status, s->filters, fs, s->rms2_min,
                              store_inst, &c))
        return;
    step_integ(s, time);
    step_st(s, time);
}

// A half-cycle call with cap 177 and ch 2 reaches only that one buffer, while a block call with
// block 14 reaches 179 and 180 on every channel that has them.
void flicker_stage_max(flicker_stage_t *s, timestamp_t time, int do_block, int block, int cap, int ch)
{
    for (int rb_ch = 0; rb_ch < PQ_MAX_CHANNELS; rb_ch++) {
        flicker_channel_t *fc = &s->ch[rb_ch];
        if (fc->inst == nullptr)
            continue;
        for (int kind = 0; kind < FLICKER_MAX_KINDS; kind++) {
            int rb_cap = CAP_MAX_FIRST + kind;
            // The null test must come first, and flicker_inst_max_due is asked only once per
            // buffer, since a positive answer updates its tlast.
            if (fc->max[kind] == nullptr ||
                !flicker_inst_max_due(fc->max[kind], rb_cap, rb_ch, time, do_block, block, cap, ch))
                continue;
            /* start: the block opens a 3-s interval. */
            if (do_block)
                zdebug("proc_flicker_inst_max(): cap= %d do= %d cnt= %d ch= %d sec= %d start= %d\n", rb_cap,
                       do_block, block, rb_ch, time.sec, block == 0);
            double value;
            uint32_t st;
            flicker_take_max(fc->inst, kind, &value, &st);
            zdebug("proc_flicker_inst_max(): ch= %d cap= %d flinstmax= %f\n", rb_ch, rb_cap, value);
            store(s, rb_cap, rb_ch, value, st, time);
        }
    }
}
