/* Trigger evaluation: decides when each trigger's condition begins and
 * ends and creates its events. Value triggers run on every value stored
 * into the ring buffer they watch (acquisition thread); Compounds after
 * each processing step; Manual triggers on the TRIGGER command. DSI values
 * are mean squares. Every function runs with the daemon lock held. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "pq_buffer.h"
#include "pq_calc.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_log.h"
#include "pq_status.h"
#include "pq_trigger.h"
#include "pq_trigger_proc.h"
#include "pq_util.h"

#include "pqdev_clock.h"

#define STARTUP_BLACKOUT_S 4.0
#define SINE_TABLE 4095
/* Crossings are interpolated between samples, and on a converter's signal
 * they scatter by about a thousandth of a sample. A phase step lengthens
 * one period and the next one is as much shorter again: that return must
 * not replace the step by noise, so period changes closer than this (in
 * samples) count as equal and the first one stays. */
#define PHASE_TIE 0.01

// While this is false run_mono holds no usable time, and trig_time_window() skips the blackout
// check.
static bool run_marked = false;
static struct timespec run_mono;

// One unit-amplitude sine shared by the SignalForm triggers, filled for one mains frequency at a
// time. An index step is a fifteenth of a sample, so a 50 Hz period takes 3072 entries and the
// table reaches about a third of a period further.
static double sine[SINE_TABLE];
static bool sine50_initialised = false;
static bool sine60_initialised = false;

void trig_run_started(void)
{
    pqdev_clock_gettime(CLOCK_MONOTONIC, &run_mono);
    run_marked = true;
}

void trig_run_forget(void) { run_marked = false; }


// The run blackout is tested first, so it also holds for triggers without time limits (toff). It
// uses the monotonic clock because a step of the real-time clock would stretch or shorten it. Both
// window limits are inclusive: a time equal to tstart or tend is still inside.
int trig_time_window(const trigger_t *t, timestamp_t time)
{
    if (run_marked) {
        struct timespec now;
        pqdev_clock_gettime(CLOCK_MONOTONIC, &now);
        double elapsed = (now.tv_sec - run_mono.tv_sec) + (now.tv_nsec - run_mono.tv_nsec) * 1e-9;
        if (elapsed <= STARTUP_BLACKOUT_S)
            return -1;
    }
    if (t->toff)
        return 0;
    auto before = [](timestamp_t a, timestamp_t b) { return a.sec < b.sec || (a.sec == b.sec && a.ns < b.ns); };
    return (before(time, t->tstart) || before(t->tend, time)) ? -1 : 0;
}

// The spacing in seconds between two values the trigger sees, looked up through its own
// capability. It fails when that capability cannot be found, and holdoff_init() then applies no
// holdoff.
int trig_get_timeunit(const trigger_t *t, double *unit)
{
    capability_t *c = cap_find(t->using_id);
    if (c == nullptr)
        return PQ_ERR_FAILED;
    return buf_get_timeunit(c, unit);
}

// Scaled data carries a tick count in the ns field instead of nanoseconds, so its stamps must pass
// through here before they are compared with a time window or put into an event. Other buffers
// already hold real time.
timestamp_t calc_realtime(const trigger_t *t, timestamp_t time)
{
    if (t->bufid != CAP_SCALED_DATA)
        return time;
    timestamp_t real;
    calc_time(cdata.ticks0, &cdata.time0, time.ns, &real, cdata.ns24_per_tick);
    return real;
}

/* Holdoff in seconds to a count of values; *on = 0 when none applies. */
static void holdoff_init(const trigger_t *t, double holdoff, bool *on, int *cnt, int *max)
{
    double unit = 0;
    *cnt = 0;
    // A negative holdoff means none. Otherwise the count is rounded up, so the wait is not shorter
    // than asked: 0.05 s on values 0.02 s apart is 2.5 and becomes 3. Adding 0.99999 instead of 1
    // keeps an exact multiple from gaining an extra value.
    if (holdoff >= 0 && trig_get_timeunit(t, &unit) == 0 && unit > 0) {
        *on = true;
        *max = static_cast<int>(holdoff / unit + 0.99999);
    } else {
        *on = false;
        *max = 0;
    }
}

static void holdoff_countdown(int *cnt)
{
    if (*cnt > 0)
        *cnt -= 1;
}

// state_d is a pulse that marks the start of a condition and lasts until the trigger's next
// evaluation. Evaluators call this before they can call set_state(), as the reverse order would
// wipe out a pulse just set. Compounds using the trigger must be looked at again because the
// pulse's end can change their result.
static void state_d_clear(trigger_t *t)
{
    if (t->state_d) {
        t->state_d = false;
        if (t->comp_refcount > 0)
            checkCompound = true;
    }
}

// Every change of state asks for a Compound pass when some Compound refers to this trigger. Ending
// a condition leaves state_d alone, since the next evaluation clears it.
static void set_state(trigger_t *t, bool state)
{
    t->state = state;
    if (state)
        t->state_d = true;
    if (t->comp_refcount > 0)
        checkCompound = true;
}

// A trigger marked deleted can still be evaluated, but it must no longer drive the alarm output.
// led_if() keeps the same rule for the LEDs.
static void alarm_if(const trigger_t *t, int bit)
{
    if (!t->deleted && (t->action & bit))
        trig_alarm(t);
}

static void led_if(const trigger_t *t, timestamp_t at)
{
    if (!t->deleted)
        led_state_at(t, at);
}

// The evaluation state is allocated on first use and zeroed, so flags start false and counts at 0.
// When memory runs out usrdata stays NULL, and the next evaluation tries again as the first one.
static void *usrdata(trigger_t *t, size_t size, bool *first)
{
    *first = t->usrdata == nullptr;
    if (*first) {
        t->usrdata = calloc(1, size);
        t->usrdata_size = static_cast<int>(size);
    }
    return t->usrdata;
}

/* The state record of a value trigger with a holdoff count: none while the
 * ring buffer has no value yet; *first on the evaluation that creates it,
 * on every later one the running holdoff count goes down by one. */
template <typename P> static P *proc_state(ringbuf_t *rb, trigger_t *t, bool *first)
{
    if (!rb->initialised)
        return nullptr;
    P *p = static_cast<P *>(usrdata(t, sizeof(P), first));
    if (p != nullptr && !*first)
        holdoff_countdown(&p->holdoff_cnt);
    return p;
}

/* ---- DSI ---- */

void trig_proc_dsi(ringbuf_t *rb, trigger_t *t)
{
    // The value is a mean square, so the thresholds are squared once here instead of taking a root
    // for every value. Level 0.9 of a rated 230 gives 207, stored as 42849.
    bool first;
    proc_dsi_t *p = proc_state<proc_dsi_t>(rb, t, &first);
    if (p == nullptr)
        return;
    const data_t *v = &rb->data[rb->wptr];
    const dsi_t *d = &t->data.dsi;
    channel_t *chan = &channel[t->ch];
    if (first) {
        // A level below 1 watches for a dip (slope 1, condition at or below the threshold), any
        // other level for a swell (condition at or above it).
        p->slope = d->level < 1 ? 1 : 0;
        // A rated value of zero or less selects a sliding reference: its square seeds the
        // channel's reference, so -230 starts at 52900. The reference belongs to the channel, so
        // sliding DSI triggers on the same channel share it.
        if (d->rated <= 0) {
            p->sliding = true;
            chan->sliding_reference = d->rated * d->rated;
        }
        p->threshold1 = sqr(d->level * d->rated);
        holdoff_init(t, d->holdoff, &p->holdoff, &p->holdoff_cnt, &p->holdoff_max);
        zdebug("trig_proc_dsi() initialised: slope= %d sliding= %d threshold= %f holdoff= %d\n", p->slope,
               p->sliding, p->threshold1, p->holdoff_max);
    }
    state_d_clear(t);
    led_flush(v->time);
    double x = v->value;
    if (!t->state) {
        // The threshold follows the sliding reference only while no condition lasts; during an
        // event it stays frozen, so the event is measured against the reference it started from.
        // With a reference of 0 there is nothing to compare with and no event starts.
        if (p->sliding) {
            p->threshold1 = sqr(d->level) * chan->sliding_reference;
            if (p->threshold1 == 0)
                return;
        }
        // The holdoff here runs from the start of the last event and blocks a new start. It does
        // not delay the end, unlike in the triggers that use cond_ended().
        if (p->holdoff_cnt != 0)
            return;
        if (trig_time_window(t, v->time) != 0)
            return;
        if (p->slope ? x > p->threshold1 : x < p->threshold1)
            return;
        p->begin = v->time;
        p->minmax = x;
        p->holdoff_cnt = p->holdoff_max;
        double r1 = sqrt(p->threshold1);
        // Hysteresis is given in RMS units, so it is added to or taken from the root before
        // squaring again. For a dip at 207 with hysteresis 4.6, the event ends above 211.6
        // squared, about 44775.
        p->threshold2 = p->slope ? sqr(r1 + d->hysteresis) : sqr(r1 - d->hysteresis);
        set_state(t, true);
        uint32_t bits = 0;
        trig_flagging(TRIG_FLAG_SET, t->ch, t->flags, &bits);
        t->status |= bits | v->status;
        zdebug("trig_proc_dsi(): dsi event start time= %ld.%09u thr= %f val= %f\n", static_cast<long>(v->time.sec),
               v->time.ns, p->threshold1, x);
        led_if(t, v->time);
        alarm_if(t, TRA_ALARM_START);
        // ures stays a mean square while depth is a difference of RMS values, negative for a dip:
        // a minimum of 200 against a threshold of 207 gives -7.
        dsi_ev_t ev{p->minmax, sqrt(p->minmax) - r1, {0, 0}};
        trig_event(t, 0, p->begin, &ev, 0);
        return;
    }
    // Keeps the deepest value of a dip or the highest of a swell. A start event that is still
    // linked is updated too, so reading it during the condition shows the worst value so far.
    if (p->slope ? x < p->minmax : x > p->minmax) {
        p->minmax = x;
        if (t->start_event) {
            t->start_event->data.dsi.ures = x;
            t->start_event->data.dsi.depth = sqrt(x) - sqrt(p->threshold1);
        }
    }
    // Between the two thresholds the condition goes on, which stops a value hovering at the start
    // threshold from producing a series of events.
    if (p->slope ? x <= p->threshold2 : x >= p->threshold2) {
        t->status |= v->status;
        return;
    }
    set_state(t, false);
    uint32_t bits = 0;
    trig_flagging(TRIG_FLAG_RESET, t->ch, t->flags, &bits);
    zdebug("trig_proc_dsi(): dsi event end time= %ld.%09u thr= %f val= %f\n", static_cast<long>(v->time.sec),
           v->time.ns, p->threshold2, x);
    led_if(t, v->time);
    alarm_if(t, TRA_ALARM_END);
    dsi_ev_t ev{p->minmax, sqrt(p->minmax) - sqrt(p->threshold1), sub_time(v->time, p->begin)};
    uint32_t extra = 0;
    // A time limit of 0 leaves the event unclassified. Otherwise an event strictly shorter than
    // the limit is short, and one exactly as long counts as long.
    if (d->tlimit != 0)
        extra = ts_seconds(ev.duration) < d->tlimit ? EVF_SHORT : EVF_LONG;
    trig_event(t, 1, p->begin, &ev, extra);
    // The status bits gathered during the condition are cleared only after the end event has been
    // made, so the next condition starts empty.
    t->status = 0;
}

/* ---- the condition steps of Level, SlewRate, SignalForm, Phase and
 * SignalFormChange, whose state records name these fields alike ---- */

static void comp_end(trigger_t *t, timestamp_t begin, timestamp_t end, double value)
{
    comp_ev_t ev{value, sub_time(end, begin)};
    trig_event(t, 1, begin, &ev, 0);
    t->status = 0;
}

static void comp_start(trigger_t *t, timestamp_t begin, double value)
{
    comp_ev_t ev{value, {0, 0}};
    trig_event(t, 0, begin, &ev, 0);
}

/* The value dv (real time real) starts a condition with this extreme. */
template <typename P>
static void cond_start(trigger_t *t, P *p, const data_t *dv, timestamp_t real, double extreme)
{
    // Setting triggered_last makes the first value back inside count as the end. The full holdoff
    // is loaded at once, so a condition of a single value also waits it out.
    p->triggered_last = true;
    p->value_max = extreme;
    p->begin = real;
    p->holdoff_cnt = p->holdoff_max;
    t->status |= dv->status;
    set_state(t, true);
}

/* A value still beyond keeps the condition and restarts the holdoff. */
template <typename P> static void cond_beyond(trigger_t *t, P *p, const data_t *dv)
{
    p->holdoff_cnt = p->holdoff_max;
    p->triggered_last = true;
    t->status |= dv->status;
}

/* A signed extreme of larger magnitude (by more than margin) replaces
 * value_max; the linked start event shows it as reported (scaled). */
template <typename P> static void cond_extreme(trigger_t *t, P *p, double value, double reported, double margin = 0)
{
    // Magnitudes are compared but the signed value is kept, so an extreme of -7 replaces 5 and is
    // reported as -7.
    if (fabs(value) > fabs(p->value_max) + margin) {
        p->value_max = value;
        if (t->start_event)
            t->start_event->data.comp.value = reported;
    }
}

/* A value back inside: the first one after one beyond marks the end; the
 * condition lasts until the holdoff count has run out. True when it ends
 * now (state cleared). */
template <typename P> static bool cond_ended(trigger_t *t, P *p, timestamp_t real)
{
    // The end time is that of the first value back inside, not of the moment the holdoff ran out.
    // With a count of 3 the condition is closed on the third value inside, yet the event ends at
    // the first. A value beyond in between sets triggered_last again, and the end is then taken
    // anew.
    if (p->triggered_last) {
        p->end = real;
        p->triggered_last = false;
    }
    if (p->holdoff_cnt != 0)
        return false;
    set_state(t, false);
    return true;
}

/* ---- Level ---- */

void trig_proc_level(ringbuf_t *rb, trigger_t *t)
{
    bool first;
    proc_level_t *p = proc_state<proc_level_t>(rb, t, &first);
    if (p == nullptr)
        return;
    const data_t *dv = &rb->data[rb->wptr];
    double v = dv->value;
    // The order matters: the absolute value comes before the root, which would give NaN for a
    // negative value, and the factor 10000 under the root scales the result by 100. Level,
    // hysteresis and event values are in the units that result: 0.0004 with both flags becomes 2.
    if (t->flags & TRF_ABS)
        v = fabs(v);
    if (t->flags & TRF_X10000)
        v *= 10000.0;
    if (t->flags & TRF_SQRT)
        v = sqrt(v);
    const level_t *d = &t->data.level;
    int slope = d->slope;
    if (first) {
        p->threshold1 = d->level;
        // Slope 0 starts at or above the level and ends at or below level minus hysteresis: level
        // 250 with hysteresis 5 lasts until a value of 245 or less. The other slope mirrors this,
        // ending at level plus hysteresis.
        p->threshold2 = slope == 0 ? d->level - d->hysteresis : d->level + d->hysteresis;
        holdoff_init(t, d->holdoff, &p->holdoff, &p->holdoff_cnt, &p->holdoff_max);
        p->value_last = v;
        // An edge needs a value before it, so the first value serves just as the reference.
        // Without the edge flag a first value already beyond the level can start a condition.
        if (t->flags & TRF_EDGE)
            return;
    }
    state_d_clear(t);
    timestamp_t real = calc_realtime(t, dv->time);
    led_flush(real);
    if (!t->state) {
        if (trig_time_window(t, real) != 0) {
            // The last value is kept up to date while the window is closed, so a crossing that
            // happened in that time is not taken for an edge when the window opens.
            p->value_last = v;
            return;
        }
        bool start;
        if (t->flags & TRF_EDGE)
            start = slope == 0 ? (v >= p->threshold1 && p->value_last < p->threshold1)
                               : (v <= p->threshold1 && p->value_last > p->threshold1);
        else
            start = slope == 0 ? v >= p->threshold1 : v <= p->threshold1;
        p->value_last = v;
        if (!start)
            return;
        cond_start(t, p, dv, real, v);
        zdebug("trig_proc_level(): level start time= %ld.%09u thr= %f val= %f\n", static_cast<long>(real.sec),
               real.ns, p->threshold1, v);
        led_if(t, real);
        alarm_if(t, TRA_ALARM_START);
        comp_start(t, p->begin, v);
        return;
    }
    bool beyond = slope == 0 ? v > p->threshold2 : v < p->threshold2;
    p->value_last = v;
    // For a falling slope value_max holds the lowest value, despite its name.
    if (slope == 0 ? v > p->value_max : v < p->value_max) {
        p->value_max = v;
        if (t->start_event)
            t->start_event->data.comp.value = v;
    }
    if (beyond) {
        cond_beyond(t, p, dv);
        return;
    }
    if (!cond_ended(t, p, real))
        return;
    zdebug("trig_proc_level(): level end time= %ld.%09u thr= %f val= %f\n", static_cast<long>(p->end.sec), p->end.ns,
           p->threshold2, v);
    led_if(t, real);
    alarm_if(t, TRA_ALARM_END);
    comp_end(t, p->begin, p->end, p->value_max);
}

/* ---- SlewRate ---- */

void trig_proc_slew(ringbuf_t *rb, trigger_t *t)
{
    bool first;
    proc_slew_t *p = proc_state<proc_slew_t>(rb, t, &first);
    if (p == nullptr)
        return;
    const data_t *dv = &rb->data[rb->wptr];
    double v = (t->flags & TRF_SQRT) ? sqrt(dv->value) : dv->value;
    if (first) {
        // With the first value as its own predecessor the first difference is 0, so no slew is
        // seen before there are two values.
        p->last = v;
        holdoff_init(t, t->data.slew.holdoff, &p->holdoff, &p->holdoff_cnt, &p->holdoff_max);
    }
    state_d_clear(t);
    timestamp_t real = calc_realtime(t, dv->time);
    if (!t->state) {
        if (trig_time_window(t, real) != 0)
            return;
        double dd = v - p->last;
        p->last = v;
        // The negated comparison also rejects a NaN difference, which would slip through a plain
        // "less or equal" test and start a condition.
        if (!(fabs(dd) > t->data.slew.delta))
            return;
        cond_start(t, p, dv, real, dd);
        alarm_if(t, TRA_ALARM_START);
        if (t->action & (TRA_EVENTS | TRA_START_PUSH))
            zdebug("trig_proc_slew(): slew rate event start time= %ld.%09u thr= %f val= %f\n",
                   static_cast<long>(real.sec), real.ns, t->data.slew.delta, dd);
        comp_start(t, p->begin, dd);
        return;
    }
    double dd = v - p->last;
    p->last = v;
    if (fabs(dd) > t->data.slew.delta) {
        cond_extreme(t, p, dd, dd);
        cond_beyond(t, p, dv);
        return;
    }
    if (!cond_ended(t, p, real))
        return;
    zdebug("trig_proc_slew(): end time= %ld.%09u thr= %f val= %f\n", static_cast<long>(p->end.sec), p->end.ns,
           t->data.slew.delta, p->value_max);
    alarm_if(t, TRA_ALARM_END);
    comp_end(t, p->begin, p->end, p->value_max);
}

/* ---- SignalForm and Phase ---- */

void trig_scale_phase_sine(const trigger_t *t, double *value)
{
    // Turns a period change in samples into degrees. At 50 Hz a period is 204.8 samples, so one
    // sample is 360 / 204.8 = 1.7578125 degrees. SignalForm values pass unchanged, which lets both
    // types share the calling code.
    if (t->type == TRIG_PHASE)
        *value *= zavi_status.frequency == 1 ? 2.109375 : 1.7578125;
}

int trig_init_phase_sine(ringbuf_t *rb, trigger_t *t)
{
    if (!rb->initialised)
        return PQ_ERR_FAILED;
    proc_phase_t *p = static_cast<proc_phase_t *>(calloc(1, sizeof(proc_phase_t)));
    if (p == nullptr)
        return PQ_ERR_FAILED;
    bool f60 = zavi_status.frequency == 1;
    // Starting from the current value means the first evaluation cannot see a crossing. The count
    // starts one below zero and wraps to 0 when that evaluation increments it.
    p->last = rb->data[rb->wptr].value;
    p->cnt = static_cast<unsigned>(-1);
    // The inverse of trig_scale_phase_sine(): degrees to samples, so 10 degrees at 50 Hz are about
    // 5.69 samples. For SignalForm the same union bytes hold delta, and the result is not used.
    p->dcross_thr = t->data.phase.dphi * 10240.0 / (f60 ? 21600.0 : 18000.0);
    // The table is shared, so filling it for one frequency marks the other as not filled, and a
    // later SignalForm trigger at that other frequency computes it again.
    if (t->type == TRIG_SIGNALFORM && (f60 ? !sine60_initialised : !sine50_initialised)) {
        double f = f60 ? 60.0 : 50.0;
        for (int i = 0; i < SINE_TABLE; i++)
            sine[i] = sin(2 * M_PI * f * i / 153600.0);
        sine60_initialised = f60;
        sine50_initialised = !f60;
    }
    // Read through sigform for Phase triggers as well. This relies on sigform_t and phase_t having
    // the same layout, two doubles with holdoff second, so a change to one must be made to the
    // other.
    holdoff_init(t, t->data.sigform.holdoff, &p->holdoff, &p->holdoff_cnt, &p->holdoff_max);
    t->usrdata = p;
    t->usrdata_size = sizeof *p;
    return 0;
}

// Rising zero crossings drive both types. Two crossings are needed to learn a period before
// anything is judged. After that Phase compares each new period with the one before, at crossings
// only, while SignalForm compares every value with a sine rebuilt from the last crossing and the
// peak of the last period.
void trig_proc_phase_sine(ringbuf_t *rb, trigger_t *t)
{
    if (!rb->initialised)
        return;
    if (t->usrdata == nullptr) {
        if (trig_init_phase_sine(rb, t) != 0)
            return;
    } else {
        holdoff_countdown(&static_cast<proc_phase_t *>(t->usrdata)->holdoff_cnt);
    }
    proc_phase_t *p = static_cast<proc_phase_t *>(t->usrdata);
    const data_t *dv = &rb->data[rb->wptr];
    double v = dv->value;
    bool signalform = t->type == TRIG_SIGNALFORM;
    state_d_clear(t);
    p->cnt += 1;
    if (signalform) {
        if (fabs(v) > p->ampl_tmp)
            p->ampl_tmp = fabs(v);
        // One sample moves the table position by 15 entries, as the table has 15 steps per sample.
        p->ampl_cnt += 15;
    }
    bool triggered = false;
    double value = 0;
    bool decided = false;
    // About two thirds of a period in samples (170.7 at 60 Hz, 204.8 at 50 Hz). A rising crossing
    // with a lower count is ignored, so distortion or noise around zero does not pass for a new
    // period.
    unsigned min_cnt = zavi_status.frequency == 1 ? 114 : 137;
    if (p->last < 0 && v >= 0 && p->cnt > min_cnt) {
        // Linear interpolation gives the part of a sample that has passed since the true crossing.
        // From -1 to 3 it is 0.75, so the crossing lies 0.75 samples before this value, and the
        // sine restarts at table entry 11.
        double dcross = v / (v - p->last);
        double cross = p->cnt - dcross;
        p->last = v;
        if (!p->init0) {
            p->cross_old = cross;
            p->init0 = true;
            return;
        }
        if (!p->init1) {
            p->dcross_old = cross - p->cross_old;
            p->cross_old = cross;
            if (signalform) {
                p->ampl = p->ampl_tmp;
                p->ampl_cnt = static_cast<unsigned>(dcross * 15 + 0.5);
                p->ampl_tmp = 0;
            }
            p->init1 = true;
            return;
        }
        if (!signalform) {
            // The difference between this period and the previous one, in samples; a phase jump
            // shows up as one period of another length.
            double dphi = cross - p->cross_old - p->dcross_old;
            triggered = fabs(dphi) > p->dcross_thr;
            value = dphi;
            decided = true;
        } else {
            p->ampl = p->ampl_tmp;
            p->ampl_cnt = static_cast<unsigned>(dcross * 15 + 0.5);
            p->ampl_tmp = 0;
        }
        p->dcross_old = cross - p->cross_old;
        // The count restarts at 0 here, so the old crossing is moved to the same origin. It
        // becomes the negative fraction, such as -0.75, and the next period is still measured
        // exactly.
        p->cross_old = cross - p->cnt;
        p->cnt = 0;
    } else {
        p->last = v;
        if (!signalform || !p->init1)
            return;
    }
    if (signalform) {
        if (!p->init1)
            return;
        // No crossing was accepted for about 273 samples, so the reference sine has run off the
        // table. This counts as a deviation in itself, with value 0 because there is no reference
        // to subtract.
        if (p->ampl_cnt > SINE_TABLE - 1) {
            triggered = true;
            value = 0;
        } else {
            value = v - p->ampl * sine[p->ampl_cnt];
            triggered = fabs(value) > t->data.sigform.delta;
        }
    } else if (!decided) {
        return;
    }
    timestamp_t real = calc_realtime(t, dv->time);
    if (!t->state) {
        if (trig_time_window(t, real) != 0 || !triggered)
            return;
        cond_start(t, p, dv, real, value);
        zdebug("trig_proc_phase_sine(): phase/signal change event start time= %ld.%09u val= %f\n",
               static_cast<long>(real.sec), real.ns, v);
        alarm_if(t, TRA_ALARM_START);
        double scaled = value;
        trig_scale_phase_sine(t, &scaled);
        comp_start(t, p->begin, scaled);
        return;
    }
    if (triggered) {
        double scaled = value;
        trig_scale_phase_sine(t, &scaled);
        // The comparison is made in samples and the start event gets degrees. For Phase, a step of
        // 5.000 samples followed by a return of -5.004 stays 5.000, because the gain is below the
        // margin.
        cond_extreme(t, p, value, scaled, signalform ? 0 : PHASE_TIE);
        cond_beyond(t, p, dv);
        return;
    }
    if (!cond_ended(t, p, real))
        return;
    zdebug("trig_proc_phase_sine(): phase/signal change event end time= %ld.%09u\n", static_cast<long>(p->end.sec),
           p->end.ns);
    alarm_if(t, TRA_ALARM_END);
    double scaled = p->value_max;
    trig_scale_phase_sine(t, &scaled);
    comp_end(t, p->begin, p->end, scaled);
}

/* ---- SignalFormChange ---- */

void trig_proc_sigchg(ringbuf_t *rb, trigger_t *t)
{
    bool first;
    proc_sigchg_t *p = proc_state<proc_sigchg_t>(rb, t, &first);
    if (p == nullptr)
        return;
    if (first) {
        // Compares each value with the one exactly a mains period earlier, which lies between two
        // samples. At 50 Hz the period is 204.8 samples, so the buffer holds 206 values, weight1
        // is 0.2 and weight0 is 0.8.
        double per = zavi_status.frequency == 1 ? 10240.0 / 60.0 : 10240.0 / 50.0;
        p->cnt = static_cast<unsigned>(-1);
        p->bufsize = static_cast<int>(per + 1.999999);
        int k = static_cast<int>(per + 0.999999);
        p->weight1 = k - per;
        p->weight0 = 1 - p->weight1;
        holdoff_init(t, t->data.sigchg.holdoff, &p->holdoff, &p->holdoff_cnt, &p->holdoff_max);
    }
    state_d_clear(t);
    const data_t *dv = &rb->data[rb->wptr];
    double v = dv->value;
    p->cnt += 1;
    // The first wrap shows that the buffer is full. Until then there is no value a period old, and
    // nothing is judged.
    if (p->cnt >= static_cast<unsigned>(p->bufsize)) {
        p->cnt -= static_cast<unsigned>(p->bufsize);
        p->init = true;
    }
    p->buf[p->cnt] = v;
    if (!p->init)
        return;
    // The new value has just replaced the oldest one, so the next slot is 205 samples old at 50 Hz
    // and the one after it 204. Weighted 0.8 and 0.2 they stand for 204.8 samples ago. The
    // difference is old minus new, so a rise in the signal gives a negative value.
    unsigned i1 = (p->cnt + 1) % static_cast<unsigned>(p->bufsize);
    unsigned i2 = (p->cnt + 2) % static_cast<unsigned>(p->bufsize);
    double dd = p->weight0 * p->buf[i1] + p->weight1 * p->buf[i2] - v;
    bool triggered = fabs(dd) > t->data.sigchg.delta;
    timestamp_t real = calc_realtime(t, dv->time);
    if (!t->state) {
        if (trig_time_window(t, real) != 0 || !triggered)
            return;
        cond_start(t, p, dv, real, dd);
        zdebug("trig_proc_sigchg(): signalform change event start time= %ld.%09u\n", static_cast<long>(real.sec),
               real.ns);
        alarm_if(t, TRA_ALARM_START);
        comp_start(t, p->begin, dd);
        return;
    }
    if (triggered) {
        cond_extreme(t, p, dd, dd);
        cond_beyond(t, p, dv);
        return;
    }
    if (!cond_ended(t, p, real))
        return;
    zdebug("trig_proc_sigchg(): signalform change event end time= %ld.%09u\n", static_cast<long>(p->end.sec),
           p->end.ns);
    alarm_if(t, TRA_ALARM_END);
    comp_end(t, p->begin, p->end, p->value_max);
}

/* ---- Timestamp ---- */

void trig_proc_time(ringbuf_t *rb, trigger_t *t)
{
    if (!rb->initialised)
        return;
    bool first;
    proc_time_t *p = static_cast<proc_time_t *>(usrdata(t, sizeof(proc_time_t), &first));
    if (p == nullptr)
        return;
    const data_t *dv = &rb->data[rb->wptr];
    timestamp_t real = calc_realtime(t, dv->time);
    double now = ts_seconds(real);
    // The first evaluation just records where time stands, so moments already past do not fire.
    // With start 100 and repetition 10, a first value at 125 stores interval 2, and the trigger
    // fires on the first value at or after 130. Before the start the stored number is the largest
    // unsigned one, which differs from interval 0 and lets the start itself fire.
    if (first) {
        p->time0 = ts_seconds(t->data.timetr.start);
        p->time_rep = ts_seconds(t->data.timetr.rep);
        if (p->time_rep == 0)
            p->time_last = now;
        else
            p->cnt_last = now < p->time0 ? static_cast<unsigned>(-1)
                                         : static_cast<unsigned>((now - p->time0) / p->time_rep);
        return;
    }
    state_d_clear(t);
    bool triggered;
    if (p->time_rep == 0) {
        triggered = p->time_last < p->time0 && p->time0 <= now;
        p->time_last = now;
    } else if (now < p->time0) {
        triggered = false;
    } else {
        unsigned n = static_cast<unsigned>((now - p->time0) / p->time_rep);
        // Any change of interval number fires once, so a gap in the data that skips several
        // repetitions gives one event, not one for each.
        triggered = n != p->cnt_last;
        p->cnt_last = n;
    }
    if (!t->state) {
        if (trig_time_window(t, real) != 0 || !triggered)
            return;
        if (t->flags & TRF_TN_START) {
            uint32_t record_id;
            tn_trig_insert_manual(t, &record_id);
        }
        set_state(t, true);
        t->status |= dv->status;
        p->tbegin = real;
        alarm_if(t, TRA_ALARM_START);
        if (t->action & (TRA_EVENTS | TRA_START_PUSH))
            zdebug("trig_proc_time(): time event start time= %ld.%09u\n", static_cast<long>(dv->time.sec),
                   dv->time.ns);
        comp_start(t, p->tbegin, 0);
        return;
    }
    // The condition normally lasts from the firing value to the next one, but a value that fires
    // again keeps it going.
    if (triggered)
        return;
    set_state(t, false);
    zdebug("trig_proc_time(): end time= %ld.%09u\n", static_cast<long>(real.sec), real.ns);
    alarm_if(t, TRA_ALARM_END);
    comp_end(t, p->tbegin, real, 0);
}

/* ---- dispatch ---- */

void trig_check(ringbuf_t *rb)
{
    pqlist_head_t *pos, *n;
    // The safe form of the loop reads the next entry beforehand, so the current trigger may leave
    // the list while it is processed. Types without a case are not evaluated from a ring buffer.
    pqlist_for_each_safe(pos, n, &rb->pqlist_trig) {
        trigger_t *t = pqlist_entry(pos, trigger_t, chlist);
        switch (t->type) {
        case TRIG_DSI: trig_proc_dsi(rb, t); break;
        case TRIG_LEVEL: trig_proc_level(rb, t); break;
        case TRIG_SIGNALFORM:
        case TRIG_PHASE: trig_proc_phase_sine(rb, t); break;
        case TRIG_SLEWRATE: trig_proc_slew(rb, t); break;
        case TRIG_TIMESTAMP: trig_proc_time(rb, t); break;
        case TRIG_SIGFORMCHANGE: trig_proc_sigchg(rb, t); break;
        default: break;
        }
    }
}

/* ---- Manual and Compound ---- */

void trig_proc_manual(trigger_t *t)
{
    timestamp_t now = trig_now();
    if (t->deleted || trig_time_window(t, now) != 0)
        return;
    if (t->flags & TRF_TN_START) {
        uint32_t record_id;
        tn_trig_insert_manual(t, &record_id);
    }
    // A Manual trigger has no lasting condition. Its state is raised just for the Compounds that
    // use it, and trig_proc_compound_list() lowers it after they have seen it.
    if (t->comp_refcount > 0) {
        checkCompound = true;
        t->state = t->state_d = true;
    }
    alarm_if(t, TRA_ALARM_START);
    comp_ev_t ev{0, {0, 0}};
    if (t->action & (TRA_EVENTS | TRA_START_PUSH))
        zdebug("trig_proc_manual(): time event start time= %ld.%09u\n", static_cast<long>(now.sec), now.ns);
    trig_event(t, 0, now, &ev, 0);
    alarm_if(t, TRA_ALARM_END);
    if (t->action & (TRA_EVENTS | TRA_END_PUSH))
        zdebug("trig_proc_manual(): end time= %ld.%09u\n", static_cast<long>(now.sec), now.ns);
    // The end event carries the same time as the start event and a duration of zero.
    trig_event(t, 1, now, &ev, 0);
}

// Evaluates an expression in postfix order on a small stack of truth values, then starts or ends
// the condition when the result differs from the current state. A missing operand trigger, an
// unknown operation or an unbalanced stack returns before state or status is touched.
void trig_proc_compound(trigger_t *t)
{
    bool first;
    proc_comp_t *p = static_cast<proc_comp_t *>(usrdata(t, sizeof(proc_comp_t), &first));
    if (p == nullptr)
        return;
    if (first)
        p->holdoff = t->data.compound.holdoff;
    timestamp_t now = trig_now();
    // The holdoff counts in seconds from the last start and blocks only a new start, so a running
    // condition can still end. A begin of zero means there was no start yet.
    if (!t->state && p->holdoff != 0 && (p->begin.sec != 0 || p->begin.ns != 0) &&
        ts_seconds(sub_time(now, p->begin)) < p->holdoff)
        return;
    uint32_t status = 0;
    bool stack[TRIG_COMPOUND_MAX_DEPTH];
    int depth = 0;
    bool channels[PQ_MAX_CHANNELS] = {};
    bool transient_true = false;
    const unsigned char *ops = t->data.compound.ops;
    int size = t->data.compound.ops_size;
    for (int i = 0; i < size;) {
        unsigned char op = ops[i];
        // Code 4 pushes a trigger's state and is followed by its 4-byte id; 1 is not, 0 and, 2 or,
        // 3 exclusive or. "A and not B" is thus 4 A, 4 B, 1, 0: twelve bytes in all. The id is
        // copied out because it may be unaligned, and ops must hold it complete.
        if (op == 4) {
            uint32_t id;
            memcpy(&id, ops + i + 1, 4);
            i += 5;
            trigger_t *o = find_trigger_by_id(id);
            if (o == nullptr || depth >= TRIG_COMPOUND_MAX_DEPTH)
                return;
            // With TRF_STATE_D the expression sees the start pulses of its operands instead of
            // their lasting conditions.
            stack[depth++] = (t->flags & TRF_STATE_D) ? o->state_d : o->state;
            if (o->type == TRIG_TRANSIENT && (o->state || o->state_d))
                transient_true = true;
            status |= o->status;
            // Channels are collected from every operand, true or not, so flagging later covers all
            // channels the expression names.
            if (o->ch >= 0 && o->ch < PQ_MAX_CHANNELS)
                channels[o->ch] = true;
            continue;
        }
        i += 1;
        if (op == 1) {
            if (depth < 1)
                return;
            stack[depth - 1] = !stack[depth - 1];
        } else if (op == 0 || op == 2 || op == 3) {
            if (depth < 2)
                return;
            bool b = stack[--depth], a = stack[depth - 1];
            stack[depth - 1] = op == 0 ? (a && b) : op == 2 ? (a || b) : (a != b);
        } else {
            return;
        }
    }
    if (depth != 1)
        return;
    t->status = status;
    bool result = stack[0];
    if (result && !t->state) {
        timestamp_t begin = now;
        if (transient_true)
            tn_get_start_time(&begin); /* the record's board time while one is armed */
        if (trig_time_window(t, begin) != 0)
            return;
        p->begin = begin;
        set_state(t, true);
        for (int ch = 0; ch < PQ_MAX_CHANNELS; ch++) {
            if (!channels[ch])
                continue;
            uint32_t bits = 0;
            trig_flagging(TRIG_FLAG_SET, ch, t->flags, &bits);
            t->status |= bits;
        }
        zdebug("trig_proc_compound(): compound event start time= %ld.%09u\n", static_cast<long>(begin.sec), begin.ns);
        alarm_if(t, TRA_ALARM_START);
        comp_start(t, begin, 0);
    } else if (!result && t->state) {
        set_state(t, false);
        for (int ch = 0; ch < PQ_MAX_CHANNELS; ch++) {
            if (!channels[ch])
                continue;
            uint32_t bits = 0;
            trig_flagging(TRIG_FLAG_RESET, ch, t->flags, &bits);
        }
        zdebug("trig_proc_compound(): compound event end time= %ld.%09u\n", static_cast<long>(p->begin.sec),
               p->begin.ns);
        alarm_if(t, TRA_ALARM_END);
        comp_ev_t ev{0, sub_time(now, p->begin)};
        // The event is made here without comp_end(), so the status is not cleared; the next
        // complete evaluation overwrites it.
        trig_event(t, 1, p->begin, &ev, 0);
    }
}

void trig_proc_compound_list(void)
{
    if (!checkCompound)
        return;
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_compound) {
        trig_proc_compound(pqlist_entry(pos, trigger_t, complist));
    }
    // Must come before the Manual loop, which may raise the flag again. Lowering a Manual
    // trigger's state changes its Compounds' input, and the next pass has to see that so a
    // Compound it started can end.
    checkCompound = false;
    pqlist_for_each_safe(pos, n, &pqlist_manual) {
        trigger_t *t = pqlist_entry(pos, trigger_t, manlist);
        if (t->state || t->state_d) {
            t->state = t->state_d = false;
            if (t->comp_refcount > 0)
                checkCompound = true;
        }
    }
}
