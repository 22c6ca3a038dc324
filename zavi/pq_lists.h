/* The processing lists: every ring buffer of a computed quantity is on the
 * list of its code (catalogue column "list"), which its stage walks once
 * per value. Guarded by the daemon lock. */
#ifndef PQ_LISTS_H
#define PQ_LISTS_H

#include "pq_list.h"

#define PQ_FAMILY_LISTS(X, q) X(q##_200ms) X(q##_free)

#define PQ_PROCESSING_LISTS(X)                                                                  \
    PQ_FAMILY_LISTS(X, rms) PQ_FAMILY_LISTS(X, fft) PQ_FAMILY_LISTS(X, harm)                    \
    PQ_FAMILY_LISTS(X, harm_rel) PQ_FAMILY_LISTS(X, inth) PQ_FAMILY_LISTS(X, thd)               \
    PQ_FAMILY_LISTS(X, thds) PQ_FAMILY_LISTS(X, p_true) PQ_FAMILY_LISTS(X, p_react)             \
    PQ_FAMILY_LISTS(X, p_app) PQ_FAMILY_LISTS(X, p_dist) PQ_FAMILY_LISTS(X, unbal_pos)          \
    PQ_FAMILY_LISTS(X, unbal_neg) PQ_FAMILY_LISTS(X, unbal_zero) PQ_FAMILY_LISTS(X, tid)        \
    PQ_FAMILY_LISTS(X, tids) PQ_FAMILY_LISTS(X, dind) PQ_FAMILY_LISTS(X, dinds)                 \
    PQ_FAMILY_LISTS(X, dcap) PQ_FAMILY_LISTS(X, dcaps) PQ_FAMILY_LISTS(X, pspec)                \
    PQ_FAMILY_LISTS(X, pcosphi) PQ_FAMILY_LISTS(X, pharm_p) PQ_FAMILY_LISTS(X, pharm_q)         \
    X(underdev_200ms) X(overdev_200ms) X(deviation_free)                                        \
    X(p_sum_hcycle) X(p_sum_hcycle2) X(p_sum_200ms) X(p_sum_free)                               \
    X(scaled_data) X(rms_hcycle2) X(frequency) X(frequ_free) X(p_true_hcycle2)                  \
    X(thds_abs_200ms) X(tids_abs_200ms)                                                         \
    X(flicker_inst) X(flicker_inst_max) X(flicker_integ) X(flicker_st) X(flicker_lt)            \
    X(signal_3s) X(psignal_3s)

#define PQ_DECLARE_LIST(name) extern pqlist_head_t pqlist_##name;
PQ_PROCESSING_LISTS(PQ_DECLARE_LIST)
#undef PQ_DECLARE_LIST

/* Channels to transform, and the signalling frequencies per channel. */
extern pqlist_head_t pqlist_fft_channel;
extern pqlist_head_t pqlist_signal_200ms;
extern pqlist_head_t pqlist_psignal_200ms;

typedef struct {
    pqlist_head_t list;
    int channel;
    int refcount;
} fft_chlist_t;

typedef struct {
    pqlist_head_t list;
    double fc;
    int ch;
    int ch1;
    struct ringbuf *rb;
    int refcount;
    int nbins;
    int bins[4];
} fft_signallist_t;

#endif
