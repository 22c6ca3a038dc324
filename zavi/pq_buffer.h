/* The ring store: ring buffers of the registered quantities (the reads
 * are pq_read.h's). One ring buffer per quantity, channel and sub-index, shared by every
 * capability that reads it, each reader with its own position. Values of
 * amplitudes are mean squares; the read side takes the root on request.
 * Callers hold the daemon lock unless a function says otherwise. */
#ifndef PQ_BUFFER_H
#define PQ_BUFFER_H

#include <stddef.h>
#include <stdint.h>

#include "pq_capability.h"
#include "pq_list.h"
#include "pq_wire.h"

/* Status bits of stored values that this layer handles. */
#define ST_INVALID 0x4u          /* set by a producer: never stored */
#define ST_LOST 0x800u           /* first value of a reply after lost values */
#define ST_FLAGGED 0x10000u      /* the value has a bit of the flagging mask */
#define ST_HALF_START 0x1000000u /* must not start a half-cycle-thinned reply */

/* Membership of a ring buffer in a channel's list of all ring buffers. */
typedef struct {
    pqlist_head_t head;
    struct ringbuf *rb;
} pqlist_all_t;

typedef struct ringbuf {
    pqlist_head_t pqlist_calc; /* in its code's processing list */
    pqlist_head_t pqlist_cap;  /* reading capabilities */
    pqlist_all_t list_all, list_all1, list_all2;
    pqlist_head_t pqlist_stat;
    pqlist_head_t pqlist_link_check;
    int ch;
    bool initialised;  /* the first value has arrived */
    bool full;         /* the ring wrapped at least once */
    timestamp_t rtime; /* time of the value at position 0 */
    data_t *data;
    int timescale; /* 1: values carry times; 0: tick counts (scaled data) */
    int bufsize;
    int wptr;
    uint32_t flaggingMask;
    uint32_t newFlaggingMask;
    pqlist_head_t pqlist_trig;
    void *usrdata; /* the producing stage's state, freed with the buffer */
    bool free_suppress_next;
    int n_group;
    /* The readers that take bookkeeping (not dummies), gathered from
     * pqlist_cap when the reader lists last changed: a ring can carry many
     * dummies, and walking them for every stored value cost more than the
     * bookkeeping itself. */
    capability_t **live;
    int n_live, live_room;
    unsigned live_gen;
    /* Likewise the statistics that take each stored value (a harmonic
     * group's own entry takes none: its members do). */
    struct pqstat **live_stats;
    int n_live_stats, live_stats_room;
    unsigned live_stats_gen;
} ringbuf_t;

#define REALLOC_ADD 0
#define REALLOC_DEL 1

int buf_register(capability_t *c, ringbuf_t **rb);
int buf_alloc(capability_t *c, int n_group, ringbuf_t **rb);
int buf_realloc(int mode, capability_t *c);
/* The slot of the requested quantity in its channel record: -15 for a code
 * without one, -14 for a sub-index outside the slot array, -25 when every
 * signalling slot is taken by another frequency. */
int get_ringbuf(const capability_spec_t *spec, ringbuf_t **rb);
int set_ringbuf(const capability_spec_t *spec, ringbuf_t *rb);

/* To be called whenever a capability joins or leaves a ring's reader list
 * or its isDummy changes, and whenever a statistic joins or leaves a ring's
 * statistics list or becomes or stops being a harmonic group: the rings
 * gather their live readers and statistics again. */
void buf_readers_changed(void);
/* The ring's current readers generation, for the statistics' gathering. */
unsigned buf_readers_generation(void);

void buf_adddata(ringbuf_t *rb, data_t v, bool flag_upd);
/* A ring's set-up hook gives it zeroed working data of this size: -1 when
 * it has some already, -11 when memory ran out. */
int buf_usrdata_alloc(ringbuf_t *rb, size_t size);
/* One value with its status and time, as buf_adddata stores it. */
void buf_store(ringbuf_t *rb, double value, uint32_t status, timestamp_t t, bool flag_upd);
/* count values of one status and time in a row, as that many buf_store
 * calls (the flagging mask renewed after the last) would store them, with
 * one walk over the ring's readers: a harmonic group's orders. */
void buf_store_run(ringbuf_t *rb, const double *values, int count, uint32_t status, timestamp_t t);
/* A ring that never held a value takes a zero first: the ring's first-value
 * rule consumes it, so a reader registered during a window gets nothing for
 * that window. True when the zero was stored. */
bool buf_start_with_zero(ringbuf_t *rb);
/* The capability that reads this ring first; NULL when none does. */
capability_t *buf_first_reader(const ringbuf_t *rb);
/* Mode 0 the value at pos, 1 the one before, 2 the one two before. */
int buf_getdata(int mode, const ringbuf_t *rb, int pos, data_t *out);
/* The newest stored value; -1 when the ring holds none. */
int buf_newest(const ringbuf_t *rb, data_t *out);
void buf_sliding(ringbuf_t *rb, double u);
void buf_update(ringbuf_t *rb);

timestamp_t calc_time_this(const ringbuf_t *rb, int pos);
int calc_time_next(const ringbuf_t *rb, int pos, timestamp_t *t);
/* Seconds per value of c; -1 when it has none (statistics). The _ex form
 * gives statistics their interval. */
int buf_get_timeunit(const capability_t *c, double *unit);
int buf_get_timeunit_ex(const capability_t *c, double *unit);

void buf_channel_init(void);
/* A run starts: every channel's zero-crossing state starts afresh. */
void buf_channel_restart(void);

#endif
