/* The flickermeter stage of the daemon: the shared filter designs, their
 * redesign on a configuration change or a drift of the sampling rate, and
 * the per-channel minimum level below which no flicker is evaluated.
 * Callers hold the daemon lock, except at start-up. */
#ifndef PQ_FLICKER_H
#define PQ_FLICKER_H

#include "pq_flicker_chain.h"
#include "pq_flicker_stage.h"
#include "pq_flicker_stats.h"

/* The designs all channels share. */
const flicker_filters_t *flicker_designs(void);
/* The daemon's flicker stage over the shared designs and minimum levels.
 * The ring-buffer layer sets its store and origin functions and each
 * channel's state pointers; the acquisition loop feeds it. */
flicker_stage_t *flicker_daemon_stage(void);
/* Minimum mean square of a measurement channel's input (0 before the
 * first interconnection table). */
double flicker_channel_rms2_min(int ch);

int flicker_init(int frequency);
void flicker_reinit(int frequency, double fs, int force);
int flicker_rms2_min(void);

#endif
