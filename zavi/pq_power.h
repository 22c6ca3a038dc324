/* Power of a channel pair: the channel's spectrum or samples X against those
 * of its partner (power_idx of the channel record) Y. 200 ms active,
 * reactive, apparent and distortion power, harmonic apparent power, power
 * factor and harmonic active and reactive power from the window's spectra;
 * active, apparent and reactive power per half cycle and per cycle on the
 * zero-crossing grid. Acquisition thread (set-up hooks: command handlers),
 * under the daemon lock. */
#ifndef PQ_POWER_H
#define PQ_POWER_H

#include <fftw3.h>
#include <stdint.h>

#include "pq_wire.h"

struct ringbuf;

/* The 200 ms stages, in this order once per window: out[ch] is channel ch's
 * unnormalised spectrum (bins 0..1024), stat[ch] the OR of its samples'
 * statuses. Each is followed by its own interval aggregation; the active
 * power also runs the power sums. */
void proc_p_true_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat);
void proc_p_react_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat);
void proc_p_app_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat);
void proc_p_dist_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat);
void proc_pspec_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat);
void proc_pcosphi_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat);
void proc_pharm_p_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat);
void proc_pharm_q_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat);
/* All of them, in that order. */
void proc_power_200ms(fftw_complex *const *out, timestamp_t time, const uint32_t *stat);

/* State of the per-cycle active power of one channel. */
typedef struct {
    double value_tmp;  /* sum of u x i over the running half cycle */
    double value1_tmp; /* the same of the previous half cycle */
    uint32_t stat_tmp, stat1_tmp;
    int cnt, cnt1;
    double cnt1d; /* divisor used for the previous half cycle */
    bool posCycle;
    bool initialised;
} p_true_hcycle2_t;

/* Sign of the half-cycle reactive power of ch0 against ch1: +1 while ch1
 * lags within a half of the circle, -1 while it leads; 0 and -1 returned
 * when either channel has no zero-crossing estimate. */
int p_react_sign(int ch0, int ch1, int *sign);

/* Set-up hooks of new ring buffers: 0, -1 (already set up), -11 (memory),
 * -15 (a capability the hook does not serve). */
int p_true_free_rbinit(const capability_spec_t *spec, struct ringbuf *rb);
int p_react_free_rbinit(const capability_spec_t *spec, struct ringbuf *rb);
int p_app_free_rbinit(const capability_spec_t *spec, struct ringbuf *rb);
int p_dist_free_rbinit(const capability_spec_t *spec, struct ringbuf *rb);
int pspec_free_rbinit(const capability_spec_t *spec, struct ringbuf *rb);
int pcosphi_free_rbinit(const capability_spec_t *spec, struct ringbuf *rb);
int p_true_hcycle2_rbinit(struct ringbuf *rb);

/* Active power per half cycle and cycle, per sample record. */
void proc_p_true_hcycle2(void);
/* Half-cycle and one-cycle apparent and reactive power, run after a
 * half-cycle boundary of ch. `sign` is cleared by the caller before the
 * first reactive call and shared by both. */
void proc_p_app_hcycle(int ch);
void proc_p_app_hcycle2(int ch);
void proc_p_react_hcycle(int ch, int *sign);
void proc_p_react_hcycle2(int ch, int *sign);

#endif
