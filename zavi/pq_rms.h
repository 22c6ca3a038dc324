/* 200 ms RMS (as mean squares), the 200 ms frequency from each window's
 * length, the combined samples, and the per-channel RMS^2 limit of the
 * ratio quantities. Processing runs in the acquisition thread per sample
 * record; set-up hooks and limits in command handlers; all under the
 * daemon lock. */
#ifndef PQ_RMS_H
#define PQ_RMS_H

#include <stdint.h>

#include "pq_wire.h"

struct ringbuf;

typedef struct {
    double tmp;     /* sum of squares of the current window */
    uint32_t stat;
    double tmp1;    /* the same of the secondary window (resynchronisation) */
    uint32_t stat1;
    uint32_t tlast; /* tick of the previous window's last record */
    uint32_t slast; /* status of the previous window's value */
    uint32_t tfirst1; /* tick of the secondary window's first record */
    bool resynced;  /* the current window started as a secondary one */
} rms_200ms_t;

int rms_200ms_rbinit(struct ringbuf *rb);
int rms_free_rbinit(const capability_spec_t *spec, struct ringbuf *rb);
void proc_rms_200ms(int i, int i1, int resync, timestamp_t time_curr);
void proc_scaled_data(void);
void calc_rms2_limits(void);

/* The channels' minimum mean squares from the interconnection table. */
void calc_rms2_limits(void);

#endif
