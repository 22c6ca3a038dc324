/* The flickermeter as one stage of the acquisition loop, over the flicker
 * state of every measurement channel: the per-sample front end, then at
 * each 128-Hz step the classifier, the 1-minute mean, Pst and Plt, and the
 * maxima on half-cycle, cycle, 200 ms and 3 s boundaries. Values leave
 * through a store function (the ring buffers). Acquisition thread, daemon
 * lock held. */
#ifndef PQ_FLICKER_STAGE_H
#define PQ_FLICKER_STAGE_H

#include "pq_flicker_chain.h"
#include "pq_flicker_stats.h"
#include "pq_status.h"
#include "pq_wire.h"

/* Stores one value of capability cap (14-17, 177-180) of channel ch. */
typedef void (*flicker_store_fn)(void *ctx, int cap, int ch, double value, uint32_t status, timestamp_t time);
/* Moves a 2-hour origin t0 to local time at a closing instant; may set
 * suppress_next when the local clock goes back. */
typedef void (*flicker_origin_fn)(void *ctx, int32_t now, int32_t *t0, bool *suppress_next);

/* The flicker state of one channel: each pointer is the user data of the
 * channel's ring buffer of that capability, null while it has none. */
typedef struct {
    flicker_inst_t *inst;
    flicker_integ_t *integ;
    flicker_st_t *st;
    flicker_lt_t *lt;
    bool *lt_suppress_next; /* the Plt ring buffer's free_suppress_next */
    flicker_inst_max_t *max[FLICKER_MAX_KINDS];
    double pst;          /* latest Pst, which Plt sums */
    uint32_t pst_status;
} flicker_channel_t;

typedef struct {
    flicker_front_t front;
    flicker_clock_t clock;
    flicker_filters_t *filters;
    const double *rms2_min; /* per channel */
    flicker_channel_t ch[PQ_MAX_CHANNELS];
    flicker_store_fn store;
    flicker_origin_fn origin; /* null: origins stay */
    void *ctx;
} flicker_stage_t;

/* Set-up of the user data of a flicker ring buffer (capability 14-17 or
 * 177-180): zeroed, the start-up counter at -2 for 14, the Plt origin at
 * local_offset for 17. 0, -1 when usrdata is already set or cap is not a
 * flicker capability, PQ_ERR_NOMEM. Freed with free(). */
int flicker_usrdata_init(int cap, void **usrdata, int32_t local_offset);

/* Points the stage's slot of (cap, ch) at a ring buffer's user data, or
 * clears it (usrdata null); suppress_next is the Plt ring buffer's flag.
 * 0, or -1 for a bad capability or channel. */
int flicker_stage_attach(flicker_stage_t *s, int cap, int ch, void *usrdata, bool *suppress_next);

void flicker_stage_init(flicker_stage_t *s, flicker_filters_t *filters, const double *rms2_min,
                        flicker_store_fn store, flicker_origin_fn origin, void *ctx);

/* One sample record (data and status by channel, fs the current rate,
 * time the record's time). */
void flicker_stage_sample(flicker_stage_t *s, const double *data, const uint32_t *status, double fs,
                          timestamp_t time);

/* Emits the due maxima: at a half-cycle (cap 177) or cycle (178) boundary
 * of channel ch, or at the end of a 200 ms block (do_block, block =
 * 0..14 within the 3 s, cap and ch -1). */
void flicker_stage_max(flicker_stage_t *s, timestamp_t time, int do_block, int block, int cap, int ch);

#endif
