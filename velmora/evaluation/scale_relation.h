// The channel scale factors of the evaluation: the current factors of the
// opened definition and the reference factors the stored data were taken
// with (set when another definition becomes the current one).
#pragma once

enum { kScaleChannels = 8 };
extern float new_scalefaktor[kScaleChannels];
extern float new_scalefaktor_abs[kScaleChannels];
// mode 1: the current factors only; any other mode: both. Null factors: all 1.
int set_new_scale_relation(const double *factors, int mode);
