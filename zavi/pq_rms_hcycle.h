/* RMS values on the half-cycle grid: the mean square over one cycle,
 * refreshed at every half-cycle boundary, and over one half cycle, with
 * the grid frequency of both spans. The boundary is the channel's
 * cnt_zerocrossing, advanced here by half a nominal cycle and re-placed
 * by every zero-crossing estimate of the FFT stage; after a gap in the
 * supply it is placed here, on the first zero crossing of the returning
 * voltage. Acquisition thread, under the daemon lock. */
#ifndef PQ_RMS_HCYCLE_H
#define PQ_RMS_HCYCLE_H

#include <stdint.h>

#include "pq_status.h"

struct ringbuf;

/* Marks a value whose half cycle (the last of its span) was the positive one. */
#define ST_POS_HALF_CYCLE 0x1000000u

/* State of one channel (user data of its CAP_RMS_HCYCLE2 ring buffer). */
typedef struct {
    double value_tmp;  /* squared samples of the running half cycle */
    double value1_tmp; /* the same of the previous one */
    uint32_t stat_tmp, stat1_tmp, stat2_tmp;
    int cnt, cnt1;
    double cnt1d;      /* nominal sample count of the previous half cycle */
    bool posCycle;     /* the running half cycle is the positive one */
    uint32_t tlast1;   /* tick at the start of the running half cycle */
    uint32_t tlast2;   /* tick at the start of the previous one */
    uint32_t tnow;     /* tick of the last sample summed */
    bool initialised;  /* one half cycle has been completed */
    bool drop1, drop;  /* the previous / running half cycle was too short */
    double level;      /* mean square of the supply's half cycles, held through a gap */
    double last_sample; /* the previous sample and the largest square since */
    double peak2;       /* its last change of sign, while the supply is sought */
    bool found;        /* the running half cycle ends at the supply's return */
} hcycle2_t;

/* The channels that reached a half-cycle boundary in this sample record
 * (half), and those of them whose one-cycle value closed there (cycle). */
typedef struct {
    bool any;
    bool half[PQ_MAX_CHANNELS];
    bool cycle[PQ_MAX_CHANNELS];
} hcycle_marks_t;

/* The half-cycle grid's stage: sums the record's samples and emits the
 * values that end at a boundary, marking its channel. */
void proc_rms_hcycle2(hcycle_marks_t *marks);

/* Set-up hook of CAP_RMS_HCYCLE2: 0, -1 when the ring buffer has user
 * data, -11 without memory. */
int hcycle2_rbinit(struct ringbuf *rb);

#endif
