/* The sampling clock's synchronisation with the mains: the software lock
 * that steers the sampling rate from a zoom spectrum of the reference
 * input, the hardware PLL of the control device, and the zero-crossing
 * phase of every transformed channel that places the half-cycle grid.
 * Acquisition thread (and the configuration handler), under the daemon
 * lock. */
#ifndef PQ_FREQUENCY_PLL_H
#define PQ_FREQUENCY_PLL_H

#include <fftw3.h>

#define CZT_POINTS 128

/* Zoom-spectrum kernel: row = input point n, column = output bin k. */
typedef struct {
    double re[CZT_POINTS][CZT_POINTS];
    double im[CZT_POINTS][CZT_POINTS];
} czt_koeff;

/* Spans around the nominal frequency (Hz) of the coarse and fine tables. */
#define CZT_SPAN_COARSE 10.5
#define CZT_SPAN_FINE 0.64

/* Fills both tables for the selector (0 = 50 Hz, else 60 Hz). */
void chirp_init(int config);

/* Frequency of the largest of 128 zoom powers over +-window Hz: -1 no
 * estimate (peak at an edge, too weak), 0 within 0.512 Hz of nominal, 1
 * further off; the estimate goes to *frequ. */
int frequ_calc_czt(const double *out, double window, double fs_eff, double *frequ);

/* Driver requests on the control device; a negative fd opens and closes
 * it here. 0 or -1. */
int ctrl_frequ(int fd, int fs);
int ctrl_centerfrequ(int fd);
int ctrl_pll(int fd, int on);

/* One step of the lock at the end of a window: the Hann window, the
 * window's 2048 raw reference samples and the window's effective rate. */
void frequ_pll_try(const double *hanning, const double *in, double fs_eff);

/* Phase of channel ch's fundamental in the window just transformed (out,
 * unnormalised), which places its next half-cycle boundary. */
void frequ_zerocrossing(int ch, const fftw_complex *out);

/* Start-up and configuration: the synchronisation mode, the reference
 * input and the configured mains frequency. */
void frequ_pll_init(int mode, int ch_new, int freq_conf);
/* The hardware PLL lost its lock. */
void frequ_pll_off(void);

#endif
