/* Filter design and decimation of the flickermeter: Butterworth sections
 * and the lamp-eye weighting filter through the bilinear transform with
 * pre-warping, written as filter_iir_t cascades for iirCascade, and the
 * two decimating FIR filters applied to squared samples. */
#ifndef PQ_FLICKER_DESIGN_H
#define PQ_FLICKER_DESIGN_H

#include "pq_util.h"

/* Frequency selectors: the 230 V lamp on 50 Hz systems, the 120 V lamp
 * on 60 Hz systems. */
#define FLICKER_SEL_50HZ 0
#define FLICKER_SEL_60HZ 1

/* Lamp-eye weighting of one lamp, in rad/s (K without unit): a band-pass
 * K w1 s / (s^2 + 2 lambda s + w1^2) times (1 + s/w2) / ((1 + s/w3)(1 + s/w4)). */
typedef struct {
    double k;
    double lambda;
    double w1;
    double w2;
    double w3;
    double w4;
} flicker_weighting_t;

/* Copied constant tables (pq_flicker_table.cpp), indexed by selector. */
extern const double flicker_deci1_table[2][8];
extern const flicker_weighting_t flicker_weighting[2];
/* Butterworth low-pass ahead of the weighting, Hz. */
extern const double flicker_lp_cutoff[2];

/* Bilinear transform of num(s) / den(s), each u0 + u1 s + u2 s^2, with
 * pre-warping at fw for sampling rate fs. Writes numd, dend (3 each,
 * dend[0] = 1 when it could be normalised) and gain = scale x the DC gain
 * taken out of numd. */
void bilinear(double scale, const double num[3], const double den[3], double fw, double fs,
              double *gain, double numd[3], double dend[3]);

/* Butterworth low-pass (highpass = 0) or high-pass of the given order at
 * fc for sampling rate fs. Allocates filter->coeff on first use only, so
 * a redesign keeps the order it was first made with. 0 or -1 (memory). */
int butterworth(int order, double fc, double fs, filter_iir_t *filter, int highpass);

/* The weighting filter of the selector at fs, two sections, pre-warped at
 * 8.8 Hz. 0 or -1 (memory). */
int response(int selector, double fs, filter_iir_t *filter);

/* Decimation by 8 (16 taps) and by 16 (32 taps) with a carry: x holds the
 * newest block, oldest first; returns one output and updates the carry. */
double decimate1(const double x[8], double *carry, int selector);
double decimate2(const double x[16], double *carry);

#endif
