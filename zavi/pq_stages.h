/* Entry points of the processing stages that start-up and the command
 * handlers call. Callers hold the daemon lock, except at start-up. */
#ifndef PQ_STAGES_H
#define PQ_STAGES_H

#include "pq_wire.h"

struct interconnection;

#define FFT_INIT 0
int fft_init(int mode);

void frequ_pll_init(int mode, int ch_new, int freq_conf);
/* One attempt of the software lock at sampling rate fs (mode 2). */
void frequ_pll_attempt(double fs);

int flicker_init(int frequency);
void flicker_reinit(int frequency, double fs, int force);
int flicker_rms2_min(void);

void acdc_init(void);
void acdc_process_forced(struct interconnection *inter);

void calc_rms2_limits(void);

void stat_dump(void);
void stat_restore(void);

int tn_wconfig(const tn_config_t *config);
void tn_rconfig(tn_config_t *config);

#endif
