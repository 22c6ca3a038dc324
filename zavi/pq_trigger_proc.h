/* The evaluators of the value-watching triggers and their state records,
 * kept in a trigger's usrdata from its first evaluation until it is freed.
 * Callers hold the daemon lock. */
#ifndef PQ_TRIGGER_PROC_H
#define PQ_TRIGGER_PROC_H

#include "pq_trigger.h"

/* Declares one state record per evaluator, so that a condition lasting over several values can be
   followed from one call to the next. Most records pair a holdoff flag with a running count and
   its limit; level, slew, phase and signal change also keep begin and end stamps and whether the
   last evaluation triggered. The evaluators take a ring buffer and the trigger, except the
   compound one, which gets the trigger alone. */
typedef struct {
    timestamp_t begin;
    double minmax;
    /* A squared limit compares directly with a mean square, without a root: 0.9 is kept as 0.81. */
    double threshold1; /* start threshold, squared */
    double threshold2; /* end threshold, squared */
    int slope;         /* 1: dip, 0: swell */
    bool sliding;
    bool holdoff;
    int holdoff_cnt;
    int holdoff_max;
} proc_dsi_t;

typedef struct {
    double threshold1, threshold2;
    bool holdoff;
    int holdoff_cnt, holdoff_max;
    timestamp_t begin, end;
    bool triggered_last;
    double value_max, value_last;
} proc_level_t;

typedef struct {
    double last;
    bool holdoff;
    int holdoff_cnt, holdoff_max;
    timestamp_t begin, end;
    bool triggered_last;
    double value_max;
} proc_slew_t;

typedef struct {
    unsigned cnt;
    double last, cross_old, dcross_old, dcross_thr;
    bool init0, init1;
    bool holdoff;
    int holdoff_cnt, holdoff_max;
    unsigned ampl_cnt;
    double ampl_tmp, ampl;
    timestamp_t begin, end;
    bool triggered_last;
    double value_max;
} proc_phase_t;

typedef struct {
    unsigned cnt;
    int bufsize;
    /* Held inline, 32760 bytes with 8-byte doubles, so avoid copies on the stack; indexes must
       stay below 4095. */
    double buf[4095];
    bool init;
    bool holdoff;
    int holdoff_cnt, holdoff_max;
    timestamp_t begin, end;
    bool triggered_last;
    double value_max, weight0, weight1;
} proc_sigchg_t;

typedef struct {
    double time_last;
    unsigned cnt_last;
    double time0, time_rep;
    timestamp_t tbegin;
} proc_time_t;

typedef struct {
    timestamp_t begin;
    double holdoff;
} proc_comp_t;

/* The prototypes only pass pointers, so this declaration spares including the buffer header. */
struct ringbuf;
void trig_proc_dsi(struct ringbuf *rb, trigger_t *t);
void trig_proc_level(struct ringbuf *rb, trigger_t *t);
void trig_proc_slew(struct ringbuf *rb, trigger_t *t);
void trig_proc_phase_sine(struct ringbuf *rb, trigger_t *t);
void trig_proc_sigchg(struct ringbuf *rb, trigger_t *t);
void trig_proc_time(struct ringbuf *rb, trigger_t *t);
void trig_proc_compound(trigger_t *t);
int trig_init_phase_sine(struct ringbuf *rb, trigger_t *t);
void trig_scale_phase_sine(const trigger_t *t, double *value);
int trig_get_timeunit(const trigger_t *t, double *unit);
timestamp_t calc_realtime(const trigger_t *t, timestamp_t time);

#endif
