/* The flickermeter's signal chain for one channel: squared samples are
 * decimated 10240 -> 1280 Hz, normalised to the tracked level, filtered
 * (high-pass, Butterworth low-pass, lamp-eye weighting), squared at
 * 256 Hz and smoothed into the instantaneous flicker at 128 Hz. Every
 * function takes the channel state and the shared designs explicitly;
 * the acquisition stage (pq_flicker.cpp) drives them for all channels. */
#ifndef PQ_FLICKER_CHAIN_H
#define PQ_FLICKER_CHAIN_H

#include <stdint.h>

#include "pq_flicker_design.h"

/* A flicker value outside the measuring range. */
#define FLICKER_OUT_OF_RANGE 0x200000u
#define FLICKER_FS_NOMINAL 10240.0

/* Filter designs shared by all channels. */
typedef struct {
    filter_iir_t hp;  /* high-pass 0.05 Hz at fs / 8 */
    filter_iir_t lp;  /* Butterworth order 6 at 35 / 42 Hz at fs / 8 */
    filter_iir_t bp;  /* lamp-eye weighting at fs / 8 */
    filter_iir_t lp1; /* smoothing, 300 ms, at 256 Hz */
    filter_iir_t lp2; /* level tracking at 128 Hz */
    double fs0_last;  /* sampling rate of the last design */
    int selector;     /* FLICKER_SEL_50HZ or FLICKER_SEL_60HZ */
} flicker_filters_t;

/* Running maxima of the instantaneous flicker, by emission interval. */
enum { FLICKER_MAX_HCYCLE, FLICKER_MAX_HCYCLE2, FLICKER_MAX_200MS, FLICKER_MAX_3S, FLICKER_MAX_KINDS };

/* Per-channel state of the front end (user data of CAP_FLICKER_INST). */
typedef struct {
    double deci1_buf[8];  /* squared samples for the first decimation */
    double deci1_hist;
    double deci2_buf[10]; /* 1280-Hz values of one 128-Hz step */
    uint32_t status;      /* OR of sample statuses since the last value */
    double scale;         /* 0.5 / level */
    int cnt;              /* instantaneous values produced */
    int ini_cnt;          /* start-up counter, from -2 */
    double ini_sum;
    int smooth_cnt;
    bool smoothed;
    bool steady_state;
    bool level_low;       /* a start-up level was below the minimum */
    double hist_hp[2], hist_lp[6], hist_bp[4], hist_lp1[2], hist_lp2[2];
    uint32_t max_status[FLICKER_MAX_KINDS];
    double max_value[FLICKER_MAX_KINDS];
    double value;          /* latest instantaneous value */
    uint32_t value_status; /* and its status */
} flicker_inst_t;

/* Decimation positions, shared by all channels so that every channel's
 * 128-Hz steps fall on the same samples. */
typedef struct {
    int n_deci1;
    int n_deci2;
} flicker_front_t;

/* Designs lp1 and lp2, then the rate-dependent filters at 10240 Hz. */
int flicker_filters_init(flicker_filters_t *f, int selector);
/* Re-designs hp, lp and bp for fs unless the rate is within 1 % of the
 * last design and force is 0. 1 redesigned, 0 kept, -1 design failed. */
int flicker_filters_redesign(flicker_filters_t *f, int selector, double fs, int force);
void flicker_filters_free(flicker_filters_t *f);

/* A new channel: everything zero, start-up counter at -2. */
void flicker_inst_reset(flicker_inst_t *fi);

/* The channel's sample goes into the first decimation buffer. */
void flicker_put_sample(flicker_inst_t *fi, int n_deci1, double sample, uint32_t status);
/* After all channels put their sample: true when a 1280-Hz value is due
 * (the position wraps), else the position advances. */
bool flicker_front_deci1_due(flicker_front_t *front);
/* One 1280-Hz value of the channel into position n_deci2; collects the
 * start-up level. */
void flicker_decimate(flicker_inst_t *fi, int n_deci2, int selector);
/* After all channels decimated: true when a 128-Hz step is due. */
bool flicker_front_step_due(flicker_front_t *front);

/* One 128-Hz step: P = 0 during start-up; returns -1 (P = 0) when the
 * level is below rms2_min, else 0. */
int flicker_calc(flicker_inst_t *fi, const flicker_filters_t *f, double rms2_min, double *P);
/* Books the step's value: returns its status (sample statuses, plus
 * FLICKER_OUT_OF_RANGE when r is -1) and, in steady state, raises the
 * running maxima. */
uint32_t flicker_step_finish(flicker_inst_t *fi, int r, double P);
/* Takes the running maximum of one kind and restarts it. */
void flicker_take_max(flicker_inst_t *fi, int kind, double *value, uint32_t *status);

/* The value of one channel's 128-Hz step, before it is stored. */
typedef void (*flicker_value_fn)(void *ctx, int ch, double P, uint32_t status);

/* One sample record through the front ends of all channels: inst[ch] is
 * the channel's state or null (no flicker there); data and status are the
 * record's samples by channel. At a 128-Hz step the designs are checked
 * against fs and on_value gets each channel's value. 1 when a step ran. */
int flicker_front_sample(flicker_front_t *front, flicker_inst_t *const inst[], int nch,
                         const double *data, const uint32_t *status, flicker_filters_t *f, double fs,
                         const double *rms2_min, flicker_value_fn on_value, void *ctx);

/* Kind of running maximum that capability 177..180 emits, else -1. */
int flicker_max_kind(int cap);

/* One sample of a single channel through the whole front end, with the
 * redesign on rate drift: 1 when it completed a 128-Hz step (P and its
 * status set), else 0. */
int flicker_feed(flicker_front_t *front, flicker_inst_t *fi, flicker_filters_t *f, double sample,
                 uint32_t status, double fs, double rms2_min, double *P, uint32_t *P_status);

#endif
