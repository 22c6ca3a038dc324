/* Interval values of the flickermeter: the 1-minute mean of the
 * instantaneous flicker, Pst from a logarithmic classifier of 1130 classes
 * over 0.001 .. 32000 every 10 minutes, and Plt as the cube mean of the
 * Pst values of 2 hours. Each record is the user data of one ring buffer. */
#ifndef PQ_FLICKER_STATS_H
#define PQ_FLICKER_STATS_H

#include <stdint.h>

#include "pq_flicker_chain.h"
#include "pq_wire.h"

#define FLICKER_CLASSES 1130

/* CAP_FLICKER_INTEG */
typedef struct {
    double value; /* running sum */
    uint32_t status;
} flicker_integ_t;

/* CAP_FLICKER_ST */
typedef struct {
    uint32_t status;
    uint32_t classes[FLICKER_CLASSES]; /* counts per class */
    uint32_t total;                    /* values classified */
} flicker_st_t;

/* Capabilities 177..180 */
typedef struct {
    timestamp_t tlast; /* time of the last emission */
} flicker_inst_max_t;

/* CAP_FLICKER_LT */
typedef struct {
    double value;    /* sum of Pst cubed */
    uint32_t status;
    int32_t t0;      /* interval origin: the local-time offset */
    int32_t tlast;   /* second of the last 2-hour boundary */
    int cnt;         /* Pst values summed */
} flicker_lt_t;

/* Boundaries shared by all channels: seconds of the last 1-minute and
 * 10-minute boundary, and the 128-Hz steps of the current minute. */
typedef struct {
    int32_t tlast_min;
    int32_t tlast_10min;
    int cnt;
} flicker_clock_t;

void flicker_clock_init(flicker_clock_t *c);
/* 1 (and tlast = sec) when sec is a multiple of period other than tlast. */
int flicker_boundary(int32_t sec, int32_t period, int32_t *tlast);
/* After every 128-Hz step: the step count restarts at a minute boundary. */
void flicker_clock_count_step(flicker_clock_t *c, int minute_boundary);

void flicker_integ_add(flicker_integ_t *in, double P, uint32_t status);
/* The mean over cnt steps; the sums restart. */
double flicker_integ_close(flicker_integ_t *in, int cnt, uint32_t *status);

/* The classifier restarts (its status is kept). */
void class_init(flicker_st_t *st);
/* Counts P in its class; the top class marks the status out of range. */
void class_add(double P, flicker_st_t *st);
/* Pst from the standard percentiles of the counted values. */
double class_calc(const flicker_st_t *st);
/* The percentile for p percent exceeded (p one of the classifier's). */
double class_percentile(const flicker_st_t *st, double p);

/* The 1-minute mean after a 128-Hz step of a channel in steady state:
 * adds its latest value; at a boundary returns 1 with the mean over the
 * cnt steps of the minute. */
int flicker_integ_step(flicker_integ_t *in, const flicker_inst_t *fi, int boundary, int cnt, double *mean,
                       uint32_t *status);
/* Pst after a 128-Hz step: while the channel is in steady state its
 * latest status joins the window, and at a boundary returns 1 with Pst
 * and the window's status; the classifier restarts. */
int flicker_st_step(flicker_st_t *st, const flicker_inst_t *fi, int boundary, double *pst, uint32_t *status);
/* Whether a maximum ring buffer (capability rb_cap on channel rb_ch) emits
 * on this call: its own channel's half-cycle or cycle boundary, any
 * 200 ms block end (do_block) for 179, the last block of 3 s (block 14)
 * for 180; never twice at one time. 1 (tlast updated) or 0. */
int flicker_inst_max_due(flicker_inst_max_t *mx, int rb_cap, int rb_ch, timestamp_t time, int do_block,
                         int block, int cap, int ch);

/* Adds one Pst at a 10-minute boundary. Returns 1 when a 2-hour value is
 * due: the caller then updates t0 to local time and calls
 * flicker_lt_close. A due boundary with suppress_next set clears it and
 * lets the sums run on. */
int flicker_lt_add(flicker_lt_t *lt, double pst, uint32_t status, int32_t sec, bool *suppress_next);
/* Plt = cube mean of the summed Pst; the sums restart. */
double flicker_lt_close(flicker_lt_t *lt, uint32_t *status);

#endif
