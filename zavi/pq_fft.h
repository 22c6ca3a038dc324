/* The spectra of the 2048-record window: collected per record, transformed
 * once per window with plans made at start-up, and the quantities derived
 * from them (FFT bins, harmonic and interharmonic subgroups, distortion
 * ratios, signalling voltage and power). Acquisition thread, under the
 * daemon lock. */
#ifndef PQ_FFT_H
#define PQ_FFT_H

#include <fftw3.h>
#include <stdint.h>

#include "pq_list.h"
#include "pq_wire.h"

#define FFT_SIZE 2048
#define FFT_UNINIT 1
/* Index of the reference channel among the transform buffers. */
#define FFT_CHANNELS 17

struct ringbuf;

/* The spectrum of ch's last window (bins 0..1024, unnormalised) and the OR
 * of the statuses of its samples; for the power and unbalance stages. */
const fftw_complex *fft_spectrum(int ch);
uint32_t fft_status(int ch);

/* All channels' spectra and statuses, indexed by channel. */
fftw_complex *const *fft_spectra(void);
const uint32_t *fft_statuses(void);

/* Power of bin k: (Re X_k)^2 + (Im X_k)^2. */
double fft_power(int ch, int k);

/* Harmonic subgroup h of ch (order 0: signed square of the mean),
 * interharmonic centred subgroup h, relative harmonic h; each computed
 * once per window and then taken from the cache in cdata. */
double harm_subgroup(int ch, int h);
double inth_subgroup(int ch, int h);
double harm_relative(int ch, int h);

#define FFT_INIT 0
int fft_init(int mode);

/* Collects record i of the window (i1 of the next one while it is
 * resynchronised); at the window's last record runs the lock step and the
 * transforms and returns true: the stages over the spectra run then, before
 * fft_window_next() starts the next window. */
bool fft_collect(int i, int i1, int resync, timestamp_t time_curr);
void fft_window_next(int resync);

/* 200 ms stages over the spectra, run at the window end. */
void proc_fft_bins(timestamp_t time_curr);
void proc_spectral_stages(timestamp_t time_curr);
void proc_signalling_200ms(timestamp_t time_curr);
void proc_psignalling_200ms(timestamp_t time_curr);
/* Positive, negative and zero sequence with their intervals. */
void proc_unbalance_stages(timestamp_t time_curr);

/* Aggregation set-up hooks: processing data of a new ring buffer of a
 * spectral interval quantity, and the DIND weights of a 200 ms ring. */
int spectral_free_rbinit(const capability_spec_t *spec, struct ringbuf *rb);
/* Signalling 3-s values: processing data of a new ring buffer. */
int signal_3s_rbinit(struct ringbuf *rb);
int psignal_3s_rbinit(struct ringbuf *rb);
int dind_200ms_rbinit(const capability_spec_t *spec, struct ringbuf *rb);

/* Order ranges of harmonic-type quantities. */
typedef struct {
    double (*data200ms)[103];
    uint32_t *status200ms;
    int32_t idx0, idx1;
    int32_t cnt;
    int32_t tlast;
    int32_t t0;
    int32_t dt;
    bool use_3s;
    double val[103];
    uint32_t stat;
    bool isDC;
} tmp_free_harm_group_t;

int cap_is_harm_group(const capability_spec_t *spec);
int cap_is_harm_group1(int cap, uint32_t subidx);
int cap_harm_group_get_idx(const capability_spec_t *spec, int *idx0, int *idx1);
int cap_harm_group_set_idx(capability_spec_t *spec, int idx0, int idx1);
int harm_free_rbinit(const capability_spec_t *spec, struct ringbuf *rb);
int inth_free_rbinit(const capability_spec_t *spec, struct ringbuf *rb);
int harm_rel_free_rbinit(const capability_spec_t *spec, struct ringbuf *rb);
int pharm_p_free_rbinit(const capability_spec_t *spec, struct ringbuf *rb);
int pharm_q_free_rbinit(const capability_spec_t *spec, struct ringbuf *rb);
void proc_harm_free(pqlist_head_t *list, timestamp_t time_curr);

#endif
