/* The mains frequency: the 10-second value by counting whole periods of
 * the low-pass filtered signal between falling zero crossings, its 3-s,
 * 10-minute, 2-hour and free-interval aggregates (harmonic means of the
 * valid 10-s values), and the grid frequency from mean sample periods.
 * Acquisition thread, under the daemon lock. */
#ifndef PQ_FREQUENCY_H
#define PQ_FREQUENCY_H

#include <stdint.h>
#include <time.h>

#include "pq_wire.h"

struct ringbuf;

/* The low-pass ahead of the period count: second order, 0.5 dB ripple,
 * pass band up to the nominal frequency, at 10240 Hz. a[0] is 1. */
extern const double frequ_a50[3], frequ_b50[3];
extern const double frequ_a60[3], frequ_b60[3];

/* Period counter of one channel (user data of its 10-s ring buffer). */
typedef struct {
    uint32_t zero0;      /* tick of the last accepted crossing */
    uint32_t zero1;      /* tick of the one before */
    timestamp_t time_sum; /* whole periods counted in this 10-s window */
    timestamp_t time_end; /* time of the last accepted crossing */
    time_t sec_next;     /* second at which the window closes */
    int cnt;             /* periods counted */
    uint32_t stat;       /* OR of the counted periods' statuses */
    uint32_t stat_per;   /* OR of the sample statuses since the last crossing */
    double x[3];         /* filter input, newest first */
    double y[3];         /* filter output, newest first */
    bool frequ_initialised;
    int n_dc;            /* samples since the last crossing */
} frequ_t;

/* Aggregate of the 10-s frequency (user data of 128..131). */
typedef struct {
    int cnt;
    time_t tlast;
    int t0;
    time_t dt;
    bool use_3s;
    bool closed;   /* 3 s: this block's value is stored (its last window runs) */
    uint32_t stat;
    double val;
    timestamp_t time_last;
} tmp_frequ_free_t;

/* Set-up hooks: 0, -1 when the ring buffer has user data, -11 without
 * memory, -15 for a capability the hook does not serve. */
int frequ_rbinit(struct ringbuf *rb);
int frequency_free_rbinit(const capability_spec_t *spec, struct ringbuf *rb);

/* One accepted crossing of ch at time (3-s mean of the periods), and one
 * 10-s value f10 of ch (the longer intervals). */
void proc_frequency_3s_ch(int ch, timestamp_t time, uint32_t stat);
void proc_frequency_free_ch(int ch, timestamp_t time, uint32_t stat, double f10);

/* Stores the frequency whose mean sample period is dt ns (the sampling
 * clock follows the mains, so a nominal period means nominal frequency). */
void proc_frequency_xxx(struct ringbuf *rb, uint32_t status, double dt, timestamp_t time);

/* The 10-s frequency's period count, per sample record. */
void proc_frequency(void);

#endif
