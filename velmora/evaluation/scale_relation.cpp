/*
 * Holds two global sets of channel factors, which one setter overwrites together or, in mode 1,
 * the current set alone.
 */
#include "scale_relation.h"

float new_scalefaktor[kScaleChannels] = {1, 1, 1, 1, 1, 1, 1, 1};
float new_scalefaktor_abs[kScaleChannels] = {1, 1, 1, 1, 1, 1, 1, 1};

int set_new_scale_relation(const double *factors, int mode) {
  for (int k = 0; k < kScaleChannels; k++) {
    float value = factors ? static_cast<float>(factors[k]) : 1.0f;
    new_scalefaktor[k] = value;
    // Null factors reset both sets, even in mode 1.
    if (!factors || mode != 1) new_scalefaktor_abs[k] = value;
  }
  return 0;
}
