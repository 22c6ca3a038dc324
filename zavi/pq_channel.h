/* The shared working records of the processing chain: the current sample
 * of every measurement channel (cdata) and the per-channel table of
 * ring-buffer slots (channel). Written by the acquisition thread and the
 * command handlers, always under the daemon lock. */
#ifndef PQ_CHANNEL_H
#define PQ_CHANNEL_H

#include <stdint.h>

#include "pq_list.h"
#include "pq_status.h"
#include "pq_wire.h"

#define FFT_BINS 1024
#define HARM_ORDERS 103
#define SIGNAL_SLOTS 10
/* Index of the reference channel in cdata: the raw sample of one input. */
#define CH_REFERENCE 16

struct ringbuf;
typedef struct ringbuf *rbslot_t;

/* Five interval slots of one quantity: 200 ms, 3 s, 10 min, 2 h, free. */
#define SLOTS5(name) rbslot_t name##_200ms, name##_3s, name##_10min, name##_2h, name##_free
#define SLOTS5N(name, n) rbslot_t name##_200ms[n], name##_3s[n], name##_10min[n], name##_2h[n], name##_free[n]

typedef struct {
    uint32_t cnt_zerocrossing;
    double zerocrossing_d;
    bool updated_zerocrossing;
    bool pos_zerocrossing;
    /* The supply was lost (a half cycle below a tenth of its level): the
     * spectra's estimates leave the half-cycle grid alone until the
     * half-cycle stage finds the supply again at a zero crossing, and
     * skip zerocrossing_hold windows more (those that reach into the gap). */
    bool seeking_supply;
    int zerocrossing_hold;
    double sliding_reference;
    int32_t power_idx;
    int32_t unbal_idx[2];
    double flicker_rms2_min;
    double rms2_limit;
    pqlist_head_t rball;

    rbslot_t scaled_data;
    rbslot_t rms_hcycle2, rms_hcycle;
    SLOTS5(rms);
    SLOTS5N(fft, FFT_BINS);
    rbslot_t frequency_10s, frequency_hcycle, frequency_hcycle2, frequency_200ms, frequency_3s,
        frequency_10min, frequency_2h, frequency_free;
    rbslot_t flicker_inst, flicker_inst_hcycle, flicker_inst_hcycle2, flicker_inst_200ms, flicker_inst_3s,
        flicker_integ, flicker_st, flicker_lt;
    rbslot_t p_true_hcycle, p_true_hcycle2;
    SLOTS5(p_true);
    rbslot_t p_react_hcycle, p_react_hcycle2;
    SLOTS5(p_react);
    rbslot_t p_app_hcycle, p_app_hcycle2;
    SLOTS5(p_app);
    SLOTS5(p_dist);
    SLOTS5(unbal_pos);
    SLOTS5(unbal_neg);
    SLOTS5(unbal_zero);
    SLOTS5(thd);
    SLOTS5(thds);
    rbslot_t thds_abs_200ms;
    SLOTS5N(inth, HARM_ORDERS);
    SLOTS5N(harm, HARM_ORDERS);
    SLOTS5N(harm_rel, HARM_ORDERS);
    SLOTS5(tid);
    SLOTS5(tids);
    rbslot_t tids_abs_200ms;
    SLOTS5(dind);
    SLOTS5(dinds);
    SLOTS5(dcap);
    SLOTS5(dcaps);
    SLOTS5N(pspec, HARM_ORDERS);
    SLOTS5N(pcosphi, HARM_ORDERS);
    SLOTS5N(pharm_p, HARM_ORDERS);
    SLOTS5N(pharm_q, HARM_ORDERS);
    rbslot_t signal_200ms[SIGNAL_SLOTS], signal_3s[SIGNAL_SLOTS], psignal_200ms[SIGNAL_SLOTS],
        psignal_3s[SIGNAL_SLOTS];
    rbslot_t transient;
    SLOTS5(overdev);
    SLOTS5(underdev);
} channel_t;

extern channel_t channel[PQ_MAX_CHANNELS];

/* The current sample record, after offsets and the interconnection matrix. */
typedef struct {
    timestamp_t time0;      /* the records' time origin: a recent read's first record */
    uint32_t ticks0;        /* its tick count */
    uint32_t ns24_per_tick; /* tick length, ns x 2^24 */
    double fs;              /* sampling rate, Hz */
    double data[PQ_MAX_CHANNELS + 1];
    double sqr[PQ_MAX_CHANNELS + 1];
    uint32_t ticks;
    uint32_t status[PQ_MAX_CHANNELS + 1];
    uint32_t count; /* +15 per record: the half-cycle grid's unit */
    bool harm_usage[PQ_MAX_CHANNELS][HARM_ORDERS];
    uint32_t harm_status[PQ_MAX_CHANNELS];
    double harm[PQ_MAX_CHANNELS][HARM_ORDERS];
    bool harm_rel_usage[PQ_MAX_CHANNELS][HARM_ORDERS];
    uint32_t harm_rel_status[PQ_MAX_CHANNELS];
    double harm_rel[PQ_MAX_CHANNELS][HARM_ORDERS];
    bool pharm_p_usage[PQ_MAX_CHANNELS][HARM_ORDERS];
    uint32_t pharm_p_status[PQ_MAX_CHANNELS];
    double pharm_p[PQ_MAX_CHANNELS][HARM_ORDERS];
    bool pharm_q_usage[PQ_MAX_CHANNELS][HARM_ORDERS];
    uint32_t pharm_q_status[PQ_MAX_CHANNELS];
    double pharm_q[PQ_MAX_CHANNELS][HARM_ORDERS];
    bool inth_usage[PQ_MAX_CHANNELS][HARM_ORDERS];
    uint32_t inth_status[PQ_MAX_CHANNELS];
    double inth[PQ_MAX_CHANNELS][HARM_ORDERS];
} cdata_t;

extern cdata_t cdata;

/* Window number within the current 3-second interval, 0..14. */
extern int counter_3s;

#endif
