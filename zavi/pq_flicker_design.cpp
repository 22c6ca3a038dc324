/* Filter design of the flickermeter. Analog prototypes are mapped with the
 * bilinear transform pre-warped at the frequency that must be kept exact
 * (the cut-off, or 8.8 Hz for the weighting). Coefficients follow the
 * filter_iir_t layout: gain, then a1, a2, b0, b1, b2 per section. */
#include <math.h>
#include <stdlib.h>

#include "pq_flicker_design.h"

// Turns one analog section into a digital one. num and den hold the coefficients of s^0, s^1 and
// s^2, while numd and dend hold those of z^0, z^-1 and z^-2. The overall gain is returned apart,
// so that a cascade can multiply the gains of its sections into one factor.
void bilinear(double scale, const double num[3], const double den[3], double fw, double fs,
              double *gain, double numd[3], double dend[3])
{
    // Substituting s = kw (1 - z^-1) / (1 + z^-1) with this kw maps the analog response at fw
    // exactly to fw. At fw = fs / 4 the tangent is 1 and kw is simply 2 pi fw. fw must stay below
    // fs / 2.
    double kw = 2.0 * M_PI * fw / tan(M_PI * fw / fs);
    double kw2 = kw * kw;
    // The real order picks the formula. A first-order section put through the second-order one
    // would gain a pole and a zero at z = -1 that cancel only on paper.
    if (num[2] != 0.0 || den[2] != 0.0) {
        numd[0] = num[0] + kw * num[1] + kw2 * num[2];
        numd[1] = 2.0 * (num[0] - kw2 * num[2]);
        numd[2] = num[0] - kw * num[1] + kw2 * num[2];
        dend[0] = den[0] + kw * den[1] + kw2 * den[2];
        dend[1] = 2.0 * (den[0] - kw2 * den[2]);
        dend[2] = den[0] - kw * den[1] + kw2 * den[2];
    } else if (num[1] != 0.0 || den[1] != 0.0) {
        numd[0] = num[0] + kw * num[1];
        numd[1] = num[0] - kw * num[1];
        numd[2] = 0.0;
        dend[0] = den[0] + kw * den[1];
        dend[1] = den[0] - kw * den[1];
        dend[2] = 0.0;
    } else {
        numd[0] = num[0];
        numd[1] = numd[2] = 0.0;
        dend[0] = den[0];
        dend[1] = dend[2] = 0.0;
    }
    // Scales the leading denominator coefficient to 1, which put_section relies on because it does
    // not store it.
    if (dend[0] != 0.0) {
        double d0 = dend[0];
        for (int i = 0; i < 3; i++) {
            numd[i] /= d0;
            dend[i] /= d0;
        }
    }
    double sn = numd[0] + numd[1] + numd[2];
    double sd = dend[0] + dend[1] + dend[2];
    // The sums are the values at z = 1, so g is the gain at zero frequency. A high-pass numerator
    // sums to 0 there; g is then 1 and the numerator stays as it is.
    double g = sn != 0.0 && sd != 0.0 ? sn / sd : 1.0;
    for (int i = 0; i < 3; i++)
        numd[i] /= g;
    *gain = g * scale;
}

/* Makes room for n sections; an existing array of another size is
 * replaced, so a filter never runs with a stale section count. */
static int filter_alloc(filter_iir_t *filter, int n)
{
    // A matching array is reused without clearing, so the caller has to write every coefficient.
    if (filter->coeff != nullptr && filter->n == n)
        return 0;
    // One gain plus five coefficients per section, 16 doubles for three sections. The new array is
    // obtained before the old one is freed, so a failed allocation leaves the previous design
    // intact.
    double *c = static_cast<double *>(calloc(1 + 5 * static_cast<size_t>(n), sizeof(double)));
    if (c == nullptr)
        return PQ_ERR_FAILED;
    free(filter->coeff);
    filter->coeff = c;
    filter->n = n;
    return 0;
}

static void put_section(filter_iir_t *filter, int i, const double numd[3], const double dend[3])
{
    double *s = filter->coeff + 1 + 5 * i;
    s[0] = dend[1];
    s[1] = dend[2];
    s[2] = numd[0];
    s[3] = numd[1];
    s[4] = numd[2];
}

int butterworth(int order, double fc, double fs, filter_iir_t *filter, int highpass)
{
    // The cut-off must lie below half the sampling rate, or the tangent in bilinear is no longer
    // finite and positive. The check comes before the filter is touched.
    if (order < 1 || fc <= 0.0 || fs <= 2.0 * fc)
        return PQ_ERR_FAILED;
    // Order 6 gives three second-order sections, order 1 a single section.
    int sections = (order + 1) / 2;
    if (filter_alloc(filter, sections) != 0)
        return PQ_ERR_FAILED;
    double wc = 2.0 * M_PI * fc;
    filter->coeff[0] = 1.0;
    for (int i = 0; i < sections; i++) {
        double num[3] = {0.0, 0.0, 0.0};
        double den[3] = {1.0, 0.0, 0.0};
        // An odd order has one real pole, which takes section 0 as a first-order section.
        if (order % 2 == 1 && i == 0) {
            den[1] = 1.0 / wc;
            if (highpass)
                num[1] = 1.0 / wc;
            else
                num[0] = 1.0;
        } else {
            // Damping term of a conjugate pole pair. Order 6 gives about 1.932, 1.414 and 0.518
            // for sections 0 to 2; order 3 gives 1 for section 1.
            double g = order % 2 == 1 ? 2.0 * cos(i * M_PI / order)
                                      : 2.0 * cos((2 * i + 1) * M_PI / (2.0 * order));
            den[1] = g / wc;
            den[2] = 1.0 / (wc * wc);
            if (highpass)
                num[2] = 1.0 / (wc * wc);
            else
                num[0] = 1.0;
        }
        double gain, numd[3], dend[3];
        bilinear(1.0, num, den, fc, fs, &gain, numd, dend);
        put_section(filter, i, numd, dend);
        filter->coeff[0] *= gain;
    }
    return 0;
}

int response(int selector, double fs, filter_iir_t *filter)
{
    // The selector indexes the weighting table, so other values are refused first.
    if (selector != FLICKER_SEL_50HZ && selector != FLICKER_SEL_60HZ)
        return PQ_ERR_FAILED;
    if (filter_alloc(filter, 2) != 0)
        return PQ_ERR_FAILED;
    const flicker_weighting_t *p = &flicker_weighting[selector];
    const double fw = 8.8;
    double gain1, gain2, numd[3], dend[3];

    // First section: k w1 s / (s^2 + 2 lambda s + w1^2), a band-pass, which is zero at zero
    // frequency.
    const double num1[3] = {0.0, p->k * p->w1, 0.0};
    const double den1[3] = {p->w1 * p->w1, 2.0 * p->lambda, 1.0};
    bilinear(1.0, num1, den1, fw, fs, &gain1, numd, dend);
    put_section(filter, 0, numd, dend);

    // Second section: (1 + s/w2) / ((1 + s/w3)(1 + s/w4)), with the denominator multiplied out.
    const double num2[3] = {1.0, 1.0 / p->w2, 0.0};
    const double den2[3] = {1.0, 1.0 / p->w3 + 1.0 / p->w4, 1.0 / (p->w3 * p->w4)};
    bilinear(1.0, num2, den2, fw, fs, &gain2, numd, dend);
    put_section(filter, 1, numd, dend);

    filter->coeff[0] = gain1 * gain2;
    return 0;
}

// Each output spans 16 inputs, the previous block and this one, under a symmetric window. The
// older half was already summed into carry, so each channel needs its own carry, and blocks must
// come in order.
double decimate1(const double x[8], double *carry, int selector)
{
    const double *w = flicker_deci1_table[selector == FLICKER_SEL_60HZ ? 1 : 0];
    double out = *carry, next = 0.0;
    for (int k = 0; k < 8; k++) {
        // Each sample counts twice: x[0] with w[7] now and with w[0] in the next output.
        out += x[k] * w[7 - k];
        next += x[k] * w[k];
    }
    *carry = next;
    return out;
}

// Same overlap scheme with a triangular window over two blocks of 16. Each half's weights sum to
// 256/512, so a constant input of 1 with carry 0 gives 0.5 first and 1 from then on.
double decimate2(const double x[16], double *carry)
{
    double out = *carry, next = 0.0;
    for (int k = 0; k < 16; k++) {
        out += x[k] * (2 * (15 - k) + 1) / 512.0;
        next += x[k] * (2 * k + 1) / 512.0;
    }
    *carry = next;
    return out;
}
