/* Entry points of the processing stages that start-up and the command
 * handlers call. Callers hold the daemon lock, except at start-up. */
#ifndef PQ_STAGES_H
#define PQ_STAGES_H

#include "pq_list.h"
#include "pq_wire.h"

struct interconnection;

#define FFT_INIT 0
int fft_init(int mode);

void frequ_pll_init(int mode, int ch_new, int freq_conf);

int flicker_init(int frequency);
void flicker_reinit(int frequency, double fs, int force);
int flicker_rms2_min(void);

void acdc_init(void);
void acdc_process_forced(struct interconnection *inter);

void calc_rms2_limits(void);

/* 0 once both dump files are written and synced, else a failure status. */
int stat_dump(void);
void stat_restore(void);

struct ringbuf;
struct capability;

/* Statistics (their capabilities and the values they take in). */
int stat_register(capability_spec_t *spec, uint32_t *id, void *stat1);
int stat_release(uint32_t id);
void stat_update(struct ringbuf *rb);
void stat_get_val_link_recheck(pqlist_head_t *list, const data_t *data);
void proc_stat(pqlist_head_t *list, timestamp_t time, int ch);
extern pqlist_head_t pqlist_stat_all;
extern pqlist_head_t pqlist_stat_3s;

/* Power sums. */
int p_sum_register(capability_spec_t *spec, uint32_t *id);
int p_sum_release(uint32_t id);

/* Front-panel LEDs. */
int led_cap_register(capability_spec_t *spec, uint32_t *id);
int led_release(uint32_t id);
int led_overflow(int hw_ch);
int led_overflow_reset(int hw_ch);

/* Deviation quantities. */
int deviation_free_rbinit(const capability_spec_t *spec, struct ringbuf *rb);

/* Signalling 3-s values: processing data of a new ring buffer. */
int signal_3s_rbinit(struct ringbuf *rb);
int psignal_3s_rbinit(struct ringbuf *rb);

/* Per-window stages of other quantities, run by the acquisition loop. */
void proc_flicker_inst_max(timestamp_t time, int do_max, int cnt, int cap, int ch);
void acdc_process(timestamp_t time, int *cnt_3s, struct interconnection *inter);
void frequ_pll_off(void);
void proc_fft_200ms(int i, int i1, int resync, timestamp_t time_curr);
void proc_deviation_200ms(timestamp_t time_curr);
void proc_deviation_free(pqlist_head_t *list, timestamp_t time_curr);
void proc_frequency(void);
void proc_flicker_inst(void);
void proc_p_true_hcycle2(void);
void proc_rms_hcycle2(void);

/* Half-cycle and one-cycle apparent and reactive power, run by the
 * half-cycle stage after a boundary of ch. `sign` is cleared by the caller
 * before the first reactive call and shared by both. */
void proc_p_app_hcycle(int ch);
void proc_p_app_hcycle2(int ch);
void proc_p_react_hcycle(int ch, int *sign);
void proc_p_react_hcycle2(int ch, int *sign);

/* Transient board. */
void tn_clear_all(void);
void tn_process(void);
double tn_get_timeunit(void);

int tn_wconfig(const tn_config_t *config);
void tn_rconfig(tn_config_t *config);

#endif
