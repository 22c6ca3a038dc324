/* Coefficients of the period counter's low-pass: Chebyshev type I, second
 * order, 0.5 dB ripple, pass band up to 50 Hz (60 Hz), bilinear with
 * pre-warping at 10240 Hz. */
#include "pq_frequency.h"

const double frequ_a50[3] = {1.0, -1.955813767, 0.9572100638};
const double frequ_b50[3] = {0.0003295472713, 0.0006590945425, 0.0003295472713};
const double frequ_a60[3] = {1.0, -1.946875028, 0.9488769586};
const double frequ_b60[3] = {0.0004724860611, 0.0009449721222, 0.0004724860611};
